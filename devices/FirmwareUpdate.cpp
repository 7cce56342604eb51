// Firmware update: the check against the update server, the reboot into
// the mass-storage bootloader and the firmware file's way onto its volume.
#include <QFile>

#include <utility>

#include "app/App.h"
#include "app/SupportSite.h"
#include "devices/UpdateCheck.h"
#include "mainwindow/MainWindow.h"
#include "platform/Seams.h"
#include "platform/Volumes.h"

namespace {
constexpr int kVolumeLooks = 21;
constexpr int kVolumeAppearStepMs = 200;
constexpr int kVolumeGoneStepMs = 100;
constexpr int kBeforeRebuildMs = 500;
// Far above any adapter's firmware; a file beyond it is not firmware.
constexpr qint64 kMaxFirmwareBytes = 16 * 1024 * 1024;

const QString kUpdateFailed =
    QStringLiteral("Firmware Update Failed! Please disconnect and reconnect the Zeru adapter from USB and retry.");
const QString kChecksumMismatch = QStringLiteral(
    "Firmware Update Failed! The downloaded firmware does not match the checksum published for it, so it was not "
    "written to the adapter. Please disconnect and reconnect the Zeru adapter from USB and retry.");
const QString kUnverifiable = QStringLiteral(
    "The firmware offered by the update server cannot be verified (no usable checksum, no https address or no .fig "
    "file), so it is not installed.");

// The update's failure with the system's reason for it.
QString failedBecause(const QString& reason) { return kUpdateFailed + QLatin1Char('\n') + reason; }

void logUpdate(const QString& text) { App::DebugLog(QStringLiteral("updateDeviceFirmware: ") + text); }

bool isOkStatus(int status) { return status >= 200 && status <= 299; }
}  // namespace

void MainWindow::btnCheckForFWUpdate_Action(QPushButton*) {
  if (!tavri_) return;
  // The check follows once the adapter confirms that the bridge stopped.
  if (bridgeStopsFirst(UartBridge::AfterStop::firmware, [this] { checkFirmwareNow(); })) return;
  checkFirmwareNow();
}

void MainWindow::checkFirmwareNow() {
  const AdapterPtr adapter = tavri_;
  if (!adapter) return;
  // A bootloader is never opened: just return the window to its
  // disconnected state, keeping the adapter for the check (the list is
  // rebuilt after the update, as after a reboot into the bootloader).
  if (adapter->inBootloader) disconnect(finalcommand::intoBootloader);
  // The list's rows stand for the devices discovered last.
  deviceCountBeforeReset = cboHostAdapterList()->count();
  updateDeviceFirmware(false, false, false);
}

void MainWindow::updateDeviceFirmware(bool silent, bool switchRequest, bool toDap) {
  App::DebugLog(QStringLiteral("updateDeviceFirmware: silent = %1, switch = %2, toDap = %3")
                    .arg(int(silent)).arg(int(switchRequest)).arg(int(toDap)));
  const AdapterPtr adapter = tavri_;
  if (!adapter) return;
  const auto row = updates::firmwareRow(adapter->pid, adapter->isHid, adapter->inBootloader, switchRequest, toDap);
  if (!row) return;

  // The window goes on while the server answers, or does not. A check
  // started later takes this one's place; an answer that comes for an
  // adapter no longer connected, or once Exit has begun, is dropped.
  const quint64 check = ++firmwareCheck_;
  const std::weak_ptr<tavriHostAdapter> asked = adapter;
  tavriCDN()->get(supportSite::updateServerPath(row->manifestPath), updates::kManifestTimeoutSeconds, this,
                  [this, check, asked, row = *row, silent, switchRequest, toDap](const URLConnection::Reply& reply) {
                    // Held for the whole update: the disconnect in it drops the window's hold.
                    const AdapterPtr adapter = asked.lock();
                    if (check != firmwareCheck_) logUpdate(QStringLiteral("a later check has asked again"));
                    else if (closing_ || App::isExit) logUpdate(QStringLiteral("the answer came after Exit"));
                    else if (!adapter || tavri_ != adapter) logUpdate(QStringLiteral("the adapter asked for is no longer connected"));
                    else firmwareManifestArrived(reply, adapter, row, silent, switchRequest, toDap);
                  });
}

