#pragma once

#include <QHash>
#include <QStringList>

#include "platform/HidDeviceList.h"
#include "platform/ProcessRunner.h"

namespace testsupport {

// Answers program runs from a script instead of starting anything, and
// records every run as "program arg1|arg2|...". A port's udev dump is looked
// up by the last argument's text after "--name="; ports without an entry get
// `fallback`. Installed for its lifetime.
class ScriptedProcessRunner : public ProcessRunner {
 public:
  ScriptedProcessRunner() { setInstance(this); }
  ~ScriptedProcessRunner() override { setInstance(nullptr); }

  Result run(const QString& program, const QStringList& arguments, int) override {
    calls.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char('|')));
    const QString last = arguments.isEmpty() ? QString() : arguments.last();
    const QString port = last.startsWith(QLatin1String("--name=")) ? last.mid(7) : last;
    return results.value(port, fallback);
  }

  // A udev tool run that printed `dump` and ended with `exitCode`.
  void answer(const QString& port, const QString& dump, int exitCode = 0) {
    results.insert(port, Result{true, exitCode, dump.toUtf8()});
  }

  QHash<QString, Result> results;
  Result fallback;  // not started: as on a host without the tool
  QStringList calls;
};

// A fixed list of HID devices; installed for its lifetime.
class FixedHidDeviceList : public HidDeviceList {
 public:
  explicit FixedHidDeviceList(QStringList serials = {}) {
    for (const QString& s : serials) devices.append(Device{0x04D8, 0xED34, s});
    setInstance(this);
  }
  ~FixedHidDeviceList() override { setInstance(nullptr); }
  QList<Device> enumerate() override {
    ++enumerations;
    return devices;
  }
  QList<Device> devices;
  int enumerations = 0;
};

// The dump "udevadm info -x --name=<port>" prints for an adapter: the
// device lines, its properties as "E: " lines, then a blank line.
inline QString udevDump(const QString& vendorId, const QString& modelId, const QString& model,
                        const QString& serial, const QString& vendor = QStringLiteral("Tavri")) {
  QString d = QStringLiteral("P: /devices/pci0000:00/usb1/1-2/1-2:1.0/tty/ttyACM0\nN: ttyACM0\nL: 0\n"
                             "E: DEVNAME=/dev/ttyACM0\nE: SUBSYSTEM=tty\n");
  d += QStringLiteral("E: ID_VENDOR=") + vendor + QLatin1Char('\n');
  if (!vendorId.isNull()) d += QStringLiteral("E: ID_VENDOR_ID=") + vendorId + QLatin1Char('\n');
  if (!modelId.isNull()) d += QStringLiteral("E: ID_MODEL_ID=") + modelId + QLatin1Char('\n');
  if (!model.isNull()) d += QStringLiteral("E: ID_MODEL=") + model + QLatin1Char('\n');
  if (!serial.isNull()) d += QStringLiteral("E: ID_SERIAL_SHORT=") + serial + QLatin1Char('\n');
  return d + QLatin1Char('\n');
}

}  // namespace testsupport
