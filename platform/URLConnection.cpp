#include "platform/URLConnection.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

#include "app/App.h"
#include "platform/FileWrite.h"

namespace {

bool isHttps(const QUrl& url) {
  return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}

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

}  // namespace

URLConnection::URLConnection(QObject* parent) : QObject(parent) {}

URLConnection::~URLConnection() = default;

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

URLConnection::Reply URLConnection::get(const QUrl& url, int timeoutSeconds) const {
  Reply result;
  if (!isHttps(url)) {
    result.error = QStringLiteral("Not an https address: ") + url.toString();
    return result;
  }
  const QNetworkRequest request = makeRequest(url, sslConfiguration());
  // The request runs on a thread of its own with its own event loop, so that
  // the caller really blocks and nothing of its loop runs re-entrantly.
  std::unique_ptr<QThread> worker(QThread::create([&result, request, timeoutSeconds] {
    QNetworkAccessManager manager;
    QEventLoop loop;
    QNetworkReply* reply = manager.get(request);
    bool timedOut = false;
    bool tooLarge = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
      timedOut = true;
      reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
      if (reply->bytesAvailable() + result.body.size() > maxSyncBodyBytes) {
        tooLarge = true;
        reply->abort();
        return;
      }
      result.body += reply->readAll();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutSeconds * 1000);
    if (!reply->isFinished()) loop.exec();
    if (reply->isOpen() && !tooLarge && result.body.size() + reply->bytesAvailable() <= maxSyncBodyBytes)
      result.body += reply->readAll();
    if (timedOut) {
      result.error = QStringLiteral("Time-out after %1 s").arg(timeoutSeconds);
    } else if (tooLarge) {
      result.error = QStringLiteral("Reply larger than %1 bytes").arg(maxSyncBodyBytes);
    } else if (!serverAnswered(reply)) {
      result.error = reply->errorString();
    } else {
      result.ok = true;
      result.status = statusOf(reply);
    }
    if (!result.ok) result.body.clear();
    delete reply;
  }));
  worker->start();
  worker->wait();
  return result;
}

bool URLConnection::download(const QUrl& url, const QString& filePath, int timeoutSeconds, qint64 maxBytes,
                             QString* error) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (!isHttps(url)) return fail(QStringLiteral("Not an https address: ") + url.toString());
  auto file = std::make_shared<QFile>(filePath);
  // Unbuffered, so that a full disk shows at the write that meets it, with its reason.
  if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return fail(file->errorString());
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
  auto writeError = std::make_shared<QString>();
  auto received = std::make_shared<qint64>(0);
  // Writes what has arrived, unless it would pass the bound; a body the file
  // cannot take is not fetched further.
  auto take = [reply, file, writeError, tooLarge, received, maxBytes] {
    if (*tooLarge || !writeError->isEmpty() || !reply->isOpen()) return;
    if (*received + reply->bytesAvailable() > maxBytes) {
      *tooLarge = true;
      if (!reply->isFinished()) reply->abort();
      return;
    }
    const QByteArray chunk = reply->readAll();
    *received += chunk.size();
    *writeError = files::writeAll(*file, chunk);
    if (!writeError->isEmpty() && !reply->isFinished()) reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
  const QString urlText = url.toString();
  QObject::connect(reply, &QNetworkReply::finished, this,
                   [this, reply, file, timedOut, writeError, tooLarge, take, maxBytes, urlText] {
    reply->deleteLater();
    take();
    file->close();
    QString why;
    if (*tooLarge) why = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    else if (!writeError->isEmpty())
      why = QStringLiteral("writing ") + file->fileName() + QStringLiteral(": ") + *writeError;
    else if (*timedOut) why = QStringLiteral("time-out");
    else if (!serverAnswered(reply)) why = reply->errorString();
    if (!why.isEmpty()) {
      App::DebugLog(QStringLiteral("tavriCDN: download of ") + urlText + QStringLiteral(" did not complete: ") + why);
      file->remove();
      // A body given up here, not by the network, is a download that failed.
      if (*tooLarge || !writeError->isEmpty()) Q_EMIT FileReceived(urlText, kNotKept, file->fileName());
      return;
    }
    Q_EMIT FileReceived(urlText, statusOf(reply), file->fileName());
  });
  deadline->start(timeoutSeconds * 1000);
  return true;
}
