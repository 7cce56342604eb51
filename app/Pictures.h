#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

// The application's pictures. Each is read at its first use from the first
// of the resources folders that holds it and kept for the rest of the run; a
// read that gives no picture is not cached, so a file put in place later is
// picked up at the next use. The first read that finds none names the
// picture and the folders looked in, in the debug log.
class CachedPicture {
 public:
  using DirectoriesFn = std::function<QStringList()>;
  explicit CachedPicture(QString fileName, DirectoriesFn directories = {});

  // The picture, or a null pixmap when no folder holds a readable file.
  const QPixmap& get();
  bool isCached() const { return !cached_.isNull(); }
  int fileReads() const { return reads_; }  // how often the file system was asked

 private:
  QString file_;
  DirectoriesFn directories_;
  QPixmap cached_;
  int reads_ = 0;
  bool missReported_ = false;
};

// The folders of the application's resources, in the order they are looked
// in: $LUMAREX_RESOURCES alone when set; else "resources" beside the
// executable (the build tree), then the installed data folder at its place
// relative to the executable (<prefix>/share/lumarex beside <prefix>/bin).
QStringList resourcesDirectories();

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
