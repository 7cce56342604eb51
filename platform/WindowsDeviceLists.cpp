/*
 * Holds the process-wide WindowsDevicePlatform pointer in a function-local static, starting at the
 * Win32 platform on Windows builds and null elsewhere; setInstance replaces it.
 */
#include "platform/WindowsDeviceLists.h"

#ifdef _WIN32
#include "platform/win32/Win32DevicePlatform.h"
#endif

namespace {
WindowsDevicePlatform*& currentPlatform() {
#ifdef _WIN32
  static WindowsDevicePlatform* platform = &win32::devicePlatform();
#else
  static WindowsDevicePlatform* platform = nullptr;
#endif
  return platform;
}
}  // namespace

WindowsDevicePlatform* WindowsDevicePlatform::instance() { return currentPlatform(); }
void WindowsDevicePlatform::setInstance(WindowsDevicePlatform* platform) { currentPlatform() = platform; }
