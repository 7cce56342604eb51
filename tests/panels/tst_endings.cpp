// How an action the adapter is still busy with ends, on every route out of
// it, on the real main window against the adapter emulator: Exit,
// Disconnect, Reset, Bootloader, a step the adapter never answers, and an
// unplug, while a buffered I2C write (command set 0: five steps, each after
// the answer to the one before) or an SPI transfer is on its way. What
// reaches the adapter and its I2C target, what the user is told, and when
// the application quits or lets go of the port, as the user and the
// adapter see it.
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "ConnectRig.h"
#include "ScreenReader.h"
#include "UserInput.h"
#include "testmain.h"

using namespace testsupport;

namespace {

const QString kUnplugged = QStringLiteral("Device disconnected from USB Unexpectedly!");
const QString kWriteFailed = QStringLiteral("Failed to write bytes!");

struct EndingsWindow : ConnectRig {
  EndingsWindow() {
    // The choice lists and the I2C log's columns as the window's opening
    // sets them.
    window.openFillSpiLists();
    window.openSetUartDefaults();
    window.openSetUpI2cLog();
  }
  void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
  // From now on, each command is answered `ms` after it came.
  void answerAfter(int ms) { emulator.setRule("", AdapterEmulator::Rule{.delayMs = ms}); }
  // Types `bytes` over what the I2C page's write field holds and presses
  // its Write button.
  void writeI2C(const QString& bytes) {
    click(window.txtI2CWriteBytes()->viewport());
    QTest::keyClick(window.txtI2CWriteBytes(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window.txtI2CWriteBytes(), bytes);
    click(window.btnI2CWriteBytes());
  }
  // An adapter of command set 0 in SPI mode, connected, the SPI page shown
  // with `bytes` typed for the transfer.
  bool spiTransferTyped(const QString& bytes) {
    emulator.setCommandSetVersion("0");
    emulator.setMode("SPI");
    if (!connect() || !showPage(2)) return false;
    click(window.txtSPITransfer()->viewport());
    QTest::keyClick(window.txtSPITransfer(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window.txtSPITransfer(), bytes);
    return window.txtSPITransfer()->toPlainText() == bytes;
  }
  QStringList commandsFrom(const QString& first) {
    const QStringList all = emulator.commands();
    return all.mid(all.indexOf(first));
  }
};

// What ends the action, when the emulator has received the command that
// begins with `trigger`.
enum class Route { exit, exitTwice, disconnect, reset, bootloader, none, unplug };

}  // namespace

Q_DECLARE_METATYPE(Route)

class TestEndings : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() {
    // A quit closed the window that quit, which marks the application as
    // exiting: the next test starts a window of its own.
    App::isExit = false;
  }

