/*
 * Builds the single Win32 WindowsDevicePlatform from the three factory functions, and converts
 * texts between UTF-16 and UTF-8 with the Win32 code-page calls.
 */
#include "platform/win32/Win32DevicePlatform.h"

#include <windows.h>

namespace win32 {

WindowsDevicePlatform& devicePlatform() {
  static WindowsDevicePlatform platform{newUsbDeviceList, newComPortList, newSerialConnection};
  return platform;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // This call only measures the result; a failure gives 0 and so an empty string.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  // Same measure-then-convert pattern as utf8, in the other direction.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
  return out;
}

}  // namespace win32
