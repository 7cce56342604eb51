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

}  // namespace

Writer::Writer(const QString& target) : target_(resolved(target)) {
  struct stat existing {};
  const bool exists = ::stat(encoded(target_).constData(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    fail(systemReason(EISDIR));
    return;
  }
  // A file its owner keeps from writing is not replaced behind its back.
  if (exists && ::access(encoded(target_).constData(), W_OK) != 0) {
    fail(systemReason(errno));
    return;
  }
  for (int attempt = 0; attempt < 64; ++attempt) {
    temporary_ = target_ + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    fd_ = ::open(encoded(temporary_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    fail(systemReason(error));
    return;
  }
  // The new file keeps what the old one's owner allowed.
  if (exists && ::fchmod(fd_, existing.st_mode & 07777) != 0) fail(systemReason(errno));
}

Writer::Writer(int fd) : fd_(fd) {
  if (::ftruncate(fd_, 0) != 0) fail(systemReason(errno));
}

Writer::~Writer() { discard(); }

void Writer::fail(const QString& reason) {
  if (error_.isEmpty()) error_ = reason;
}

void Writer::write(QByteArrayView data) {
  while (error_.isEmpty() && !data.isEmpty()) {
    const ssize_t written = ::write(fd_, data.data(), size_t(data.size()));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fail(systemReason(errno));
    // A regular file takes nothing only when its disk has no room.
    if (written == 0) return fail(systemReason(ENOSPC));
    data = data.sliced(written);
  }
}

QString Writer::finish() {
  if (finished_) return error_;
  if (error_.isEmpty() && ::fsync(fd_) != 0) fail(systemReason(errno));
  if (fd_ >= 0) {
    // A network file system may report a failed write only here.
    if (::close(fd_) != 0 && errno != EINTR) fail(systemReason(errno));
    fd_ = -1;
  }
  if (error_.isEmpty() && !temporary_.isEmpty()) {
    if (::rename(encoded(temporary_).constData(), encoded(target_).constData()) != 0) fail(systemReason(errno));
    else temporary_.clear();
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
  if (!temporary_.isEmpty()) ::unlink(encoded(temporary_).constData());
  temporary_.clear();
}

QString replaceFile(const QString& target, QByteArrayView data) {
  Writer writer(target);
  writer.write(data);
  return writer.finish();
}

}  // namespace files
