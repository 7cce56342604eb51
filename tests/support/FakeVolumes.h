#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Volumes.h"

namespace testsupport {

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

  // Mounts an empty volume; returns its root.
  QString mount() {
    volumes_.push_back(std::make_unique<QTemporaryDir>());
    return volumes_.back()->path();
  }
  // Mounts a volume that holds media/<user>/TAVRIBTLDR with an INFO.TXT of
  // `infoText` (none when null); returns the TAVRIBTLDR folder.
  QString mountBootloader(const QString& infoText) {
    const QString folder = mount() + QStringLiteral("/media/") + user_ + QStringLiteral("/TAVRIBTLDR");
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
  std::vector<std::unique_ptr<QTemporaryDir>> volumes_;
};

}  // namespace testsupport
