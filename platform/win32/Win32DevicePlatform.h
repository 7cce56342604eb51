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
// What the USB device list reads from SetupAPI's texts: the hexadecimal id
// after `key` ("VID_", "PID_") in a hardware id such as
// "USB\VID_04D8&PID_ED34&REV_0100" (0 when it has none), and the serial
// number, the last part of an instance id such as "USB\VID_04D8&PID_ED34\ZR1"
// (empty when Windows made that part up).
long long hexIdAfter(const std::wstring& hardwareId, const wchar_t* key);
std::wstring serialFromInstanceId(const std::wstring& instanceId);

// Whether `name` is a COM device name: "COM" and a number, any case.
bool isComName(const std::wstring& name);
// Names of the COM devices present now ("COM3", ...).
std::vector<std::string> queryComDevices();
// Whether a serial device of that name ("COM3") exists now. Only COM device
// names count: a port name read from a friendly name must never lead to a
// drive or another device.
bool serialDeviceExists(const std::string& name);
std::unique_ptr<SerialConnection> newSerialConnection();

// The three, as WindowsDevicePlatform::instance() gives them.
WindowsDevicePlatform& devicePlatform();

// Texts between the system's UTF-16 and this code's UTF-8.
std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);

}  // namespace win32
