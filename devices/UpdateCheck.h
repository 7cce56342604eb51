#pragma once

// The widget-free half of the firmware and software update checks:
// manifests, version comparison, the firmware's check value and the
// bootloader volume.
#include <QByteArray>
#include <QIODevice>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

#include "platform/URLConnection.h"

namespace updates {

// Text shown when the server's manifest cannot be used.
inline const QString kManifestError = QStringLiteral("Error fetching latest manifest from server.");
// How long an update check waits for the server's manifest.
inline constexpr int kManifestTimeoutSeconds = 30;

// A part's leading decimal number: "3-rc1" is 3, "rc1" and "" are 0.
// Leading blanks are skipped; numbers too large for 64 bits saturate.
qint64 leadingNumber(const QString& part);

// Whether `candidate` is newer than `running`, comparing their first three
// parts by leading number; the first differing part decides. Empty when the
// comparison reaches a part one side lacks.
std::optional<bool> isNewer(const QStringList& candidate, const QStringList& running);
// The same for dotted version texts ("1.2.3"); an empty text has no parts.
std::optional<bool> isNewerVersion(const QString& candidate, const QString& running);

// A reply the server answered with a failure: a status outside 200-299 or a
// body that holds "<Error>".
bool isErrorDocument(const URLConnection::Reply& reply);

// The manifest's `keys` as texts (strings as they are, numbers and booleans
// written out). Empty, with the reason in *why, when the body is not a JSON
// object or a key is missing, null or not a plain value.
std::optional<QMap<QString, QString>> readManifest(const QByteArray& body, const QStringList& keys, QString* why);

// The manifest's `keys` from the server's reply to an update check, or
// empty when there is none to use. A request that failed is only logged; a
// failure document, or a body readManifest refuses (its reason logged), is
// shown as kManifestError. `log` writes a line of the debug log under the
// check's own name.
std::optional<QMap<QString, QString>> manifestOf(const URLConnection::Reply& reply, const QStringList& keys,
                                                 const std::function<void(const QString&)>& log);

// The firmware manifest of an adapter and the model text its bootloader's
// INFO.TXT names.
struct FirmwareRow {
  QString manifestPath;
  QString model;
};
std::optional<FirmwareRow> firmwareRow(qint64 pid, bool isHid, bool inBootloader, bool switchRequest, bool toDap);

// A check value in a form this application verifies: hexadecimal digits of
// a CRC-32 (8), MD5 (32), SHA-1 (40), SHA-256 (64) or SHA-512 (128), with
// or without a leading "<algorithm>:" naming it.
struct Checksum {
  enum Algorithm { Crc32, Md5, Sha1, Sha256, Sha512 };
  Algorithm algorithm;
  QByteArray digest;
};
std::optional<Checksum> parseChecksum(const QString& text);
bool checksumMatches(const Checksum& expected, const QByteArray& data);
// The same for what `source` yields up to its end, read piece by piece.
bool checksumMatches(const Checksum& expected, QIODevice& source);

// The bootloader volume: the folder TAVRIBTLDR inside media/<user> or
// run/media/<user> (desktops mount removable volumes in either) below a
// mounted volume's root. Every folder on that way must be a real folder of
// the volume: a link could lead the firmware anywhere on this machine, so
// none is followed. The searches use volumes::system().
inline const QString kFirmwareFileName = QStringLiteral("tavri-app-latest.fig");
// "media/<user>/TAVRIBTLDR" and "run/media/<user>/TAVRIBTLDR"; none when the
// user name could lead the path out of those folders.
QStringList bootloaderSubpaths(const QString& user);
// Whether a download's address is one of a firmware file, by the name of the
// file its path ends in: the completion of any other download is not the
// update's.
bool isFirmwareAddress(const QString& url);
// The first such folder, in the system's volume order, whose INFO.TXT
// names `model`; empty when none does.
QString findBootloaderFolder(const QString& model);
// Whether any mounted volume has such a folder.
bool bootloaderMounted();
// Writes what `source` yields as the firmware file into `folder`, a folder
// found by findBootloaderFolder whose volume must still be mounted and whose
// INFO.TXT, read again through the folder opened for the write, must still
// name `model`. The file is created or opened without following a link and
// must be a regular file with no other name; a write that fails removes it,
// so that no part of a firmware stays. Empty on success, else the reason
// (the system's own where the system gave one).
QString writeFirmwareFile(const QString& folder, const QString& model, QIODevice& source);

// A firmware download in flight: it lands in a private staging folder and
// reaches the bootloader volume only once its check value matches.
struct FirmwareDownload {
  std::shared_ptr<QTemporaryDir> staging;
  QString stagingFile;
  QString bootloaderFolder;
  // The model text its INFO.TXT names.
  QString model;
  Checksum checksum;
};

}  // namespace updates
