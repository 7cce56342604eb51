// Firmware update of a connected Zeru: manifest from a local HTTPS server,
// reboot into the bootloader, temporary folders as mounted volumes.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ConnectedWindow.h"
#include "FakeVolumes.h"
#include "FileSystemFaults.h"
#include "TestHttpsServer.h"
#include "testmain.h"

using testsupport::TestHttpsServer;

namespace {
const QString kFailed = "Firmware Update Failed! Please disconnect and reconnect the Zeru adapter from USB and retry.";
const QString kManifestPath = "/fw/zeru/latest/latest.json";
const QString kUnverifiable =
    "The firmware offered by the update server cannot be verified (no usable checksum, no https address or no "
    ".fig file), so it is not installed.";
const QByteArray kFirmware(5000, '\x5a');
// Three times what a small disk below takes.
const QByteArray kLargeFirmware(48 * 1024, '\x5b');
constexpr qint64 kSmallDisk = 16 * 1024;

QString sha256(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(); }
}  // namespace

class TestFirmwareUpdate : public QObject {
  Q_OBJECT
  testsupport::LocalUpdateServer local_;
  TestHttpsServer* server_ = nullptr;

  QByteArray manifest(const QString& version, const QString& checksum = QString(), const QString& file = "/fw/app.fig") {
    const QString sum = checksum.isNull() ? sha256(kFirmware) : checksum;
    return QString("{\"version\":\"%1\",\"url\":\"%2\",\"checksum\":\"%3\"}")
        .arg(version, server_->url(file).toString(), sum)
        .toUtf8();
  }

  // A connected Zeru running 1.2.3, trusting the test server; sleeps are
  // instant, the "+BTLDR" the adapter gets is recorded, and the bootloader
  // volume mounts during the first wait and goes once it holds the file.
  struct Rig {
    testsupport::ConnectedWindow cw;
    testsupport::TempVolumes volumes;
    QStringList finalCommands;
    QList<int> sleeps;
    QString infoText = "Model: QVX002";
    QString bootloader;
    QByteArray written;
    bool bootloaderTakesFile = true;
    // Bytes the bootloader volume holds; 0 for as much as its disk.
    qint64 bootloaderCapacity = 0;
    // Where below its root the volume has the user's mount folders.
    QString mediaFolder = "media";
    // Runs once the bootloader volume has appeared, with its folder.
    std::function<void(const QString&)> onBootloaderMounted;

    explicit Rig(const QSslCertificate& ca) {
      cw.adapter->pid = 0xED34;
      cw.adapter->sleep = [this](int) { finalCommands += cw.takeQueued(); };
      cw.window.tavriCDN()->addCaCertificates({ca});
      cw.window.txtFWVersion()->setText("1.2.3");
      volumes.mount();
      cw.window.guiSleep = [this](int ms) {
        sleeps << ms;
        if (ms == 200 && bootloader.isEmpty()) {
          bootloader = volumes.mountBootloader(infoText, bootloaderCapacity, mediaFolder);
          if (onBootloaderMounted) onBootloaderMounted(bootloader);
        }
        const QString fig = bootloader + "/tavri-app-latest.fig";
        if (ms == 100 && bootloaderTakesFile && QFile::exists(fig)) {
          QFile f(fig);
          if (f.open(QIODevice::ReadOnly)) written = f.readAll();
          volumes.unmount(bootloader);
        }
      };
    }

    // Whether all the update asked of the server has ended: each request
    // lives as a reply object until its end has been handled.
    bool settled() {
      return testsupport::waitFor([this] { return !testsupport::downloadGoing(*cw.window.tavriCDN()); });
    }
    // Runs the check (and, once the user agrees, the update) to its end.
    bool ask(bool silent = false, bool switchRequest = false, bool toDap = false) {
      cw.window.updateDeviceFirmware(silent, switchRequest, toDap);
      return settled();
    }
    bool press() {
      cw.window.btnCheckForFWUpdate_Action(nullptr);
      return settled();
    }
    // Runs the update with its download staged below `folder`.
    bool updateStagedIn(const QString& folder) {
      cw.window.firmwareStagingParent = folder;
      return ask();
    }
  };

