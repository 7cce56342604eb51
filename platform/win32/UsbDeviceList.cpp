// The host's USB devices, through SetupAPI over the USB device interface
// class.
#include <cwctype>

#include "platform/win32/SetupApi.h"
#include "platform/win32/Win32DevicePlatform.h"

namespace win32 {

namespace {

// GUID_DEVINTERFACE_USB_DEVICE
const GUID usbDeviceInterface = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

class UsbDeviceList : public WinUSBDeviceList {
 public:
  // Enumerates the present USB devices afresh on each call; a class that cannot be listed gives an
  // empty list.
  std::vector<Device> Devices() override {
    std::vector<Device> devices;
    const DeviceInfoSet set(usbDeviceInterface, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (!set.valid()) return devices;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    // info is reused for each index; the loop stops when enumeration fails past the last device.
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set.handle(), i, &info); ++i) {
      const std::wstring hardwareId = set.property(info, SPDRP_HARDWAREID);
      Device device;
      device.VendorID = hexIdAfter(hardwareId, L"VID_");
      device.ProductID = hexIdAfter(hardwareId, L"PID_");
      device.SerialNumber = utf8(serialFromInstanceId(set.instanceId(info)));
      // The product name falls back from the bus-reported description to the friendly name, then
      // the device description, and may end up empty.
      std::wstring product = set.busReportedDescription(info);
      if (product.empty()) product = set.property(info, SPDRP_FRIENDLYNAME);
      if (product.empty()) product = set.property(info, SPDRP_DEVICEDESC);
      device.Product = utf8(product);
      devices.push_back(device);
    }
    return devices;
  }
};

}  // namespace

long long hexIdAfter(const std::wstring& hardwareId, const wchar_t* key) {
  std::wstring upper = hardwareId;
  // Upper-casing first lets "vid_" and lower-case hex digits match.
  for (wchar_t& c : upper) c = wchar_t(std::towupper(c));
  const size_t at = upper.find(key);
  if (at == std::wstring::npos) return 0;
  // USB ids have four digits.
  const size_t first = at + wcslen(key);
  long long value = 0;
  // Reads at most four digits and stops at the first non-hex one: "VID_04D8&" gives 0x04D8 = 1240,
  // and "VID_12&" gives 0x12.
  for (size_t i = first; i < upper.size() && i < first + 4; ++i) {
    const wchar_t c = upper[i];
    const int digit = (c >= L'0' && c <= L'9') ? c - L'0' : (c >= L'A' && c <= L'F') ? c - L'A' + 10 : -1;
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

// A device without a serial number gets a last part that Windows made up,
// with "&" in it.
std::wstring serialFromInstanceId(const std::wstring& instanceId) {
  // The serial is the text after the last backslash: "USB\VID_04D8&PID_ED34\ZR1" gives "ZR1". No
  // backslash, or a last part containing "&", gives empty.
  const size_t slash = instanceId.rfind(L'\\');
  const std::wstring last = slash == std::wstring::npos ? std::wstring() : instanceId.substr(slash + 1);
  return last.find(L'&') == std::wstring::npos ? last : std::wstring();
}

std::unique_ptr<WinUSBDeviceList> newUsbDeviceList() { return std::make_unique<UsbDeviceList>(); }

}  // namespace win32
