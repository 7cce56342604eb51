#include "devices/UpdateCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QBuffer>
#include <QtEndian>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/App.h"
#include "platform/FileWrite.h"
#include "platform/Seams.h"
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

std::optional<QMap<QString, QString>> manifestOf(const URLConnection::Reply& reply, const QStringList& keys,
                                                 const std::function<void(const QString&)>& log) {
  if (!reply.ok) {
    log(QStringLiteral("request failed: ") + reply.error);
    return std::nullopt;
  }
  if (isErrorDocument(reply)) {
    seams::MsgBox(kManifestError);
    return std::nullopt;
  }
  QString why;
  auto manifest = readManifest(reply.body, keys, &why);
  if (!manifest) {
    log(QStringLiteral("unusable manifest: ") + why);
    seams::MsgBox(kManifestError);
  }
  return manifest;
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

quint32 crc32Update(quint32 crc, const QByteArray& data) {
  for (const char byte : data) {
    crc ^= quint8(byte);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

bool isAsciiHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

QCryptographicHash::Algorithm hashOf(Checksum::Algorithm algorithm) {
  switch (algorithm) {
    case Checksum::Md5: return QCryptographicHash::Md5;
    case Checksum::Sha1: return QCryptographicHash::Sha1;
    case Checksum::Sha512: return QCryptographicHash::Sha512;
    default: return QCryptographicHash::Sha256;
  }
}

}  // namespace

std::optional<Checksum> parseChecksum(const QString& text) {
  QString hex = text.trimmed();
  QString named;
  if (const int colon = hex.indexOf(QLatin1Char(':')); colon >= 0) {
    named = hex.left(colon).trimmed().toLower().remove(QLatin1Char('-'));
    hex = hex.mid(colon + 1).trimmed();
  }
  // ASCII only: other scripts' digits are digits too, but no hex decoder reads them.
  for (const QChar c : hex)
    if (!isAsciiHexDigit(c)) return std::nullopt;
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
  QBuffer buffer;
  buffer.setData(data);
  return buffer.open(QIODevice::ReadOnly) && checksumMatches(expected, buffer);
}

bool checksumMatches(const Checksum& expected, QIODevice& source) {
  // A firmware file is never held whole in memory to be checked.
  constexpr qint64 pieceBytes = 64 * 1024;
  QByteArray actual;
  if (expected.algorithm == Checksum::Crc32) {
    quint32 crc = 0xFFFFFFFFu;
    while (!source.atEnd()) {
      const QByteArray piece = source.read(pieceBytes);
      if (piece.isEmpty()) return false;  // a read error before the end
      crc = crc32Update(crc, piece);
    }
    actual.resize(4);
    qToBigEndian(~crc, actual.data());
  } else {
    QCryptographicHash hash(hashOf(expected.algorithm));
    if (!hash.addData(&source)) return false;
    actual = hash.result();
  }
  return actual == expected.digest;
}

QStringList bootloaderSubpaths(const QString& user) {
  if (user.isEmpty() || user.contains(QLatin1Char('/')) || user == QLatin1String(".") || user == QLatin1String(".."))
    return {};
  return {QStringLiteral("media/") + user + QStringLiteral("/TAVRIBTLDR"),
          QStringLiteral("run/media/") + user + QStringLiteral("/TAVRIBTLDR")};
}

namespace {

// A file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// `subpath` below `root`, opened one folder at a time without following a
// link: a real folder, or nothing when a step is missing, a link or no folder.
Fd openFolderNoFollow(const QString& root, const QString& subpath) {
  Fd dir(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const QString& name : subpath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (!dir) break;
    dir = Fd(::openat(dir.get(), QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return dir;
}

// `name` in the folder `dir`, opened without following a link and without
// waiting on a pipe; nothing (errno set) unless it is a regular file.
Fd openRegularFile(const Fd& dir, const QString& name, int flags) {
  Fd file(::openat(dir.get(), QFile::encodeName(name).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  struct stat st {};
  if (file && (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
    errno = EINVAL;
    return Fd();
  }
  return file;
}

struct BootloaderFolder {
  QString path;
  Fd fd;
};

// The bootloader folders below every mounted root, in volume order. None
// when the user name could lead the path elsewhere.
std::vector<BootloaderFolder> bootloaderFolders() {
  const QStringList subpaths = bootloaderSubpaths(volumes::system().userName());
  const QStringList roots = volumes::system().mountedRoots();
  std::vector<BootloaderFolder> folders;
  for (const QString& root : roots)
    for (const QString& subpath : subpaths)
      if (Fd fd = openFolderNoFollow(root, subpath)) folders.push_back({QDir(root).filePath(subpath), std::move(fd)});
  return folders;
}

}  // namespace

namespace {

// Why the INFO.TXT in `dir`, the folder at `path`, does not name `model`,
// with the system's reason when it cannot be read; empty when it names it.
// *unreadable tells whether it is there but could not be read.
QString infoRefusal(const Fd& dir, const QString& path, const QString& model, bool* unreadable = nullptr) {
  // INFO.TXT is a few lines; anything much larger is not the bootloader's.
  constexpr qint64 maxInfoBytes = 64 * 1024;
  const QString name = path + QStringLiteral("/INFO.TXT: ");
  auto cannotRead = [&](const QString& reason) {
    if (unreadable) *unreadable = true;
    return name + reason;
  };
  Fd fd = openRegularFile(dir, QStringLiteral("INFO.TXT"), O_RDONLY);
  if (!fd) return errno == ENOENT ? name + lastError() : cannotRead(lastError());
  QFile info;
  if (!info.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return cannotRead(info.errorString());
  fd.release();
  const QByteArray text = info.read(maxInfoBytes);
  if (info.error() != QFileDevice::NoError) return cannotRead(info.errorString());
  if (!QString::fromUtf8(text).contains(model, Qt::CaseInsensitive))
    return QStringLiteral("its INFO.TXT no longer names ") + model;
  return QString();
}

// Replaces what the regular file `fd` holds with what `source` yields, and
// has it on the disk. Empty on success, else the reason.
QString copyInto(Fd fd, QIODevice& source) {
  files::Writer out(fd.release());
  constexpr qint64 pieceBytes = 64 * 1024;
  while (out.error().isEmpty() && !source.atEnd()) {
    const QByteArray piece = source.read(pieceBytes);
    if (piece.isEmpty()) return QStringLiteral("reading the firmware: ") + source.errorString();
    out.write(piece);
  }
  return out.finish();
}

}  // namespace

QString findBootloaderFolder(const QString& model) {
  for (const BootloaderFolder& folder : bootloaderFolders()) {
    bool unreadable = false;
    const QString refused = infoRefusal(folder.fd, folder.path, model, &unreadable);
    if (refused.isEmpty()) return folder.path;
    // One that is there but cannot be read names nothing; the log says why.
    if (unreadable) App::DebugLog(QStringLiteral("updateDeviceFirmware: cannot read ") + refused);
  }
  return QString();
}

QString writeFirmwareFile(const QString& folder, const QString& model, QIODevice& source) {
  const QStringList subpaths = bootloaderSubpaths(volumes::system().userName());
  if (subpaths.isEmpty()) return QStringLiteral("no usable user name");
  for (const QString& root : volumes::system().mountedRoots()) {
    const auto subpath = std::find_if(subpaths.cbegin(), subpaths.cend(),
                                      [&](const QString& s) { return QDir(root).filePath(s) == folder; });
    if (subpath == subpaths.cend()) continue;
    const Fd dir = openFolderNoFollow(root, *subpath);
    if (!dir) return QStringLiteral("not a folder of the volume");
    // Another volume may stand there since the download began: the file goes
    // only to a bootloader that is still the adapter's.
    if (const QString refused = infoRefusal(dir, folder, model); !refused.isEmpty()) return refused;
    Fd fd = openRegularFile(dir, kFirmwareFileName, O_WRONLY | O_CREAT);
    if (!fd) return kFirmwareFileName + QStringLiteral(": not a regular file of the volume (") + lastError() +
                    QStringLiteral(")");
    struct stat st {};
    // A second name would let the write land in a file elsewhere.
    if (::fstat(fd.get(), &st) != 0 || st.st_nlink != 1)
      return kFirmwareFileName + QStringLiteral(" has another name besides this one");
    const QString failed = copyInto(std::move(fd), source);
    if (failed.isEmpty()) return QString();
    // The bootloader must not take part of a file. Only the file written
    // here goes, whatever may have taken its name meanwhile.
    struct stat now {};
    if (::fstatat(dir.get(), QFile::encodeName(kFirmwareFileName).constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
        ::unlinkat(dir.get(), QFile::encodeName(kFirmwareFileName).constData(), 0) != 0)
      return failed + QStringLiteral("; the partial file stays: ") + lastError();
    return failed;
  }
  return QStringLiteral("the volume is no longer mounted");
}

bool bootloaderMounted() { return !bootloaderFolders().empty(); }

bool isFirmwareAddress(const QString& url) {
  // The file the server sends is the one the path names: ".fig" in the
  // host, a folder, the query or the fragment names no firmware file.
  return QUrl(url).fileName().endsWith(QLatin1String(".fig"), Qt::CaseInsensitive);
}

}  // namespace updates
