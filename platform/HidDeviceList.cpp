/*
 * Lists the host's HID devices through hidapi, or a list a test puts in place. instance() returns
 * the list set through setInstance() while one is set, else one static system list; the set list
 * is not owned here.
 */
#include "platform/HidDeviceList.h"

#include <hidapi.h>

namespace {

class SystemHidDeviceList : public HidDeviceList {
 public:
  QList<Device> enumerate() override {
    QList<Device> devices;
    if (hid_init() != 0) return devices;
    // Zero vendor and product ids ask hidapi for every device; its linked list is freed once each
    // entry is copied.
    hid_device_info* first = hid_enumerate(0, 0);
    for (const hid_device_info* info = first; info; info = info->next) {
      Device d;
      d.vendorId = info->vendor_id;
      d.productId = info->product_id;
      if (info->serial_number) d.serialNumber = QString::fromWCharArray(info->serial_number);
      devices.append(d);
    }
    hid_free_enumeration(first);
    return devices;
  }
};

HidDeviceList* current = nullptr;

}  // namespace

HidDeviceList& HidDeviceList::instance() {
  static SystemHidDeviceList system;
  return current ? *current : system;
}

void HidDeviceList::setInstance(HidDeviceList* list) { current = list; }
