#pragma once

#include <QFile>
#include <QTemporaryDir>

#include "AdapterEmulator.h"
#include "DiscoveryRig.h"

namespace testsupport {

// The window with one adapter listed: the emulator's pseudo-terminal, under a
// "ttyACM" name as the system would list it.
// Owns the emulator for the whole rig: it goes after the window.
struct EmulatorHolder {
  AdapterEmulator emulator;
  QTemporaryDir dir;
};

struct ConnectRig : EmulatorHolder, DiscoveryRig {
  QString port = dir.path() + "/ttyACM0";
  QString finalCommandSeen;

  explicit ConnectRig(const QString& productId = "ed34", const QString& model = "Zeru_Host_Adapter",
                      bool asHid = false) {
    QFile::link(emulator.portPath(), port);
    plug(port, "ZR1", model, productId);
    if (asHid) hid.devices.append({0x04D8, 0xED34, "ZR1"});
    // The wait after a final command lasts until the sender has written it
    // and the adapter's answer is in the window's port (however long a busy
    // machine takes to get them there): an answer still on its way could
    // otherwise come in after the next Connect, as the answer to its first
    // command.
    onSleep = [this](int ms) {
      if (ms != 1000) return;
      waitAsleep([this] {
        for (const QString c : {"+RESET", "+BTLDR"})
          if (emulator.commands().contains(c)) finalCommandSeen = c;
        return !finalCommandSeen.isEmpty() && emulator.commandsAnswered() == emulator.commands().size() &&
               window.COMPort().receivedTotal() >= emulator.bytesWritten();
      });
    };
    window.updateDeviceList();
    sleeps.clear();
  }
  ~ConnectRig() {
    if (window.commandThread()) window.commandThread()->stop();
    window.commandQueue().removeAll();
    window.COMPort().close();
  }

  // Connects and waits until the version exchange and the queries of the
  // reported mode are through.
  bool connect() {
    window.btnConnDisconn()->click();
    return waitFor([&] { return window.txtFWVersion()->text() == " 1.2.0"; }) && idle();
  }
  bool idle() {
    for (int quiet = 0; quiet < 3;) {
      if (!waitFor([&] { return window.commandQueue().size() == 0; })) return false;
      QTest::qWait(20);
      quiet = window.commandQueue().size() == 0 ? quiet + 1 : 0;
    }
    return true;
  }
  // Shows the window on the given page of its tab panel, active.
  bool showPage(int page) {
    window.show();
    window.activateWindow();
    window.tabMain()->setValue(page);
    return QTest::qWaitForWindowActive(&window);
  }
  // An adapter of command set 0 (its I2C write goes through its buffer, a
  // step at a time) in I2C mode, connected, with a target at 0x50 (7-bit)
  // typed on the I2C page and found by its scan.
  bool i2cTargetFound() {
    emulator.setCommandSetVersion("0");
    emulator.setMode("I2C");
    emulator.setI2CDevices({"0xA0"});
    if (!connect() || !showPage(3)) return false;
    QTest::mouseClick(window.rdoAddress7bit(), Qt::LeftButton);
    QTest::mouseClick(window.txtI2CTargetDeviceAddress(), Qt::LeftButton);
    QTest::keyClicks(window.txtI2CTargetDeviceAddress(), "0x50");
    QTest::keyClick(window.txtI2CTargetDeviceAddress(), Qt::Key_Return);
    QTest::mouseClick(window.btnI2CScan(), Qt::LeftButton);
    return waitFor([&] { return window.gpbI2CWrite()->isEnabled(); }) && idle();
  }
  // Connects to an adapter in UART mode and starts the bridge with the UART
  // page's button.
  bool bridgeByButton() {
    emulator.setMode("UART");
    if (!connect() || !showPage(4)) return false;
    QTest::mouseClick(window.btnUARTStartStop(), Qt::LeftButton);
    return waitFor([&] { return window.tavri() && window.tavri()->uart0BridgeOpen(); }) && idle();
  }
  // Every command the log says was sent reached the adapter, as a command
  // or passed on to the target.
  bool loggedAsSentOnlyWhatWent() {
    for (const QString& command : log.sentCommands()) {
      if (!emulator.commands().contains(command) && !emulator.bridgeReceived().contains(command.toUtf8() + '\n')) {
        qWarning("logged as sent, never received: %s", qPrintable(command));
        return false;
      }
    }
    return true;
  }
  // `text` arrives unasked for; the framing has looked at it twice and read
  // it, and its delivery waits for the 20 ms timer.
  bool textWaitingForDelivery(const QByteArray& text) {
    const quint64 before = window.COMPort().receivedTotal();
    emulator.send(text);
    if (!testsupport::waitFor([&] { return window.COMPort().receivedTotal() >= before + quint64(text.size()); }))
      return false;
    window.COMPort_DataAvailable(&window.COMPort());
    return window.pollTimer()->isActive();
  }
  bool disconnectedState() {
    return window.btnConnDisconn()->text() == "Connect" && window.txtFWVersion()->text().isEmpty() &&
           window.txtHWVersion()->text().isEmpty() && window.txtCMDVersion()->text().isEmpty() &&
           window.lblModeFooter()->text() == "Mode: Disconnected" && !window.commandThread()->isRunning() &&
           window.commandQueue().size() == 0 && !window.btnReset()->isEnabled() && window.btnRefresh()->isEnabled();
  }
};

}  // namespace testsupport
