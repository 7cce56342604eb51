#pragma once

#include <QString>
#include <QStringList>

// The desktop's mounted volumes and its user, as the firmware update sees
// them. The application uses the system's; tests put in temporary folders
// (see tests/support/FakeVolumes.h).
namespace volumes {

class System {
 public:
  virtual ~System() = default;
  // Root paths of the mounted volumes, in the system's order.
  virtual QStringList mountedRoots() = 0;
  // The desktop user's name ($USER); empty when unset.
  virtual QString userName() = 0;
};

// The instance in use. Passing nullptr to the setter puts the real one back.
System& system();
void setSystem(System* s);

}  // namespace volumes
