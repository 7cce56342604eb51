// Checks the Windows platform layer on a Windows host (or under Wine): the
// two device lists, the serial device lookup, the identity probe's
// connection, and the discovery pass on the real lookup and connection with
// the two lists played from a table. tst_windowshost runs it with an adapter
// emulator behind the answering port.
//
//   lumarex_windows_check ANSWERING SILENT MISSING UNOPENABLE SERIAL
//
// ANSWERING: a COM port whose adapter answers "+ID ?" with SERIAL in its
// reply; SILENT: a COM port that never answers; MISSING: a COM name no
// device has; UNOPENABLE: a COM name that exists but cannot be opened.
// Prints one line per check ("ok ..." or "FAILED ...") and exits with 1 when
// any failed.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/WindowsDiscovery.h"
#include "platform/WindowsDeviceLists.h"
#include "platform/win32/Win32DevicePlatform.h"
#include "tests/support/Patience.h"

namespace {

// A whole discovery pass under Wine (a look at every port, each with waits
// of its own): several times the ceiling of any one wait.
constexpr int kPassMs = 4 * testsupport::patienceMs;

int failures = 0;

void check(bool ok, const std::string& what, const std::string& detail = {}) {
  if (!ok) ++failures;
  std::printf("%s %s%s%s\n", ok ? "ok" : "FAILED", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
  std::fflush(stdout);
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
  return "[" + out + "]";
}

// What a probe writes, and reads back until the answer holds "ID".
std::string probe(const std::string& port, bool* opened) {
  const std::unique_ptr<SerialConnection> connection = win32::newSerialConnection();
  connection->setDevice(port);
  *opened = connection->connect() && connection->write("+ID ?\r\n") && connection->flush();
  std::string answer;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (*opened && answer.find("ID") == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
    answer += connection->readAll();
    Sleep(1);
  }
  connection->close();
  return answer;
}

void checkLists() {
  const std::vector<WinUSBDeviceList::Device> usb = win32::newUsbDeviceList()->Devices();
  for (const auto& d : usb)
    std::printf("  USB %04llx:%04llx \"%s\" serial \"%s\"\n", d.VendorID, d.ProductID, d.Product.c_str(),
                d.SerialNumber.c_str());
  check(true, "USB device list enumerates", std::to_string(usb.size()) + " device(s)");
  const std::unique_ptr<WindowsSerialPortList> com = win32::newComPortList();
  for (int i = 0; i < com->Count(); ++i)
    std::printf("  COM port %d: \"%s\" \"%s\"\n", i, com->DevicePath(i).c_str(), com->FriendlyName(i).c_str());
  check(true, "COM-port list enumerates", std::to_string(com->Count()) + " port(s)");
  check(com->DevicePath(com->Count()).empty() && com->FriendlyName(-1).empty(), "COM-port list outside its range");
  std::printf("  COM devices present: %s\n", joined(com->QueryComDevices()).c_str());
}

// The USB list's reading of SetupAPI's texts, on texts a Windows host gives
// (Wine lists no USB devices).
void checkUsbTexts() {
  struct Case {
    const wchar_t* hardwareId;
    long long vendor, product;
  };
  for (const Case& c : {Case{L"USB\\VID_04D8&PID_ED34&REV_0100", 0x04D8, 0xED34},
                        Case{L"usb\\vid_04d8&pid_eae9", 0x04D8, 0xEAE9},
                        Case{L"USB\\VID_04D8&PID_ED3", 0x04D8, 0xED3}, Case{L"USB\\ROOT_HUB30", 0, 0},
                        Case{L"", 0, 0}}) {
    const long long vendor = win32::hexIdAfter(c.hardwareId, L"VID_"), product = win32::hexIdAfter(c.hardwareId, L"PID_");
    check(vendor == c.vendor && product == c.product, "ids from hardware id " + win32::utf8(c.hardwareId),
          std::to_string(vendor) + ":" + std::to_string(product));
  }
  struct Serial {
    const wchar_t* instanceId;
    const char* serial;
  };
  for (const Serial& c : {Serial{L"USB\\VID_04D8&PID_ED34\\ZR1", "ZR1"},
                          Serial{L"USB\\VID_04D8&PID_ED34\\5&2C3A1F0&0&2", ""}, Serial{L"USB", ""}}) {
    const std::string serial = win32::utf8(win32::serialFromInstanceId(c.instanceId));
    check(serial == c.serial, "serial number from instance id " + win32::utf8(c.instanceId), "\"" + serial + "\"");
  }
}

void checkConnection(const std::string& answering, const std::string& silent, const std::string& missing,
                     const std::string& unopenable, const std::string& serial) {
  const std::vector<std::string> present = win32::queryComDevices();
  const auto has = [&](const std::string& name) { return std::find(present.begin(), present.end(), name) != present.end(); };
  check(has(answering) && has(silent) && !has(missing), "COM devices present", joined(present));
  check(win32::serialDeviceExists(answering), "serial device lookup finds " + answering);
  check(!win32::serialDeviceExists(missing), "serial device lookup finds no " + missing);
  // Known to QueryDosDevice, but not serial devices.
  for (const char* other : {"C:", "NUL", "COM", ""})
    check(!win32::serialDeviceExists(other), std::string("serial device lookup finds no \"") + other + "\"");
  bool opened = false;
  const std::string answer = probe(answering, &opened);
  check(opened && answer.find("ID") != std::string::npos && answer.find(serial) != std::string::npos,
        "identity probe on " + answering, "read \"" + answer.substr(0, answer.find_first_of("\r\n")) + "\"");
  // The connection can be made again once closed.
  check(!probe(answering, &opened).empty() && opened, "second probe on " + answering);
  const std::unique_ptr<SerialConnection> quiet = win32::newSerialConnection();
  quiet->setDevice(silent);
  check(quiet->connect() && quiet->write("+ID ?\r\n") && quiet->flush() && quiet->readAll().empty(),
        "silent port opens and reads nothing");
  quiet->close();
  check(quiet->readAll().empty() && !quiet->write("x"), "closed connection reads nothing, cannot write");
  for (const std::string& name : {missing, unopenable}) {
    const std::unique_ptr<SerialConnection> none = win32::newSerialConnection();
    none->setDevice(name);
    check(!none->connect() && !none->write("+ID ?\r\n") && !none->flush() && none->readAll().empty(),
          "connection to " + name + " fails as an IO failure");
  }
}

// The two lists played from a table; the lookup and the connections are the
// host's own.
struct TableUsb : WinUSBDeviceList {
  std::vector<Device> devices;
  std::vector<Device> Devices() override { return devices; }
};
struct TableComPorts : WindowsSerialPortList {
  std::vector<std::pair<std::string, std::string>> ports;  // device path, friendly name
  std::vector<std::string> present;
  int Count() override { return int(ports.size()); }
  std::string DevicePath(int i) override { return ports[size_t(i)].first; }
  std::string FriendlyName(int i) override { return ports[size_t(i)].second; }
  std::vector<std::string> QueryComDevices() override { return present; }
  bool serialDeviceExists(const std::string& name) override { return win32::serialDeviceExists(name); }
};
struct RecordedConnection : SerialConnection {
  std::unique_ptr<SerialConnection> real = win32::newSerialConnection();
  std::vector<std::string>* opened;
  void setDevice(const std::string& name) override {
    opened->push_back(name);
    real->setDevice(name);
  }
  bool connect() override { return real->connect(); }
  bool write(const std::string& text) override { return real->write(text); }
  bool flush() override { return real->flush(); }
  std::string readAll() override { return real->readAll(); }
  void close() override { real->close(); }
};

std::string comPath(const char* productHex, const std::string& serial) {
  return "\\\\?\\usb#vid_04d8&pid_" + std::string(productHex) + "#" + serial +
         "#{86e0d1e0-8089-11d0-9ce4-08003e301f73}";
}

void checkDiscovery(const std::string& answering, const std::string& silent, const std::string& missing,
                    const std::string& unopenable, const std::string& serial) {
  WindowsDevicePlatform* host = WindowsDevicePlatform::instance();
  check(host && host->usbDevices && host->comPorts && host->newConnection, "the host's device platform");
  if (!host) return;

  // On the host's own lists.
  {
    std::vector<std::string> added;
    windowsDiscoveryThread pass(*host, [&](const usbHidDevice&, const std::string& key) { added.push_back(key); });
    pass.start();
    check(pass.waitFinished(kPassMs), "discovery pass on the host's lists ends", "added " + joined(added));
  }

  // The adapter behind `answering` is a Zeru; the one behind `silent`, a
  // bootloader of another product id that does not answer.
  const std::string silentSerial = "SILENT1";
  std::vector<std::string> opened;
  WindowsDevicePlatform platform;
  platform.usbDevices = [&] {
    auto usb = std::make_unique<TableUsb>();
    usb->devices = {{0x04D8, 0xED34, "Zeru Host Adapter", serial},
                    {0x04D8, 0xEAE9, "I2C Mirelvant Host Adapter", silentSerial}};
    return usb;
  };
  platform.comPorts = [&] {
    auto com = std::make_unique<TableComPorts>();
    com->ports = {{comPath("ed34", "x" + missing), "USB Serial Device (" + missing + ")"},
                  {comPath("ed34", "x" + unopenable), "USB Serial Device (" + unopenable + ")"},
                  {comPath("ed34", serial), "USB Serial Device (" + answering + ")"},
                  {comPath("eae9", silentSerial), "USB Serial Device (" + silent + ")"}};
    com->present = {missing, unopenable, answering, silent};
    return com;
  };
  platform.newConnection = [&]() -> std::unique_ptr<SerialConnection> {
    auto c = std::make_unique<RecordedConnection>();
    c->opened = &opened;
    return c;
  };
  std::vector<std::string> records;
  windowsDiscoveryThread pass(platform, [&](const usbHidDevice& r, const std::string& key) {
    records.push_back(key + " " + r.portUtf8() + " " + r.nameUtf8() + (r.hasHid ? " hid" : ""));
  });
  const auto began = std::chrono::steady_clock::now();
  pass.start();
  const bool ended = pass.waitFinished(kPassMs);
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
  check(ended, "discovery pass ends", std::to_string(ms) + " ms, silent port included");
  const std::vector<std::string> expected = {serial + " " + answering + " Zeru Host Adapter",
                                             silentSerial + " " + silent + " I2C Mirelvant Host Adapter hid"};
  check(records == expected, "discovery adds the answering and the silent adapter", joined(records));
  check(opened == std::vector<std::string>{unopenable, answering, silent}, "ports the pass opened",
        joined(opened) + ", never " + missing);
  check(pass.takeMessages() == std::vector<std::string>{"The SerialConnection could not be opened."},
        "the port that cannot be opened is reported");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s ANSWERING SILENT MISSING UNOPENABLE SERIAL\n", argv[0]);
    return 2;
  }
  checkLists();
  checkUsbTexts();
  checkConnection(argv[1], argv[2], argv[3], argv[4], argv[5]);
  checkDiscovery(argv[1], argv[2], argv[3], argv[4], argv[5]);
  std::printf("%s\n", failures ? "some checks FAILED" : "all checks passed");
  return failures ? 1 : 0;
}
