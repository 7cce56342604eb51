#include "FileSystemFaults.h"

#include <QFile>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// What is asked for, read by whichever thread calls the system. The folder
// is set before `active` and kept until after it is cleared.
struct Faults {
  std::atomic<bool> active{false};
  char folder[PATH_MAX] = {};
  dev_t device = 0;
  ino_t inode = 0;
  std::atomic<bool> fileSyncs{false};
  std::atomic<bool> folderSyncs{false};
  std::atomic<bool> noUnnamedFiles{false};
  std::atomic<bool> renameTaken{false};
  char renameContent[256] = {};
  size_t renameLength = 0;
};
Faults faults;

enum class Place { elsewhere, folder, inside };

// Where the file open as `fd` lies: the folder, in it, or elsewhere. A file
// without a name reads as "<folder>/#<inode> (deleted)", so it is in it.
Place placeOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX + 32];
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n < 0) return Place::elsewhere;
  path[n] = '\0';
  const size_t length = std::strlen(faults.folder);
  if (std::strncmp(path, faults.folder, length) != 0) return Place::elsewhere;
  if (path[length] == '\0') return Place::folder;
  return path[length] == '/' ? Place::inside : Place::elsewhere;
}

bool syncFails(int fd) {
  if (!faults.active) return false;
  const Place place = placeOf(fd);
  return (place == Place::inside && faults.fileSyncs) || (place == Place::folder && faults.folderSyncs);
}

bool isTheFolder(int dirfd, const char* path) {
  struct stat st {};
  return ::fstatat(dirfd, path, &st, 0) == 0 && st.st_dev == faults.device && st.st_ino == faults.inode;
}

int syncOrFail(long call, int fd) {
  if (syncFails(fd)) {
    errno = EIO;
    return -1;
  }
  return int(::syscall(call, fd));
}

int openAt(int dirfd, const char* path, int flags, mode_t mode) {
  if (faults.active && faults.noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE && isTheFolder(dirfd, path)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return int(::syscall(SYS_openat, dirfd, path, flags, mode));
}

// Puts a file of another program's under `path` in `dirfd`, in place of
// whatever has that name: written beside it, then renamed onto it, as a
// program that saves does.
void anotherFileTakes(int dirfd, const char* path) {
  static const char other[] = ".another-programs-file";
  const int fd = int(::syscall(SYS_openat, dirfd, other, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd < 0) return;
  const bool written = ::write(fd, faults.renameContent, faults.renameLength) == ssize_t(faults.renameLength);
  ::close(fd);
  if (written) ::syscall(SYS_renameat2, dirfd, other, dirfd, path, 0);
}

int renameAt(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  if (faults.active && isTheFolder(olddirfd, ".") && faults.renameTaken.exchange(false)) {
    anotherFileTakes(olddirfd, oldpath);
    errno = EIO;
    return -1;
  }
  return int(::syscall(SYS_renameat2, olddirfd, oldpath, newdirfd, newpath, 0));
}

}  // namespace

// Named by their symbols: the C library's headers may give openat the
// symbol of openat64, and the program may call either. Both are aliases of
// a function of this file's: with _FORTIFY_SOURCE the headers make openat
// an inline wrapper, which nothing can be an alias of.
extern "C" int lumarexFsync(int fd) __asm__("fsync");
extern "C" int lumarexFdatasync(int fd) __asm__("fdatasync");
extern "C" int lumarexOpenatEither(int dirfd, const char* path, int flags, ...);
extern "C" int lumarexOpenat(int dirfd, const char* path, int flags, ...) __asm__("openat")
    __attribute__((alias("lumarexOpenatEither")));
extern "C" int lumarexOpenat64(int dirfd, const char* path, int flags, ...) __asm__("openat64")
    __attribute__((alias("lumarexOpenatEither")));
extern "C" int lumarexRenameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath)
    __asm__("renameat");

extern "C" int lumarexFsync(int fd) { return syncOrFail(SYS_fsync, fd); }
extern "C" int lumarexFdatasync(int fd) { return syncOrFail(SYS_fdatasync, fd); }
extern "C" int lumarexRenameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  return renameAt(olddirfd, oldpath, newdirfd, newpath);
}
extern "C" int lumarexOpenatEither(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = mode_t(va_arg(args, int));
    va_end(args);
  }
  return openAt(dirfd, path, flags, mode);
}

namespace testsupport {

FileSystemFaults::FileSystemFaults(const QString& folder) {
  char resolved[PATH_MAX];
  struct stat st {};
  if (!::realpath(QFile::encodeName(folder).constData(), resolved) || ::stat(resolved, &st) != 0) {
    error_ = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  std::strcpy(faults.folder, resolved);
  faults.device = st.st_dev;
  faults.inode = st.st_ino;
  faults.fileSyncs = faults.folderSyncs = faults.noUnnamedFiles = faults.renameTaken = false;
  faults.active = true;
}

FileSystemFaults::~FileSystemFaults() {
  faults.active = false;
  faults.fileSyncs = faults.folderSyncs = faults.noUnnamedFiles = faults.renameTaken = false;
}

void FileSystemFaults::failFileSyncs() { faults.fileSyncs = true; }
void FileSystemFaults::failFolderSyncs() { faults.folderSyncs = true; }
void FileSystemFaults::refuseUnnamedFiles() { faults.noUnnamedFiles = true; }
void FileSystemFaults::anotherFileTakesTheNameAtRename(const QByteArray& content) {
  faults.renameLength = std::min(size_t(content.size()), sizeof faults.renameContent);
  std::memcpy(faults.renameContent, content.constData(), faults.renameLength);
  faults.renameTaken = true;
}

}  // namespace testsupport
