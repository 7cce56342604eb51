// The software update check of the main window against a local HTTPS server.
#include "FakeSeams.h"
#include "TestHttpsServer.h"
#include "mainwindow/MainWindow.h"
#include "testmain.h"

using testsupport::TestHttpsServer;

class TestSoftwareUpdate : public QObject {
  Q_OBJECT
  testsupport::LocalUpdateServer local_;
  TestHttpsServer* server_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  const QString path_ = "/sw/lumarex/latest.json";

  // The check runs while the window goes on; its answer is handled when it
  // arrives. False when it does not end.
  static bool checkEnds(MainWindow& window, bool silent) {
    // A false return from checkSoftwareUpdate skips the wait and fails the caller. Otherwise the
    // wait polls until the window's download object has nothing in flight, which is when the
    // answer has been handled.
    return window.checkSoftwareUpdate(silent) &&
           testsupport::waitFor([&window] { return !testsupport::downloadGoing(*window.tavriCDN()); });
  }
  // In silent mode an up-to-date answer shows nothing (see silentCheck). The non-silent check
  // reports it with the message checked in comparesWithTheRunningVersion.
  bool silentCheckEnds() { return checkEnds(*window_, true); }

  // Splits the dotted version into the three manifest fields. A missing part becomes an empty
  // string through QStringList::value, so "1.2" gives vBuild "". Values are pasted in unescaped,
  // so neither version nor url may hold a quote.
  static QByteArray manifest(const QString& version, const QString& url = "https://example.test/download") {
    const QStringList p = version.split('.');
    return QString("{\"vMajor\":\"%1\",\"vMinor\":\"%2\",\"vBuild\":\"%3\",\"url\":\"%4\"}")
        .arg(p.value(0), p.value(1), p.value(2), url)
        .toUtf8();
  }

 private Q_SLOTS:
  // The CA is added only to this window's download object, so the second window built in
  // untrustedServerIsSilent does not trust the server.
  void initTestCase() {
    QString error;
    QVERIFY2(local_.start(&error), qPrintable(error));
    server_ = local_.server.get();
    window_ = std::make_unique<MainWindow>(false);
    window_->tavriCDN()->addCaCertificates({local_.certs.ca()});
  }
  void cleanupTestCase() { window_.reset(); }

  // The running version is 1.1.4, as the up-to-date message shows. The last row passes only if
  // parts compare as numbers: as text "10" sorts before "4".
  void comparesWithTheRunningVersion_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.1.5") << "1.1.5" << true;
    QTest::newRow("1.2.0") << "1.2.0" << true;
    QTest::newRow("2.0.0") << "2.0.0" << true;
    QTest::newRow("1.1.4") << "1.1.4" << false;
    QTest::newRow("1.0.9") << "1.0.9" << false;
    QTest::newRow("0.9.9") << "0.9.9" << false;
    QTest::newRow("1.1.10 as numbers") << "1.1.10" << true;
  }
  void comparesWithTheRunningVersion() {
    QFETCH(QString, server);
    QFETCH(bool, newer);
    server_->answer(path_, 200, manifest(server));
    testsupport::RecordingMessageBoxes boxes;
    testsupport::RecordingUrlOpener urls;
    // The single queued answer declines the offer, so even the newer rows must open no address.
    boxes.dialogAnswers = {false};
    QVERIFY(checkEnds(*window_, false));
    if (newer) {
      QCOMPARE(int(boxes.dialogs.size()), 1);
      const auto& d = boxes.dialogs.front();
      QCOMPARE(d.icon, seams::MessageBoxes::DialogIcon::Note);
      QCOMPARE(d.message, "New Tavri Lumarex Version v" + server + " available.");
      QCOMPARE(d.explanation, QString("Click Ok to Download the latest version."));
      QCOMPARE(d.actionCaption, QString("Ok"));
      QVERIFY(boxes.shown.isEmpty());
    } else {
      QVERIFY(boxes.dialogs.empty());
      QCOMPARE(boxes.shown, QStringList{"Tavri Lumarex v1.1.4 is already the latest available."});
    }
    QVERIFY(urls.opened.isEmpty());  // cancelled
  }

  void okOpensTheManifestsAddressUnchanged() {
    // A query and a fragment are included so that the comparison shows the address reaches the
    // opener exactly as the manifest gave it.
    const QString page = "https://example.test/Lumarex/Download?v=1.2.0#linux";
    server_->answer(path_, 200, manifest("1.2.0", page));
    testsupport::RecordingMessageBoxes boxes;
    testsupport::RecordingUrlOpener urls;
    QVERIFY(silentCheckEnds());
    QCOMPARE(urls.opened, QList<QUrl>{QUrl(page)});
    QVERIFY(boxes.shown.isEmpty());
  }

  void addressThatIsNoWebPageIsNotOpened() {
    // An address with a file scheme is not opened. One message is shown instead, even though the
    // check is silent.
    server_->answer(path_, 200, manifest("1.2.0", "file:///etc/passwd"));
    testsupport::RecordingMessageBoxes boxes;
    testsupport::RecordingUrlOpener urls;
    QVERIFY(silentCheckEnds());
    QVERIFY(urls.opened.isEmpty());
    QCOMPARE(boxes.shown.size(), 1);
  }

  void silentCheck_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("shown");
    // The same message stands for a bad status, an error body, broken JSON and a missing key, and
    // it is shown even in a silent check.
    const QStringList error{"Error fetching latest manifest from server."};
    QTest::newRow("up to date") << 200 << manifest("1.1.4") << QStringList();
    // The body would offer a newer version, so this row is rejected on its status alone.
    QTest::newRow("failure status") << 500 << manifest("9.9.9") << error;
    QTest::newRow("error document") << 200 << QByteArray("<Error><Code>NoSuchKey</Code></Error>") << error;
    QTest::newRow("malformed JSON") << 200 << QByteArray("{\"vMajor\":\"1\",") << error;
    // The url key is missing, so the manifest is unusable although its version would be newer.
    QTest::newRow("missing key") << 200 << QByteArray("{\"vMajor\":\"2\",\"vMinor\":\"0\",\"vBuild\":\"0\"}") << error;
  }
  void silentCheck() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, shown);
    server_->answer(path_, status, body);
    testsupport::RecordingMessageBoxes boxes;
    testsupport::RecordingUrlOpener urls;
    // Counted beforehand so that each row must cause exactly one request, with no retry.
    const int requests = int(server_->requests().size());
    QVERIFY(silentCheckEnds());
    QCOMPARE(int(server_->requests().size()), requests + 1);
    QCOMPARE(boxes.shown, shown);
    QVERIFY(boxes.dialogs.empty());
    QVERIFY(urls.opened.isEmpty());
  }

  void untrustedServerIsSilent() {
    MainWindow stranger(false);  // does not trust the test authority
    server_->answer(path_, 200, manifest("9.0.0"));
    testsupport::RecordingMessageBoxes boxes;
    const int before = int(server_->requests().size());
    QVERIFY(checkEnds(stranger, false));
    QVERIFY(boxes.shown.isEmpty());
    QVERIFY(boxes.dialogs.empty());
    // The unchanged count shows the connection failed before the server recorded a request. The
    // failure stays quiet even though this check is not silent.
    QCOMPARE(int(server_->requests().size()), before);  // no request got through
  }
};

LUMAREX_TEST_MAIN(TestSoftwareUpdate)
#include "tst_softwareupdate.moc"
