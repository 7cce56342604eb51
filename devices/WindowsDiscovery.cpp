/*
 * Finds the maker's adapters among a Windows host's COM ports on a thread of its own. start() runs
 * run() on that thread. run() pairs each COM port with the USB devices whose product id its device
 * path names, probes the port and hands at most one accepted record per port to the add callback.
 * Failure texts collect in a mutex-guarded list that takeMessages() empties.
 */
#include "devices/WindowsDiscovery.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// Case is ignored for ASCII letters only: the texts compared here (port
// names, "ID", "CMSIS", USB serial numbers) are ASCII.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Position of the first case-insensitive match of `part` in `text`, or npos when there is none; an
// empty `part` matches at 0.
std::string::size_type findNoCase(const std::string& text, const std::string& part) {
  const auto at = std::search(text.begin(), text.end(), part.begin(), part.end(),
                              [](char a, char b) { return lower(a) == lower(b); });
  return at == text.end() && !part.empty() ? std::string::npos : std::string::size_type(at - text.begin());
}

bool containsNoCase(const std::string& text, const std::string& part) {
  return findNoCase(text, part) != std::string::npos;
}

bool equalNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && containsNoCase(a, b);
}

// Lowercase hexadecimal with no prefix or leading zeros, as to_chars writes it: 0x1A2B gives
// "1a2b". 24 characters hold any 64-bit value's digits and sign.
std::string lowerHex(long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  return std::string(digits, end);
}

}  // namespace

windowsDiscoveryThread::windowsDiscoveryThread(WindowsDevicePlatform& platform, Add add)
    : platform_(platform), add_(std::move(add)) {}

windowsDiscoveryThread::~windowsDiscoveryThread() {
  if (thread_.joinable()) thread_.join();
}

void windowsDiscoveryThread::start() {
  // Assigning to a joinable std::thread would end the program, so a previous pass is waited for
  // first.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  thread_ = std::thread([this] {
    run();
    // running_ is cleared under the mutex so a waiter cannot test it and then miss the notify.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    finished_.notify_all();
  });
}

bool windowsDiscoveryThread::waitFinished(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return finished_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_.load(); });
}

std::vector<std::string> windowsDiscoveryThread::takeMessages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(messages_, {});
}

void windowsDiscoveryThread::raise(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.push_back(text);
}

void windowsDiscoveryThread::run() {
  // A missing factory, or one that returns nothing, ends the pass with no record added.
  const std::unique_ptr<WinUSBDeviceList> usb = platform_.usbDevices ? platform_.usbDevices() : nullptr;
  const std::unique_ptr<WindowsSerialPortList> com = platform_.comPorts ? platform_.comPorts() : nullptr;
  if (!usb || !com) return;
  const std::vector<WinUSBDeviceList::Device> devices = usb->Devices();
  const int portCount = com->Count();
  for (int i = 0; i < portCount; ++i) {
    const std::string devicePath = com->DevicePath(i);
    const std::vector<std::string> present = com->QueryComDevices();
    for (const WinUSBDeviceList::Device& device : devices) {
      usbHidDevice record;
      // The port's device path must name the product id in hex at a position after its first
      // character; for 0x1A2B it must contain "1a2b" in any case.
      const std::string::size_type productAt = findNoCase(devicePath, lowerHex(device.ProductID));
      if (device.VendorID != makerVendorId || productAt == std::string::npos || productAt < 1 ||
          device.ProductID == productids::excluded)
        continue;
      record.productID = device.ProductID;
      record.vendorID = device.VendorID;
      record.setNameUtf8(device.Product);
      const std::string friendly = com->FriendlyName(i);
      // The port name comes from inside the friendly name's first parentheses: "USB Serial Device
      // (COM5)" gives "COM5". With no pair, the device is skipped.
      const std::string::size_type open = friendly.find('(');
      const std::string::size_type close = open == std::string::npos ? open : friendly.find(')', open + 1);
      if (close == std::string::npos) continue;
      const std::string port = friendly.substr(open + 1, close - open - 1);
      record.setPortUtf8(port);
      const bool isPresent = std::any_of(present.begin(), present.end(),
                                         [&](const std::string& name) { return equalNoCase(name, port); });
      if (!isPresent || !com->serialDeviceExists(port)) continue;

      if (!probe(port, record)) continue;
      // Accepted when the port stayed silent for every read, or when its reply contains this
      // device's USB serial number.
      const bool answered = record.hasHid || containsNoCase(record.serialUtf8(), device.SerialNumber);
      if (containsNoCase(record.nameUtf8(), "CMSIS") || !answered) continue;
      record.setSerialUtf8(device.SerialNumber);
      if (add_) add_(record, device.SerialNumber);
      // One record per port: the remaining devices are not tried against it.
      break;
    }
  }
}

bool windowsDiscoveryThread::probe(const std::string& port, usbHidDevice& record) {
  IDSerialConnection = platform_.newConnection ? platform_.newConnection() : nullptr;
  SerialConnection* connection = IDSerialConnection.get();
  if (!connection) return false;
  connection->setDevice(port);
  // The identity query ends with the Windows line ending.
  if (!connection->connect() || !connection->write("+ID ?\r\n") || !connection->flush()) {
    raise("The SerialConnection could not be opened.");
    // A port that could not be opened has said nothing about itself: it is
    // not taken for a silent (HID) adapter.
    connection->close();
    return false;
  }
  const auto firstRead = std::chrono::steady_clock::now();
  // Up to lastRead + 1 reads. Read n is due at the first read's time plus n × readSpacing, so 200
  // µs spacing puts read 5 at 1 ms.
  for (int read = 0; read <= lastRead; ++read) {
    if (read > 0) {
      const auto due = firstRead + read * readSpacing;
      if (std::chrono::steady_clock::now() < due) std::this_thread::sleep_until(due);
      else std::this_thread::yield();
    }
    // Each read replaces the record's serial, so only the latest text is tested and kept.
    record.setSerialUtf8(connection->readAll());
    if (containsNoCase(record.serialUtf8(), "ID")) break;
    // No "ID" in any read marks the adapter as HID; the probe still returns true.
    if (read == lastRead) record.hasHid = true;
  }
  connection->close();
  return true;
}