 private Q_SLOTS:
  void initTestCase() {
    QString error;
    QVERIFY2(local_.start(&error), qPrintable(error));
    server_ = local_.server.get();
    server_->answer("/fw/app.fig", 200, kFirmware);
    server_->answer("/fw/large.fig", 200, kLargeFirmware);
    server_->answer("/fw/app.bin", 200, kFirmware);
  }

  void newerFirmwareIsWrittenOntoTheBootloaderVolume() {
    server_->answer(kManifestPath, 200, manifest("1.2.4"));
    Rig rig(local_.certs.ca());
    QVERIFY(rig.cw.connected());
    QVERIFY(rig.press());
    QCOMPARE(int(rig.cw.boxes.dialogs.size()), 1);
    const auto& d = rig.cw.boxes.dialogs.front();
    QCOMPARE(d.icon, seams::MessageBoxes::DialogIcon::Caution);
    QCOMPARE(d.message, QString("New firmware v1.2.4 available.\nUpdate will require Zeru to reboot in Bootloader."));
    QCOMPARE(d.explanation, QString("Do you want to continue?"));
    QCOMPARE(d.actionCaption, QString("Continue"));
    QCOMPARE(rig.finalCommands, QStringList{"+BTLDR"});
    PATIENT_VERIFY(rig.cw.boxes.shown.contains("Firmware Update Successful."));
    QCOMPARE(rig.written, kFirmware);
    QCOMPARE(rig.cw.boxes.shown, QStringList{"Firmware Update Successful."});
    QVERIFY(rig.sleeps.contains(500));
    QVERIFY(!rig.cw.window.tavri());  // the device list was rebuilt
  }

