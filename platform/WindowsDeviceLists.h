#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What discovery on a Windows host asks of the system: its USB devices, its
// COM ports and a serial connection for the identity probe. No Qt here: the
// Windows implementations (platform/win32) are built with a cross compiler
// that has no Qt. Texts are UTF-8.

class WinUSBDeviceList {
 public:
  struct Device {
    long long VendorID = 0;
    long long ProductID = 0;
    std::string Product;
    std::string SerialNumber;
  };
  virtual ~WinUSBDeviceList() = default;
  virtual std::vector<Device> Devices() = 0;
};

// A COM-port list made with its OnlyPresent flag false.
class WindowsSerialPortList {
 public:
  virtual ~WindowsSerialPortList() = default;
  virtual int Count() = 0;
  virtual std::string DevicePath(int index) = 0;
  virtual std::string FriendlyName(int index) = 0;
  // Names of the COM devices present now.
  virtual std::vector<std::string> QueryComDevices() = 0;
  // Whether a serial device of that name exists.
  virtual bool serialDeviceExists(const std::string& name) = 0;
};

// A connection of its own to one serial device. The bool results are false
// on an IO failure.
class SerialConnection {
 public:
  virtual ~SerialConnection() = default;
  virtual void setDevice(const std::string& name) = 0;
  virtual bool connect() = 0;
  virtual bool write(const std::string& text) = 0;
  // Waits until everything written has been sent.
  virtual bool flush() = 0;
  // All text that has arrived so far; empty when none (or not connected).
  virtual std::string readAll() = 0;
  virtual void close() = 0;
};

// The three together, as a Windows host provides them.
struct WindowsDevicePlatform {
  std::function<std::unique_ptr<WinUSBDeviceList>()> usbDevices;
  std::function<std::unique_ptr<WindowsSerialPortList>()> comPorts;
  std::function<std::unique_ptr<SerialConnection>()> newConnection;

  // The host's own on a Windows build, null on any other; tests install one.
  static WindowsDevicePlatform* instance();
  static void setInstance(WindowsDevicePlatform* platform);
};
