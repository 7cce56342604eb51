// The update connection against a real HTTPS server on 127.0.0.1 whose
// certificate comes from a test authority the client is told to trust.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

#include "FakeVolumes.h"
#include "TestHttpsServer.h"
#include "platform/URLConnection.h"
#include "testmain.h"

using testsupport::TestCertificates;
using testsupport::TestHttpsServer;

namespace {
// One mebibyte (1048576 bytes), far above the 70000-byte bodies, so a download with this bound is
// never cut short by it.
constexpr qint64 kBound = 1 << 20;

// Asks `client` for `url` and waits for the outcome.
URLConnection::Reply fetch(URLConnection& client, const QUrl& url, int timeoutSeconds) {
  // Stays empty until the client's callback runs, which lets the wait below tell "no reply yet"
  // apart from any reply.
  std::optional<URLConnection::Reply> outcome;
  client.get(url, timeoutSeconds, &client, [&outcome](const URLConnection::Reply& r) { outcome = r; });
  // If the wait gives up before the callback has run, a reply that is not ok is returned in place
  // of one from the client.
  if (!testsupport::waitFor([&outcome] { return outcome.has_value(); })) return {false, "no outcome", 0, {}};
  return *outcome;
}
}

class TestURLConnection : public QObject {
  Q_OBJECT
  std::unique_ptr<TestCertificates> certs_;
  // A second, separate authority: a server certificate it issues must be refused by a client that
  // trusts only `certs_`.
  std::unique_ptr<TestCertificates> rogue_;
  std::unique_ptr<TestHttpsServer> server_;

  // A client that trusts the test authority.
  std::unique_ptr<URLConnection> trustingClient() {
    // Each call builds a fresh client, so trust added here never leaks into tests that build their
    // own untrusting client.
    auto c = std::make_unique<URLConnection>();
    c->addCaCertificates({certs_->ca()});
    return c;
  }

 private Q_SLOTS:
  void initTestCase() {
    // The authority must exist before the server below, which is built from its server certificate
    // and key.
    certs_ = std::make_unique<TestCertificates>();
    QVERIFY2(certs_->ok(), qPrintable(certs_->error()));
    rogue_ = std::make_unique<TestCertificates>();
    QVERIFY2(rogue_->ok(), qPrintable(rogue_->error()));
    server_ = std::make_unique<TestHttpsServer>(certs_->serverCertificate(), certs_->serverKey());
    QVERIFY(server_->listening());
    // All paths are registered on one server shared by every test; any path not registered here,
    // such as /none.fig, answers 404 with a NoSuchKey body.
    server_->answer("/m.json", 200, "{\"a\":1}");
    server_->answer("/gone.json", 404, "<Error>NoSuchKey</Error>");
    server_->answer("/bad.json", 400, "<Error>InvalidRequest</Error>");
    server_->answer("/teapot.json", 418, "short and stout");
    server_->answer("/bad.fig", 400, "<Error>InvalidRequest</Error>");
    server_->answer("/fw.fig", 200, QByteArray(70000, 'F'));
    server_->answer("/silent", TestHttpsServer::Answer{.silent = true});
    // The body is 19 bytes and the connection ends after 5 of them, so the status arrives but the
    // body stays incomplete.
    server_->answer("/cut.json", TestHttpsServer::Answer{.body = "{\"version\":\"1.2.3\"}", .cutAfter = 5});
    server_->answer("/cut.fig", TestHttpsServer::Answer{.body = QByteArray(70000, 'F'), .cutAfter = 30000});
    // Same 70000 bytes as /fw.fig, but sent without announcing the length, so the bound can only
    // be enforced while reading.
    server_->answer("/unannounced.fig", TestHttpsServer::Answer{.body = QByteArray(70000, 'F'), .unannounced = true});
    server_->answer("/trickle.fig", TestHttpsServer::Answer{.body = QByteArray(70000, 'F'), .trickleMs = 20});
    // Points back to the same port with the http scheme, so following it would leave TLS; the
    // download must end with a reason that mentions the redirect.
    server_->answer("/redirect.fig",
                    TestHttpsServer::Answer{.status = 302,
                                            .location = "http://127.0.0.1:" +
                                                        QByteArray::number(server_->base().port()) + "/fw.fig"});
  }

