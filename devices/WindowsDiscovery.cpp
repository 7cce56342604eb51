#include "devices/WindowsDiscovery.h"

#include <chrono>
#include <utility>

windowsDiscoveryThread::windowsDiscoveryThread(WindowsDevicePlatform& platform, usbHidDeviceCollection& into)
    : pace([] { std::this_thread::sleep_for(std::chrono::microseconds(200)); }),
      platform_(platform),
      into_(into) {}

windowsDiscoveryThread::~windowsDiscoveryThread() {
  if (thread_.joinable()) thread_.join();
}

void windowsDiscoveryThread::start() {
  if (thread_.joinable()) thread_.join();
  running_ = true;
  thread_ = std::thread([this] {
    run();
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    finished_.notify_all();
  });
}

bool windowsDiscoveryThread::waitFinished(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return finished_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_.load(); });
}

QStringList windowsDiscoveryThread::takeMessages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(messages_, {});
}

void windowsDiscoveryThread::raise(const QString& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.append(text);
}

void windowsDiscoveryThread::run() {
  const std::unique_ptr<WinUSBDeviceList> usb = platform_.usbDevices ? platform_.usbDevices() : nullptr;
  const std::unique_ptr<WindowsSerialPortList> com = platform_.comPorts ? platform_.comPorts() : nullptr;
  if (!usb || !com) return;
  const QList<WinUSBDeviceList::Device> devices = usb->Devices();
  const int portCount = com->Count();
  for (int i = 0; i < portCount; ++i) {
    const QString devicePath = com->DevicePath(i);
    const QStringList present = com->QueryComDevices();
    for (const WinUSBDeviceList::Device& device : devices) {
      usbHidDevice record;
      const QString productHex = QString::number(device.ProductID, 16);
      if (device.VendorID != makerVendorId || devicePath.indexOf(productHex, 0, Qt::CaseInsensitive) < 1 ||
          device.ProductID == productids::excluded)
        continue;
      record.productID = device.ProductID;
      record.vendorID = device.VendorID;
      record.setName(device.Product);
      const QString friendly = com->FriendlyName(i);
      const qsizetype open = friendly.indexOf(QLatin1Char('('));
      const qsizetype close = open < 0 ? -1 : friendly.indexOf(QLatin1Char(')'), open + 1);
      if (close < 0) continue;
      const QString port = friendly.mid(open + 1, close - open - 1);
      record.setPort(port);
      if (!present.contains(port, Qt::CaseInsensitive) || !com->serialDeviceExists(port)) continue;

      if (!probe(port, record)) continue;
      const bool answered = record.hasHid || record.serial().contains(device.SerialNumber, Qt::CaseInsensitive);
      if (record.name().contains(QStringLiteral("CMSIS"), Qt::CaseInsensitive) || !answered) continue;
      record.setSerial(device.SerialNumber);
      into_.add(record, device.SerialNumber);
      break;
    }
  }
}

bool windowsDiscoveryThread::probe(const QString& port, usbHidDevice& record) {
  IDSerialConnection = platform_.newConnection ? platform_.newConnection() : nullptr;
  SerialConnection* connection = IDSerialConnection.get();
  if (!connection) return false;
  connection->setDevice(port);
  // The identity query ends with the Windows line ending.
  if (!connection->connect() || !connection->write(QByteArrayLiteral("+ID ?\r\n")) || !connection->flush()) {
    raise(QStringLiteral("The SerialConnection could not be opened."));
    // A port that could not be opened has said nothing about itself: it is
    // not taken for a silent (HID) adapter.
    connection->close();
    return false;
  }
  for (int read = 0; read <= lastRead; ++read) {
    record.setSerial(QString::fromUtf8(connection->readAll()));
    if (record.serial().contains(QStringLiteral("ID"), Qt::CaseInsensitive)) break;
    if (read == lastRead) record.hasHid = true;
    else if (pace) pace();
  }
  connection->close();
  return true;
}
