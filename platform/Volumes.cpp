/*
 * Serves the volumes::System in use: a static RealSystem that reads mounted volumes and $USER
 * through Qt, replaceable by setSystem, where nullptr restores the real one.
 */
#include "platform/Volumes.h"

#include <QStorageInfo>

namespace volumes {
namespace {

class RealSystem : public System {
 public:
  QStringList mountedRoots() override {
    QStringList roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
      if (v.isValid() && v.isReady()) roots << v.rootPath();
    return roots;
  }
  QString userName() override { return qEnvironmentVariable("USER"); }
};

RealSystem realSystem;
System* current = &realSystem;

}  // namespace

System& system() { return *current; }
void setSystem(System* s) { current = s ? s : &realSystem; }

}  // namespace volumes
