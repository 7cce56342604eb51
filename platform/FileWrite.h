#pragma once

#include <QByteArrayView>
#include <QString>

namespace files {

// The one way this application writes a file. Every write is checked, and
// one that stops short (the disk filled up midway) is followed by one of
// the rest, which then fails with the system's reason. Nothing counts as
// written until the file has been synced to its disk and closed, each step
// checked. Qt's own writers fall short of this: a buffered file keeps a
// small text in its buffer until the flush, and a QSaveFile whose flush
// fails at its commit still puts its empty temporary file in place of the
// file it replaces.
//
// The first failure is kept: later writes do nothing, and finish() returns
// it. Reasons are the system's own words ("No space left on device").
class Writer {
 public:
  // Replaces the file `target` (through a link, the file it names). The
  // data go to a file without a name in the target's folder, which takes
  // the target's name only once all of it is on the disk; so any name the
  // folder's file system takes can be saved under, the longest too. Until
  // then, and after any failure, the target stays as it was and no other
  // file stays behind, also when the program dies midway. A file system
  // that makes no file without a name (vfat, network shares) gets one of a
  // short name beside the target instead, which a program that dies midway
  // leaves there. Once the name is given, the folder is synced too, so a
  // power cut leaves the old file or the new one under it; a folder the
  // disk fails to sync is reported although the new file has the name.
  explicit Writer(const QString& target);
  // Writes into `fd`, a regular file open for writing, in place of what it
  // held; the descriptor is taken over and closed. Used where the file must
  // not appear under another name first; after a failure the caller decides
  // what becomes of the part written.
  explicit Writer(int fd);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Empty while all is well, else the first failure's reason.
  QString error() const { return error_; }
  void write(QByteArrayView data);
  // Syncs and closes the file and, when replacing, moves it into place.
  // Empty on success, else the reason; either way the writer is done.
  QString finish();
  // Gives the file up unfinished: a replacement leaves the target as it was
  // and nothing beside it. Done as well when the writer goes unfinished.
  void discard();

 private:
  void fail(const QString& reason);
  void fail(int error);
  // Opens the file a replacement is written into.
  void start();
  void openNamed();
  void giveName();
  bool link(const QByteArray& name);
  bool isOurs(const QByteArray& name) const;

  int fd_ = -1;
  QString target_;
  // While replacing: the target's folder, the target's name in it, and the
  // name this writer's file has there until it has the target's (empty
  // while it has none).
  int dir_ = -1;
  QByteArray name_;
  QByteArray placed_;
  // The written file, told apart from whatever may take a name meanwhile.
  quint64 device_ = 0;
  quint64 inode_ = 0;
  QString error_;
  bool finished_ = false;
};

// Replaces `target` with `data` through a Writer. Empty on success, else
// the reason.
QString replaceFile(const QString& target, QByteArrayView data);

}  // namespace files
