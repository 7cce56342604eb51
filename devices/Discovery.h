#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "devices/DeviceRecord.h"

class HidDeviceList;
class ProcessRunner;
class SerialPortList;

// The discovered devices, in the order they were added, each under its
// serial number; keys compare without regard to case. Holds copies.
class usbHidDeviceCollection {
 public:
  int count() const { return int(records_.size()); }
  bool hasKey(const QString& serial) const { return indexOf(serial) >= 0; }
  // 0-based position of the record stored under `serial`, -1 when none.
  int indexOf(const QString& serial) const;
  void add(const usbHidDevice& record, const QString& serial);
  usbHidDevice at(int index) const { return records_.at(index).second; }
  void removeAll() { records_.clear(); }

 private:
  QList<QPair<QString, usbHidDevice>> records_;
};

// Reading the udev tool's property dump ("udevadm info -x --name=<port>").
namespace udevdump {
// True when the dump names the adapters' maker anywhere.
bool mentionsMaker(const QString& dump);
// Sets the record's vendor and product ids, name and serial from the dump's
// "E: " properties; a key the dump lacks leaves its field as it was.
void readProperties(const QString& dump, usbHidDevice& record);
// The leading hexadecimal digits of `text` as a number; 0 when there are none.
qint64 hexValue(const QString& text);
}  // namespace udevdump

// One discovery pass over the system's serial ports: every "ttyACM" port
// whose udev entry names the maker yields a record, matched against the
// HID devices by serial number; records go to `into` unless their serial
// is there already, their name contains "CMSIS" or their product id is
// excluded.
struct LinuxDiscovery {
  SerialPortList& ports;
  ProcessRunner& runner;
  HidDeviceList& hid;
  void pass(usbHidDeviceCollection& into) const;
};

// Repeats `pass` on an emptied `records` while it finds nothing, or (when
// `deviceCountBeforeReset` is above 0) fewer devices than that; at most 3
// passes back to back, or 11 with `sleep(200)` after each. Returns the
// number of passes run.
int runDiscoveryPasses(qint64 deviceCountBeforeReset, usbHidDeviceCollection& records,
                       const std::function<void()>& pass, const std::function<void(int ms)>& sleep);
constexpr int discoveryPauseMs = 200;

// The device-list row name of a record, and whether the device runs its
// bootloader (a HID device whose name says "Host Adapter").
QString deviceRowName(const usbHidDevice& record, bool* inBootloader);
