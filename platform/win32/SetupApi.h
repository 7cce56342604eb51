#pragma once

// What the two SetupAPI device lists share: the device information set
// that closes itself and reading a device's texts.

#include <windows.h>
// After windows.h, which it needs.
#include <setupapi.h>

#include <string>

namespace win32 {

class DeviceInfoSet {
 public:
  // flags: DIGCF_DEVICEINTERFACE, with DIGCF_PRESENT for present devices only.
  DeviceInfoSet(const GUID& interfaceClass, DWORD flags);
  ~DeviceInfoSet();
  DeviceInfoSet(const DeviceInfoSet&) = delete;
  DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
  // False when the system could not list the class: an empty list.
  bool valid() const { return set_ != INVALID_HANDLE_VALUE; }
  HDEVINFO handle() const { return set_; }

  // A text property (SPDRP_...) of a device; for a list of texts, the first.
  // Empty when the device has none.
  std::wstring property(SP_DEVINFO_DATA& device, DWORD property) const;
  // The device's bus-reported description, empty when there is none.
  std::wstring busReportedDescription(SP_DEVINFO_DATA& device) const;
  std::wstring instanceId(SP_DEVINFO_DATA& device) const;

 private:
  HDEVINFO set_;
};

}  // namespace win32
