/*
 * Discovers the adapters on Linux and names their device-list rows. LinuxDiscovery::pass runs
 * udevadm for each ttyACM port and parses the dump into a usbHidDevice through udevdump. It marks
 * the record as HID when an enumerated HID device shares its serial, then files it in a
 * usbHidDeviceCollection under that serial. runDiscoveryPasses repeats such passes, up to a limit,
 * until enough records appear. deviceRowName turns a record into its row text.
 */
#include "devices/Discovery.h"

#include <QRegularExpression>

#include <limits>

#include "platform/HidDeviceList.h"
#include "platform/ProcessRunner.h"
#include "platform/SerialPortList.h"

namespace {

bool containsNoCase(const QString& text, const QString& part) { return text.contains(part, Qt::CaseInsensitive); }

}  // namespace

// Each text passes through UTF-8, so a QString too long for its field is cut at a character
// boundary by the UTF-8 setter.
QString usbHidDevice::port() const { return QString::fromStdString(portUtf8()); }
void usbHidDevice::setPort(const QString& text) { setPortUtf8(text.toStdString()); }
QString usbHidDevice::name() const { return QString::fromStdString(nameUtf8()); }
void usbHidDevice::setName(const QString& text) { setNameUtf8(text.toStdString()); }
QString usbHidDevice::serial() const { return QString::fromStdString(serialUtf8()); }
void usbHidDevice::setSerial(const QString& text) { setSerialUtf8(text.toStdString()); }

int usbHidDeviceCollection::indexOf(const QString& serial) const {
  // This is a linear, case-insensitive scan; should a key occur twice, the record added first is
  // found.
  for (int i = 0; i < records_.size(); ++i)
    if (records_[i].first.compare(serial, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void usbHidDeviceCollection::add(const usbHidDevice& record, const QString& serial) {
  records_.append({serial, record});
}

namespace udevdump {

bool mentionsMaker(const QString& dump) { return containsNoCase(dump, QStringLiteral("Tavri")); }

qint64 hexValue(const QString& text) {
  qint64 value = 0;
  for (const QChar c : text) {
    // indexOf on the lowercased character gives its digit value or -1. "ED34" reads as 0xED34, and
    // "12x4" stops at x as 0x12. A value above max>>4 stops the reading before value*16 could
    // overflow.
    const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
    // More digits than fit are not a number this dump can mean.
    if (digit < 0 || value > (std::numeric_limits<qint64>::max() >> 4)) break;
    value = value * 16 + digit;
  }
  return value;
}

void readProperties(const QString& dump, usbHidDevice& record) {
  const QStringList pieces = dump.split(QStringLiteral("E: "));
  for (QString piece : pieces) {
    const qsizetype lineFeed = piece.indexOf(QLatin1Char('\n'));
    if (lineFeed >= 0) piece.remove(lineFeed, 1);
    // The value runs from the first "=" to the second, and never past the
    // end of its line: a dump ends in a blank line, and the last property
    // must not carry that line end into a serial number or name.
    const qsizetype equals = piece.indexOf(QLatin1Char('='));
    QString value;
    if (equals >= 0) {
      const qsizetype next = piece.indexOf(QLatin1Char('='), equals + 1);
      // For the piece "ID_MODEL_ID=ed34" the value is "ed34". With no second "=" the rest of the
      // piece is taken, and section keeps only what precedes a line break.
      value = piece.mid(equals + 1, next < 0 ? -1 : next - equals - 1);
      value = value.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
    }
    if (containsNoCase(piece, QStringLiteral("ID_VENDOR_ID="))) {
      record.vendorID = hexValue(value);
    } else if (containsNoCase(piece, QStringLiteral("ID_MODEL_ID="))) {
      record.productID = hexValue(value);
    } else if (containsNoCase(piece, QStringLiteral("ID_MODEL="))) {
      // Underscores become spaces, so a udev model such as Host_Adapter matches the "Host Adapter"
      // bootloader test in deviceRowName.
      record.setName(value.replace(QLatin1Char('_'), QLatin1Char(' ')));
    } else if (containsNoCase(piece, QStringLiteral("ID_SERIAL_SHORT="))) {
      record.setSerial(value);
    }
  }
}

}  // namespace udevdump

void LinuxDiscovery::pass(usbHidDeviceCollection& into) const {
  const QStringList names = ports.ports();
  for (const QString& portName : names) {
    if (!containsNoCase(portName, QStringLiteral("ttyACM"))) continue;
    // The port name stays one argument whatever it holds.
    const ProcessRunner::Result tool =
        runner.run(QStringLiteral("udevadm"),
                   {QStringLiteral("info"), QStringLiteral("-x"), QStringLiteral("--name=") + portName});
    if (!tool.started || tool.exitCode != 0) continue;
    const QString dump = QString::fromUtf8(tool.output);
    if (!udevdump::mentionsMaker(dump)) continue;

    usbHidDevice record;
    record.setPort(portName);
    udevdump::readProperties(dump, record);

    const QString serial = record.serial();
    const QList<HidDeviceList::Device> hidDevices = hid.enumerate();
    for (const HidDeviceList::Device& d : hidDevices) {
      if (d.serialNumber.compare(serial, Qt::CaseInsensitive) == 0) {
        record.hasHid = true;
        break;
      }
    }

    // A later port whose serial is already taken is dropped, so within a pass the first port seen
    // for a serial keeps it.
    if (into.hasKey(serial) || containsNoCase(record.name(), QStringLiteral("CMSIS")) ||
        record.productID == productids::excluded)
      continue;
    into.add(record, serial);
  }
}

int runDiscoveryPasses(qint64 deviceCountBeforeReset, usbHidDeviceCollection& records,
                       const std::function<void()>& pass, const std::function<void(int ms)>& sleep) {
  const qint64 waitFor = deviceCountBeforeReset;
  // With no expected count, at most 3 passes run, stopping once anything is found. With 2 devices
  // expected, at most 11 run, each followed by a 200 ms pause, stopping once 2 records are
  // present.
  const int lastPass = waitFor == 0 ? 2 : 10;
  int passes = 0;
  for (int i = 0; i <= lastPass; ++i) {
    const int found = records.count();
    // This is checked before each pass: records that already suffice on entry run no pass, and 0
    // is returned.
    if (!(found == 0 || (waitFor > 0 && found < waitFor))) break;
    // The collection is emptied first, so the records left are those of the latest pass alone.
    records.removeAll();
    pass();
    ++passes;
    if (waitFor > 0 && sleep) sleep(discoveryPauseMs);
  }
  return passes;
}

QString deviceRowName(const usbHidDevice& record, bool* inBootloader) {
  // A bootloader needs both a HID match and "Host Adapter" in its name. One whose product id is
  // none of the four below keeps its own name as row text.
  const bool bootloader = record.hasHid && containsNoCase(record.name(), QStringLiteral("Host Adapter"));
  if (inBootloader) *inBootloader = bootloader;
  if (bootloader) {
    switch (record.productID) {
      case productids::zeru: return QStringLiteral("Zeru Bootloader");
      case productids::i2cMirelvantBootloader: return QStringLiteral("I2C Mirelvant Bootloader");
      case productids::spiMirelvantBootloader: return QStringLiteral("SPI Mirelvant Bootloader");
      case productids::oneWireMirelvantBootloader: return QStringLiteral("1-Wire Mirelvant Bootloader");
      default: break;
    }
  }
  return record.name();
}