  void nothingOfferedOrTouched_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QStringList>("shown");
    const QStringList error{"Error fetching latest manifest from server."};
    const QStringList latest{"Your Tavri Zeru has the latest firmware"};
    QTest::newRow("same") << 200 << manifest("1.2.3") << false << latest;
    QTest::newRow("older") << 200 << manifest("1.2.2") << false << latest;
    QTest::newRow("older, silent") << 200 << manifest("1.1.9") << true << QStringList();
    QTest::newRow("error status, silent") << 404 << manifest("9.9.9") << true << error;
    QTest::newRow("error document") << 200 << QByteArray("<Error><Code>AccessDenied</Code></Error>") << false << error;
    QTest::newRow("malformed JSON") << 200 << QByteArray("{\"version\":") << false << error;
    QTest::newRow("missing checksum") << 200 << QByteArray("{\"version\":\"9.0.0\",\"url\":\"https://x/a.fig\"}") << true << error;
  }
  void nothingOfferedOrTouched() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, silent);
    QFETCH(QStringList, shown);
    server_->answer(kManifestPath, status, body);
    Rig rig(local_.certs.ca());
    QVERIFY(rig.ask(silent, false, false));
    QCOMPARE(rig.cw.boxes.shown, shown);
    QVERIFY(rig.cw.boxes.dialogs.empty());
    QVERIFY(rig.finalCommands.isEmpty());
    QVERIFY(rig.cw.takeQueued().isEmpty());
    QVERIFY(rig.cw.window.tavri());
  }

  void silentCheckStillOffersNewerFirmware() {
    server_->answer(kManifestPath, 200, manifest("2.0.0"));
    Rig rig(local_.certs.ca());
    rig.cw.boxes.dialogAnswers = {false};
    QVERIFY(rig.ask(true, false, false));
    QCOMPARE(int(rig.cw.boxes.dialogs.size()), 1);
    QVERIFY(rig.finalCommands.isEmpty());  // cancelled: nothing sent
    QVERIFY(rig.cw.takeQueued().isEmpty());
  }

  void unknownRunningVersionEndsTheCheck() {
    server_->answer(kManifestPath, 200, manifest("2.0.0"));
    Rig rig(local_.certs.ca());
    rig.cw.window.txtFWVersion()->setText("");
    QVERIFY(rig.ask());
    QVERIFY(rig.cw.boxes.dialogs.empty());
    QCOMPARE(rig.cw.boxes.shown.size(), 1);
    QVERIFY(rig.finalCommands.isEmpty());
  }

  // Whatever would refuse the firmware is known from the manifest: it is
  // refused before the adapter reboots, so the adapter goes on running.
  void unverifiableFirmwareIsNotOffered_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("checksum of unknown form") << QByteArray("{\"version\":\"9.0.0\",\"url\":\"https://x/a.fig\",\"checksum\":\"xyz\"}");
    QTest::newRow("plain http") << QByteArray("{\"version\":\"9.0.0\",\"url\":\"http://x/a.fig\",\"checksum\":\"cbf43926\"}");
    // Digits, but not hexadecimal ones: no digest can be read from them.
    QTest::newRow("SHA-256 length in Arabic-Indic digits")
        << QString("{\"version\":\"9.0.0\",\"url\":\"https://x/a.fig\",\"checksum\":\"%1\"}")
               .arg(QString(64, QChar(0x0663)))
               .toUtf8();
    // The server has the file, but it is no firmware file of the adapter's.
    QTest::newRow("address of no .fig file") << manifest("9.0.0", QString(), "/fw/app.bin");
    // The file named by the address's path is what the server sends: ".fig"
    // elsewhere in the address makes no firmware file of it.
    const QString bin = server_->url("/fw/app.bin").toString();
    auto withUrl = [](const QString& url) {
      return QString("{\"version\":\"9.0.0\",\"url\":\"%1\",\"checksum\":\"%2\"}").arg(url, sha256(kFirmware)).toUtf8();
    };
    QTest::newRow(".fig as the query") << withUrl(bin + "?.fig");
    QTest::newRow(".fig in a query value") << withUrl(bin + "?name=app.fig");
    QTest::newRow(".fig as the fragment") << withUrl(bin + "#.fig");
    QTest::newRow(".fig in a folder") << withUrl(server_->url("/fw.fig/app.bin").toString());
    QTest::newRow(".fig in the host") << withUrl("https://firmware.fig.example.test/app.bin");
    QTest::newRow("path of a folder ending in .fig") << withUrl(server_->url("/fw/app.fig/").toString());
    QTest::newRow("https address without a host")
        << QString("{\"version\":\"9.0.0\",\"url\":\"https:///fw/app.fig\",\"checksum\":\"%1\"}")
               .arg(sha256(kFirmware))
               .toUtf8();
  }
  void unverifiableFirmwareIsNotOffered() {
    QFETCH(QByteArray, body);
    server_->answer(kManifestPath, 200, body);
    Rig rig(local_.certs.ca());
    QVERIFY(rig.cw.connected());
    const int requests = int(server_->requests().size());
    QVERIFY(rig.ask());
    QVERIFY(rig.cw.boxes.dialogs.empty());
    QCOMPARE(rig.cw.boxes.shown, QStringList{kUnverifiable});
    QVERIFY(rig.finalCommands.isEmpty());
    QVERIFY(rig.cw.takeQueued().isEmpty());
    QCOMPARE(rig.cw.emulator.commands(), QStringList());
    QVERIFY(rig.cw.connected());
    QCOMPARE(rig.cw.window.tavri(), rig.cw.adapter);
    QCOMPARE(int(server_->requests().size()), requests + 1);  // the manifest only
  }

  void checksumMismatchIsNotWritten() {
    server_->answer(kManifestPath, 200, manifest("1.2.4", QString(64, 'a')));
    Rig rig(local_.certs.ca());
    QVERIFY(rig.ask());
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    QVERIFY(rig.cw.boxes.shown.front().contains("does not match the checksum"));
    QVERIFY(!QFile::exists(rig.bootloader + "/tavri-app-latest.fig"));
  }

  void failureStatusOfTheDownloadFailsAtOnce() {
    server_->answer(kManifestPath, 200, manifest("1.2.4", QString(), "/fw/missing.fig"));
    Rig rig(local_.certs.ca());
    QVERIFY(rig.ask());
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    QCOMPARE(rig.cw.boxes.shown, QStringList{kFailed});
    QVERIFY(!rig.sleeps.contains(100));  // no wait for the volume to go
    QVERIFY(!QFile::exists(rig.bootloader + "/tavri-app-latest.fig"));
    QVERIFY(rig.cw.window.tavri());  // list not rebuilt
  }

  // A download that ends without a body to keep, after the adapter has
  // rebooted into its bootloader, is a failed update the user is told of
  // with the reason; the staged part goes with its folder and nothing
  // reaches the adapter's volume.
  void downloadThatEndsWithoutABodyFailsAndSaysWhy_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("body cut short after half its length") << "/fw/cut.fig" << "closed";
    QTest::newRow("trickling past the time-out") << "/fw/trickle.fig" << "Time-out after 1 s";
    QTest::newRow("redirected to an http address") << "/fw/redirect.fig" << "redirect";
  }
  void downloadThatEndsWithoutABodyFailsAndSaysWhy() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    server_->answer("/fw/cut.fig", TestHttpsServer::Answer{.body = kFirmware, .cutAfter = kFirmware.size() / 2});
    server_->answer("/fw/trickle.fig", TestHttpsServer::Answer{.body = kFirmware, .trickleMs = 20});
    server_->answer("/fw/redirect.fig",
                    TestHttpsServer::Answer{.status = 302,
                                            .location = "http://127.0.0.1:" +
                                                        QByteArray::number(server_->base().port()) + "/fw/app.fig"});
    server_->answer(kManifestPath, 200, manifest("1.2.4", QString(), path));
    QTemporaryDir staging;
    Rig rig(local_.certs.ca());
    rig.cw.window.firmwareDownloadTimeoutSeconds = 1;
    QVERIFY(rig.updateStagedIn(staging.path()));
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    QCOMPARE(rig.finalCommands, QStringList{"+BTLDR"});
    QCOMPARE(rig.cw.boxes.shown.size(), 1);
    const QString shown = rig.cw.boxes.shown.front();
    QVERIFY2(shown.startsWith(kFailed + "\n") && shown.contains(reason, Qt::CaseInsensitive), qPrintable(shown));
    QVERIFY(!rig.bootloader.isEmpty());
    QVERIFY(!QFile::exists(rig.bootloader + "/tavri-app-latest.fig"));
    QCOMPARE(QDir(staging.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(rig.cw.window.tavri());  // list not rebuilt
  }

  // The firmware lands on the bootloader volume or nowhere: a link, a second
  // name of an outside file or a pipe in its place is refused.
  void firmwareFileThatIsNotAPlainFileOfTheVolume_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a file outside") << "symlink";
    QTest::newRow("link to a missing path outside") << "dangling";
    QTest::newRow("hard link to a file outside") << "hardlink";
    QTest::newRow("named pipe") << "fifo";
  }
  void firmwareFileThatIsNotAPlainFileOfTheVolume() {
    QFETCH(QString, kind);
    server_->answer(kManifestPath, 200, manifest("1.2.4"));
    QTemporaryDir outside;
    const QString victim = outside.filePath("precious.bin");
    {
      QFile f(victim);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("precious");
    }
    const QString missing = outside.filePath("new.bin");
    Rig rig(local_.certs.ca());
    rig.onBootloaderMounted = [&](const QString& folder) {
      const QByteArray fig = QFile::encodeName(folder + "/tavri-app-latest.fig");
      if (kind == "symlink") QVERIFY(QFile::link(victim, folder + "/tavri-app-latest.fig"));
      if (kind == "dangling") QVERIFY(QFile::link(missing, folder + "/tavri-app-latest.fig"));
      if (kind == "hardlink") QCOMPARE(::link(QFile::encodeName(victim).constData(), fig.constData()), 0);
      if (kind == "fifo") QCOMPARE(::mkfifo(fig.constData(), 0644), 0);
    };
    QVERIFY(rig.ask());
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    QFile f(victim);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().left(16), QByteArray("precious"));
    QVERIFY(!QFile::exists(missing));
    QCOMPARE(rig.cw.boxes.shown, QStringList{kFailed});
    QVERIFY(rig.cw.window.tavri());  // list not rebuilt
  }

  // A firmware file far larger than any adapter's is stopped at the bound
  // and never reaches the volume, whether or not the server announces it.
  void oversizedFirmwareIsStoppedAtTheBound_data() {
    QTest::addColumn<bool>("announced");
    QTest::newRow("length announced") << true;
    QTest::newRow("length not announced") << false;
  }
  void oversizedFirmwareIsStoppedAtTheBound() {
    QFETCH(bool, announced);
    const QByteArray huge(16 * 1024 * 1024 + 1, '\x5a');
    server_->answer("/fw/huge.fig", TestHttpsServer::Answer{.body = huge, .unannounced = !announced});
    server_->answer(kManifestPath, 200, manifest("1.2.4", sha256(huge), "/fw/huge.fig"));
    testsupport::LogCapture log;
    Rig rig(local_.certs.ca());
    QVERIFY(rig.ask());
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    QCOMPARE(rig.cw.boxes.shown, QStringList{kFailed + "\nlarger than 16777216 bytes"});
    QVERIFY(!QFile::exists(rig.bootloader + "/tavri-app-latest.fig"));
    QVERIFY(rig.cw.window.tavri());  // list not rebuilt
    // The log says why, not which status the server had sent.
    QCOMPARE(log.entries().filter("updateDeviceFirmware").filter("larger than 16777216 bytes").size(), 1);
    QCOMPARE(log.entries().filter("status 0").size(), 0);
  }

  // A bootloader folder that is a link to a folder elsewhere is no volume.
  void bootloaderFolderThatIsALinkGetsNothing() {
    server_->answer(kManifestPath, 200, manifest("1.2.4"));
    QTemporaryDir outside;
    Rig rig(local_.certs.ca());
    rig.onBootloaderMounted = [&](const QString& folder) {
      QVERIFY(QFile::rename(folder + "/INFO.TXT", outside.filePath("INFO.TXT")));
      QVERIFY(QDir(folder).removeRecursively());
      QVERIFY(QFile::link(outside.path(), folder));
    };
    QVERIFY(rig.ask());
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    PATIENT_VERIFY(!testsupport::downloadGoing(*rig.cw.window.tavriCDN()));  // had one started, it has landed
    QCOMPARE(rig.cw.boxes.shown, QStringList{kFailed});
    QVERIFY(!QFile::exists(outside.filePath("tavri-app-latest.fig")));
  }

  // A bootloader volume too small for the firmware keeps none of it: the
  // bootloader must not take half a file. The log names the system's reason.
  void firmwareThatDoesNotFitLeavesNothingOnTheVolume() {
    if (const testsupport::TempDisk probe(kSmallDisk); !probe.isValid()) QSKIP(qPrintable(probe.errorString()));
    server_->answer(kManifestPath, 200, manifest("1.2.4", sha256(kLargeFirmware), "/fw/large.fig"));
    testsupport::LogCapture log;
    Rig rig(local_.certs.ca());
    rig.bootloaderCapacity = kSmallDisk;
    QVERIFY(rig.ask());
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    QCOMPARE(rig.cw.boxes.shown, QStringList{kFailed});
    QVERIFY(QFile::exists(rig.bootloader + "/INFO.TXT"));
    QVERIFY(!QFile::exists(rig.bootloader + "/tavri-app-latest.fig"));
    QCOMPARE(log.entries().filter("writing the firmware into").filter("No space left on device").size(), 1);
    QVERIFY(rig.cw.window.tavri());  // list not rebuilt
  }

  // A volume that takes the firmware but fails to sync it (an I/O error of
  // a USB stick at the flush) has not got it: the update has failed, and the
  // file goes, so the bootloader cannot take what may be part of it.
  void firmwareThatCannotBeSyncedFailsTheUpdate() {
    server_->answer(kManifestPath, 200, manifest("1.2.4"));
    testsupport::LogCapture log;
    std::unique_ptr<testsupport::FileSystemFaults> faults;
    Rig rig(local_.certs.ca());
    rig.onBootloaderMounted = [&](const QString& folder) {
      faults = std::make_unique<testsupport::FileSystemFaults>(folder);
      QVERIFY2(faults->isValid(), qPrintable(faults->errorString()));
      faults->failFileSyncs();
    };
    rig.cw.window.updateDeviceFirmware(false, false, false);
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    QVERIFY(faults);
    QCOMPARE(rig.cw.boxes.shown, QStringList{kFailed});
    QVERIFY(QFile::exists(rig.bootloader + "/INFO.TXT"));
    QVERIFY(!QFile::exists(rig.bootloader + "/tavri-app-latest.fig"));
    QCOMPARE(log.entries().filter("writing the firmware into").filter("Input/output error").size(), 1);
    QVERIFY(rig.cw.window.tavri());  // list not rebuilt
  }

  // The folder the download is staged in running out of space is a failed
  // update the user hears of, not a silent one; the log names the reason and
  // the staged part goes.
  void fullStagingFolderFailsTheUpdate() {
    const testsupport::TempDisk staging(kSmallDisk);
    if (!staging.isValid()) QSKIP(qPrintable(staging.errorString()));
    server_->answer(kManifestPath, 200, manifest("1.2.4", sha256(kLargeFirmware), "/fw/large.fig"));
    testsupport::LogCapture log;
    Rig rig(local_.certs.ca());
    rig.bootloader = rig.volumes.mountBootloader(rig.infoText);  // not on the small disk
    QVERIFY(rig.updateStagedIn(staging.path()));
    QCOMPARE(rig.cw.boxes.shown.size(), 1);
    QVERIFY(rig.cw.boxes.shown.front().startsWith(kFailed + "\n"));
    QVERIFY(rig.cw.boxes.shown.front().contains("No space left on device"));
    // Staged there: the reason names the file below it.
    QCOMPARE(log.entries().filter("updateDeviceFirmware").filter(staging.path()).filter("No space left on device").size(), 1);
    QCOMPARE(log.entries().filter("status 0").size(), 0);
    QVERIFY(!QFile::exists(rig.bootloader + "/tavri-app-latest.fig"));
    QVERIFY(QDir(staging.path()).isEmpty());
    QVERIFY(rig.cw.window.tavri());  // list not rebuilt
  }

  // The volume found before the download is looked at again just before the
  // write: one whose INFO.TXT no longer names the adapter's model gets nothing.
  // The log says why: the model it names, or the system's reason it could
  // not be read.
  void volumeThatChangedDuringTheDownloadGetsNothing_data() {
    QTest::addColumn<QString>("infoText");  // null: INFO.TXT removed
    QTest::addColumn<QString>("logged");
    QTest::newRow("names another model") << "Model: QVX101" << "its INFO.TXT no longer names QVX002";
    QTest::newRow("INFO.TXT gone") << QString() << "INFO.TXT: No such file or directory";
  }
  void volumeThatChangedDuringTheDownloadGetsNothing() {
    QFETCH(QString, infoText);
    QFETCH(QString, logged);
    // The server holds the firmware until the volume has changed.
    server_->answer("/fw/held.fig", TestHttpsServer::Answer{.silent = true});
    server_->answer(kManifestPath, 200, manifest("1.2.4", QString(), "/fw/held.fig"));
    testsupport::LogCapture log;
    Rig rig(local_.certs.ca());
    rig.cw.window.updateDeviceFirmware(false, false, false);
    PATIENT_COMPARE(server_->held("/fw/held.fig"), 1);  // the download is under way
    QVERIFY(!rig.bootloader.isEmpty());
    QVERIFY(rig.cw.boxes.shown.isEmpty());
    QFile info(rig.bootloader + "/INFO.TXT");
    if (infoText.isNull()) {
      QVERIFY(info.remove());
    } else {
      QVERIFY(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
      info.write(infoText.toUtf8());
      info.close();
    }
    server_->release("/fw/held.fig", TestHttpsServer::Answer{.body = kFirmware});
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    QCOMPARE(rig.cw.boxes.shown, QStringList{kFailed});
    QVERIFY(!QFile::exists(rig.bootloader + "/tavri-app-latest.fig"));
    QVERIFY(rig.cw.window.tavri());  // list not rebuilt
    QCOMPARE(log.entries().filter("writing the firmware into").filter(logged).size(), 1);
  }

  // Desktops mount removable volumes in one of two places for their user.
  void bootloaderVolumeIsFoundWhereTheDesktopMountsIt_data() {
    QTest::addColumn<QString>("mediaFolder");
    QTest::newRow("media") << "media";
    QTest::newRow("run/media") << "run/media";
  }
  void bootloaderVolumeIsFoundWhereTheDesktopMountsIt() {
    QFETCH(QString, mediaFolder);
    if (const testsupport::TempDisk probe(kSmallDisk); !probe.isValid()) QSKIP(qPrintable(probe.errorString()));
    server_->answer(kManifestPath, 200, manifest("1.2.4"));
    Rig rig(local_.certs.ca());
    rig.mediaFolder = mediaFolder;
    rig.bootloaderCapacity = kSmallDisk;
    QVERIFY(rig.ask());
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    QCOMPARE(rig.cw.boxes.shown, QStringList{"Firmware Update Successful."});
    QCOMPARE(rig.written, kFirmware);
  }

  // A staging folder that cannot be made is known before the reboot: the
  // adapter goes on running, and the user reads the update's failure with
  // the system's reason.
  void readOnlyStagingFolderFailsBeforeTheReboot() {
    const testsupport::TempDisk staging(kSmallDisk);
    if (!staging.isValid()) QSKIP(qPrintable(staging.errorString()));
    QCOMPARE(::mount(nullptr, QFile::encodeName(staging.path()).constData(), nullptr,
                     MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr),
             0);
    server_->answer(kManifestPath, 200, manifest("1.2.4"));
    testsupport::LogCapture log;
    Rig rig(local_.certs.ca());
    rig.bootloader = rig.volumes.mountBootloader(rig.infoText);  // not below the staging folder
    QVERIFY(rig.updateStagedIn(staging.path()));
    QCOMPARE(rig.cw.boxes.shown, QStringList{kFailed + "\nRead-only file system"});
    QVERIFY(rig.finalCommands.isEmpty());
    QVERIFY(rig.cw.takeQueued().isEmpty());
    QVERIFY(rig.cw.connected());
    QCOMPARE(log.entries().filter("updateDeviceFirmware").filter("Read-only file system").size(), 1);
  }

  // "+BTLDR" that never goes out (the sender leaves it in the queue): the
  // user is told the adapter is still connected, and the update ends there
  // instead of waiting for a bootloader that does not come.
  void rebootThatIsNotSentEndsTheUpdate() {
    server_->answer(kManifestPath, 200, manifest("1.2.4"));
    Rig rig(local_.certs.ca());
    rig.cw.adapter->sleep = [](int) {};
    QVERIFY(rig.ask());
    QCOMPARE(rig.cw.boxes.shown, QStringList{"The adapter could not be sent +BTLDR. It is still connected."});
    QCOMPARE(rig.sleeps, QList<int>{});
    QVERIFY(rig.cw.connected());
    QVERIFY(rig.written.isEmpty());
  }

  void volumeThatStaysMeansFailure() {
    server_->answer(kManifestPath, 200, manifest("1.2.4"));
    Rig rig(local_.certs.ca());
    rig.bootloaderTakesFile = false;
    QVERIFY(rig.ask());
    PATIENT_VERIFY(!rig.cw.boxes.shown.isEmpty());
    QCOMPARE(rig.cw.boxes.shown, QStringList{kFailed});
    QCOMPARE(rig.sleeps.count(100), 21);
    QVERIFY(rig.cw.window.tavri());
  }

  // The adapter is left in its bootloader: the user is told, and the log
  // says where the volume was looked for.
  void noBootloaderVolumeFailsAndSaysWhereItLooked_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("infoText");
    QTest::addColumn<bool>("appears");
    QTest::newRow("other model") << "tester" << "Model: QVX101" << true;
    QTest::newRow("no volume appears") << "tester" << "Model: QVX002" << false;
    QTest::newRow("user unset") << "" << "Model: QVX002" << true;
    QTest::newRow("user leads elsewhere") << ".." << "Model: QVX002" << true;
  }
  void noBootloaderVolumeFailsAndSaysWhereItLooked() {
    QFETCH(QString, user);
    QFETCH(QString, infoText);
    QFETCH(bool, appears);
    server_->answer(kManifestPath, 200, manifest("1.2.4"));
    Rig rig(local_.certs.ca());
    rig.infoText = infoText;
    if (!appears) rig.bootloader = "/nonexistent";
    rig.volumes.setUserName(user);
    testsupport::LogCapture log;
    const int requests = int(server_->requests().size());
    QVERIFY(rig.ask());
    QCOMPARE(rig.finalCommands, QStringList{"+BTLDR"});
    QCOMPARE(rig.cw.boxes.shown, QStringList{kFailed});
    QCOMPARE(int(server_->requests().size()), requests + 1);  // the manifest only
    const QStringList lines = log.entries().filter("media/" + user + "/TAVRIBTLDR");
    QCOMPARE(lines.size(), 1);
  }

  void adapterInItsBootloader() {
    server_->answer(kManifestPath, 200, manifest("0.0.1"));  // offered whatever the version
    Rig rig(local_.certs.ca());
    rig.cw.adapter->isHid = true;
    rig.cw.adapter->inBootloader = true;
    rig.bootloader = rig.volumes.mountBootloader("QVX002");  // already mounted
    QVERIFY(rig.press());
    QCOMPARE(int(rig.cw.boxes.dialogs.size()), 1);
    QCOMPARE(rig.cw.boxes.dialogs.front().message, QString("New firmware v0.0.1 available."));
    QVERIFY(rig.finalCommands.isEmpty());
    QCOMPARE(rig.sleeps.count(200), 21);  // the full wait: no volume came
    PATIENT_VERIFY(rig.cw.boxes.shown.contains("Firmware Update Successful."));
    QCOMPARE(rig.written, kFirmware);
  }

  void daplinkZeruGetsTheDaplinkManifest() {
    server_->answer("/fw/zeru/latest/latest_dap.json", 200, manifest("0.0.1"));
    Rig rig(local_.certs.ca());
    rig.cw.adapter->isHid = true;
    rig.cw.boxes.dialogAnswers = {false};
    QVERIFY(rig.ask(true, false, false));
    QCOMPARE(int(rig.cw.boxes.dialogs.size()), 1);
    QCOMPARE(server_->requests().last(), QString("/fw/zeru/latest/latest_dap.json"));
  }

  void buttonWhileTheBridgeRunsOnlyStopsIt() {
    Rig rig(local_.certs.ca());
    rig.cw.bridgeOpened();
    const int requests = int(server_->requests().size());
    QVERIFY(rig.press());
    QCOMPARE(rig.cw.takeQueued(), QStringList{"+++UART0"});
    QCOMPARE(rig.cw.adapter->ActivateModeAfterUARTBridgeStop(), QString("BTLDR"));
    QCOMPARE(rig.cw.window.btnUARTStartStop()->text(), QString("Start UART Bridge"));
    QVERIFY(!rig.cw.window.gpbUartBridge()->isEnabled());
    QCOMPARE(int(server_->requests().size()), requests);
  }

  void completionOfAnotherDownloadIsIgnored() {
    Rig rig(local_.certs.ca());
    rig.cw.window.tavriCDN_FileReceived(nullptr, "https://x/notes.txt", 404, "/tmp/notes.txt");
    rig.cw.window.tavriCDN_FileReceived(nullptr, "https://x/other.fig", 200, "/tmp/other.fig");
    QVERIFY(rig.cw.boxes.shown.isEmpty());
    QVERIFY(rig.cw.window.tavri());
  }
};

LUMAREX_TEST_MAIN_WITH_DISKS(TestFirmwareUpdate)
#include "tst_firmwareupdate.moc"