  // A write of "0x10 0x20 0x30" at command set 0, the adapter answering
  // each step `paceMs` late (one step, `lost`, never), ended on a route
  // as soon as the step `trigger` has reached the adapter. Exit waits for
  // the write: the application quits once every step written has been
  // answered or given up, a second press skipping nothing, so the bytes
  // reach the target. Once START has gone out, END goes before the port is
  // let go on every ending that does not restart the adapter: Disconnect
  // skips the write's bus step and sends END next, a step given up is
  // followed by END, and Reset and Bootloader send their final command next
  // instead. An unplug sends nothing more and is told once, alone, the box
  // open while the application runs on. Nothing is told of a write the
  // user ended.
  void writeEndsWholeOnEveryRoute_data() {
    QTest::addColumn<Route>("route");
    QTest::addColumn<int>("paceMs");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("lost");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QStringList>("targetGot");
    QTest::addColumn<QStringList>("told");
    const QStringList whole{"BUF0 CLEAR", "BUF0 WRITE 0 0x10 0x20 0x30", "I2C0 START 0xA0", "I2C0 WRITE BUF0 3",
                            "I2C0 END"};
    const QStringList upToStart = whole.mid(0, 3);
    const QStringList written{"0xA0: 10 20 30"};
    QTest::newRow("Exit during the buffer's load")
        << Route::exit << 150 << "BUF0 WRITE" << "" << whole << written << QStringList{};
    QTest::newRow("Exit twice") << Route::exitTwice << 150 << "BUF0 WRITE" << "" << whole << written << QStringList{};
    QTest::newRow("Exit after START") << Route::exit << 300 << "I2C0 START" << "" << whole << written << QStringList{};
    QTest::newRow("Exit, then the bus step lost")
        << Route::exit << 150 << "I2C0 START" << "I2C0 WRITE BUF0" << whole << QStringList{"0xA0: "} << QStringList{};
    QTest::newRow("Disconnect after START")
        << Route::disconnect << 300 << "I2C0 START" << "" << upToStart + QStringList{"I2C0 END"}
        << QStringList{"0xA0: "} << QStringList{};
    QTest::newRow("Disconnect, then START lost")
        << Route::disconnect << 300 << "I2C0 START" << "I2C0 START" << upToStart + QStringList{"I2C0 END"}
        << QStringList{} << QStringList{};
    QTest::newRow("Reset after START") << Route::reset << 300 << "I2C0 START" << ""
                                       << upToStart + QStringList{"+RESET"} << QStringList{} << QStringList{};
    QTest::newRow("Bootloader after START") << Route::bootloader << 300 << "I2C0 START" << ""
                                            << upToStart + QStringList{"+BTLDR"} << QStringList{} << QStringList{};
    QTest::newRow("the bus step lost") << Route::none << 150 << "I2C0 START" << "I2C0 WRITE BUF0" << whole
                                       << QStringList{"0xA0: "} << QStringList{kWriteFailed};
    QTest::newRow("the buffer's load lost, before START")
        << Route::none << 150 << "BUF0 CLEAR" << "BUF0 WRITE" << whole.mid(0, 2) << QStringList{}
        << QStringList{kWriteFailed};
    QTest::newRow("unplug after START")
        << Route::unplug << 300 << "I2C0 START" << "" << upToStart << QStringList{} << QStringList{kUnplugged};
  }
  void writeEndsWholeOnEveryRoute() {
    QFETCH(Route, route);
    QFETCH(int, paceMs);
    QFETCH(QString, trigger);
    QFETCH(QString, lost);
    EndingsWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.i2cTargetFound());
    PATIENT_VERIFY(rig.emulator.commandsAnswered() == rig.emulator.commands().size());
    QVERIFY(rig.idle());
    rig.answerAfter(paceMs);
    if (!lost.isEmpty())
      rig.emulator.setRule(lost, AdapterEmulator::Rule{.kind = AdapterEmulator::Rule::Silent, .times = 1});
    // After Bootloader, until the list is rebuilt, the row listed is the
    // adapter that restarts: Connect does not offer it.
    bool connectOfferedWhileTheBootloaderComesUp = false;
    rig.onSleep = [&, finalSeen = rig.onSleep](int ms) {
      if (finalSeen) finalSeen(ms);
      if (ms == 1500) connectOfferedWhileTheBootloaderComesUp = !readsUnavailable(w.btnConnDisconn());
    };
    const auto reached = [&] {
      const QStringList heard = rig.emulator.commands();
      return std::any_of(heard.begin(), heard.end(), [&](const QString& c) { return c.startsWith(trigger); });
    };
    // The route taken the moment the trigger has reached the adapter.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (!reached()) return;
      look.stop();
      switch (route) {
        case Route::exit: return rig.click(w.btnExit());
        case Route::exitTwice:
          rig.click(w.btnExit());
          return QTimer::singleShot(100, &w, [&] { rig.click(w.btnExit()); });
        case Route::disconnect: return rig.click(w.btnConnDisconn());
        // On the Device page, shown first.
        case Route::reset:
          w.tabMain()->setValue(0);
          return rig.click(w.btnReset());
        case Route::bootloader:
          w.tabMain()->setValue(0);
          return rig.click(w.btnBtldr());
        case Route::unplug:
          rig.ports.names_.clear();
          return rig.emulator.unplug();
        case Route::none: return;
      }
    });
    const bool quitting = route == Route::exit || route == Route::exitTwice;
    ReadMessageBoxes reading(rig.boxes, 500);
    if (quitting) {
      const auto press = [&] {
        look.start(5);
        rig.writeI2C("0x10 0x20 0x30");
      };
      QVERIFY(quits(press));
      // What the window still had queued as it quit; nothing is written
      // after.
      const int queuedAtQuit = w.commandQueue().size();
      w.commandThread()->stop();
      QCOMPARE(queuedAtQuit, 0);
    } else {
      look.start(5);
      rig.writeI2C("0x10 0x20 0x30");
      PATIENT_VERIFY(reached());
      if (route == Route::none) {
        PATIENT_VERIFY(rig.emulator.commandsAnswered() == rig.emulator.commands().size() &&
                       w.commandQueue().size() == 0 && rig.idle());
      } else {
        PATIENT_VERIFY(rig.disconnectedState());
        if (route != Route::unplug) PATIENT_COMPARE(rig.emulator.applicationDescriptors(), 0);
      }
    }
    QTEST(rig.commandsFrom("BUF0 CLEAR"), "heard");
    QTEST(rig.emulator.i2cWrites(), "targetGot");
    QTEST(rig.boxes.shown, "told");
    QVERIFY(!connectOfferedWhileTheBootloaderComesUp);
    if (route == Route::bootloader) QCOMPARE(rig.sleeps.count(1500), 1);
  }

  // An SPI transfer at command set 0 (through the adapter's buffer, a
  // command at a time), the adapter answering each 150 ms late, and Exit
  // 0.2 s after Transfer, pressed once or twice: the application quits once
  // the whole transfer has been answered, its reply read into the log.
  void exitWaitsForAnSpiTransfer_data() {
    QTest::addColumn<int>("presses");
    QTest::newRow("Exit") << 1;
    QTest::newRow("Exit twice") << 2;
  }
  void exitWaitsForAnSpiTransfer() {
    QFETCH(int, presses);
    EndingsWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.spiTransferTyped("0x01 0x02 0x03"));
    QVERIFY(rig.idle());
    rig.answerAfter(150);
    const qsizetype before = rig.emulator.commands().size();
    const auto press = [&] {
      rig.click(w.btnSPITransfer());
      for (int p = 0; p < presses; ++p) QTimer::singleShot(200 + 100 * p, &w, [&] { rig.click(w.btnExit()); });
    };
    QVERIFY(quits(press));
    const int queuedAtQuit = w.commandQueue().size();
    w.commandThread()->stop();
    QCOMPARE(queuedAtQuit, 0);
    const QStringList heard = rig.emulator.commands().mid(before);
    QCOMPARE(heard.first(), QStringLiteral("SPI0 BEGIN"));
    QCOMPARE(heard.last(), QStringLiteral("BUF0 READ 3"));
    QCOMPARE(w.txtSPITransactionLog()->toPlainText().count("RX (MISO): "), 1);
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // The bridge's stop answered "-OK" behind the target's text: the adapter's
  // own answer may still come, so the window holds its commands until the
  // stop's time is up. Deactivate UART Mode so, with a sender that looks at
  // the queue of its own accord only once an hour: the switch reaches the
  // adapter once the hold has ended, not at that look.
  void heldCommandsGoWhenTheLateStopHoldEnds() {
    EndingsWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeByButton());
    w.commandThread()->stop();
    w.commandThread()->setIdlePeriod(std::chrono::hours(1));
    w.commandThread()->start(w.tavri());
    rig.emulator.setRule("+++UART0", AdapterEmulator::Rule{.delayMs = 200});
    rig.emulator.targetPrints("+++UART0", {{0, "T1 target line\r\n"}});
    rig.click(w.btnActivateUART());  // Deactivate UART Mode
    PATIENT_VERIFY(rig.log.entries().filter("commands wait for the adapter's own answer").size() == 1);
    PATIENT_VERIFY(rig.emulator.commands().contains("+MODE 0 IO"));
    PATIENT_COMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: IO"));
    QCOMPARE(rig.emulator.mode(), QStringLiteral("IO"));
  }
};

LUMAREX_TEST_MAIN(TestEndings)
#include "tst_endings.moc"
