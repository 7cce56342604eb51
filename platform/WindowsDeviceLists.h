#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What discovery on a Windows host asks of the system: its USB devices, its
// COM ports and a serial connection for the identity probe. This build runs
// on Linux and has no implementation of these; the discovery that uses them
// is exercised with test doubles only.

class WinUSBDeviceList {
 public:
  struct Device {
    qint64 VendorID = 0;
    qint64 ProductID = 0;
    QString Product;
    QString SerialNumber;
  };
  virtual ~WinUSBDeviceList() = default;
  virtual QList<Device> Devices() = 0;
};

// A COM-port list made with its OnlyPresent flag false.
class WindowsSerialPortList {
 public:
  virtual ~WindowsSerialPortList() = default;
  virtual int Count() = 0;
  virtual QString DevicePath(int index) = 0;
  virtual QString FriendlyName(int index) = 0;
  // Names of the COM devices present now.
  virtual QStringList QueryComDevices() = 0;
  // Whether a serial device of that name exists.
  virtual bool serialDeviceExists(const QString& name) = 0;
};

// A connection of its own to one serial device. The bool results are false
// on an IO failure.
class SerialConnection {
 public:
  virtual ~SerialConnection() = default;
  virtual void setDevice(const QString& name) = 0;
  virtual bool connect() = 0;
  virtual bool write(const QByteArray& text) = 0;
  // Waits until everything written has been sent.
  virtual bool flush() = 0;
  // All text that has arrived so far; empty when none (or not connected).
  virtual QByteArray readAll() = 0;
  virtual void close() = 0;
};

// The three together, as a Windows host would provide them.
struct WindowsDevicePlatform {
  std::function<std::unique_ptr<WinUSBDeviceList>()> usbDevices;
  std::function<std::unique_ptr<WindowsSerialPortList>()> comPorts;
  std::function<std::unique_ptr<SerialConnection>()> newConnection;

  // Null on this build; tests install one.
  static WindowsDevicePlatform* instance();
  static void setInstance(WindowsDevicePlatform* platform);
};
