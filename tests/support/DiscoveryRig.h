#pragma once

#include <functional>

#include "FakeAdapterWindow.h"
#include "FakeDiscovery.h"
#include "FakeSeams.h"
#include "mainwindow/MainWindow.h"
#include "testmain.h"

namespace testsupport {

// The real main window (design only, no Open) discovering adapters through
// a fixed port list, a scripted udev tool and a fixed HID list. The GUI
// thread's waits are recorded instead of slept (`onSleep` may act on them).
struct DiscoveryRig {
  FixedSerialPortList ports{{}};
  ScriptedProcessRunner udev;
  FixedHidDeviceList hid;
  RecordingMessageBoxes boxes;
  LogCapture log;
  MainWindow window{false};
  QList<int> sleeps;
  std::function<void(int ms)> onSleep;

  DiscoveryRig() {
    window.guiSleep = [this](int ms) {
      sleeps << ms;
      if (onSleep) onSleep(ms);
    };
  }
  // An adapter on `port` as udev describes it.
  void plug(const QString& port, const QString& serial, const QString& model = QStringLiteral("Zeru_Host_Adapter"),
            const QString& productId = QStringLiteral("ed34")) {
    ports.names_ << port;
    udev.answer(port, udevDump(QStringLiteral("04d8"), productId, model, serial));
  }
  void unplug(const QString& port) {
    ports.names_.removeAll(port);
    udev.results.remove(port);
  }
  QStringList rows() const {
    QStringList r;
    for (int i = 0; i < window.cboHostAdapterList()->count(); ++i) r << window.cboHostAdapterList()->itemText(i);
    return r;
  }
};

}  // namespace testsupport
