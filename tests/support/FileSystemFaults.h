#pragma once

#include <QString>

namespace testsupport {

// Faults of the file system in one folder, put where this program calls
// the system: FileSystemFaults.cpp defines fsync, fdatasync, openat and
// renameat, and
// a test program that uses this class has those in place of the C
// library's. They do what the system does unless a fault is asked for, and
// then only for the folder and what is in it, so the download and the files
// of the rest of the test go on as they would. One at a time; in force for
// its lifetime.
class FileSystemFaults {
 public:
  explicit FileSystemFaults(const QString& folder);
  ~FileSystemFaults();
  FileSystemFaults(const FileSystemFaults&) = delete;
  FileSystemFaults& operator=(const FileSystemFaults&) = delete;

  // False (errorString() says why) when the folder cannot be looked at.
  bool isValid() const { return error_.isEmpty(); }
  QString errorString() const { return error_; }

  // A sync of a file in the folder fails with EIO ("Input/output error"),
  // as on a USB stick or a network share that fails only at the flush.
  void failFileSyncs();
  // A sync of the folder itself fails with EIO.
  void failFolderSyncs();
  // The folder's file system makes no file without a name (an O_TMPFILE
  // open gives EOPNOTSUPP), as vfat, a network share or an older kernel.
  void refuseUnnamedFiles();
  // At the next rename of a file in the folder, another program's file,
  // holding `content`, takes the name the file is renamed from, and then
  // the rename fails with EIO. Once.
  void anotherFileTakesTheNameAtRename(const QByteArray& content);

 private:
  QString error_;
};

}  // namespace testsupport
