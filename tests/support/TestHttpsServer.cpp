/*
 * Creates throwaway certificates with the openssl command and runs a loopback HTTPS server for
 * tests on a thread of its own. TestCertificates writes an extension file, makes a CA, then a
 * server key and signing request, signs the server certificate with that CA, and reads all three
 * back. TestHttpsServer moves a Server and a NoTlsServer to its thread and starts them listening
 * there; every later query or change reaches them through blocking queued calls. For each request
 * the Server calls answerFor, which records the path and looks up its answer under the mutex that
 * answer() and requests() also take.
 */
#include "TestHttpsServer.h"

#include "Patience.h"

#include <QFile>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace testsupport {

TestCertificates::TestCertificates() {
  if (!dir_.isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return;
  }
  const QString d = dir_.path() + QLatin1Char('/');
  QFile ext(d + QStringLiteral("server.ext"));
  if (ext.open(QIODevice::WriteOnly))
    ext.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n"
              "extendedKeyUsage=serverAuth\n");
  ext.close();
  // The three commands run in order and && stops at the first failure, whose message run() has
  // already put in error_.
  const bool made =
      run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Lumarex Test CA",
           "-keyout", d + "ca.key", "-out", d + "ca.pem", "-addext", "basicConstraints=critical,CA:TRUE",
           "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
      run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", d + "server.key", "-out",
           d + "server.csr"}) &&
      run({"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key", "-CAcreateserial",
           "-days", "2", "-extfile", d + "server.ext", "-out", d + "server.pem"});
  if (!made) return;
  // value(0) gives a null certificate when the file holds none, which the check below turns into
  // an error.
  ca_ = QSslCertificate::fromPath(d + "ca.pem").value(0);
  serverCert_ = QSslCertificate::fromPath(d + "server.pem").value(0);
  QFile key(d + "server.key");
  if (key.open(QIODevice::ReadOnly)) serverKey_ = QSslKey(&key, QSsl::Rsa);
  if (ca_.isNull() || serverCert_.isNull() || serverKey_.isNull()) error_ = QStringLiteral("unreadable certificates");
}

bool TestCertificates::run(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("openssl"), args);
  // A timeout, a crash or a nonzero exit all fail, and the message names the subcommand, e.g.
  // "openssl x509: " followed by its stderr.
  if (!p.waitForFinished(testsupport::patienceMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    error_ = QStringLiteral("openssl ") + args.value(0) + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError());
    return false;
  }
  return true;
}

namespace {

// Sends `a` on `socket` and hangs up once it is out.
void send(QTcpSocket* socket, const TestHttpsServer::Answer& a) {
  // Without Content-Length the client can only find the body's end at the hang-up, and with
  // cutAfter the header still announces the whole size: a 10-byte body with cutAfter 4 announces
  // 10 and sends 4.
  const QByteArray length = a.unannounced ? QByteArray() : "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
  const QByteArray location = a.location.isEmpty() ? QByteArray() : "Location: " + a.location + "\r\n";
  const QByteArray body = a.cutAfter >= 0 ? a.body.left(a.cutAfter) : a.body;
  socket->write("HTTP/1.1 " + QByteArray::number(a.status) + " Test\r\nContent-Type: application/octet-stream\r\n" +
                length + location + "Connection: close\r\n\r\n");
  if (a.trickleMs <= 0) {
    socket->write(body);
    socket->disconnectFromHost();
    return;
  }
  // The timer is a child of the socket, so it goes when the socket goes; the count is shared
  // because the lambda holds a copy. With a 3-byte body and trickleMs 50, bytes leave at 50, 100
  // and 150 ms and the hang-up comes at 200.
  auto* tick = new QTimer(socket);
  auto sent = std::make_shared<qsizetype>(0);
  QObject::connect(tick, &QTimer::timeout, socket, [socket, tick, body, sent] {
    if (*sent >= body.size()) {
      tick->stop();
      socket->disconnectFromHost();
      return;
    }
    socket->write(body.mid((*sent)++, 1));
  });
  tick->start(a.trickleMs);
}

// Lives on the server thread: reads one request per connection and answers.
class Server : public QSslServer {
 public:
  explicit Server(TestHttpsServer& owner) : owner_(owner) {
    QObject::connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) serve(s);
    });
  }
  // A QPointer turns null once its disconnected socket has been deleted, so only sockets that
  // still exist and are connected count.
  int held(const QString& path) const {
    int open = 0;
    for (const QPointer<QTcpSocket>& s : held_.values(path)) open += s && s->state() == QAbstractSocket::ConnectedState;
    return open;
  }
  // Answers every surviving held socket for the path and forgets them all, so a second release
  // finds none.
  void release(const QString& path, const TestHttpsServer::Answer& a) {
    for (const QPointer<QTcpSocket>& s : held_.values(path))
      if (s) send(s, a);
    held_.remove(path);
  }

 private:
  void serve(QTcpSocket* socket) {
    // The buffer lives on the heap for the connection's lifetime and collects bytes until the
    // blank line that ends the headers; any request body is ignored.
    auto* buffer = new QByteArray;
    QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto handle = [this, socket, buffer] {
      buffer->append(socket->readAll());
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      // The path is the request line's second word: "GET /a HTTP/1.1" gives "/a", and a line with
      // no second word gives an empty path.
      const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
      buffer->clear();
      const QString path = QString::fromLatin1(first.value(1));
      const TestHttpsServer::Answer a = owner_.answerFor(path);
      if (a.silent) held_.insert(path, socket);
      else send(socket, a);
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, handle);
    // Bytes that arrived before readyRead was connected would otherwise wait for more input.
    if (socket->bytesAvailable() > 0) handle();
  }
  TestHttpsServer& owner_;
  QMultiHash<QString, QPointer<QTcpSocket>> held_;
};

