// The three update checks that ask the update server (the silent firmware
// check after Connect, Update FW, Help > Check For Updates) on the real main
// window against a server that holds its answer: the window goes on while
// it waits, Disconnect and Exit act at once, and the answer is handled as
// the check says when it comes, or dropped when its adapter or the window
// has gone.
#include <QCryptographicHash>
#include <QSslConfiguration>
#include <QTimer>

#include <functional>

#include "ConnectRig.h"
#include "UserInput.h"
#include "TestHttpsServer.h"
#include "mainwindow/MainMenuBar.h"

using namespace testsupport;

namespace {
const QString kFirmwareManifest = "/fw/zeru/latest/latest.json";
const QString kSoftwareManifest = "/sw/lumarex/latest.json";
const QString kFirmwareOffered = "New firmware v9.9.9 available.\nUpdate will require Zeru to reboot in Bootloader.";
const QString kSoftwareOffered = "New Tavri Lumarex Version v9.0.0 available.";

// The three checks, as a table's column: which one the user starts.
const QString kAfterConnect = "after Connect";
const QString kUpdateFw = "Update FW";
const QString kCheckForUpdates = "Check For Updates";

QByteArray firmwareManifest(const QString& version, const QUrl& file) {
  const QByteArray sum = QCryptographicHash::hash("firmware", QCryptographicHash::Sha256).toHex();
  return QString("{\"version\":\"%1\",\"url\":\"%2\",\"checksum\":\"%3\"}")
      .arg(version, file.toString(), QString::fromLatin1(sum))
      .toUtf8();
}

QByteArray softwareManifest(const QString& major) {
  return QString("{\"vMajor\":\"%1\",\"vMinor\":\"0\",\"vBuild\":\"0\",\"url\":\"https://example.test/dl\"}")
      .arg(major)
      .toUtf8();
}

TestHttpsServer::Answer held() { return TestHttpsServer::Answer{.silent = true}; }

void clickOn(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
}  // namespace

class TestUpdateFetch : public QObject {
  Q_OBJECT
  LocalUpdateServer local_;
  TestHttpsServer* server_ = nullptr;

  // The connect rig, shown, with the Device page in front. Every dialog is
  // answered with Cancel.
  struct Rig : ConnectRig {
    Rig() {
      window.tabMain()->setValue(0);
      window.show();
      boxes.dialogAnswers = {false, false, false};
      // The silent software check of the list built above has ended.
      waitFor([this] { return !downloadGoing(*window.tavriCDN()); });
      log.clear();
    }
  };

  static QString manifestOf(const QString& fetch) { return fetch == kCheckForUpdates ? kSoftwareManifest : kFirmwareManifest; }

  // What a newer version on the server makes the check offer.
  QByteArray newer(const QString& fetch) const {
    return fetch == kCheckForUpdates ? softwareManifest("9") : firmwareManifest("9.9.9", server_->url("/fw/app.fig"));
  }

  // Starts the check as the user does; the server holds its answer.
  // `beforeAsking` runs just before. The Update FW check comes on a
  // connected adapter whose own silent check has been answered.
  void start(Rig& rig, const QString& fetch, const std::function<void()>& beforeAsking = [] {}) {
    if (fetch == kUpdateFw) {
      server_->answer(kFirmwareManifest, 200, firmwareManifest("1.2.0", server_->url("/fw/app.fig")));
      QVERIFY(rig.connect());
      QVERIFY(waitFor([&] { return !downloadGoing(*rig.window.tavriCDN()); }));
    }
    beforeAsking();
    if (fetch == kAfterConnect) {
      server_->answer(kFirmwareManifest, held());
      clickOn(rig.window.btnConnDisconn());
    } else if (fetch == kUpdateFw) {
      server_->answer(kFirmwareManifest, held());
      clickOn(rig.window.btnCheckForFWUpdate());
    } else {
      server_->answer(kSoftwareManifest, held());
      QAction* item = MainMenuBar::instance()->item("HelpCheckForUpdates");
      QVERIFY(item);
      item->trigger();
    }
  }

  // The checks rows, each with the way its server hangs.
  static void hangs() {
    QTest::addColumn<QString>("fetch");
    QTest::addColumn<bool>("withoutTls");
    for (const QString& fetch : {kAfterConnect, kUpdateFw, kCheckForUpdates}) {
      QTest::newRow(qPrintable(fetch + ", no answer")) << fetch << false;
      QTest::newRow(qPrintable(fetch + ", TCP without TLS")) << fetch << true;
    }
  }

