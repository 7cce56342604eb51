// The host's COM ports, through SetupAPI over the COM-port interface class,
// and the COM devices present, through the DOS device names.
#include <vector>

#include "platform/win32/SetupApi.h"
#include "platform/win32/Win32DevicePlatform.h"

namespace win32 {

namespace {

// GUID_DEVINTERFACE_COMPORT
const GUID comPortInterface = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

// Listed once, when made; ports that are not plugged in are listed too.
class ComPortList : public WindowsSerialPortList {
 public:
  // A set that cannot be made leaves the list empty.
  ComPortList() {
    const DeviceInfoSet set(comPortInterface, DIGCF_DEVICEINTERFACE);
    if (!set.valid()) return;
    SP_DEVICE_INTERFACE_DATA face{};
    face.cbSize = sizeof face;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set.handle(), nullptr, &comPortInterface, i, &face); ++i) {
      DWORD size = 0;
      // This call only asks for the needed size; anything smaller than the fixed header means no
      // usable detail, so the interface is skipped.
      SetupDiGetDeviceInterfaceDetailW(set.handle(), &face, nullptr, 0, &size, nullptr);
      if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
      std::vector<BYTE> bytes(size);
      auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(bytes.data());
      // cbSize must be the fixed struct size, not the buffer size, for SetupAPI to accept the
      // buffer.
      detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
      SP_DEVINFO_DATA info{};
      info.cbSize = sizeof info;
      if (!SetupDiGetDeviceInterfaceDetailW(set.handle(), &face, detail, size, nullptr, &info)) continue;
      // Each port keeps its interface path and its friendly name, which is empty when the device
      // has none.
      ports_.push_back({utf8(detail->DevicePath), utf8(set.property(info, SPDRP_FRIENDLYNAME))});
    }
  }

  int Count() override { return int(ports_.size()); }
  // An index out of range gives an empty text.
  std::string DevicePath(int index) override { return valid(index) ? ports_[size_t(index)].path : std::string(); }
  std::string FriendlyName(int index) override {
    return valid(index) ? ports_[size_t(index)].friendlyName : std::string();
  }
  std::vector<std::string> QueryComDevices() override { return queryComDevices(); }
  bool serialDeviceExists(const std::string& name) override { return win32::serialDeviceExists(name); }

 private:
  struct Port {
    std::string path, friendlyName;
  };
  bool valid(int index) const { return index >= 0 && size_t(index) < ports_.size(); }
  std::vector<Port> ports_;
};

}  // namespace

std::unique_ptr<WindowsSerialPortList> newComPortList() { return std::make_unique<ComPortList>(); }

// Needs "COM" in any case and at least one more character, all digits: "com12" passes, while "COM"
// and "COM1A" fail.
bool isComName(const std::wstring& name) {
  if (name.size() < 4 || _wcsnicmp(name.c_str(), L"COM", 3) != 0) return false;
  for (size_t i = 3; i < name.size(); ++i)
    if (name[i] < L'0' || name[i] > L'9') return false;
  return true;
}

std::vector<std::string> queryComDevices() {
  std::vector<std::string> names;
  // The whole list of DOS device names: grow the buffer until it fits.
  std::vector<wchar_t> buffer(16 * 1024);
  DWORD length = 0;
  // With a null device name every DOS device name is written, each zero-terminated. The buffer
  // starts at 16K characters and doubles on an insufficient-buffer error. It gives up with no
  // names at 4M characters or on any other error.
  while ((length = QueryDosDeviceW(nullptr, buffer.data(), DWORD(buffer.size()))) == 0) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= 4 * 1024 * 1024) return names;
    buffer.resize(buffer.size() * 2);
  }
  // Walks the names up to the returned length and stops at an empty one. Only COM names are kept,
  // as UTF-8.
  for (const wchar_t* name = buffer.data(); name < buffer.data() + length && *name; name += wcslen(name) + 1)
    if (isComName(name)) names.push_back(utf8(name));
  return names;
}

}  // namespace win32
