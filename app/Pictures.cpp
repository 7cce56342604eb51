#include "app/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

CachedPicture::CachedPicture(QString fileName, DirectoryFn directory)
    : file_(std::move(fileName)), directory_(directory ? std::move(directory) : DirectoryFn(resourcesDirectory)) {}

QString CachedPicture::path() const { return QDir(directory_()).filePath(file_); }

const QPixmap& CachedPicture::get() {
  if (!cached_.isNull()) return cached_;
  ++reads_;
  // A missing file is no error: the caller simply draws nothing.
  const QString p = path();
  if (QFileInfo::exists(p)) cached_.load(p);
  return cached_;
}

QString resourcesDirectory() {
  const QString fromEnv = qEnvironmentVariable("LUMAREX_RESOURCES");
  if (!fromEnv.isEmpty()) return fromEnv;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
}

CachedPicture& splashPicture() {
  static CachedPicture p(QStringLiteral("imgSplash.png"));
  return p;
}
CachedPicture& tavriPinoutDeviceTabPicture() {
  static CachedPicture p(QStringLiteral("imgTavriPinoutDeviceTab.png"));
  return p;
}
CachedPicture& tavriPinoutPicture() {
  static CachedPicture p(QStringLiteral("imgTavriPinout.png"));
  return p;
}
CachedPicture& breadboardPinoutPicture() {
  static CachedPicture p(QStringLiteral("imgBreadboardPinout.png"));
  return p;
}

const QPixmap& imgSplash() { return splashPicture().get(); }
const QPixmap& imgTavriPinoutDeviceTab() { return tavriPinoutDeviceTabPicture().get(); }
const QPixmap& imgTavriPinout() { return tavriPinoutPicture().get(); }
const QPixmap& imgBreadboardPinout() { return breadboardPinoutPicture().get(); }