// Lives on the server thread: takes connections and never says a word.
class NoTlsServer : public QTcpServer {
 public:
  // Accepted sockets are kept but nothing is ever written to them, so a TLS client stays in its
  // handshake.
  NoTlsServer() {
    QObject::connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        open_ << s;
      }
    });
  }
  int open() const {
    int n = 0;
    for (const QPointer<QTcpSocket>& s : open_) n += s && s->state() == QAbstractSocket::ConnectedState;
    return n;
  }
  // The list is emptied before the aborts, so open() counts nothing afterwards.
  void drop() {
    for (const QPointer<QTcpSocket>& s : std::exchange(open_, {}))
      if (s) s->abort();
  }

 private:
  QList<QPointer<QTcpSocket>> open_;
};

}  // namespace

TestHttpsServer::TestHttpsServer(const QSslCertificate& certificate, const QSslKey& key)
    : thread_(std::make_unique<QThread>()) {
  // The thread runs before the servers move to it; the blocking call below sets port_ and
  // noTlsPort_ before the constructor returns. Each port stays 0 if its listen fails.
  thread_->start();
  auto* server = new Server(*this);
  server->moveToThread(thread_.get());
  server_ = server;
  auto* noTls = new NoTlsServer;
  noTls->moveToThread(thread_.get());
  noTls_ = noTls;
  QMetaObject::invokeMethod(
      server,
      [this, server, noTls, certificate, key] {
        if (noTls->listen(QHostAddress::LocalHost, 0)) noTlsPort_ = noTls->serverPort();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate);
        config.setPrivateKey(key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients present no certificate
        server->setSslConfiguration(config);
        // Port 0 lets the system choose a free port.
        if (server->listen(QHostAddress::LocalHost, 0)) port_ = server->serverPort();
      },
      Qt::BlockingQueuedConnection);
}

TestHttpsServer::~TestHttpsServer() {
  // Both servers are deleted on their own thread, before that thread stops.
  QMetaObject::invokeMethod(server_, [this] {
    delete server_;
    delete noTls_;
  }, Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
}

void TestHttpsServer::answer(const QString& path, const Answer& a) {
  std::lock_guard<std::mutex> lock(m_);
  answers_.insert(path, a);
}

QStringList TestHttpsServer::requests() const {
  std::lock_guard<std::mutex> lock(m_);
  return requests_;
}

int TestHttpsServer::held(const QString& path) const {
  int n = 0;
  // The blocking call returns only after n has been written on the server thread; called from the
  // server thread itself, it would deadlock.
  QMetaObject::invokeMethod(server_, [&] { n = static_cast<Server*>(server_)->held(path); }, Qt::BlockingQueuedConnection);
  return n;
}

int TestHttpsServer::heldWithoutTls() const {
  int n = 0;
  QMetaObject::invokeMethod(noTls_, [&] { n = static_cast<NoTlsServer*>(noTls_)->open(); }, Qt::BlockingQueuedConnection);
  return n;
}

void TestHttpsServer::release(const QString& path, const Answer& a) {
  // The answer is stored first, so requests arriving after the held ones are released get it too.
  answer(path, a);
  QMetaObject::invokeMethod(server_, [this, path, a] { static_cast<Server*>(server_)->release(path, a); },
                            Qt::BlockingQueuedConnection);
}

void TestHttpsServer::dropWithoutTls() {
  QMetaObject::invokeMethod(noTls_, [this] { static_cast<NoTlsServer*>(noTls_)->drop(); }, Qt::BlockingQueuedConnection);
}

bool downloadGoing(const QObject& connection) { return !connection.findChildren<QNetworkReply*>().isEmpty(); }

TestHttpsServer::Answer TestHttpsServer::answerFor(const QString& path) {
  std::lock_guard<std::mutex> lock(m_);
  requests_ << path;
  // Every request is recorded, held ones included; an unknown path gets 404 with an error body.
  return answers_.value(path, Answer{.status = 404, .body = "<Error>NoSuchKey</Error>"});
}

}  // namespace testsupport
