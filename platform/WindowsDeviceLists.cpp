#include "platform/WindowsDeviceLists.h"

namespace {
WindowsDevicePlatform* current = nullptr;
}

WindowsDevicePlatform* WindowsDevicePlatform::instance() { return current; }
void WindowsDevicePlatform::setInstance(WindowsDevicePlatform* platform) { current = platform; }
