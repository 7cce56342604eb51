/*
 * Loads pictures from the resource folders on demand and caches them. Each CachedPicture asks its
 * directories function for folders, keeps the first pixmap that loads, and logs its first miss
 * once. Four function-local instances back the img accessors.
 */
#include "app/Pictures.h"

#include "app/App.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// An empty directories function falls back to resourcesDirectories, so directories_ can always be
// called.
CachedPicture::CachedPicture(QString fileName, DirectoriesFn directories)
    : file_(std::move(fileName)),
      directories_(directories ? std::move(directories) : DirectoriesFn(resourcesDirectories)) {}

const QPixmap& CachedPicture::get() {
  // Only a loaded picture ends the call here; a null one makes the next call search the folders
  // again.
  if (!cached_.isNull()) return cached_;
  ++reads_;
  const QStringList folders = directories_();
  for (const QString& folder : folders) {
    const QString p = QDir(folder).filePath(file_);
    // A file that exists but fails to load does not end the search; the next folder is tried.
    if (QFileInfo::exists(p) && cached_.load(p)) return cached_;
  }
  // A missing picture stops nothing (the caller simply draws nothing), but
  // an installation that lost its pictures should be easy to tell: said
  // once, not at every paint.
  if (!missReported_) {
    missReported_ = true;
    App::DebugLog(QStringLiteral("picture not found: %1 (looked in %2)")
                      .arg(file_, folders.join(QStringLiteral(", "))));
  }
  return cached_;
}

QStringList resourcesDirectories() {
  const QString fromEnv = qEnvironmentVariable("LUMAREX_RESOURCES");
  // A set variable replaces both built-in folders rather than adding to them.
  if (!fromEnv.isEmpty()) return {fromEnv};
  const QDir bin(QCoreApplication::applicationDirPath());
  // cleanPath resolves any ".." parts that the build-time relative path adds.
  return {bin.filePath(QStringLiteral("resources")),
          QDir::cleanPath(bin.filePath(QStringLiteral(LUMAREX_PICTURES_FROM_BIN)))};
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
