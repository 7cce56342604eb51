#pragma once

#include <QList>
#include <QString>

// The host's HID devices, as the HID enumeration library lists them. The
// application asks hidapi; tests put in a fixed list.
class HidDeviceList {
 public:
  struct Device {
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serialNumber;  // empty when the device reports none
  };

  virtual ~HidDeviceList() = default;
  // Every HID device of the host (no vendor or product filter), in the
  // library's order; empty when there are none or the library fails.
  virtual QList<Device> enumerate() = 0;

  // The list in use. Passing nullptr puts the system one back.
  static HidDeviceList& instance();
  static void setInstance(HidDeviceList* list);
};