  void getReturnsBodyAndStatus_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("found") << "/m.json" << 200 << QByteArray("{\"a\":1}");
    // An error status with a complete body still counts as an answer: `ok` is true and the body is
    // passed through unchanged.
    QTest::newRow("failure status is an answer") << "/gone.json" << 404 << QByteArray("<Error>NoSuchKey</Error>");
    QTest::newRow("bad request is an answer") << "/bad.json" << 400 << QByteArray("<Error>InvalidRequest</Error>");
    QTest::newRow("teapot is an answer") << "/teapot.json" << 418 << QByteArray("short and stout");
  }
  void getReturnsBodyAndStatus() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const URLConnection::Reply r = fetch(*trustingClient(), server_->url(path), 30);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.status, status);
    QCOMPARE(r.body, body);
  }

  void getFailsWithoutAnAnswer_data() {
    QTest::addColumn<bool>("trust");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("authority not trusted") << false << server_->url("/m.json");
    // The client must refuse an http URL, so this fails whether or not anything listens on that
    // port.
    QTest::newRow("plain http refused") << true << QUrl("http://127.0.0.1:1/m.json");
    QTest::newRow("nothing listening") << true << QUrl("https://127.0.0.1:9/m.json");
    // A status alone is not an answer: the cut body makes the whole get fail, with an empty body.
    QTest::newRow("body cut short") << true << server_->url("/cut.json");
  }
  void getFailsWithoutAnAnswer() {
    QFETCH(bool, trust);
    QFETCH(QUrl, url);
    URLConnection client;
    // Only rows marked `trust` get the test authority; the first row checks that the system's own
    // trust store does not accept it.
    if (trust) client.addCaCertificates({certs_->ca()});
    const URLConnection::Reply r = fetch(client, url, 30);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(r.body.isEmpty());
  }

  void certificateOfAnotherAuthorityFails() {
    TestHttpsServer rogueServer(rogue_->serverCertificate(), rogue_->serverKey());
    rogueServer.answer("/m.json", 200, "{}");
    const URLConnection::Reply r = fetch(*trustingClient(), rogueServer.url("/m.json"), 30);
    QVERIFY(!r.ok);
  }

  void getTimesOut() {
    // A one-second limit against a server that never replies; the error must name the time-out.
    const URLConnection::Reply r = fetch(*trustingClient(), server_->url("/silent"), 1);
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains("Time-out"));
  }

  void validationCannotBeSwitchedOff() {
    URLConnection client;
    // Writing the property does not turn validation off: the getter still reports true, and since
    // this client lacks the test authority, the fetch must fail.
    client.setProperty("AllowCertificateValidation", false);
    QVERIFY(client.allowCertificateValidation());
    QVERIFY(!fetch(client, server_->url("/m.json"), 30).ok);
  }

  void downloadWritesTheFileAndReports_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("found") << "/fw.fig" << 200 << QByteArray(70000, 'F');
    // Error answers are saved to the file too, and FileReceived carries their status, so the
    // caller decides what a 404 body means.
    QTest::newRow("not found") << "/none.fig" << 404 << QByteArray("<Error>NoSuchKey</Error>");
    QTest::newRow("bad request") << "/bad.fig" << 400 << QByteArray("<Error>InvalidRequest</Error>");
  }
  void downloadWritesTheFileAndReports() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QTemporaryDir dir;
    const QString file = dir.filePath("out.fig");
    auto client = trustingClient();
    // The spy is attached before the download starts, so a signal emitted quickly cannot be
    // missed.
    QSignalSpy received(client.get(), &URLConnection::FileReceived);
    QString error;
    QVERIFY(client->download(server_->url(path), file, 60, kBound, &error));
    QVERIFY(received.wait(testsupport::patienceMs));
    // FileReceived carries the requested URL, the HTTP status and the target path, in that order.
    QCOMPARE(received.at(0).at(0).toString(), server_->url(path).toString());
    QCOMPARE(received.at(0).at(1).toInt(), status);
    QCOMPARE(received.at(0).at(2).toString(), file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), body);
  }

  // A body beyond the caller's bound is stopped there and one that does not
  // fit the disk is given up: either is discarded and reported as not kept,
  // with the reason. One of exactly the bound is whole.
  void downloadStopsAtTheBound_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<qint64>("disk");  // bytes the file's disk holds; 0: plenty
    QTest::addColumn<QString>("reason");  // empty: whole
    QTest::newRow("announced, at the bound") << "/fw.fig" << qint64(70000) << qint64(0) << "";
    // A bound one byte under the 70000-byte body must reject it, and the reason must quote the
    // bound.
    QTest::newRow("announced, one byte over") << "/fw.fig" << qint64(69999) << qint64(0) << "larger than 69999 bytes";
    QTest::newRow("unannounced, at the bound") << "/unannounced.fig" << qint64(70000) << qint64(0) << "";
    QTest::newRow("unannounced, one byte over")
        << "/unannounced.fig" << qint64(69999) << qint64(0) << "larger than 69999 bytes";
    // A 16 KiB disk cannot hold 70000 bytes even though the bound allows them, so the failure
    // comes from the write.
    QTest::newRow("disk full") << "/fw.fig" << kBound << qint64(16 * 1024) << "No space left on device";
  }
  void downloadStopsAtTheBound() {
    QFETCH(QString, path);
    QFETCH(qint64, bound);
    QFETCH(qint64, disk);
    QFETCH(QString, reason);
    const testsupport::TempDisk dir(disk);
    // A disk of a chosen size may not be available on every host; the test is skipped instead of
    // failing.
    if (!dir.isValid()) QSKIP(qPrintable(dir.errorString()));
    const QString file = dir.path() + "/out.fig";
    auto client = trustingClient();
    QSignalSpy received(client.get(), &URLConnection::FileReceived);
    QSignalSpy notKept(client.get(), &URLConnection::DownloadNotKept);
    QVERIFY(client->download(server_->url(path), file, 60, bound, nullptr));
    PATIENT_VERIFY(received.count() + notKept.count() > 0);
    // Waiting until no download is going on means any second, late signal would already have been
    // counted below.
    PATIENT_VERIFY(!testsupport::downloadGoing(*client));  // nothing else can follow
    // An empty reason means the row expects the body to be kept, so FileReceived is the spy that
    // must hold the one signal.
    QSignalSpy& ended = reason.isEmpty() ? received : notKept;
    QCOMPARE(received.count() + notKept.count(), 1);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toString(), server_->url(path).toString());
    QCOMPARE(ended.at(0).at(2).toString(), file);
    if (reason.isEmpty()) {
      QCOMPARE(received.at(0).at(1).toInt(), 200);
      QCOMPARE(QFileInfo(file).size(), 70000);
    } else {
      QVERIFY(notKept.at(0).at(1).toString().contains(reason));
      QVERIFY(!QFile::exists(file));
      // No partial or hidden temporary file may be left beside the target.
      QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());  // nothing beside it
    }
  }

  // The end of a download reaches its receiver after the reply's own signal
  // has returned, also when the body is given up inside that signal: a
  // receiver that shows a message box runs its event loop outside it.
  void completionComesAfterTheReplysSignal_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("bound");
    QTest::newRow("kept") << "/fw.fig" << kBound;
    QTest::newRow("failure status") << "/none.fig" << kBound;
    QTest::newRow("announced, over the bound") << "/fw.fig" << qint64(69999);
    QTest::newRow("unannounced, over the bound") << "/unannounced.fig" << qint64(69999);
  }
  void completionComesAfterTheReplysSignal() {
    QFETCH(QString, path);
    QFETCH(qint64, bound);
    QTemporaryDir dir;
    auto client = trustingClient();
    QVERIFY(client->download(server_->url(path), dir.filePath("out.fig"), 60, bound, nullptr));
    // The reply exists as a child of the client only once `download` has started it, so it can be
    // looked up here.
    QNetworkReply* reply = client->findChild<QNetworkReply*>();
    QVERIFY(reply);
    // Connected last: once it has run, the reply's signal has returned.
    bool finishedReturned = false;
    // Qt runs slots in the order they were connected, so this flag is set only after the client's
    // own handler for the same signal has returned.
    QObject::connect(reply, &QNetworkReply::finished, [&] { finishedReturned = true; });
    QList<bool> afterTheSignal;
    auto completed = [&] { afterTheSignal << finishedReturned; };
    QObject::connect(client.get(), &URLConnection::FileReceived, completed);
    QObject::connect(client.get(), &URLConnection::DownloadNotKept, completed);
    PATIENT_VERIFY(!afterTheSignal.isEmpty());
    PATIENT_VERIFY(!testsupport::downloadGoing(*client));
    // Exactly one completion, and it saw the flag already set, so it was delivered after
    // `finished` had returned.
    QCOMPARE(afterTheSignal, QList<bool>{true});
  }

  void downloadThatCannotStartGivesTheIOError() {
    QString error;
    // The target folder does not exist, so the download cannot start: it returns false and fills
    // `error` without a transfer.
    QVERIFY(!trustingClient()->download(server_->url("/fw.fig"), "/nonexistent-folder/x.fig", 60, kBound, &error));
    QVERIFY(!error.isEmpty());
  }

  // A transfer that ends without a complete answer is not kept either: no
  // file, and the reason reported.
  void incompleteDownloadIsNotKeptAndLeavesNoFile_data() {
    QTest::addColumn<bool>("trust");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("reason");
    // An empty reason matches any text, so this row only requires that some non-empty reason be
    // given.
    QTest::newRow("untrusted") << false << server_->url("/fw.fig") << 60 << "";
    QTest::newRow("time-out") << true << server_->url("/silent") << 1 << "Time-out after 1 s";
    QTest::newRow("trickling past the time-out") << true << server_->url("/trickle.fig") << 1 << "Time-out after 1 s";
    // The port accepts TCP but never completes a TLS handshake, so only the time-out ends the
    // transfer.
    QTest::newRow("TCP without TLS") << true << QUrl(server_->noTlsBase().toString() + "/fw.fig") << 1
                                     << "Time-out after 1 s";
    QTest::newRow("stops halfway") << true << server_->url("/cut.fig") << 60 << "closed";
    QTest::newRow("redirected to http") << true << server_->url("/redirect.fig") << 60 << "redirect";
  }
  void incompleteDownloadIsNotKeptAndLeavesNoFile() {
    QFETCH(bool, trust);
    QFETCH(QUrl, url);
    QFETCH(int, timeout);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath("out.fig");
    URLConnection client;
    if (trust) client.addCaCertificates({certs_->ca()});
    QSignalSpy received(&client, &URLConnection::FileReceived);
    QSignalSpy notKept(&client, &URLConnection::DownloadNotKept);
    // Starting still succeeds; each failure in these rows happens during the transfer and is
    // reported by DownloadNotKept.
    QVERIFY(client.download(url, file, timeout, kBound, nullptr));
    PATIENT_VERIFY(notKept.count() > 0);
    PATIENT_VERIFY(!testsupport::downloadGoing(client));  // nothing else can follow
    QCOMPARE(notKept.count(), 1);
    QCOMPARE(received.count(), 0);
    QCOMPARE(notKept.at(0).at(0).toString(), url.toString());
    const QString why = notKept.at(0).at(1).toString();
    // The match ignores case, so a row's reason can appear anywhere in the text in any
    // capitalisation.
    QVERIFY2(!why.isEmpty() && why.contains(reason, Qt::CaseInsensitive), qPrintable(why));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
};

LUMAREX_TEST_MAIN_WITH_DISKS(TestURLConnection)
#include "tst_urlconnection.moc"
