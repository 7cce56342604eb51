#include "devices/UpdateCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtEndian>

#include <limits>

#include "app/App.h"
#include "platform/Volumes.h"

namespace updates {

qint64 leadingNumber(const QString& part) {
  qint64 value = 0;
  int i = 0;
  while (i < part.size() && part.at(i).isSpace()) ++i;
  for (; i < part.size() && part.at(i) >= QLatin1Char('0') && part.at(i) <= QLatin1Char('9'); ++i) {
    const int digit = part.at(i).unicode() - '0';
    if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::numeric_limits<qint64>::max();
    value = value * 10 + digit;
  }
  return value;
}

std::optional<bool> isNewer(const QStringList& candidate, const QStringList& running) {
  for (int i = 0; i < 3; ++i) {
    if (i >= candidate.size() || i >= running.size()) return std::nullopt;
    const qint64 c = leadingNumber(candidate.at(i));
    const qint64 r = leadingNumber(running.at(i));
    if (c != r) return c > r;
  }
  return false;
}

std::optional<bool> isNewerVersion(const QString& candidate, const QString& running) {
  auto parts = [](const QString& v) { return v.isEmpty() ? QStringList() : v.split(QLatin1Char('.')); };
  return isNewer(parts(candidate), parts(running));
}

bool isErrorDocument(const URLConnection::Reply& reply) {
  return reply.status < 200 || reply.status > 299 ||
         QString::fromUtf8(reply.body).contains(QLatin1String("<Error>"), Qt::CaseInsensitive);
}

std::optional<QMap<QString, QString>> readManifest(const QByteArray& body, const QStringList& keys, QString* why) {
  auto fail = [why](const QString& text) -> std::optional<QMap<QString, QString>> {
    if (why) *why = text;
    return std::nullopt;
  };
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError) return fail(QStringLiteral("not JSON: ") + error.errorString());
  if (!doc.isObject()) return fail(QStringLiteral("not a JSON object"));
  const QJsonObject object = doc.object();
  QMap<QString, QString> values;
  for (const QString& key : keys) {
    const QJsonValue v = object.value(key);
    if (v.isString()) values.insert(key, v.toString());
    else if (v.isDouble() || v.isBool()) values.insert(key, v.toVariant().toString());
    else return fail(QStringLiteral("no usable value for ") + key);
  }
  return values;
}

std::optional<FirmwareRow> firmwareRow(qint64 pid, bool isHid, bool inBootloader, bool switchRequest, bool toDap) {
  switch (pid) {
    case 0xED34: {
      // A Zeru running its DAPLink firmware is offered DAPLink updates.
      const bool dap = switchRequest ? toDap : (isHid && !inBootloader);
      return FirmwareRow{dap ? QStringLiteral("/fw/zeru/latest/latest_dap.json") : QStringLiteral("/fw/zeru/latest/latest.json"),
                         QStringLiteral("QVX002")};
    }
    case 0xEAE9: return FirmwareRow{QStringLiteral("/fw/mirelvant/i2c/latest/latest.json"), QStringLiteral("QVX100")};
    case 0xEAEA: return FirmwareRow{QStringLiteral("/fw/mirelvant/spi/latest/latest.json"), QStringLiteral("QVX101")};
    case 0xEAEB: return FirmwareRow{QStringLiteral("/fw/mirelvant/1wire/latest/latest.json"), QStringLiteral("QVX102")};
    default: return std::nullopt;
  }
}

namespace {

quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char byte : data) {
    crc ^= quint8(byte);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace

std::optional<Checksum> parseChecksum(const QString& text) {
  QString hex = text.trimmed();
  QString named;
  if (const int colon = hex.indexOf(QLatin1Char(':')); colon >= 0) {
    named = hex.left(colon).trimmed().toLower().remove(QLatin1Char('-'));
    hex = hex.mid(colon + 1).trimmed();
  }
  for (const QChar c : hex)
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return std::nullopt;
  static const QList<std::tuple<QString, int, Checksum::Algorithm>> forms = {
      {QStringLiteral("crc32"), 8, Checksum::Crc32},    {QStringLiteral("md5"), 32, Checksum::Md5},
      {QStringLiteral("sha1"), 40, Checksum::Sha1},     {QStringLiteral("sha256"), 64, Checksum::Sha256},
      {QStringLiteral("sha512"), 128, Checksum::Sha512}};
  for (const auto& [name, length, algorithm] : forms)
    if (hex.size() == length && (named.isEmpty() || named == name))
      return Checksum{algorithm, QByteArray::fromHex(hex.toLatin1())};
  return std::nullopt;
}

bool checksumMatches(const Checksum& expected, const QByteArray& data) {
  QByteArray actual;
  switch (expected.algorithm) {
    case Checksum::Crc32: {
      actual.resize(4);
      qToBigEndian(crc32(data), actual.data());
      break;
    }
    case Checksum::Md5: actual = QCryptographicHash::hash(data, QCryptographicHash::Md5); break;
    case Checksum::Sha1: actual = QCryptographicHash::hash(data, QCryptographicHash::Sha1); break;
    case Checksum::Sha256: actual = QCryptographicHash::hash(data, QCryptographicHash::Sha256); break;
    case Checksum::Sha512: actual = QCryptographicHash::hash(data, QCryptographicHash::Sha512); break;
  }
  return actual == expected.digest;
}

namespace {

// The bootloader folders below every mounted root, in volume order. None
// when the user name could lead the path elsewhere.
QStringList bootloaderFolders() {
  const QString user = volumes::system().userName();
  const QStringList roots = volumes::system().mountedRoots();
  if (user.isEmpty() || user.contains(QLatin1Char('/')) || user == QLatin1String(".") || user == QLatin1String(".."))
    return {};
  QStringList folders;
  for (const QString& root : roots) {
    const QString folder = QDir(root).filePath(QStringLiteral("media/") + user + QStringLiteral("/TAVRIBTLDR"));
    if (QFileInfo(folder).isDir()) folders << folder;
  }
  return folders;
}

}  // namespace

QString findBootloaderFolder(const QString& model) {
  // INFO.TXT is a few lines; anything much larger is not the bootloader's.
  constexpr qint64 maxInfoBytes = 64 * 1024;
  for (const QString& folder : bootloaderFolders()) {
    QFile info(QDir(folder).filePath(QStringLiteral("INFO.TXT")));
    if (!info.exists()) continue;
    if (!info.open(QIODevice::ReadOnly)) {
      App::DebugLog(QStringLiteral("updateDeviceFirmware: cannot read ") + info.fileName() + QStringLiteral(": ") +
                    info.errorString());
      continue;
    }
    if (QString::fromUtf8(info.read(maxInfoBytes)).contains(model, Qt::CaseInsensitive)) return folder;
  }
  return QString();
}

bool bootloaderMounted() { return !bootloaderFolders().isEmpty(); }

}  // namespace updates
