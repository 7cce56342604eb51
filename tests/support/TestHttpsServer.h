#pragma once

#include <QByteArray>
#include <QHash>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <memory>
#include <mutex>

namespace testsupport {

// A certificate authority and a server certificate for 127.0.0.1, made by
// the openssl command in a temporary folder when constructed.
class TestCertificates {
 public:
  // `ok()` false (with `error()`) when openssl failed.
  TestCertificates();
  bool ok() const { return error_.isEmpty(); }
  QString error() const { return error_; }
  QSslCertificate ca() const { return ca_; }
  QSslCertificate serverCertificate() const { return serverCert_; }
  QSslKey serverKey() const { return serverKey_; }

 private:
  bool run(const QStringList& args);
  QTemporaryDir dir_;
  QString error_;
  QSslCertificate ca_;
  QSslCertificate serverCert_;
  QSslKey serverKey_;
};

// An HTTPS server on 127.0.0.1 running on a thread of its own, so that the
// code under test may block its own thread while it asks. Answers GETs by
// path from a table; unknown paths get 404. Beside it listens a port that
// accepts TCP connections and never starts TLS on them.
class TestHttpsServer {
 public:
  // Given by name, as far as an answer needs (Answer{.status = 302,
  // .location = "/elsewhere"}); the rest keep their defaults. Every member
  // has one, so that an initializer may leave any of them out.
  struct Answer {
    int status = 200;
    QByteArray body{};
    // Accept the request and hold it unanswered until release() (or for
    // good).
    bool silent = false;
    // When 0 or more: announce the whole body but send only this many bytes
    // of it, then hang up (a transfer that stops halfway).
    qsizetype cutAfter = -1;
    // Announce no length: the body ends when the connection closes.
    bool unannounced = false;
    // Sent as the Location header (with a 3xx status: a redirect).
    QByteArray location{};
    // When above 0: the body goes out one byte each this many milliseconds.
    int trickleMs = 0;
  };

  TestHttpsServer(const QSslCertificate& certificate, const QSslKey& key);
  ~TestHttpsServer();

  bool listening() const { return port_ != 0; }
  QUrl base() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port_)); }
  QUrl url(const QString& path) const {
    QUrl u = base();
    u.setPath(path);
    return u;
  }

  // An https address at a port that accepts the connection and never
  // answers the TLS handshake.
  QUrl noTlsBase() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(noTlsPort_)); }

  void answer(const QString& path, const Answer& a);
  void answer(const QString& path, int status, const QByteArray& body) {
    answer(path, Answer{.status = status, .body = body});
  }
  // Paths requested so far, in order.
  QStringList requests() const;
  // Requests of `path` held unanswered whose client is still connected;
  // for the no-TLS port, its open connections whatever the path.
  int held(const QString& path) const;
  int heldWithoutTls() const;
  // Answers `path` with `a` from now on, also the requests held so far.
  void release(const QString& path, const Answer& a);
  // Hangs up every connection of the no-TLS port.
  void dropWithoutTls();

  // Used by the server's thread.
  Answer answerFor(const QString& path);

 private:
  std::unique_ptr<QThread> thread_;
  QObject* server_ = nullptr;
  QObject* noTls_ = nullptr;
  quint16 port_ = 0;
  quint16 noTlsPort_ = 0;
  mutable std::mutex m_;
  QHash<QString, Answer> answers_;
  QStringList requests_;
};

// Whether a download of `connection` (a URLConnection) is still going: each
// lives as a reply object until its end has been handled, so once none is
// left nothing more can come of any.
bool downloadGoing(const QObject& connection);

// A test authority and a server of its certificate, made the update server
// of the application ($LUMAREX_UPDATE_SERVER) while alive.
struct LocalUpdateServer {
  TestCertificates certs;
  std::unique_ptr<TestHttpsServer> server;
  // False, with the reason in *error, when it could not start.
  bool start(QString* error) {
    if (!certs.ok()) {
      *error = certs.error();
      return false;
    }
    server = std::make_unique<TestHttpsServer>(certs.serverCertificate(), certs.serverKey());
    if (!server->listening()) {
      *error = QStringLiteral("server does not listen");
      return false;
    }
    previous_ = qgetenv("LUMAREX_UPDATE_SERVER");
    qputenv("LUMAREX_UPDATE_SERVER", server->base().toString().toUtf8());
    return true;
  }
  // Tests never reach the real update server: the address goes back to the
  // one the test started with (a dead local one, see testmain.h).
  ~LocalUpdateServer() { qputenv("LUMAREX_UPDATE_SERVER", previous_); }

 private:
  QByteArray previous_;
};

}  // namespace testsupport