void MainWindow::firmwareManifestArrived(const URLConnection::Reply& reply, const AdapterPtr& adapter,
                                         const updates::FirmwareRow& row, bool silent, bool switchRequest,
                                         bool toDap) {
  const auto manifest = updates::manifestOf(reply,
                                            {QStringLiteral("version"), QStringLiteral("url"), QStringLiteral("checksum")},
                                            [](const QString& text) { logUpdate(text); });
  if (!manifest) return;
  const QString version = manifest->value(QStringLiteral("version"));

  if (!adapter->isHid && !adapter->inBootloader && !(switchRequest && toDap)) {
    const QString running = txtFWVersion()->text();
    const std::optional<bool> newer = updates::isNewerVersion(version, running);
    if (!newer) {
      logUpdate(QStringLiteral("cannot compare version ") + version + QStringLiteral(" with running ") + running);
      if (!silent)
        seams::MsgBox(QStringLiteral("Unable to compare the firmware version \"") + running +
                      QStringLiteral("\" with the server's \"") + version + QStringLiteral("\"."));
      return;
    }
    if (!*newer) {
      if (!silent) seams::MsgBox(QStringLiteral("Your Tavri Zeru has the latest firmware"));
      return;
    }
  }

  // Nothing the adapter cannot verify goes near it, and whatever would
  // refuse the firmware once the adapter has rebooted refuses it now.
  const QUrl firmwareUrl(manifest->value(QStringLiteral("url")));
  const std::optional<updates::Checksum> checksum = updates::parseChecksum(manifest->value(QStringLiteral("checksum")));
  if (!checksum || !URLConnection::isHttps(firmwareUrl) || !updates::isFirmwareAddress(firmwareUrl.toString())) {
    logUpdate(QStringLiteral("unverifiable firmware: url ") + firmwareUrl.toString() + QStringLiteral(", checksum ") +
        manifest->value(QStringLiteral("checksum")));
    seams::MsgBox(kUnverifiable);
    return;
  }

  // The user may have started the UART bridge while the server was asked
  // (or during the offer): nothing of the update may reach the adapter
  // before it has left the bridge, which stops first and asks again.
  const auto bridgeRuns = [&](bool offered) {
    if (!adapter->bridge().running()) return false;
    if (silent && !offered) {
      logUpdate(QStringLiteral("the UART bridge runs; the update is offered at the next check"));
    } else {
      logUpdate(QStringLiteral("the UART bridge runs; it is stopped first, then the check is asked again"));
      bridgeStopsFirst(UartBridge::AfterStop::firmware,
                       [this, switchRequest, toDap] { updateDeviceFirmware(false, switchRequest, toDap); });
    }
    return true;
  };
  if (bridgeRuns(false)) return;

  seams::MessageBoxes::Dialog dialog;
  dialog.icon = seams::MessageBoxes::DialogIcon::Caution;
  dialog.message = QStringLiteral("New firmware v") + version + QStringLiteral(" available.");
  if (!adapter->inBootloader) dialog.message += QStringLiteral("\nUpdate will require Zeru to reboot in Bootloader.");
  dialog.explanation = QStringLiteral("Do you want to continue?");
  dialog.actionCaption = QStringLiteral("Continue");
  if (!seams::messageBoxes().dialog(dialog)) return;
  if (tavri_ != adapter) {
    // Unplugged or disconnected while the dialog was open.
    logUpdate(QStringLiteral("adapter gone before the update started"));
    return;
  }
  if (bridgeRuns(true)) return;

  // The staging folder is made while the adapter still runs: one that
  // cannot be made (a read-only or full disk) leaves it running.
  updates::FirmwareDownload download;
  download.staging = firmwareStagingParent.isEmpty()
                         ? std::make_shared<QTemporaryDir>()
                         : std::make_shared<QTemporaryDir>(firmwareStagingParent + QStringLiteral("/XXXXXX"));
  if (!download.staging->isValid()) {
    logUpdate(QStringLiteral("cannot make a staging folder: ") + download.staging->errorString());
    seams::MsgBox(failedBecause(download.staging->errorString()));
    return;
  }

  const qsizetype volumesBefore = volumes::system().mountedRoots().size();
  // The adapter leaving USB for its bootloader is no unplug.
  if (!adapter->isHid) COMPort().setLineChangeNotification({});
  // Not sent (the user has been told): the adapter runs on, no update begun.
  if (!adapter->inBootloader && !adapter->disconnect(finalcommand::intoBootloader, *this)) return;
  for (int look = 0; look < kVolumeLooks; ++look) {
    if (volumes::system().mountedRoots().size() != volumesBefore) break;
    sleepGuiThread(kVolumeAppearStepMs);
  }

  const QString folder = updates::findBootloaderFolder(row.model);
  if (folder.isEmpty()) {
    // The adapter now waits in its bootloader: the user has to know.
    const QString user = volumes::system().userName();
    logUpdate(QStringLiteral("no bootloader volume: looked for media/") + user + QStringLiteral("/TAVRIBTLDR and run/media/") +
        user + QStringLiteral("/TAVRIBTLDR") + QStringLiteral(" with an INFO.TXT naming ") + row.model +
        QStringLiteral(" below %1 mounted volumes").arg(volumes::system().mountedRoots().size()) +
        (updates::bootloaderSubpaths(user).isEmpty() ? QStringLiteral(", but the user name is unusable") : QString()));
    seams::MsgBox(kUpdateFailed);
    return;
  }

  download.stagingFile = download.staging->filePath(updates::kFirmwareFileName);
  download.bootloaderFolder = folder;
  download.model = row.model;
  download.checksum = *checksum;
  QString error;
  if (!tavriCDN()->download(firmwareUrl, download.stagingFile, firmwareDownloadTimeoutSeconds, kMaxFirmwareBytes, &error)) {
    logUpdate(QStringLiteral("cannot start the download: ") + error);
    seams::MsgBox(failedBecause(error));
    return;
  }
  firmwareDownload_ = std::move(download);
}

