/*
 * Wraps a SetupAPI device information set for one interface class, destroyed with its owner, and
 * reads a device's texts from it. Each reader first asks for the size, then reads into a buffer of
 * that size. It returns empty on any failure or on a non-text type.
 */
#include "platform/win32/SetupApi.h"

#include <devpropdef.h>

#include <vector>

namespace win32 {

namespace {
// DEVPKEY_Device_BusReportedDeviceDesc, spelled out: MinGW's headers only
// declare it.
const DEVPROPKEY busReportedDeviceDesc = {
    {0x540b947e, 0x8b40, 0x45bc, {0xa8, 0xa2, 0x6a, 0x0b, 0x89, 0x4c, 0xbd, 0xa2}}, 4};

// A buffer of wide characters read back to its first terminating zero.
std::wstring firstText(const std::vector<BYTE>& bytes) {
  // The buffer may lack a terminator or, for REG_MULTI_SZ, hold several texts. Scanning at most
  // size/2 characters keeps only the first text and never reads past the end.
  const wchar_t* text = reinterpret_cast<const wchar_t*>(bytes.data());
  const size_t count = bytes.size() / sizeof(wchar_t);
  size_t length = 0;
  while (length < count && text[length] != L'\0') ++length;
  return std::wstring(text, length);
}
}  // namespace

DeviceInfoSet::DeviceInfoSet(const GUID& interfaceClass, DWORD flags)
    : set_(SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, flags)) {}

DeviceInfoSet::~DeviceInfoSet() {
  if (valid()) SetupDiDestroyDeviceInfoList(set_);
}

std::wstring DeviceInfoSet::property(SP_DEVINFO_DATA& device, DWORD property) const {
  DWORD type = 0, size = 0;
  SetupDiGetDeviceRegistryPropertyW(set_, &device, property, &type, nullptr, 0, &size);
  // Only string types are read; for a multi-string, firstText keeps the first entry.
  if (size == 0 || (type != REG_SZ && type != REG_MULTI_SZ)) return {};
  std::vector<BYTE> bytes(size);
  if (!SetupDiGetDeviceRegistryPropertyW(set_, &device, property, &type, bytes.data(), size, &size)) return {};
  return firstText(bytes);
}

std::wstring DeviceInfoSet::busReportedDescription(SP_DEVINFO_DATA& device) const {
  DEVPROPTYPE type = 0;
  DWORD size = 0;
  SetupDiGetDevicePropertyW(set_, &device, &busReportedDeviceDesc, &type, nullptr, 0, &size, 0);
  if (size == 0 || type != DEVPROP_TYPE_STRING) return {};
  std::vector<BYTE> bytes(size);
  if (!SetupDiGetDevicePropertyW(set_, &device, &busReportedDeviceDesc, &type, bytes.data(), size, &size, 0))
    return {};
  return firstText(bytes);
}

std::wstring DeviceInfoSet::instanceId(SP_DEVINFO_DATA& device) const {
  DWORD size = 0;
  SetupDiGetDeviceInstanceIdW(set_, &device, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<wchar_t> text(size);
  if (!SetupDiGetDeviceInstanceIdW(set_, &device, text.data(), size, &size)) return {};
  // The wstring stops at the first zero, dropping the terminator that size counts.
  return std::wstring(text.data());
}

}  // namespace win32
