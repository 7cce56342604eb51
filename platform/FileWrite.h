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
  // Replaces the file `target` (through a link, the file it names): the
  // data go to a new file beside it, which takes the target's name only
  // once all of it is on the disk. Until then, and after any failure, the
  // target stays as it was and no other file stays behind.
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

  int fd_ = -1;
  QString target_;
  // The new file beside the target while replacing; empty otherwise.
  QString temporary_;
  QString error_;
  bool finished_ = false;
};

// Replaces `target` with `data` through a Writer. Empty on success, else
// the reason.
QString replaceFile(const QString& target, QByteArrayView data);

}  // namespace files
