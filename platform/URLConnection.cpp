#include "platform/URLConnection.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "app/App.h"
#include "platform/FileWrite.h"

namespace {

QNetworkRequest makeRequest(const QUrl& url, const QSslConfiguration& ssl) {
  QNetworkRequest request(url);
  request.setSslConfiguration(ssl);
  // Redirects may move to another https address, never down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  return request;
}

// True when the server's complete answer arrived, whatever its status: the
// errors Qt reports for 4xx/5xx statuses are answers (400 and 418 come as a
// protocol error), everything else (connection, TLS, abort, proxy, a body
// cut short) is not.
bool serverAnswered(QNetworkReply* reply) {
  if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
  const int e = reply->error();
  return e == QNetworkReply::NoError || (e >= 201 && e <= 299) || (e >= 401 && e <= 499) ||
         e == QNetworkReply::ProtocolInvalidOperationError;
}

int statusOf(QNetworkReply* reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

QString timeOutAfter(int seconds) { return QStringLiteral("Time-out after %1 s").arg(seconds); }

// Gathers the body of a request whose answer is small (a manifest) and
// hands `done` the outcome once the reply has ended, after the reply's own
// signal has returned: the time-out and the bound end it early.
void gather(QNetworkReply* reply, int timeoutSeconds, std::function<void(const URLConnection::Reply&)> done) {
  struct State {
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
  };
  auto state = std::make_shared<State>();
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  // A coarse timer may fire up to 5% late: a second and a half past a
  // 30 s bound the user is told of.
  deadline->setTimerType(Qt::PreciseTimer);
  QObject::connect(deadline, &QTimer::timeout, reply, [reply, state] {
    state->timedOut = true;
    reply->abort();
  });
  auto take = [reply, state] {
    if (state->tooLarge || !reply->isOpen()) return;
    if (reply->bytesAvailable() + state->body.size() > URLConnection::maxAnswerBytes) {
      state->tooLarge = true;
      if (!reply->isFinished()) reply->abort();
      return;
    }
    state->body += reply->readAll();
  };
  QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state, take, timeoutSeconds, done] {
    take();
    URLConnection::Reply result;
    if (state->timedOut) {
      result.error = timeOutAfter(timeoutSeconds);
    } else if (state->tooLarge) {
      result.error = QStringLiteral("Reply larger than %1 bytes").arg(URLConnection::maxAnswerBytes);
    } else if (!serverAnswered(reply)) {
      result.error = reply->errorString();
    } else {
      result.ok = true;
      result.status = statusOf(reply);
      result.body = state->body;
    }
    done(result);
  }, Qt::QueuedConnection);
  deadline->start(timeoutSeconds * 1000);
}

}  // namespace

URLConnection::URLConnection(QObject* parent) : QObject(parent) {}

URLConnection::~URLConnection() = default;

bool URLConnection::isHttps(const QUrl& url) {
  return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}

void URLConnection::setAllowCertificateValidation(bool allow) {
  if (!allow) App::DebugLog(QStringLiteral("tavriCDN: certificate validation stays on"));
}

void URLConnection::addCaCertificates(const QList<QSslCertificate>& certificates) {
  extraCas_.append(certificates);
}

QSslConfiguration URLConnection::sslConfiguration() const {
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!extraCas_.isEmpty()) ssl.addCaCertificates(extraCas_);
  return ssl;
}

void URLConnection::get(const QUrl& url, int timeoutSeconds, QObject* context,
                        std::function<void(const Reply&)> done) {
  QPointer<QObject> receiver(context);
  if (!isHttps(url)) {
    Reply refused;
    refused.error = QStringLiteral("Not an https address: ") + url.toString();
    QMetaObject::invokeMethod(this, [receiver, done, refused] {
      if (receiver) done(refused);
    }, Qt::QueuedConnection);
    return;
  }
  if (!manager_) manager_ = new QNetworkAccessManager(this);
  QNetworkReply* reply = manager_->get(makeRequest(url, sslConfiguration()));
  gather(reply, timeoutSeconds, [reply, receiver, done](const Reply& r) {
    // The reply stays until its end is handled, so a handler's message box
    // does not outlive it.
    if (receiver) done(r);
    reply->deleteLater();
  });
}

bool URLConnection::download(const QUrl& url, const QString& filePath, int timeoutSeconds, qint64 maxBytes,
                             QString* error) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (!isHttps(url)) return fail(QStringLiteral("Not an https address: ") + url.toString());
  auto file = std::make_shared<files::Writer>(filePath);
  if (!file->error().isEmpty()) return fail(file->error());
  if (!manager_) manager_ = new QNetworkAccessManager(this);

  QNetworkReply* reply = manager_->get(makeRequest(url, sslConfiguration()));
  auto timedOut = std::make_shared<bool>(false);
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
    *timedOut = true;
    reply->abort();
  });
  // Neither the disk nor the memory takes more than the caller's bound.
  auto tooLarge = std::make_shared<bool>(false);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge, maxBytes] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes) {
      *tooLarge = true;
      reply->abort();
    }
  });
  auto received = std::make_shared<qint64>(0);
  // Writes what has arrived, unless it would pass the bound; a body the file
  // cannot take is not fetched further.
  auto take = [reply, file, tooLarge, received, maxBytes] {
    if (*tooLarge || !file->error().isEmpty() || !reply->isOpen()) return;
    if (*received + reply->bytesAvailable() > maxBytes) {
      *tooLarge = true;
      if (!reply->isFinished()) reply->abort();
      return;
    }
    const QByteArray chunk = reply->readAll();
    *received += chunk.size();
    file->write(chunk);
    if (!file->error().isEmpty() && !reply->isFinished()) reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
  const QString urlText = url.toString();
  // Queued: the end may come inside readyRead (an abort there finishes the
  // reply at once), and a receiver that shows a message box must not run
  // its event loop inside the network's signal.
  QObject::connect(reply, &QNetworkReply::finished, this,
                   [this, reply, file, timedOut, tooLarge, take, maxBytes, timeoutSeconds, urlText, filePath] {
    take();
    QString notKept;
    if (*tooLarge) notKept = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    else if (!file->error().isEmpty()) notKept = QStringLiteral("writing ") + filePath + QStringLiteral(": ") + file->error();
    else if (*timedOut) notKept = timeOutAfter(timeoutSeconds);
    else if (!serverAnswered(reply)) notKept = reply->errorString();
    else if (const QString failed = file->finish(); !failed.isEmpty())
      notKept = QStringLiteral("writing ") + filePath + QStringLiteral(": ") + failed;
    if (notKept.isEmpty()) {
      Q_EMIT FileReceived(urlText, statusOf(reply), filePath);
    } else {
      file->discard();
      Q_EMIT DownloadNotKept(urlText, notKept, filePath);
    }
    reply->deleteLater();
  }, Qt::QueuedConnection);
  deadline->start(timeoutSeconds * 1000);
  return true;
}