 private Q_SLOTS:
  void initTestCase() {
    QString error;
    QVERIFY2(local_.start(&error), qPrintable(error));
    server_ = local_.server.get();
    // Trusted from the window's first request on: the list it builds asks
    // the server at once.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(local_.certs.ca());
    QSslConfiguration::setDefaultConfiguration(trusting);
  }
  void init() {
    // The silent software check after each rebuild of the list finds the
    // application up to date.
    server_->answer(kSoftwareManifest, 200, softwareManifest("1"));
    App::isExit = false;
  }
  void cleanup() { App::isExit = false; }

  // A timer of the window's own event loop runs while the server holds the
  // answer and lets it go: the answer then reaches the check, which offers
  // the newer version as it always does.
  void windowAnswersWhileTheServerWaits_data() {
    QTest::addColumn<QString>("fetch");
    QTest::addColumn<QString>("offered");
    QTest::newRow("after Connect") << kAfterConnect << kFirmwareOffered;
    QTest::newRow("Update FW") << kUpdateFw << kFirmwareOffered;
    QTest::newRow("Check For Updates") << kCheckForUpdates << kSoftwareOffered;
  }
  void windowAnswersWhileTheServerWaits() {
    QFETCH(QString, fetch);
    QFETCH(QString, offered);
    Rig rig;
    QStringList ranWhileHeld;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (server_->held(manifestOf(fetch)) == 0) return;
      ranWhileHeld << "timer";
      probe.stop();
      server_->release(manifestOf(fetch), TestHttpsServer::Answer{.body = newer(fetch)});
    });
    probe.start(1);
    start(rig, fetch);
    PATIENT_COMPARE(int(rig.boxes.dialogs.size()), 1);
    QCOMPARE(ranWhileHeld, QStringList{"timer"});
    QCOMPARE(rig.boxes.dialogs.front().message, offered);
    QVERIFY(rig.boxes.shown.isEmpty());
    QVERIFY(!rig.emulator.commands().contains("+BTLDR"));
  }

  // Exit pressed while the server holds the answer quits at once; the
  // answer that comes after it is dropped without a word.
  void exitActsAtOnceWhileTheServerWaits_data() { hangs(); }
  void exitActsAtOnceWhileTheServerWaits() {
    QFETCH(QString, fetch);
    QFETCH(bool, withoutTls);
    Rig rig;
    const QByteArray address = qgetenv("LUMAREX_UPDATE_SERVER");
    auto hanging = [&] { return withoutTls ? server_->heldWithoutTls() : server_->held(manifestOf(fetch)); };
    bool fetchEndedBeforeExit = false;
    int hangingAtExit = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (hanging() == 0) return;
      probe.stop();
      fetchEndedBeforeExit = !rig.log.entries().filter("request failed").isEmpty();
      clickOn(rig.window.btnExit());
      hangingAtExit = hanging();
    });
    const bool quit = quits([&] {
      start(rig, fetch, [&] {
        if (withoutTls) qputenv("LUMAREX_UPDATE_SERVER", server_->noTlsBase().toString().toUtf8());
        rig.log.clear();
        probe.start(1);
      });
    });
    qputenv("LUMAREX_UPDATE_SERVER", address);
    QVERIFY(quit);
    QVERIFY(!fetchEndedBeforeExit);
    QCOMPARE(hangingAtExit, 1);
    QVERIFY(!rig.window.isVisible());
    QVERIFY(App::isExit);
    // The server gives up at last: nothing comes of it.
    if (withoutTls) server_->dropWithoutTls();
    else server_->release(manifestOf(fetch), TestHttpsServer::Answer{.body = newer(fetch)});
    PATIENT_VERIFY(!downloadGoing(*rig.window.tavriCDN()));
    QVERIFY(rig.boxes.dialogs.empty());
    QVERIFY(rig.boxes.shown.isEmpty());
    QVERIFY(!rig.emulator.commands().contains("+BTLDR"));
  }

  // Disconnect pressed while the server holds the firmware check's answer
  // disconnects at once; the answer, for an adapter no longer connected, is
  // dropped without a word.
  void disconnectActsAtOnceWhileTheServerWaits_data() {
    QTest::addColumn<QString>("fetch");
    QTest::newRow("after Connect") << kAfterConnect;
    QTest::newRow("Update FW") << kUpdateFw;
  }
  void disconnectActsAtOnceWhileTheServerWaits() {
    QFETCH(QString, fetch);
    Rig rig;
    start(rig, fetch);
    PATIENT_VERIFY(server_->held(kFirmwareManifest) == 1);
    clickOn(rig.window.btnConnDisconn());
    PATIENT_VERIFY(rig.disconnectedState());
    QCOMPARE(server_->held(kFirmwareManifest), 1);  // still waiting
    server_->release(kFirmwareManifest, TestHttpsServer::Answer{.body = newer(fetch)});
    PATIENT_VERIFY(!downloadGoing(*rig.window.tavriCDN()));
    QVERIFY(rig.boxes.dialogs.empty());
    QVERIFY(rig.boxes.shown.isEmpty());
    QVERIFY(!rig.emulator.commands().contains("+BTLDR"));
  }

  // Update FW pressed again while the server still holds the first check's
  // answer: the later check takes the earlier one's place, so when both
  // answers come the newer firmware is offered once.
  void overlappingUpdateFwChecksOfferOnce() {
    Rig rig;
    start(rig, kUpdateFw);
    PATIENT_COMPARE(server_->held(kFirmwareManifest), 1);
    clickOn(rig.window.btnCheckForFWUpdate());
    PATIENT_COMPARE(server_->held(kFirmwareManifest), 2);
    server_->release(kFirmwareManifest, TestHttpsServer::Answer{.body = newer(kUpdateFw)});
    PATIENT_VERIFY(!downloadGoing(*rig.window.tavriCDN()));
    QCOMPARE(int(rig.boxes.dialogs.size()), 1);
    QCOMPARE(rig.boxes.dialogs.front().message, kFirmwareOffered);
    QVERIFY(rig.boxes.shown.isEmpty());
    QCOMPARE(rig.log.entries().filter("a later check has asked again").size(), 1);
  }

  // Update FW on one adapter, Disconnect, then Connect another that asks
  // the server nothing on Connect (a HID one, whose port is not opened);
  // then the answer for the first comes: it is nothing to the second, and
  // nothing is offered. The first adapter's object is kept alive here, as
  // work still running on it would keep it: whether it is the one
  // connected decides.
  void answerForAnAdapterNoLongerConnectedOffersNothing() {
    Rig rig;
    const QString secondPort = rig.dir.path() + "/ttyACM1";
    rig.plug(secondPort, "ZR2", "Zeru");
    rig.hid.devices.append({0x04D8, 0xED34, "ZR2"});
    rig.window.updateDeviceList();
    QVERIFY(waitFor([&] { return !downloadGoing(*rig.window.tavriCDN()); }));
    const auto rowOf = [&](const QString& port) {
      const QStringList rows = rig.rows();
      for (int i = 0; i < rows.size(); ++i)
        if (rows[i].endsWith(" on " + port)) return i;
      return -1;
    };
    QCOMPARE(rig.rows().size(), 2);
    QVERIFY(pickRow(rig.window.cboHostAdapterList(), rowOf(rig.port)));
    start(rig, kUpdateFw);
    PATIENT_COMPARE(server_->held(kFirmwareManifest), 1);
    const AdapterPtr first = rig.window.tavri();
    QVERIFY(first && !first->isHid);
    clickOn(rig.window.btnConnDisconn());
    PATIENT_VERIFY(rig.disconnectedState());
    QVERIFY(pickRow(rig.window.cboHostAdapterList(), rowOf(secondPort)));
    clickOn(rig.window.btnConnDisconn());
    QVERIFY(rig.window.tavri() && rig.window.tavri()->isHid);
    QVERIFY(rig.window.btnCheckForFWUpdate()->isEnabled());
    server_->release(kFirmwareManifest, TestHttpsServer::Answer{.body = newer(kUpdateFw)});
    PATIENT_VERIFY(!downloadGoing(*rig.window.tavriCDN()));
    QVERIFY(rig.boxes.dialogs.empty());
    QVERIFY(rig.boxes.shown.isEmpty());
    QVERIFY(!rig.emulator.commands().contains("+BTLDR"));
    QCOMPARE(rig.log.entries().filter("the adapter asked for is no longer connected").size(), 1);
  }
};

LUMAREX_TEST_MAIN(TestUpdateFetch)
#include "tst_updatefetch.moc"