std::optional<updates::FirmwareDownload> MainWindow::takeFirmwareDownload(const QString& url, const QString& file) {
  if (!updates::isFirmwareAddress(url)) return std::nullopt;
  if (!firmwareDownload_ || firmwareDownload_->stagingFile != file) {
    logUpdate(QStringLiteral("no update awaits ") + file);
    return std::nullopt;
  }
  return std::exchange(firmwareDownload_, std::nullopt);
}

void MainWindow::tavriCDN_FileReceived(URLConnection*, QString url, int status, QString file) {
  const std::optional<updates::FirmwareDownload> download = takeFirmwareDownload(url, file);
  if (!download) return;
  if (!isOkStatus(status)) {
    logUpdate(QStringLiteral("download failed with status ") + QString::number(status));
    seams::MsgBox(kUpdateFailed);
    return;
  }
  installDownloadedFirmware(*download);
}

void MainWindow::firmwareNotKept(const QString& url, const QString& reason, const QString& file) {
  // Taking it removes the staging folder with whatever part of it arrived.
  if (!takeFirmwareDownload(url, file)) return;
  logUpdate(QStringLiteral("the download of ") + url + QStringLiteral(" was not kept: ") + reason);
  seams::MsgBox(failedBecause(reason));
}

void MainWindow::installDownloadedFirmware(const updates::FirmwareDownload& download) {
  QFile staged(download.stagingFile);
  if (!staged.open(QIODevice::ReadOnly)) {
    logUpdate(QStringLiteral("cannot read the download: ") + staged.errorString());
    seams::MsgBox(kUpdateFailed);
    return;
  }
  if (!updates::checksumMatches(download.checksum, staged)) {
    logUpdate(QStringLiteral("checksum mismatch; not written"));
    seams::MsgBox(kChecksumMismatch);
    return;
  }
  const QString refused = staged.seek(0)
                              ? updates::writeFirmwareFile(download.bootloaderFolder, download.model, staged)
                              : staged.errorString();
  if (!refused.isEmpty()) {
    logUpdate(QStringLiteral("writing the firmware into ") + download.bootloaderFolder + QStringLiteral(" failed: ") + refused);
    seams::MsgBox(kUpdateFailed);
    return;
  }
  staged.close();

  // The bootloader takes the file and restarts the adapter: its volume goes.
  for (int look = 0; look < kVolumeLooks; ++look) {
    sleepGuiThread(kVolumeGoneStepMs);
    if (!updates::bootloaderMounted()) {
      seams::MsgBox(QStringLiteral("Firmware Update Successful."));
      sleepGuiThread(kBeforeRebuildMs);
      updateDeviceList();
      return;
    }
  }
  seams::MsgBox(kUpdateFailed);
}
