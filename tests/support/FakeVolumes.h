#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/Volumes.h"
#include "testmain.h"

namespace testsupport {

// A temporary folder; given a capacity, a tmpfs of that many bytes is
// mounted on it, so that what is written there can really fill it. The
// tmpfs lives in the test process's own mount namespace, which its main
// enters (LUMAREX_TEST_MAIN_WITH_DISKS), so nothing of it reaches the
// machine's mounts. Where the process has none (a user without root on a
// kernel that allows no user namespaces) or mounting fails, isValid() is
// false, errorString() says why, and the test program's exit status says
// that a check was skipped.
//
// Given a file system type other than tmpfs ("vfat"), the folder holds a
// disk image of that size, made by the system's mkfs.<type> and mounted
// through a loop device. That takes root and a kernel that has the file
// system; elsewhere the disk is not valid, as above.
class TempDisk {
 public:
  explicit TempDisk(qint64 capacity = 0, const QString& type = QStringLiteral("tmpfs")) {
    if (!dir_.isValid()) {
      error_ = dir_.errorString();
      return;
    }
    if (capacity <= 0) return;
    error_ = privateMountNamespaceError();
    if (error_.isEmpty() && type == QLatin1String("tmpfs")) {
      const QByteArray options = "size=" + QByteArray::number(capacity) + ",mode=0755";
      if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                  options.constData()) == 0)
        mounted_ = true;
      else
        error_ = QStringLiteral("mounting a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    } else if (error_.isEmpty()) {
      error_ = mountImage(capacity, type);
    }
    if (!error_.isEmpty()) noteSkippedCheck();
  }
  ~TempDisk() {
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
  }
  TempDisk(const TempDisk&) = delete;
  TempDisk& operator=(const TempDisk&) = delete;

  bool isValid() const { return error_.isEmpty(); }
  QString errorString() const { return error_; }
  QString path() const { return dir_.path(); }

 private:
  // Makes an image of `type` and mounts it on the folder; empty on success,
  // else why not.
  QString mountImage(qint64 capacity, const QString& type) {
    auto systemError = [](const QString& what) { return what + QString::fromLocal8Bit(std::strerror(errno)); };
    QFile known(QStringLiteral("/proc/filesystems"));
    if (!known.open(QIODevice::ReadOnly) || !known.readAll().contains("\t" + type.toLatin1() + "\n"))
      return QStringLiteral("the kernel has no %1 file system").arg(type);
    if (::geteuid() != 0) return QStringLiteral("a loop device for a %1 disk needs root").arg(type);
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.") + type,
                                                        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (mkfs.isEmpty()) return QStringLiteral("mkfs.%1 is not installed").arg(type);
    if (!imageDir_.isValid()) return imageDir_.errorString();
    const QString image = imageDir_.filePath(QStringLiteral("disk.img"));
    {
      QFile f(image);
      if (!f.open(QIODevice::WriteOnly) || !f.resize(capacity)) return image + QStringLiteral(": ") + f.errorString();
    }
    QProcess format;
    format.setProcessChannelMode(QProcess::MergedChannels);
    format.start(mkfs, {image});
    if (!format.waitForFinished(patienceMs) || format.exitStatus() != QProcess::NormalExit || format.exitCode() != 0)
      return mkfs + QStringLiteral(" failed: ") + QString::fromLocal8Bit(format.readAll());
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return systemError(QStringLiteral("/dev/loop-control: "));
    const int backing = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    QString error;
    // Another program may take the free loop device first: then ask again.
    for (int attempt = 0; attempt < 16; ++attempt) {
      const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
      if (number < 0) {
        error = systemError(QStringLiteral("no free loop device: "));
        break;
      }
      const QByteArray device = "/dev/loop" + QByteArray::number(number);
      const int loop = ::open(device.constData(), O_RDWR | O_CLOEXEC);
      if (loop < 0) {
        error = systemError(QString::fromLatin1(device) + QStringLiteral(": "));
        break;
      }
      // The loop device lets its image go once unmounted and closed.
      loop_config config {};
      config.fd = std::uint32_t(backing);
      config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
      if (::ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
        error = systemError(QString::fromLatin1(device) + QStringLiteral(": "));
        ::close(loop);
        if (errno == EBUSY) continue;
        break;
      }
      if (::mount(device.constData(), QFile::encodeName(dir_.path()).constData(), type.toLatin1().constData(),
                  MS_NOSUID | MS_NODEV, nullptr) == 0) {
        mounted_ = true;
        error.clear();
      } else {
        error = systemError(QStringLiteral("mounting %1: ").arg(type));
      }
      ::close(loop);
      break;
    }
    if (backing >= 0) ::close(backing);
    ::close(control);
    return error;
  }

  QTemporaryDir dir_;
  QTemporaryDir imageDir_;
  QString error_;
  bool mounted_ = false;
};

// What a folder holds, hidden files too, by name.
inline QStringList everythingIn(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Mounted volumes made of temporary folders, with a settable user name.
// Installed for its lifetime. `onLook` runs before each listing, so a test
// can mount or unmount a volume while the code under test is waiting.
class TempVolumes : public volumes::System {
 public:
  explicit TempVolumes(QString user = QStringLiteral("tester")) : user_(std::move(user)) { volumes::setSystem(this); }
  ~TempVolumes() override { volumes::setSystem(nullptr); }

  QStringList mountedRoots() override {
    ++looks;
    if (onLook) onLook();
    QStringList roots;
    for (const auto& v : volumes_) roots << v->path();
    return roots;
  }
  QString userName() override { return user_; }
  void setUserName(const QString& user) { user_ = user; }

  // Mounts an empty volume, with a capacity in bytes a TempDisk of that
  // size; returns its root.
  QString mount(qint64 capacity = 0) {
    volumes_.push_back(std::make_unique<TempDisk>(capacity));
    return volumes_.back()->path();
  }
  // Mounts a volume that holds <mediaFolder>/<user>/TAVRIBTLDR with an
  // INFO.TXT of `infoText` (none when null); returns the TAVRIBTLDR folder.
  QString mountBootloader(const QString& infoText, qint64 capacity = 0,
                          const QString& mediaFolder = QStringLiteral("media")) {
    const QString folder =
        mount(capacity) + QLatin1Char('/') + mediaFolder + QLatin1Char('/') + user_ + QStringLiteral("/TAVRIBTLDR");
    QDir().mkpath(folder);
    if (!infoText.isNull()) {
      QFile f(folder + QStringLiteral("/INFO.TXT"));
      if (f.open(QIODevice::WriteOnly)) f.write(infoText.toUtf8());
    }
    return folder;
  }
  // Unmounts the volume whose root is `root` (or which holds it).
  void unmount(const QString& pathInside) {
    for (auto it = volumes_.begin(); it != volumes_.end(); ++it)
      if (pathInside.startsWith((*it)->path())) {
        volumes_.erase(it);
        return;
      }
  }
  int count() const { return int(volumes_.size()); }

  int looks = 0;
  std::function<void()> onLook;

 private:
  QString user_;
  std::vector<std::unique_ptr<TempDisk>> volumes_;
};

}  // namespace testsupport
