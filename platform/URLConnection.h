#pragma once

// The window's update connection. It carries the design's certificate
// setting and the FileReceived event; the requests themselves come with the
// update checks.
#include <QObject>
#include <QString>

#include "platform/Controls.h"

class URLConnection : public QObject, public PaneChild {
  Q_OBJECT
  Q_PROPERTY(bool AllowCertificateValidation MEMBER allowCertificateValidation_)
 public:
  explicit URLConnection(QObject* parent = nullptr) : QObject(parent) {}
  bool allowCertificateValidation() const { return allowCertificateValidation_; }

 Q_SIGNALS:
  // The URL, the HTTP status and the path of the file written.
  void FileReceived(QString url, int status, QString file);

 private:
  bool allowCertificateValidation_ = true;
};
