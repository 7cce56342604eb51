#include "platform/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// The file a save into `target` means: through a link, the file it names.
QString resolved(const QString& target) {
  const QFileInfo info(target);
  if (!info.isSymLink()) return target;
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// A name for the file beside the target while it is written, short enough
// for any folder whatever the target's own name.
QByteArray shortName() {
  return QByteArrayLiteral(".lumarex-") + QByteArray::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
}

}  // namespace

Writer::Writer(const QString& target) : target_(resolved(target)) { start(); }

void Writer::start() {
  const QFileInfo info(target_);
  name_ = encoded(info.fileName());
  dir_ = ::open(encoded(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) return fail(errno);
  struct stat existing {};
  const bool exists = ::fstatat(dir_, name_.constData(), &existing, 0) == 0;
  // A name the folder cannot hold is known before anything is written.
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && S_ISDIR(existing.st_mode)) return fail(EISDIR);
  // A file its owner keeps from writing is not replaced behind its back.
  if (exists && ::faccessat(dir_, name_.constData(), W_OK, 0) != 0) return fail(errno);
  // A file without a name is given one at the end through /proc.
  if (::access("/proc/self/fd", F_OK) == 0) {
    fd_ = ::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Kernels before such files took the flag for a folder's.
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) openNamed();
  } else {
    openNamed();
  }
  if (fd_ < 0) return fail(errno);
  struct stat written {};
  if (::fstat(fd_, &written) != 0) return fail(errno);
  device_ = written.st_dev;
  inode_ = written.st_ino;
  // The new file keeps what the old one's owner allowed.
  if (exists && ::fchmod(fd_, existing.st_mode & 07777) != 0) fail(errno);
}

Writer::Writer(int fd) : fd_(fd) {
  if (::ftruncate(fd_, 0) != 0) fail(errno);
}

Writer::~Writer() { discard(); }

void Writer::fail(const QString& reason) {
  if (error_.isEmpty()) error_ = reason;
}

void Writer::fail(int error) { fail(systemReason(error)); }

void Writer::openNamed() {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const QByteArray name = shortName();
    fd_ = ::openat(dir_, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) placed_ = name;
    if (fd_ >= 0 || errno != EEXIST) return;
  }
}

bool Writer::link(const QByteArray& name) {
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
  return ::linkat(AT_FDCWD, self.constData(), dir_, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the file without a name the target's name where no file has it,
// else a short one beside it, which then takes the target's place.
void Writer::giveName() {
  if (link(name_)) return void(placed_ = name_);
  int error = errno;
  for (int attempt = 0; attempt < 64 && error == EEXIST; ++attempt) {
    const QByteArray name = shortName();
    if (link(name)) return void(placed_ = name);
    error = errno;
  }
  fail(error);
}

bool Writer::isOurs(const QByteArray& name) const {
  struct stat st {};
  return ::fstatat(dir_, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && quint64(st.st_dev) == device_ &&
         quint64(st.st_ino) == inode_;
}

void Writer::write(QByteArrayView data) {
  while (error_.isEmpty() && !data.isEmpty()) {
    const ssize_t written = ::write(fd_, data.data(), size_t(data.size()));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fail(errno);
    // A regular file takes nothing only when its disk has no room.
    if (written == 0) return fail(ENOSPC);
    data = data.sliced(written);
  }
}

QString Writer::finish() {
  if (finished_) return error_;
  // All of it is on the disk before the file takes the target's name.
  if (error_.isEmpty() && ::fsync(fd_) != 0) fail(errno);
  if (error_.isEmpty() && dir_ >= 0 && placed_.isEmpty()) giveName();
  if (fd_ >= 0) {
    // A network file system may report a failed write only here.
    if (::close(fd_) != 0 && errno != EINTR) fail(errno);
    fd_ = -1;
  }
  if (error_.isEmpty() && dir_ >= 0 && placed_ != name_) {
    if (::renameat(dir_, placed_.constData(), dir_, name_.constData()) != 0) fail(errno);
    else placed_ = name_;
  }
  if (error_.isEmpty() && dir_ >= 0) {
    placed_.clear();  // the target now, whatever follows
    // A file system that cannot sync a folder keeps its names by itself.
    if (::fsync(dir_) != 0 && errno != EINVAL) fail(errno);
  }
  finished_ = true;
  discard();
  return error_;
}

void Writer::discard() {
  // A file given up unfinished was not written.
  if (!finished_) fail(QStringLiteral("given up unfinished"));
  finished_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Only this writer's own file goes, whatever took a name meanwhile.
  if (!placed_.isEmpty() && isOurs(placed_)) ::unlinkat(dir_, placed_.constData(), 0);
  placed_.clear();
  if (dir_ >= 0) ::close(dir_);
  dir_ = -1;
}

QString replaceFile(const QString& target, QByteArrayView data) {
  Writer writer(target);
  writer.write(data);
  return writer.finish();
}

}  // namespace files
