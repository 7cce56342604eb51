// Discovery without widgets: the device record, the udev dump, one Linux
// pass with a scripted udev tool and HID list, the pass repetition, the row
// names, the real process runner, and discovery on Windows hosts with fakes.
#include <QTemporaryDir>

#include "FakeAdapterWindow.h"
#include "FakeDiscovery.h"
#include "devices/Discovery.h"
#include "devices/WindowsDiscovery.h"
#include "testmain.h"

using namespace testsupport;

// Registering the vector type lets a QTest data column hold a list of Windows USB devices.
Q_DECLARE_METATYPE(std::vector<WinUSBDeviceList::Device>)

namespace {

// "name|port|serial|vendor|product|hid" for each record, in order.
QStringList describe(const usbHidDeviceCollection& c) {
  QStringList out;
  for (int i = 0; i < c.count(); ++i) {
    const usbHidDevice r = c.at(i);
    // Vendor and product ids print in decimal, so 0x04D8 shows as 1240 and 0xED34 as 60724 in the
    // expected rows below.
    out << QStringLiteral("%1|%2|%3|%4|%5|%6")
               .arg(r.name(), r.port(), r.serial())
               .arg(r.vendorID)
               .arg(r.productID)
               .arg(r.hasHid ? "hid" : "-");
  }
  return out;
}

// The model name as udev gives it, with underscores; the parsed record names it with spaces, "Zeru
// Host Adapter".
const QString zeru = QStringLiteral("Zeru_Host_Adapter");

// Windows device lists and probe connections played from tables.
struct FakeWindowsHost {
  // A port that is not present still counts in Count and keeps its path and name, but
  // QueryComDevices leaves it out.
  struct Port {
    QString devicePath, friendlyName;
    bool present = true;
  };
  std::vector<WinUSBDeviceList::Device> usb;
  QList<Port> ports;
  QHash<QString, QByteArray> answers;  // what a port says to "+ID ?"
  QStringList failingPorts;            // ports whose connection fails
  QStringList probed;                  // "port: written text"

  struct Usb : WinUSBDeviceList {
    FakeWindowsHost* host;
    std::vector<Device> Devices() override { return host->usb; }
  };
  struct Com : WindowsSerialPortList {
    FakeWindowsHost* host;
    // Count, DevicePath and FriendlyName index the host's table directly, so an index must be
    // below Count.
    int Count() override { return int(host->ports.size()); }
    std::string DevicePath(int i) override { return host->ports[i].devicePath.toStdString(); }
    std::string FriendlyName(int i) override { return host->ports[i].friendlyName.toStdString(); }
    // The port name is the text between the first '(' and the first ')' of the friendly name, so
    // "Zeru (COM3)" gives COM3; names without a closing parenthesis after the opening one, and
    // ports not present, are skipped.
    std::vector<std::string> QueryComDevices() override {
      std::vector<std::string> names;
      for (const Port& p : host->ports) {
        const QString f = p.friendlyName;
        const qsizetype a = f.indexOf('('), b = f.indexOf(')');
        if (p.present && a >= 0 && b > a) names.push_back(f.mid(a + 1, b - a - 1).toStdString());
      }
      return names;
    }
    // The list is rebuilt on every call, so a change to a port's present flag shows up at the next
    // call.
    bool serialDeviceExists(const std::string& name) override {
      const std::vector<std::string> names = QueryComDevices();
      return std::find(names.begin(), names.end(), name) != names.end();
    }
  };
  // write records the probe text and loads that port's scripted answer, empty for a port with
  // none; readAll hands the answer over once and clears it, so every later read is empty, as from
  // a silent port.
  struct Connection : SerialConnection {
    FakeWindowsHost* host;
    QString device;
    QByteArray pending;
    void setDevice(const std::string& name) override { device = QString::fromStdString(name); }
    // Opening fails only for ports named in failingPorts; setDevice must come first, since the
    // check uses the stored name.
    bool connect() override { return !host->failingPorts.contains(device); }
    bool write(const std::string& text) override {
      host->probed << device + ": " + QString::fromStdString(text);
      pending = host->answers.value(device);
      return true;
    }
    bool flush() override { return true; }
    std::string readAll() override { return std::exchange(pending, {}).toStdString(); }
    void close() override {}
  };

