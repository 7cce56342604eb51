#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include <sys/mount.h>

#include <cerrno>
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
class TempDisk {
 public:
  explicit TempDisk(qint64 capacity = 0) {
    if (!dir_.isValid()) {
      error_ = dir_.errorString();
      return;
    }
    if (capacity <= 0) return;
    error_ = privateMountNamespaceError();
    if (error_.isEmpty()) {
      const QByteArray options = "size=" + QByteArray::number(capacity) + ",mode=0755";
      if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                  options.constData()) == 0)
        mounted_ = true;
      else
        error_ = QStringLiteral("mounting a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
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
  QTemporaryDir dir_;
  QString error_;
  bool mounted_ = false;
};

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
