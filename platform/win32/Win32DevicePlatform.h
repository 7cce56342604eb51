#pragma once

// The Windows implementations of the device lists and the serial connection
// that discovery on a Windows host uses (Win32 and SetupAPI, no Qt). Built
// only for Windows: the Linux build leaves this folder out.

#include <memory>
#include <string>
#include <vector>

#include "platform/WindowsDeviceLists.h"

namespace win32 {

// The host's USB devices, listed when created.
std::unique_ptr<WinUSBDeviceList> newUsbDeviceList();
// The host's COM ports, present or not, listed when created.
std::unique_ptr<WindowsSerialPortList> newComPortList();
// Names of the COM devices present now ("COM3", ...).
std::vector<std::string> queryComDevices();
// Whether a serial device of that name ("COM3") exists now.
bool serialDeviceExists(const std::string& name);
std::unique_ptr<SerialConnection> newSerialConnection();

// The three, as WindowsDevicePlatform::instance() gives them.
WindowsDevicePlatform& devicePlatform();

// Texts between the system's UTF-16 and this code's UTF-8.
std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);

}  // namespace win32
