#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

// The application's pictures. Each is read from the resources folder at its
// first use and kept for the rest of the run; a read that gives no picture is
// not cached, so a file put in place later is picked up at the next use.
class CachedPicture {
 public:
  using DirectoryFn = std::function<QString()>;
  explicit CachedPicture(QString fileName, DirectoryFn directory = {});

  // The picture, or a null pixmap when the file is missing or unreadable.
  const QPixmap& get();
  bool isCached() const { return !cached_.isNull(); }
  int fileReads() const { return reads_; }  // how often the file system was asked
  QString path() const;

 private:
  QString file_;
  DirectoryFn directory_;
  QPixmap cached_;
  int reads_ = 0;
};

// Folder of the application's resources: $LUMAREX_RESOURCES when set, else
// "resources" beside the executable.
QString resourcesDirectory();

// The four picture accessors.
const QPixmap& imgSplash();
const QPixmap& imgTavriPinoutDeviceTab();
const QPixmap& imgTavriPinout();
const QPixmap& imgBreadboardPinout();

// The accessors' caches, for inspection.
CachedPicture& splashPicture();
CachedPicture& tavriPinoutDeviceTabPicture();
CachedPicture& tavriPinoutPicture();
CachedPicture& breadboardPinoutPicture();