  // Each factory captures this host, so the host must outlive the platform and every object it
  // makes.
  WindowsDevicePlatform platform() {
    WindowsDevicePlatform p;
    p.usbDevices = [this] {
      auto u = std::make_unique<Usb>();
      u->host = this;
      return u;
    };
    p.comPorts = [this] {
      auto c = std::make_unique<Com>();
      c->host = this;
      return c;
    };
    p.newConnection = [this] {
      auto c = std::make_unique<Connection>();
      c->host = this;
      return c;
    };
    return p;
  }
};

}  // namespace

class TestDiscovery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Name and serial keep at most 64 UTF-8 bytes and a cut drops a whole character: 63 ASCII bytes
  // plus the two bytes of é make 65, so é is dropped and 63 remain.
  void recordTextsHaveFixedWidths_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("short") << "Zeru" << "Zeru";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("exactly 64") << QString(64, 'a') << QString(64, 'a');
    QTest::newRow("70 cut to 64") << QString(70, 'b') << QString(64, 'b');
    // 63 ASCII bytes and a two-byte character: the character does not fit.
    QTest::newRow("cut before a split character") << QString(63, 'c') + QString::fromUtf8("é") << QString(63, 'c');
  }
  void recordTextsHaveFixedWidths() {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    usbHidDevice r;
    r.setName(text);
    r.setSerial(text);
    QCOMPARE(r.name(), stored);
    QCOMPARE(r.serial(), stored);
  }

  // A new record is all zero and empty; the port keeps at most 128 bytes, so 130 'p' are cut to
  // 128.
  void recordIsZeroedAndAValue() {
    usbHidDevice r;
    QCOMPARE(r.vendorID, 0);
    QCOMPARE(r.productID, 0);
    QVERIFY(!r.hasHid);
    QVERIFY(r.port().isEmpty() && r.name().isEmpty() && r.serial().isEmpty());
    r.setPort(QString(130, 'p'));
    QCOMPARE(r.port(), QString(128, 'p'));
    r.setPort("/dev/ttyACM0");
    QCOMPARE(r.port(), QStringLiteral("/dev/ttyACM0"));
    r.setName("Zeru Host Adapter");
    r.setSerial("ZR1");
    usbHidDeviceCollection c;
    // The record is stored under its serial; at returns a copy, so renaming the copy leaves the
    // stored record as it was.
    c.add(r, r.serial());
    usbHidDevice copy = c.at(0);
    copy.setName("Zeru Bootloader");
    QCOMPARE(c.at(0).name(), QStringLiteral("Zeru Host Adapter"));
    // Keys match without regard to case: "zr1" is found and "ZR1" is at position 0, while an
    // unknown key gives -1.
    QVERIFY(c.hasKey("zr1"));
    QCOMPARE(c.indexOf("ZR1"), 0);
    QCOMPARE(c.indexOf("other"), -1);
  }

  void udevDumpIsRead_data() {
    QTest::addColumn<QString>("dump");
    QTest::addColumn<qint64>("vendor");
    QTest::addColumn<qint64>("product");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("serial");
    // Ids are read as hexadecimal in any case of letters: "04d8" gives 1240 and "ED34" or "ed34"
    // give 60724.
    QTest::newRow("adapter") << udevDump("04d8", "ED34", zeru, "ZR1") << 1240LL << 60724LL << "Zeru Host Adapter"
                             << "ZR1";
    QTest::newRow("no serial") << udevDump("04d8", "ed34", zeru, QString()) << 1240LL << 60724LL
                               << "Zeru Host Adapter" << "";
    QTest::newRow("no ids, no name") << udevDump(QString(), QString(), QString(), "ZR1") << 0LL << 0LL << ""
                                     << "ZR1";
    QTest::newRow("ids not hex") << udevDump("zz", "", zeru, "ZR1") << 0LL << 0LL << "Zeru Host Adapter" << "ZR1";
    // Only the leading hex digits count, so "04d8xyz" still gives 1240 and a trailing quote after
    // ed34 is ignored.
    QTest::newRow("leading hex digits") << udevDump("04d8xyz", "ed34'", zeru, "ZR1") << 1240LL << 60724LL
                                        << "Zeru Host Adapter" << "ZR1";
    QTest::newRow("too many hex digits") << udevDump("ffffffffffffffffffffffff", "1", zeru, "ZR1")
                                         << 0x0fffffffffffffffLL << 1LL << "Zeru Host Adapter" << "ZR1";
    // A value ends at its next '=', so "Zeru=x" keeps "Zeru" and "A=B" keeps "A".
    QTest::newRow("value ends at a second =") << "E: ID_MODEL=Zeru=x\nE: ID_SERIAL_SHORT=A=B\n" << 0LL << 0LL
                                              << "Zeru" << "A";
    QTest::newRow("CR LF line ends") << "E: ID_MODEL=Zeru_Host\r\nE: ID_SERIAL_SHORT=ZR1\r\n\r\n" << 0LL << 0LL
                                     << "Zeru Host" << "ZR1";
    QTest::newRow("later piece overwrites") << "E: ID_SERIAL_SHORT=OLD\nE: ID_SERIAL_SHORT=NEW\n" << 0LL << 0LL
                                            << "" << "NEW";
    QTest::newRow("keys in any case") << "E: id_model_id=ed34\nE: Id_Model=zeru\n" << 0LL << 60724LL << "zeru"
                                      << "";
    // The rest of the line belongs to the first key: its value "04d8 ID_MODEL_ID" yields 1240 from
    // its leading digits, and the model id stays 0.
    QTest::newRow("first key of a piece decides") << "E: ID_VENDOR_ID=04d8 ID_MODEL_ID=ed34\n" << 1240LL << 0LL
                                                  << "" << "";
    QTest::newRow("garbage") << QString::fromLatin1("\x01\xff==E: E: =\nE:E: ID_MODEL\n\n") << 0LL << 0LL << ""
                             << "";
    QTest::newRow("empty") << "" << 0LL << 0LL << "" << "";
  }
  void udevDumpIsRead() {
    QFETCH(QString, dump);
    usbHidDevice r;
    // Fields that no key in the dump sets stay at zero or empty, as the garbage and empty rows
    // show.
    udevdump::readProperties(dump, r);
    QTEST(r.vendorID, "vendor");
    QTEST(r.productID, "product");
    QTEST(r.name(), "name");
    QTEST(r.serial(), "serial");
  }

  void onePass_data() {
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QStringList>("dumps");  // one per ttyACM port; "!n" = exit code n; "" = not started
    QTest::addColumn<QStringList>("hidSerials");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<int>("toolRuns");
    QTest::addColumn<int>("hidEnumerations");

    const QString acm0 = "/dev/ttyACM0", acm1 = "/dev/ttyACM1";
    const QString a = udevDump("04d8", "ed34", zeru, "ZR1");
    // A record comes from a ttyACM port whose dump names the expected maker; its hid mark is set
    // only when a HID serial equals the record's serial ignoring case, and the HID list is
    // enumerated only for dumps of that maker.
    QTest::newRow("adapter, no HID") << QStringList{acm0} << QStringList{a} << QStringList{}
                                     << QStringList{"Zeru Host Adapter|/dev/ttyACM0|ZR1|1240|60724|-"} << 1 << 1;
    QTest::newRow("HID serial matches in any case")
        << QStringList{acm0} << QStringList{a} << QStringList{"x", "zr1"}
        << QStringList{"Zeru Host Adapter|/dev/ttyACM0|ZR1|1240|60724|hid"} << 1 << 1;
    // Ports whose names lack ttyACM, in any case, never reach the tool, so neither the tool nor
    // the HID list is used.
    QTest::newRow("not ttyACM is never asked") << QStringList{"/dev/ttyUSB0", "/dev/ttyS0"} << QStringList{}
                                               << QStringList{} << QStringList{} << 0 << 0;
    QTest::newRow("ttyACM in any case") << QStringList{"/dev/TTYacm3"} << QStringList{a} << QStringList{}
                                        << QStringList{"Zeru Host Adapter|/dev/TTYacm3|ZR1|1240|60724|-"} << 1
                                        << 1;
    // A dump from another maker is read but adds nothing, and the HID list is not enumerated for
    // it.
    QTest::newRow("other maker") << QStringList{acm0} << QStringList{udevDump("2341", "0043", "Uno", "U1", "Arduino")}
                                 << QStringList{} << QStringList{} << 1 << 0;
    QTest::newRow("tool fails") << QStringList{acm0} << QStringList{"!1"} << QStringList{} << QStringList{} << 1
                                << 0;
    // Two ports whose tool never starts: each is tried once and nothing is added.
    QTest::newRow("tool missing") << QStringList{acm0, acm1} << QStringList{"", ""} << QStringList{}
                                  << QStringList{} << 2 << 0;
    // A CMSIS name, in any case, adds no record even though the HID list is enumerated first.
    QTest::newRow("CMSIS name") << QStringList{acm0} << QStringList{udevDump("04d8", "ed34", "cmsis-dap", "C1")}
                                << QStringList{} << QStringList{} << 1 << 1;
    QTest::newRow("CMSIS in any case")
        << QStringList{acm0} << QStringList{udevDump("04d8", "ed34", "Zeru_CmSiS_DAP", "C1")} << QStringList{}
        << QStringList{} << 1 << 1;
    QTest::newRow("excluded product id") << QStringList{acm0} << QStringList{udevDump("04d8", "EAFF", zeru, "E1")}
                                         << QStringList{} << QStringList{} << 1 << 1;
    // The second serial differs only in case, so it counts as the same key and only the first
    // port's record is kept; both ports are still asked and enumerated.
    QTest::newRow("serials differing in case: first port only")
        << QStringList{acm0, acm1} << QStringList{a, udevDump("04d8", "ed34", zeru, "zr1")} << QStringList{}
        << QStringList{"Zeru Host Adapter|/dev/ttyACM0|ZR1|1240|60724|-"} << 2 << 2;
    // Both records have an empty serial and so share one key, so only the first is stored; the HID
    // entry with an empty serial matches it.
    QTest::newRow("no serial: stored once, HID with no serial matches")
        << QStringList{acm0, acm1}
        << QStringList{udevDump("04d8", "ed34", zeru, QString()), udevDump("04d8", "ed35", zeru, QString())}
        << QStringList{""} << QStringList{"Zeru Host Adapter|/dev/ttyACM0||1240|60724|hid"} << 2 << 2;
    // A dump whose text holds the maker's name is taken even though no property parses from it,
    // which leaves a record holding only its port.
    QTest::newRow("garbled dump naming the maker")
        << QStringList{acm0} << QStringList{QString::fromLatin1("tavri\xff\x01E: =\nE: ID_SERIAL_SHORT")}
        << QStringList{} << QStringList{"|/dev/ttyACM0||0|0|-"} << 1 << 1;
    QTest::newRow("two adapters in port order")
        << QStringList{acm1, acm0} << QStringList{udevDump("04d8", "ed34", zeru, "B"), a} << QStringList{}
        << QStringList{"Zeru Host Adapter|/dev/ttyACM1|B|1240|60724|-", "Zeru Host Adapter|/dev/ttyACM0|ZR1|1240|60724|-"}
        << 2 << 2;
    QTest::newRow("no ports") << QStringList{} << QStringList{} << QStringList{} << QStringList{} << 0 << 0;
  }
  void onePass() {
    QFETCH(QStringList, ports);
    QFETCH(QStringList, dumps);
    QFETCH(QStringList, hidSerials);
    FixedSerialPortList portList(ports);
    ScriptedProcessRunner runner;
    FixedHidDeviceList hid(hidSerials);
    // d counts only ttyACM ports, with the same filter as discovery, so each dump lines up with a
    // port the tool is asked about.
    int d = 0;
    for (const QString& port : ports) {
      if (!port.contains("ttyACM", Qt::CaseInsensitive)) continue;
      const QString dump = dumps.value(d++);
      if (dump.isEmpty()) continue;  // the fallback: not started
      // "!n" scripts a good adapter dump with exit code n, so the record must be dropped because
      // of the exit code alone, not its output.
      if (dump.startsWith('!')) runner.answer(port, udevDump("04d8", "ed34", zeru, "F"), dump.mid(1).toInt());
      else runner.answer(port, dump);
    }
    usbHidDeviceCollection records;
    // The pass runs against the three fakes and fills records; the fakes then report how often
    // they were asked.
    LinuxDiscovery{portList, runner, hid}.pass(records);
    QTEST(describe(records), "records");
    QTEST(int(runner.calls.size()), "toolRuns");
    QTEST(hid.enumerations, "hidEnumerations");
  }

  // The port name is one argument of its own, whatever it holds.
  void portNameStaysOneArgument() {
    // runner.calls joins the program and its arguments with '|', so the single entry shows the
    // whole odd name, shell characters and quotes included, inside one "--name=" argument.
    const QString odd = "/dev/ttyACM0; touch /tmp/x $(id) 'q\"";
    FixedSerialPortList ports({odd});
    ScriptedProcessRunner runner;
    FixedHidDeviceList hid;
    usbHidDeviceCollection records;
    LinuxDiscovery{ports, runner, hid}.pass(records);
    QCOMPARE(runner.calls, QStringList{"udevadm info|-x|--name=" + odd});
  }

  // With nothing listed before, passes run back to back until one finds something, at most three;
  // with n listed before, each pass follows a 200 ms sleep and they stop once n are found, at most
  // eleven.
  void passesRepeat_data() {
    QTest::addColumn<qint64>("countBefore");
    QTest::addColumn<QList<int>>("foundPerPass");
    QTest::addColumn<int>("passes");
    QTest::addColumn<int>("sleeps");
    QTest::newRow("nothing plugged in") << 0LL << QList<int>{} << 3 << 0;
    QTest::newRow("found at once") << 0LL << QList<int>{1} << 1 << 0;
    QTest::newRow("found on the second pass") << 0LL << QList<int>{0, 2} << 2 << 0;
    QTest::newRow("same device back") << 1LL << QList<int>{1} << 1 << 1;
    QTest::newRow("one of two gone for good") << 2LL << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1} << 11 << 11;
    // Two were listed before: the passes find 0, then 1, then 2, so the third pass reaches the
    // count, after three sleeps.
    QTest::newRow("back on the third pass") << 2LL << QList<int>{0, 1, 2} << 3 << 3;
  }
  void passesRepeat() {
    QFETCH(qint64, countBefore);
    QFETCH(QList<int>, foundPerPass);
    usbHidDeviceCollection records;
    int pass = 0;
    QList<int> slept;
    const int passes = runDiscoveryPasses(
        countBefore, records,
        [&] {
          // The pass callback must see the collection cleared before each pass, or counts from
          // earlier passes would add up.
          QCOMPARE(records.count(), 0);  // every pass starts empty
          const int n = foundPerPass.value(pass++);
          // Distinct keys keep the added records apart, so the count is exactly n.
          for (int i = 0; i < n; ++i) records.add(usbHidDevice(), QString::number(i));
        },
        [&](int ms) { slept << ms; });
    QTEST(passes, "passes");
    QTEST(int(slept.size()), "sleeps");
    QVERIFY(std::all_of(slept.cbegin(), slept.cend(), [](int ms) { return ms == 200; }));
  }

  void rowNames_data() {
    QTest::addColumn<bool>("hid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("product");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("bootloader");
    QTest::newRow("serial adapter") << false << "Zeru Host Adapter" << 0xED34LL << "Zeru Host Adapter" << false;
    QTest::newRow("Zeru bootloader") << true << "Zeru Host Adapter" << 0xED34LL << "Zeru Bootloader" << true;
    // A lowercase "host adapter" still gives a bootloader name, so that match ignores case.
    QTest::newRow("I2C") << true << "x host adapter" << 0xEAE9LL << "I2C Mirelvant Bootloader" << true;
    QTest::newRow("SPI") << true << "Host Adapter" << 0xEAEALL << "SPI Mirelvant Bootloader" << true;
    QTest::newRow("1-Wire") << true << "Host Adapter" << 0xEAEBLL << "1-Wire Mirelvant Bootloader" << true;
    QTest::newRow("unlisted id keeps its name") << true << "Odd Host Adapter" << 0x1234LL << "Odd Host Adapter"
                                                << true;
    QTest::newRow("HID adapter") << true << "Zeru" << 0xED34LL << "Zeru" << false;
  }
  void rowNames() {
    QFETCH(bool, hid);
    QFETCH(QString, name);
    QFETCH(qint64, product);
    usbHidDevice r;
    r.hasHid = hid;
    r.setName(name);
    r.productID = product;
    // The flag starts as the opposite of the expected bootloader value in most rows, so a passing
    // row shows deviceRowName set it rather than leaving it as it was.
    bool bootloader = !hid;
    QTEST(deviceRowName(r, &bootloader), "row");
    QTEST(bootloader, "bootloader");
    // The row name is derived without touching the record, whose name stays as set.
    QCOMPARE(r.name(), name);
  }

  // The system runner: arguments reach the program as they are, a missing
  // program is reported as not started, a hanging one is stopped.
  void systemProcessRunner() {
    ProcessRunner& runner = ProcessRunner::instance();
    const QString odd = "--name=a b; echo $HOME";
    // printf with "%s" prints its argument verbatim, so getting the odd text back unchanged shows
    // no shell split or expanded it.
    ProcessRunner::Result r = runner.run("printf", {"%s", odd});
    QVERIFY(r.started);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.output), odd);
    r = runner.run("sh", {"-c", "exit 3"});
    QCOMPARE(r.exitCode, 3);
    r = runner.run("lumarex-no-such-tool", {"info"});
    QVERIFY(!r.started);
    // The bound must leave a busy machine time to start the program at all.
    r = runner.run("sleep", {"30"}, 1000);
    QVERIFY(r.started);
    QCOMPARE(r.exitCode, -1);
  }

  void windowsPass_data() {
    QTest::addColumn<std::vector<WinUSBDeviceList::Device>>("usb");
    QTest::addColumn<QStringList>("ports");    // "devicePath|friendlyName|present"
    QTest::addColumn<QStringList>("answers");  // "port|text"
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("probed");
    QTest::addColumn<QStringList>("messages");
    using D = WinUSBDeviceList::Device;
    const D zeruDev{0x04D8, 0xED34, "Zeru Host Adapter", "ZR1"};
    // A Zeru port: the device path carries the product id after its start and the friendly name
    // holds the port in parentheses.
    const QString com3 = "USB\\VID_04D8&PID_ED34\\ZR1|Zeru (COM3)|1";
    QTest::newRow("answers its serial") << std::vector<D>{zeruDev} << QStringList{com3} << QStringList{"COM3|-ID ZR1"}
                                        << QStringList{"Zeru Host Adapter|COM3|ZR1|1240|60724|-"}
                                        << QStringList{"COM3: +ID ?\r\n"} << QStringList{};
    // A port that answers nothing to the probe is still added, marked as a HID adapter.
    QTest::newRow("silent port is a HID adapter")
        << std::vector<D>{zeruDev} << QStringList{com3} << QStringList{}
        << QStringList{"Zeru Host Adapter|COM3|ZR1|1240|60724|hid"} << QStringList{"COM3: +ID ?\r\n"}
        << QStringList{};
    // An answer with another serial rules the port out, and nothing is added.
    QTest::newRow("another serial adds nothing") << std::vector<D>{zeruDev} << QStringList{com3}
                                                 << QStringList{"COM3|-ID OTHER"} << QStringList{}
                                                 << QStringList{"COM3: +ID ?\r\n"} << QStringList{};
    // A device of another vendor leads to no probe, even though its product id is in the path.
    QTest::newRow("other vendor never probed") << std::vector<D>{D{0x2341, 0xED34, "Zeru", "ZR1"}} << QStringList{com3}
                                               << QStringList{} << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("path without the product id") << std::vector<D>{zeruDev}
                                                 << QStringList{"USB\\VID_04D8&PID_EAEA|Zeru (COM3)|1"}
                                                 << QStringList{} << QStringList{} << QStringList{} << QStringList{};
    // A path where the product id appears only as its very first characters is not probed.
    QTest::newRow("product id at the first character only")
        << std::vector<D>{zeruDev} << QStringList{"ed34\\X|Zeru (COM3)|1"} << QStringList{} << QStringList{}
        << QStringList{} << QStringList{};
    // The excluded product id is never probed, even with a matching path.
    QTest::newRow("excluded product id") << std::vector<D>{D{0x04D8, 0xEAFF, "Zeru", "E"}}
                                         << QStringList{"USB\\PID_EAFF|Zeru (COM3)|1"} << QStringList{}
                                         << QStringList{} << QStringList{} << QStringList{};
    // Without a parenthesised port name in the friendly name, there is no port to probe.
    QTest::newRow("friendly name without a port") << std::vector<D>{zeruDev} << QStringList{"USB\\PID_ED34|Zeru COM3|1"}
                                                  << QStringList{} << QStringList{} << QStringList{}
                                                  << QStringList{};
    QTest::newRow("port not present") << std::vector<D>{zeruDev} << QStringList{"USB\\PID_ED34|Zeru (COM3)|0"}
                                      << QStringList{} << QStringList{} << QStringList{} << QStringList{};
    // A CMSIS device is probed and answers its serial, yet adds no record.
    QTest::newRow("CMSIS") << std::vector<D>{D{0x04D8, 0xED34, "CMSIS-DAP", "ZR1"}} << QStringList{com3}
                           << QStringList{"COM3|-ID ZR1"} << QStringList{} << QStringList{"COM3: +ID ?\r\n"}
                           << QStringList{};
    // A port that cannot be opened is neither probed nor added; instead the thread keeps a
    // message.
    QTest::newRow("port that cannot be opened") << std::vector<D>{zeruDev} << QStringList{com3 + "|fail"}
                                                << QStringList{} << QStringList{} << QStringList{}
                                                << QStringList{"The SerialConnection could not be opened."};
    // Two ports with the same serial both answer, and both reach the callback and are stored.
    QTest::newRow("two ports, same serial, both added")
        << std::vector<D>{zeruDev} << QStringList{com3, "USB\\PID_ED34|Zeru (COM4)|1"}
        << QStringList{"COM3|-ID ZR1", "COM4|-ID ZR1"}
        << QStringList{"Zeru Host Adapter|COM3|ZR1|1240|60724|-", "Zeru Host Adapter|COM4|ZR1|1240|60724|-"}
        << QStringList{"COM3: +ID ?\r\n", "COM4: +ID ?\r\n"} << QStringList{};
  }
  void windowsPass() {
    QFETCH(std::vector<WinUSBDeviceList::Device>, usb);
    QFETCH(QStringList, ports);
    QFETCH(QStringList, answers);
    FakeWindowsHost host;
    host.usb = usb;
    // Each port string splits into path, friendly name and present flag; a fourth field "fail"
    // marks the port name inside the parentheses as one whose connection fails.
    for (const QString& p : ports) {
      const QStringList f = p.split('|');
      host.ports.append({f[0], f[1], f[2] == "1"});
      if (f.value(3) == "fail") {
        const qsizetype a = f[1].indexOf('(');
        host.failingPorts << f[1].mid(a + 1, f[1].indexOf(')') - a - 1);
      }
    }
    // section splits only at the first '|', so the scripted answer may itself contain '|'.
    for (const QString& a : answers) host.answers.insert(a.section('|', 0, 0), a.section('|', 1).toUtf8());
    WindowsDevicePlatform platform = host.platform();
    usbHidDeviceCollection records;
    // The callback stores each record the thread reports, under its serial; records is read only
    // after the thread has finished.
    windowsDiscoveryThread thread(platform, [&records](const usbHidDevice& record, const std::string& serial) {
      records.add(record, QString::fromStdString(serial));
    });
    // Clearing the read spacing lets the reads of a silent port follow each other without pauses.
    thread.readSpacing = {};
    thread.start();
    // A silent port is read windowsDiscoveryThread::lastRead times, each
    // read after a yield; on a busy machine every yield hands the core to
    // whatever else is ready to run there, a time slice (a few ms) each.
    QVERIFY(thread.waitFinished(windowsDiscoveryThread::lastRead * 20));
    QTEST(describe(records), "records");
    QTEST(host.probed, "probed");
    QStringList messages;
    // takeMessages hands over the messages the thread kept, such as a port that could not be
    // opened.
    for (const std::string& text : thread.takeMessages()) messages << QString::fromStdString(text);
    QTEST(messages, "messages");
  }
};

LUMAREX_TEST_MAIN(TestDiscovery)
#include "tst_discovery.moc"
