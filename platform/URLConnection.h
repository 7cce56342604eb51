#pragma once

// The window's update connection: the one HTTPS client of the application.
// It always validates the server's certificate against the system's
// authorities (plus any added with addCaCertificates); there is no way to
// switch that off. Plain http and other schemes are refused.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>

#include "platform/Controls.h"

class QNetworkAccessManager;
class QNetworkReply;

class URLConnection : public QObject, public PaneChild {
  Q_OBJECT
  // The design sets it; validation stays on whatever is written here.
  Q_PROPERTY(bool AllowCertificateValidation READ allowCertificateValidation WRITE setAllowCertificateValidation)
 public:
  explicit URLConnection(QObject* parent = nullptr);
  ~URLConnection() override;

  bool allowCertificateValidation() const { return true; }
  void setAllowCertificateValidation(bool allow);

  // Authorities trusted in addition to the system's (a private update
  // server, or a test server's authority).
  void addCaCertificates(const QList<QSslCertificate>& certificates);

  // Outcome of a request. `ok` is false when no HTTP answer arrived:
  // network or name-lookup failure, failed certificate validation,
  // time-out, refused scheme. An answer with any status is `ok`.
  struct Reply {
    bool ok = false;
    QString error;
    int status = 0;
    QByteArray body;
  };
  // Largest body a request for an answer in memory accepts; a manifest is a
  // few lines.
  static constexpr qint64 maxAnswerBytes = 1 << 20;

  // Whether `url` is an address this connection asks: https with a host.
  static bool isHttps(const QUrl& url);

  // GET without blocking, the one way the application asks the server for
  // an answer: `done` runs on this object's thread with the outcome once the
  // request has ended (at most `timeoutSeconds` on), after the network's own
  // signal has returned. Nothing runs when `context` has gone by then.
  void get(const QUrl& url, int timeoutSeconds, QObject* context, std::function<void(const Reply&)> done);

  // Starts a GET whose body is written to `filePath`; returns false with
  // the I/O error's text in *error when it cannot start. FileReceived follows
  // once the server has answered and the whole body is written. A transfer
  // that ends without a complete answer (network failure, certificate,
  // time-out, a body cut short, a redirect to a less safe address), a body
  // longer than `maxBytes`, announced or counted as it arrives, or one the
  // file cannot take (a full disk) leaves no file; DownloadNotKept follows
  // with the reason. Either event comes through this object's thread's
  // event loop, after the network's own signal has returned.
  bool download(const QUrl& url, const QString& filePath, int timeoutSeconds, qint64 maxBytes, QString* error);

 Q_SIGNALS:
  // The URL, the HTTP status and the path of the file written.
  void FileReceived(QString url, int status, QString file);
  // The URL, why its body was not kept, and the path it was meant for.
  void DownloadNotKept(QString url, QString reason, QString file);

 private:
  QSslConfiguration sslConfiguration() const;
  QList<QSslCertificate> extraCas_;
  QNetworkAccessManager* manager_ = nullptr;
};
