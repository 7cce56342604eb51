// Connect and disconnect on the real main window against the adapter
// emulator: the version exchange, the Disconnect button (at once, deferred,
// through the bridge stop), the unplug notice, and the Device page's LED
// sliders, Reset and Bootloader.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <semaphore.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "AdapterEmulator.h"
#include "ConnectRig.h"
#include "ScreenReader.h"
#include "UserInput.h"
#include "panels/i2c/I2CScanResultsWindow.h"
#include "protocol/WriteBytesI2CSequence.h"

using namespace testsupport;

namespace {

bool emulatorReceived(const AdapterEmulator& emulator, const QString& command) {
  return waitAsleep([&] { return emulator.commands().contains(command); });
}

// The threads of this process, by their system ids.
QSet<QString> threadIds() {
  const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  return QSet<QString>(ids.begin(), ids.end());
}

// Keeps one thread of this process from running, as a busy machine may: it
// waits inside a signal handler until let go. Used on the port's reader
// thread, the one thread that opening the port starts.
class ThreadStall {
 public:
  ThreadStall() {
    sem_init(&gate_, 0, 0);
    struct sigaction action {};
    action.sa_handler = &stall;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR2, &action, &previous_);
  }
  ~ThreadStall() {
    resume();
    testsupport::waitAsleep([] { return !stalled_.load(); });
    sigaction(SIGUSR2, &previous_, nullptr);
    sem_destroy(&gate_);
  }
  // Runs `start` and takes the one thread it started; false when it did not
  // start exactly one.
  bool findThreadStartedBy(const std::function<bool()>& start) {
    const QSet<QString> before = threadIds();
    if (!start()) return false;
    const QSet<QString> started = threadIds() - before;
    if (started.size() != 1) return false;
    tid_ = started.begin()->toInt();
    return true;
  }
  bool stallThread() {
    if (tid_ <= 0 || syscall(SYS_tgkill, getpid(), tid_, SIGUSR2) != 0) return false;
    return testsupport::waitAsleep([] { return stalled_.load(); });
  }
  void resume() {
    if (stalled_) sem_post(&gate_);
  }

 private:
  static void stall(int) {
    const int saved = errno;
    stalled_ = true;
    while (sem_wait(&gate_) != 0) {
    }
    stalled_ = false;
    errno = saved;
  }
  static inline sem_t gate_;
  static inline std::atomic<bool> stalled_{false};
  struct sigaction previous_ {};
  int tid_ = 0;
};

// Bytes the system holds for `port` that no reader has taken yet, looked at
// through a descriptor of the test's own.
int unreadBytes(const QString& port) {
  const int fd = ::open(port.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  int held = 0;
  if (fd < 0 || ::ioctl(fd, FIONREAD, &held) != 0) held = -1;
  if (fd >= 0) ::close(fd);
  return held;
}

// An adapter of command set 0 in I2C mode with its target found
// (ConnectRig::i2cTargetFound), the I2C log set up as Open sets it, and
// `bytes` typed into the write field.
bool i2cWriteTyped(ConnectRig& rig, const QString& bytes) {
  MainWindow& w = rig.window;
  w.openSetUpI2cLog();
  if (!rig.i2cTargetFound()) return false;
  QTest::mouseClick(w.txtI2CWriteBytes()->viewport(), Qt::LeftButton);
  QTest::keyClicks(w.txtI2CWriteBytes(), bytes);
  return true;
}

}  // namespace

class TestConnection : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() {
    // A quit closed the window that quit, which marks the application as
    // exiting: the next test starts a window of its own.
    App::isExit = false;
  }

  void connectReadsVersionsAndMode() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    QCOMPARE(rig.emulator.commands().mid(0, 4), (QStringList{"+FWVER", "+HWVER", "+CMDVER", "+MODE 0 ?"}));
    QCOMPARE(w.txtHWVersion()->text(), QStringLiteral(" 1.0"));
    QCOMPARE(w.txtCMDVersion()->text(), QStringLiteral(" 5"));
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: IO"));
    QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Disconnect"));
    QVERIFY(!w.cboHostAdapterList()->isEnabled());
    QVERIFY(!w.btnRefresh()->isEnabled());
    QVERIFY(w.tabMain()->isEnabled());
    QVERIFY(w.gpbIOCtrl(0)->isEnabled());  // the IO page is live
    for (QPushButton* b : {w.btnReset(), w.btnBtldr(), w.btnCheckForFWUpdate(), w.btnSwitchDap()})
      QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    QCOMPARE(w.btnSwitchDap()->text(), QStringLiteral("Switch to DAPLink"));
    QCOMPARE(w.COMPort().lineChangeNotification(), QList<int>{4});
    QVERIFY(w.commandThread()->isRunning());
    QCOMPARE(w.tavri(), w.tavriHostAdapters().first());
    QCOMPARE(w.connectedAdapter(), 1);
  }

  // HID adapters and bootloaders are not opened: only the buttons that can
  // act on them come on, and Disconnect returns at once.
  void connectWithoutSerialPort_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("switchCaption");
    QTest::newRow("HID Zeru") << "Zeru" << "ed34" << QStringList{"btnCheckForFWUpdate", "btnBtldr", "btnSwitchDap"}
                              << "Switch to Zeru";
    QTest::newRow("HID, other product") << "Zeru" << "ed35" << QStringList{"btnCheckForFWUpdate", "btnBtldr"}
                                        << "Switch to DAPLink";
    QTest::newRow("bootloader") << "Zeru_Host_Adapter" << "ed34" << QStringList{"btnCheckForFWUpdate"}
                                << "Switch to DAPLink";
  }
  void connectWithoutSerialPort() {
    QFETCH(QString, model);
    QFETCH(QString, productId);
    QFETCH(QStringList, enabled);
    ConnectRig rig(productId, model, true);
    MainWindow& w = rig.window;
    w.btnConnDisconn()->click();
    QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Disconnect"));
    QVERIFY(!w.COMPort().isOpen());
    QVERIFY(!w.commandThread() || !w.commandThread()->isRunning());
    QCOMPARE(w.COMPort().lineChangeNotification(), QList<int>{});
    QStringList on;
    for (QPushButton* b : {w.btnCheckForFWUpdate(), w.btnReset(), w.btnBtldr(), w.btnSwitchDap()})
      if (b->isEnabled()) on << b->objectName();
    QCOMPARE(on, enabled);
    QTEST(w.btnSwitchDap()->text(), "switchCaption");
    QVERIFY(!w.btnSwitchDap()->isVisible());
    w.btnConnDisconn()->click();
    QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Connect"));
    QVERIFY(w.btnConnDisconn()->isEnabled());  // the rebuilt list shows it again
    QCOMPARE(rig.sleeps, QList<int>{200});
    QCOMPARE(rig.emulator.commands(), QStringList{});
  }

  void disconnectButton() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    rig.window.btnConnDisconn()->click();
    QVERIFY(rig.disconnectedState());
    QVERIFY(!rig.window.COMPort().isOpen());
    QCOMPARE(rig.window.COMPort().lineChangeNotification(), QList<int>{});
    // The list is rebuilt and waits for the one device listed before.
    QCOMPARE(rig.window.deviceCountBeforeReset, 1);
    QCOMPARE(rig.sleeps, QList<int>{200});
    QCOMPARE(rig.window.cboHostAdapterList()->count(), 1);
    QVERIFY(rig.window.cboHostAdapterList()->isEnabled());
    QVERIFY(rig.window.btnConnDisconn()->isEnabled());
    QVERIFY(!rig.window.tavri());
    // And connects again.
    QVERIFY(rig.connect());
  }

  // A command still waiting for its reply holds the disconnect back; it
  // completes once the queue has drained. Meanwhile
  // the port is closed and the pages read disconnected: nothing on them
  // offers to send to the adapter being let go: every control whose press
  // acts reads unavailable, on every page (the LED sliders too), but Exit
  // and the log buttons; a click on Activate I2C Mode opens no port and
  // sends nothing, and nor does a slider moved by the program, as a
  // control no one thought of would be: what is under way is decided
  // where every command passes.
  void disconnectWaitsForQueuedCommands() {
    ConnectRig rig;
    QVERIFY(rig.connect() && rig.showPage(3));
    QVERIFY(rig.window.gpbIOCtrl(0)->isEnabled());
    rig.emulator.silenceCommand("+LED");
    rig.window.sldrRed()->setValue(10);
    QVERIFY(emulatorReceived(rig.emulator, "+LED 10 0 0"));
    rig.window.btnConnDisconn()->click();
    QCOMPARE(rig.window.btnConnDisconn()->text(), QStringLiteral("Disconnect"));
    QCOMPARE(rig.window.commandQueue().size(), 1);
    QVERIFY(!rig.window.COMPort().isOpen());
    for (int pin = 0; pin < 5; ++pin) QVERIFY(!rig.window.gpbIOCtrl(pin)->isEnabled());
    MainWindow& w = rig.window;
    const QList<QWidget*> always{w.btnExit(),      w.btnI2CSaveLog(),  w.btnI2CClearLog(), w.btnSPISaveLog(),
                                 w.btnSPIClearLog(), w.btnUARTSaveLog(), w.btnUARTClearLog(), w.tabMain()};
    QList<QWidget*> sending;
    const QList<QWidget*> neverSend = w.neverSend();
    for (QWidget* control : actingControls(w.layoutHost(), MainWindow::actingEvents()))
      if (!neverSend.contains(control)) sending << control;
    QVERIFY(sending.contains(w.sldrRed()) && sending.contains(w.btnActivateI2C()));
    QCOMPARE(readAvailable(sending), QStringList{});
    QCOMPARE(readAvailable(always).size(), always.size());
    // The device list and Refresh only look, but not at a list being let go.
    QCOMPARE(readAvailable({w.cboHostAdapterList(), w.btnRefresh()}), QStringList{});
    QTest::mouseClick(w.btnActivateI2C(), Qt::LeftButton);
    w.sldrRed()->setValue(2);
    w.sldrRed()->setValue(3);
    QVERIFY(!rig.window.COMPort().isOpen());
    PATIENT_VERIFY(rig.disconnectedState());
    QVERIFY(!rig.window.disconnectTimer()->isActive());
    QVERIFY(!rig.emulator.commands().contains("+MODE 0 I2C"));
    QCOMPARE(rig.emulator.commands().filter("+LED").size(), 1);
  }

  // A version query whose reply is lost ends the exchange once the reply is
  // given up: it does not hold back the exchanges that come later.
  void lostVersionReplyBlocksNoLaterExchange() {
    ConnectRig rig;
    AdapterEmulator::Rule silentOnce{.kind = AdapterEmulator::Rule::Silent, .times = 1};
    rig.emulator.setRule("+CMDVER", silentOnce);
    rig.window.btnConnDisconn()->click();
    PATIENT_VERIFY(rig.emulator.commands().contains("+CMDVER"));
    const std::shared_ptr<tavriHostAdapter> adapter = rig.window.tavri();
    QVERIFY(adapter);
    PATIENT_COMPARE(adapter->repliesGivenUp(), 1);
    QVERIFY(!adapter->activeSequence || adapter->activeSequence->isComplete());
    QVERIFY(writeBytesI2CSequence::start(*adapter, 0xA0, "12", false));
    QVERIFY(emulatorReceived(rig.emulator, "BUF0 CLEAR"));
    QVERIFY(!rig.boxes.shown.contains("Please wait until the previous write has finished."));
  }

  // While the bridge runs, an action stops it first and goes on when the
  // adapter confirms.
  // The same once Stop UART Bridge has been pressed and the adapter has not
  // yet answered: the bridge runs until it does. The stop on its way does
  // for the action; no second one goes out. And once Start and then Stop
  // have been pressed before the adapter has answered the start: the stop
  // follows that answer.
  void bridgeStopsFirst_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("finalCommand");
    QTest::addColumn<QString>("pressedBefore");
    for (const QString before : {"", "Stop"}) {
      const QByteArray after = before.isEmpty() ? QByteArray() : ", after " + before.toUtf8();
      QTest::addRow("Disconnect%s", after.constData()) << "btnConnDisconn" << "DISCONNECT" << "" << before;
      QTest::addRow("Reset%s", after.constData()) << "btnReset" << "+RESET" << "+RESET" << before;
      QTest::addRow("Bootloader%s", after.constData()) << "btnBtldr" << "+BTLDR" << "+BTLDR" << before;
      QTest::addRow("Switch%s", after.constData()) << "btnSwitchDap" << "BTLDR" << "" << before;
      QTest::addRow("I2C mode%s", after.constData()) << "btnActivateI2C" << "I2C" << "" << before;
      QTest::addRow("Exit%s", after.constData()) << "btnExit" << "EXIT" << "" << before;
    }
    QTest::newRow("Exit, after Start then Stop") << "btnExit" << "EXIT" << "" << "Start Stop";
  }
  void bridgeStopsFirst() {
    QFETCH(QString, button);
    QFETCH(QString, finalCommand);
    QFETCH(QString, pressedBefore);
    ConnectRig rig;
    MainWindow& w = rig.window;
    // Start pressed first: the bridge is not running yet, and the adapter
    // holds back its answer to the start instead of the stop's.
    const bool startPressed = pressedBefore.startsWith("Start");
    if (startPressed) {
      rig.emulator.setMode("UART");
      QVERIFY(rig.connect() && rig.showPage(4));
    } else {
      QVERIFY(rig.bridgeByButton());
    }
    const AdapterPtr adapter = w.tavri();
    w.deviceCountBeforeReset = 7;
    rig.emulator.holdReply(startPressed ? "UART0 BEGIN" : "+++UART0");
    for (const QString& press : pressedBefore.split(' ', Qt::SkipEmptyParts)) {
      const int before = int(rig.emulator.commands().size());
      QTest::mouseClick(w.btnUARTStartStop(), Qt::LeftButton);
      // Stop after Start sends nothing yet.
      if (press == "Start" || !startPressed) QVERIFY(rig.emulator.waitForCommands(before + 1));
    }
    QTest::mouseClick(w.layoutHost().control<QPushButton>(button), Qt::LeftButton);
    // The prelude, before the adapter has answered.
    QTEST(adapter->ActivateModeAfterUARTBridgeStop(), "word");
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    QVERIFY(!w.gpbUartBridge()->isEnabled());
    // Withdrawn while the action waits for the stop (their page's group
    // stays as the mode left it).
    QVERIFY(w.txtUartBaudRate()->testAttribute(Qt::WA_ForceDisabled));
    QVERIFY(w.gpbUARTSettings()->isEnabled());
    QCOMPARE(w.deviceCountBeforeReset, 7);
    QCOMPARE(rig.sleeps, QList<int>{});
    // The adapter's answer closes the bridge and runs the pending word.
    PATIENT_VERIFY(rig.emulator.replyHeld());
    if (button == "btnExit") {
      // The stop has reached the adapter, and been answered, before the
      // application ends.
      QVERIFY(quits([&] { rig.emulator.releaseHeldReply(); }));
      QVERIFY(!rig.emulator.bridgeOpen());
      QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
      return;
    }
    rig.emulator.releaseHeldReply();
    PATIENT_VERIFY(!rig.emulator.bridgeOpen());
    PATIENT_COMPARE(adapter->ActivateModeAfterUARTBridgeStop(), QStringLiteral("NONE"));
    QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
    if (button == "btnActivateI2C") {
      PATIENT_COMPARE(rig.emulator.mode(), QStringLiteral("I2C"));
      QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Disconnect"));
      return;
    }
    if (button == "btnSwitchDap") {
      QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Disconnect"));
      // The switch the button asks for, not a plain firmware check.
      QVERIFY(rig.log.contains("[TAVRI] updateDeviceFirmware: silent = 0, switch = 1, toDap = 1"));
      return;
    }
    PATIENT_COMPARE(w.btnConnDisconn()->text(), QStringLiteral("Connect"));
    QCOMPARE(rig.finalCommandSeen, finalCommand);
  }

  // A stop that ends without its "-OK" (answered "-NG" or unanswered)
  // leaves the adapter bridging: the page shows the bridge running again,
  // the application runs on and the action waits for the next stop that
  // succeeds. Pressed again while its stop failed last, Exit and
  // Disconnect go ahead at once, so a stop that keeps failing never keeps
  // the user in; any other action stops the bridge again.
  void stopEndingWithoutItsAnswer_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("word");
    for (const char* ending : {"-NG", "unanswered"}) {
      QTest::addRow("Disconnect, %s", ending) << "btnConnDisconn" << ending << "DISCONNECT";
      QTest::addRow("Exit, %s", ending) << "btnExit" << ending << "EXIT";
      QTest::addRow("Reset, %s", ending) << "btnReset" << ending << "+RESET";
      QTest::addRow("Bootloader, %s", ending) << "btnBtldr" << ending << "+BTLDR";
      QTest::addRow("I2C mode, %s", ending) << "btnActivateI2C" << ending << "I2C";
      QTest::addRow("Stop UART Bridge, %s", ending) << "btnUARTStartStop" << ending << "NONE";
    }
  }
  void stopEndingWithoutItsAnswer() {
    QFETCH(QString, button);
    QFETCH(QString, ending);
    QFETCH(QString, word);
    ConnectRig rig;
    QVERIFY(rig.bridgeByButton());
    MainWindow& w = rig.window;
    const AdapterPtr adapter = w.tavri();
    AdapterEmulator::Rule once{.kind = ending == "-NG" ? AdapterEmulator::Rule::Fail : AdapterEmulator::Rule::Silent,
                               .times = 1};
    rig.emulator.setRule("+++UART0", once);
    QPushButton* pressed = w.layoutHost().control<QPushButton>(button);
    // Runs the event loop until the bridge shows running again and nothing
    // is left to send (1), or the application quits (0).
    const auto shownRunningAgain = [&] {
      QTimer::singleShot(0, [&] { QTest::mouseClick(pressed, Qt::LeftButton); });
      QTimer look;
      QObject::connect(&look, &QTimer::timeout, [&] {
        if (w.btnUARTStartStop()->text() == "Stop UART Bridge" && w.commandQueue().size() == 0 &&
            rig.emulator.commandsAnswered() == rig.emulator.commands().size())
          QCoreApplication::exit(1);
      });
      look.start(10);
      QTimer watchdog;
      watchdog.setSingleShot(true);
      QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
      watchdog.start(testsupport::patienceMs);
      return QCoreApplication::exec();
    };
    QCOMPARE(shownRunningAgain(), 1);
    QVERIFY(w.gpbUartBridge()->isEnabled());
    QVERIFY(!w.txtUartBaudRate()->isEnabled());
    QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Disconnect"));
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: UART"));
    QCOMPARE(w.COMPort().lineChangeNotification(), QList<int>{SerialPort::unplugLine});
    QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
    QVERIFY(rig.emulator.bridgeOpen());
    QCOMPARE(adapter->ActivateModeAfterUARTBridgeStop(), word);
    if (button == "btnExit") {
      QVERIFY(quits([&] { QTest::mouseClick(pressed, Qt::LeftButton); }));
      QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
      return;
    }
    if (button == "btnConnDisconn") {
      QTest::mouseClick(pressed, Qt::LeftButton);
      PATIENT_VERIFY(rig.disconnectedState());
      QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
      QVERIFY(!w.COMPort().isOpen());
      return;
    }
    // The next stop that succeeds does what waited for it.
    QTest::mouseClick(w.btnUARTStartStop(), Qt::LeftButton);
    PATIENT_VERIFY(!rig.emulator.bridgeOpen());
    PATIENT_COMPARE(adapter->ActivateModeAfterUARTBridgeStop(), QStringLiteral("NONE"));
    if (button == "btnActivateI2C") PATIENT_COMPARE(rig.emulator.mode(), QStringLiteral("I2C"));
    if (button == "btnReset" || button == "btnBtldr") {
      PATIENT_COMPARE(w.btnConnDisconn()->text(), QStringLiteral("Connect"));
      QCOMPARE(rig.finalCommandSeen, word);
    }
    if (button == "btnUARTStartStop") {
      QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
      QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Disconnect"));
    }
  }

  // The adapter leaves USB while the stop of a Disconnect waits for its
  // answer: the unplug is told and the window disconnects.
  void unplugWhileTheStopWaits() {
    ConnectRig rig;
    QVERIFY(rig.bridgeByButton());
    rig.emulator.holdReply("+++UART0");
    QTest::mouseClick(rig.window.btnConnDisconn(), Qt::LeftButton);
    PATIENT_VERIFY(rig.emulator.replyHeld());
    rig.emulator.unplug();
    rig.emulator.releaseHeldReply();
    PATIENT_VERIFY(rig.disconnectedState());
    QCOMPARE(rig.boxes.shown, QStringList{"Device disconnected from USB Unexpectedly!"});
  }

  // Stop UART Bridge after some LED levels, then Disconnect while the stop
  // still waits for its answer: the stop reaches the adapter before the
  // port closes, and the adapter's answer completes the disconnect. Nothing
  // is logged as sent that did not go out, and the next Connect finds the
  // adapter answering.
  void stopThenDisconnect() {
    ConnectRig rig;
    QVERIFY(rig.bridgeByButton());
    MainWindow& w = rig.window;
    rig.emulator.holdReply("+++UART0");
    QVERIFY(rig.showPage(0));
    for (int i = 0; i < 20; ++i) QTest::keyClick(w.sldrRed(), Qt::Key_Right);
    QVERIFY(rig.showPage(4));
    QTest::mouseClick(w.btnUARTStartStop(), Qt::LeftButton);
    QTest::mouseClick(w.btnConnDisconn(), Qt::LeftButton);
    PATIENT_VERIFY(rig.emulator.replyHeld());
    QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Disconnect"));
    rig.emulator.releaseHeldReply();
    PATIENT_VERIFY(rig.disconnectedState());
    QVERIFY(!rig.emulator.bridgeOpen());
    QVERIFY(rig.emulator.bridgeReceived().endsWith("+LED 20 0 0\n"));
    QVERIFY(rig.loggedAsSentOnlyWhatWent());
    QVERIFY(rig.connect());
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: UART"));
  }

  // Disconnect while LED levels wait behind one the adapter leaves
  // unanswered (the latest of them, which replaced the others): the port is
  // closed, so it cannot be written. The log says so, and calls none of
  // them sent.
  void commandsThatCannotBeWrittenAreNotLoggedAsSent() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    rig.emulator.silenceCommand("+LED");
    QTest::keyClick(w.sldrRed(), Qt::Key_Right);
    QVERIFY(emulatorReceived(rig.emulator, "+LED 1 0 0"));
    for (int i = 0; i < 3; ++i) QTest::keyClick(w.sldrRed(), Qt::Key_Right);
    QTest::mouseClick(w.btnConnDisconn(), Qt::LeftButton);
    PATIENT_VERIFY(rig.disconnectedState());
    QVERIFY(rig.loggedAsSentOnlyWhatWent());
    const QString notWritten = "[TAVRI] tavri.sendSerial: ERROR = +LED 4 0 0 not written";
    QVERIFY2(std::any_of(rig.log.entries().cbegin(), rig.log.entries().cend(),
                         [&](const QString& e) { return e.startsWith(notWritten); }),
             qPrintable(notWritten));
  }

  // An adapter that answers nothing at all (one still passing its UART
  // through since an earlier session, say): Connect tells the user that
  // the adapter did not answer, and the window is back in its disconnected
  // layout, ready for another try.
  void connectWithoutAnAnswer() {
    ConnectRig rig;
    rig.emulator.silenceCommand("+FWVER");
    MainWindow& w = rig.window;
    QTest::mouseClick(w.btnConnDisconn(), Qt::LeftButton);
    const QString reason = rig.port + ": no answer from the adapter";
    PATIENT_COMPARE(rig.boxes.shown, QStringList{"The adapter did not answer, please check connection\n\n" + reason});
    QVERIFY(rig.log.contains("[TAVRI] tavri.connect: ERROR = The adapter did not answer, please check connection (" +
                             reason + ")"));
    PATIENT_VERIFY(rig.disconnectedState());
    QVERIFY(!w.COMPort().isOpen());
    QCOMPARE(w.COMPort().lineChangeNotification(), QList<int>{});
    QVERIFY(w.btnConnDisconn()->isEnabled());
    rig.emulator.clearRules();
    QVERIFY(rig.connect());
  }

  void unplugDisconnectsAtOnce_data() {
    QTest::addColumn<bool>("midCommand");
    QTest::addColumn<bool>("scanWindowOpen");
    QTest::newRow("idle") << false << false;
    QTest::newRow("mid-command") << true << false;
    QTest::newRow("scan window open") << false << true;
  }
  void unplugDisconnectsAtOnce() {
    QFETCH(bool, midCommand);
    QFETCH(bool, scanWindowOpen);
    ConnectRig rig;
    QVERIFY(rig.connect());
    QPointer<I2CScanResultsWindow> scanWindow;
    if (scanWindowOpen) {
      scanWindow = new I2CScanResultsWindow;
      scanWindow->setAttribute(Qt::WA_DeleteOnClose);
      scanWindow->show();
      rig.window.i2CScanResultsWindow = scanWindow;
    }
    if (midCommand) {
      rig.emulator.silenceCommand("+LED");
      rig.window.sldrBlue()->setValue(3);
      QVERIFY(emulatorReceived(rig.emulator, "+LED 0 0 3"));
    }
    rig.ports.names_.clear();
    rig.emulator.unplug();
    PATIENT_COMPARE(rig.boxes.shown, QStringList{"Device disconnected from USB Unexpectedly!"});
    QVERIFY(rig.disconnectedState());
    QCOMPARE(rig.window.cboHostAdapterList()->count(), 0);
    QCOMPARE(rig.window.COMPort().lineChangeNotification(), QList<int>{});
    QVERIFY(!rig.window.tavri());
    QVERIFY(!rig.window.i2CScanResultsWindow);
    if (scanWindowOpen) PATIENT_VERIFY(!scanWindow || !scanWindow->isVisible());
    // Nothing else follows.
    QTest::qWait(100);
    QCOMPARE(rig.boxes.shown.size(), 1);
  }

  void ledSlidersSendTheirLevels() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    const int before = int(rig.emulator.commands().size());
    rig.window.sldrBlue()->setValue(255);
    rig.window.sldrRed()->setValue(128);
    rig.window.sldrGreen()->setValue(7);
    // In the order they were set, each once the one before has been
    // answered; one still waiting when the next comes is replaced by it.
    PATIENT_VERIFY(rig.emulator.commands().contains("+LED 128 7 255") && rig.idle());
    const QStringList shown{"+LED 0 0 255", "+LED 128 0 255", "+LED 128 7 255"};
    const QStringList got = rig.emulator.commands().mid(before);
    QVERIFY2(got.endsWith("+LED 128 7 255"), qPrintable(got.join(" | ")));
    qsizetype at = -1;
    for (const QString& c : got) QVERIFY2((at = shown.indexOf(c, at + 1)) >= 0, qPrintable(got.join(" | ")));
  }

  void ledSlidersWithoutAdapterSendNothing() {
    ConnectRig rig;
    rig.window.sldrRed()->setValue(50);
    QCOMPARE(rig.window.commandQueue().size(), 0);
    QVERIFY(!rig.window.COMPort().isOpen());
  }

  // Reset and Bootloader end the connection with a final command.
  void finalCommands_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("finalCommand");
    QTest::addColumn<QList<int>>("sleeps");
    QTest::newRow("Reset") << "btnReset" << "+RESET" << QList<int>{1000, 200};
    QTest::newRow("Bootloader") << "btnBtldr" << "+BTLDR" << QList<int>{1000, 1500, 200};
  }
  void finalCommands() {
    QFETCH(QString, button);
    ConnectRig rig;
    QVERIFY(rig.connect());
    rig.window.layoutHost().control<QPushButton>(button)->click();
    QTEST(rig.finalCommandSeen, "finalCommand");
    QTEST(rig.sleeps, "sleeps");
    QVERIFY(rig.disconnectedState());
    QCOMPARE(rig.window.deviceCountBeforeReset, 1);
    QCOMPARE(rig.window.cboHostAdapterList()->count(), 1);
    QVERIFY(!rig.window.tavri());
    QCOMPARE(rig.window.COMPort().lineChangeNotification(), QList<int>{});
  }

  // Text read for the old connection and waiting for its delivery when
  // Reset ends it never reaches the next connection.
  void noTextOfAnOldConnectionReachesTheNext() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    QVERIFY(rig.textWaitingForDelivery("-IO0 VALUE LOW\r\n"));
    w.btnReset()->click();
    QCOMPARE(rig.finalCommandSeen, QStringLiteral("+RESET"));
    rig.log.clear();
    QVERIFY(rig.connect());
    QCOMPARE(w.txtFWVersion()->text(), QStringLiteral(" 1.2.0"));
    for (const QString& e : rig.log.entries()) QVERIFY2(!e.contains("VALUE LOW"), qPrintable(e));
  }

  // Text read and waiting for the framing's timer when the connection ends
  // belongs to no one: the window's framing is idle after the disconnect
  // (its timer off, nothing held) and nothing is dispatched.
  void disconnectDropsTextWaitingForDelivery() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    QVERIFY(rig.textWaitingForDelivery("-IO0 VALUE LOW\r\n"));
    w.btnConnDisconn()->click();
    QVERIFY(rig.disconnectedState());
    QVERIFY(!w.pollTimer()->isActive());
    rig.log.clear();
    QTest::qWait(5 * ReceiveFraming::stepMs);
    for (const QString& e : rig.log.entries()) QVERIFY2(!e.contains("VALUE LOW"), qPrintable(e));
  }

  // Text that came before a command was written (here unasked for, as the
  // late rest of a command given up would be) is no reply of it: the pin
  // shows the value the adapter answered to the query.
  void textBeforeTheWriteIsNoReply() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    rig.emulator.setCountingValues(true);
    QVERIFY(rig.textWaitingForDelivery("-IO1 VALUE 77\r\n"));
    w.tavri()->getIOpinValue(1);
    QVERIFY(emulatorReceived(rig.emulator, "IO1 VALUE ?"));  // before the delivery
    PATIENT_COMPARE(w.txtValueIO(1)->text(), QStringLiteral("1"));
    PATIENT_COMPARE(w.commandQueue().size(), 0);
    QTest::qWait(5 * ReceiveFraming::stepMs);
    QCOMPARE(w.txtValueIO(1)->text(), QStringLiteral("1"));
  }

  // A reply the adapter paused in for longer than a reply waits for its
  // line ending was taken as it stood. What comes of it afterwards (its
  // last characters and line ending, or its line ending alone), with the
  // next command's reply or alone before it, is no part of that reply:
  // every later reply reads as it would without the pause. Nor is a late
  // line of a form the waiting query does not take (a scan's, which only a
  // scan takes) that comes right behind the rest, in the same delivery.
  void restOfACutReplyIsNoPartOfTheNext_data() {
    QTest::addColumn<int>("pauseAfter");  // bytes of "-FWVER 1.2.345" CR LF before the pause
    QTest::addColumn<bool>("nextAfterTheRest");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QByteArray>("behindTheRest");
    QTest::newRow("last characters, the next reply with them") << 12 << false << " 1.2.3" << QByteArray();
    QTest::newRow("last characters, the next reply after them") << 12 << true << " 1.2.3" << QByteArray();
    QTest::newRow("line ending, the next reply with it") << 14 << false << " 1.2.345" << QByteArray();
    QTest::newRow("line ending, the next reply after it") << 14 << true << " 1.2.345" << QByteArray();
    QTest::newRow("last characters and a late scan line, the next reply after them")
        << 12 << true << " 1.2.3" << QByteArray("-I2C0 SCAN 0xA0 OK\r\n");
  }
  void restOfACutReplyIsNoPartOfTheNext() {
    QFETCH(int, pauseAfter);
    QFETCH(bool, nextAfterTheRest);
    QFETCH(QString, firmware);
    QFETCH(QByteArray, behindTheRest);
    ConnectRig rig;
    MainWindow& w = rig.window;
    AdapterEmulator::Rule paused{
        .reply = "-FWVER 1.2.345", .pauseAfterBytes = pauseAfter, .pauseMs = AdapterEmulator::untilReleased};
    rig.emulator.setRule("+FWVER", paused);
    if (nextAfterTheRest) rig.emulator.holdReply("+HWVER");
    w.btnConnDisconn()->click();
    // Taken as it stood; the next command goes out.
    PATIENT_VERIFY(w.tavri() && w.tavri()->getFWVersion() == firmware);
    rig.emulator.releaseHeldReply();
    if (nextAfterTheRest) {
      // The rest waits unread meanwhile: the event loop does not run.
      QVERIFY(waitAsleep([&] { return rig.emulator.commands().contains("+HWVER") && rig.emulator.replyHeld(); }));
      if (!behindTheRest.isEmpty()) {
        QVERIFY(waitAsleep([&] { return w.COMPort().receivedTotal() >= rig.emulator.bytesWritten(); }));
        rig.emulator.send(behindTheRest);
      }
      // The rest has come and been dealt with.
      PATIENT_VERIFY(w.COMPort().receivedTotal() >= rig.emulator.bytesWritten() && w.COMPort().bytesAvailable() == 0 &&
                     !w.pollTimer()->isActive());
      rig.emulator.releaseHeldReply();
    }
    PATIENT_COMPARE(w.txtFWVersion()->text(), firmware);
    QCOMPARE(w.txtHWVersion()->text(), QStringLiteral(" 1.0"));
    QCOMPARE(w.txtCMDVersion()->text(), QStringLiteral(" 5"));
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: IO"));
  }

  // What is left of another exchange (a "-OK" that came late, the value of
  // another query) arrives while the bit-order query waits for its reply,
  // which is one of two texts: it cannot be that, so it is set aside, and
  // every reply after it reads as it would without it.
  void replyOfAnotherCommandShiftsNothing_data() {
    QTest::addColumn<QByteArray>("stray");
    QTest::newRow("-OK") << QByteArray("-OK\r\n");
    QTest::newRow("another query's value") << QByteArray("-UART0 BAUD 9600\r\n");
    QTest::newRow("both") << QByteArray("-ok\r\n-SPI0 CLK 12000000\r\n");
  }
  void replyOfAnotherCommandShiftsNothing() {
    QFETCH(QByteArray, stray);
    ConnectRig rig;
    MainWindow& w = rig.window;
    w.openFillSpiLists();
    QVERIFY(rig.connect());
    rig.emulator.setRule("SPI0 CLK ?", AdapterEmulator::Rule{.reply = "-SPI0 CLK 4000000"});
    rig.emulator.setRule("SPI0 ORDER ?", AdapterEmulator::Rule{.reply = "-SPI0 ORDER LSBFIRST"});
    rig.emulator.holdReply("SPI0 ORDER ?");
    QVERIFY(rig.showPage(2));
    QTest::mouseClick(w.btnActivateSPI(), Qt::LeftButton);
    PATIENT_VERIFY(rig.emulator.replyHeld());
    const quint64 before = w.COMPort().receivedTotal();
    rig.emulator.send(stray);
    PATIENT_VERIFY(w.COMPort().receivedTotal() >= before + quint64(stray.size()) && !w.pollTimer()->isActive());
    rig.emulator.releaseHeldReply();
    PATIENT_COMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: SPI"));
    QVERIFY(rig.idle());
    QCOMPARE(w.cboSPIClockFreq()->currentText(), QStringLiteral("4MHz"));
    QVERIFY(w.rdoSPILSBFirst()->isChecked());
    QCOMPARE(w.tavri()->repliesGivenUp(), 0);
    for (const QString& e : rig.log.entries()) QVERIFY2(!e.contains("Unexpected reply"), qPrintable(e));
  }

  // Update IO2 given up unanswered, then pressed again: the late answer to
  // the first and the answer to the second come in one piece. The page shows
  // the second, the first set aside.
  void lateReplyInOneDeliveryWithTheNext() {
    ConnectRig rig;
    QVERIFY(rig.connect() && rig.showPage(1));
    MainWindow& w = rig.window;
    QVERIFY(pickRow(w.cboModeIO(2), 4));  // AIN, read with Update
    PATIENT_VERIFY(w.btnUpdateValueIO(2)->isVisible());
    QVERIFY(rig.idle());
    using Rule = AdapterEmulator::Rule;
    rig.emulator.setRule("IO2 VALUE ?", Rule{.reply = "-IO2 VALUE 1111\r\n-IO2 VALUE 2222", .times = 1});
    rig.emulator.setRule("IO2 VALUE ?", Rule{.kind = Rule::Silent, .times = 1});
    QTest::mouseClick(w.btnUpdateValueIO(2), Qt::LeftButton);
    PATIENT_VERIFY(w.tavri()->repliesGivenUp() == 1);
    QTest::mouseClick(w.btnUpdateValueIO(2), Qt::LeftButton);
    QVERIFY(rig.idle());
    PATIENT_COMPARE(w.txtValueIO(2)->text(), QStringLiteral("2222"));
    QCOMPARE(rig.log.entries().filter("not the reply to IO2 VALUE ?").size(), 1);
  }

  // A reply that begins and then trickles in a byte at a time, far faster
  // than a reply is waited for to go on, without its line ending: Update
  // IO1 is given up all the same once its reply has had its time, Update
  // IO2 goes out and shows the adapter's answer to it, and nothing of the
  // trickle is read as a reply.
  void tricklingReplyIsGivenUpInItsTime() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    QVERIFY(rig.showPage(1));
    rig.emulator.setCountingValues(true);
    rig.emulator.silenceCommand("IO1 VALUE ?");
    // The adapter answers IO2 only once the reply before has ended.
    rig.emulator.holdReply("IO2 VALUE ?");
    const QString before = w.txtValueIO(1)->text();
    QTest::mouseClick(w.btnUpdateValueIO(1), Qt::LeftButton);
    QTest::mouseClick(w.btnUpdateValueIO(2), Qt::LeftButton);
    QVERIFY(emulatorReceived(rig.emulator, "IO1 VALUE ?"));
    rig.emulator.send("-IO1 VALUE ");
    rig.emulator.startStream("7", 1, 60, 3 * patienceMs);
    PATIENT_VERIFY(rig.emulator.replyHeld());
    // The rest of the trickled line, then the answer to IO2.
    rig.emulator.stopStream();
    rig.emulator.send("\r\n");
    rig.emulator.releaseHeldReply();
    PATIENT_COMPARE(w.txtValueIO(2)->text(), QStringLiteral("1"));
    QVERIFY(rig.idle());
    QCOMPARE(w.txtValueIO(1)->text(), before);
    QCOMPARE(w.tavri()->repliesGivenUp(), 1);
    QVERIFY(rig.log.contains("[TAVRI] tavri.writeTimeout: no whole reply to IO1 VALUE ? 5000 ms after it was "
                             "written, given up"));
    for (const QString& e : rig.log.entries()) QVERIFY2(!e.contains("Unexpected reply"), qPrintable(e));
  }

  // The window is busy (a handler that does not return) for longer than
  // any reply is waited for, and the reply to the command written
  // meanwhile comes in: once the window is back, that reply answers its
  // command; nothing is given up.
  void replyThatCameWhileTheWindowWasBusyIsTaken() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    QVERIFY(rig.showPage(1));
    rig.emulator.setCountingValues(true);
    rig.emulator.holdReply("IO1 VALUE ?");
    const quint64 received = w.COMPort().receivedTotal();
    QTest::mouseClick(w.btnUpdateValueIO(1), Qt::LeftButton);
    bool busy = false;
    QTimer::singleShot(0, [&] {
      // Busy from the write until past the bound, the reply come meanwhile.
      if (!waitAsleep([&] { return rig.emulator.replyHeld(); })) return;
      rig.emulator.releaseHeldReply();
      busy = waitAsleep([&] { return w.COMPort().receivedTotal() > received; });
      QThread::msleep(ReplyWait::replyWaitLimitMs + 500);
    });
    PATIENT_VERIFY(busy);
    PATIENT_COMPARE(w.txtValueIO(1)->text(), QStringLiteral("1"));
    QVERIFY(rig.idle());
    QCOMPARE(w.tavri()->repliesGivenUp(), 0);
  }

  // The reply has reached the system, but the port's reader thread has not
  // read it yet (a busy machine keeps it waiting) when the command's
  // time-out falls due: the command waits on, and the reply reaches the
  // window once the reader runs.
  void replyTheReaderHasNotReadIsAwaited() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    rig.emulator.setCountingValues(true);
    ThreadStall reader;
    w.COMPort().close();
    QVERIFY(reader.findThreadStartedBy([&] { return w.COMPort().open(); }));
    QVERIFY(reader.stallThread());
    const QByteArray reply = "-IO1 VALUE 1\r\n";
    w.tavri()->getIOpinValue(1);
    PATIENT_VERIFY(unreadBytes(rig.port) == reply.size());
    const serialQueue::Head head = w.commandQueue().head();
    QVERIFY(head.sent);
    w.tavri()->writeTimeout(head.command);
    QCOMPARE(w.commandQueue().head().command, head.command);
    reader.resume();
    PATIENT_COMPARE(w.txtValueIO(1)->text(), QStringLiteral("1"));
    QCOMPARE(w.tavri()->repliesGivenUp(), 0);
  }

  // The reply is in the port's buffer, not yet framed, when Disconnect
  // closes the port: the command is given up all the same and the
  // disconnect completes.
  void disconnectWhileTheReplyIsUnread() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    rig.emulator.holdReply("+LED");
    w.sldrRed()->setValue(10);
    PATIENT_VERIFY(rig.emulator.replyHeld());
    const quint64 before = w.COMPort().receivedTotal();
    rig.emulator.releaseHeldReply();
    // Without running the event loop: the framing has not seen it.
    QVERIFY(waitAsleep([&] { return w.COMPort().receivedTotal() >= before + 5; }));
    QCOMPARE(w.COMPort().receivedTotal(), before + 5);
    w.btnConnDisconn()->click();
    PATIENT_VERIFY(rig.disconnectedState());
  }

  // A whole-bus scan answers one line and then nothing: it ends once the
  // scan's wait runs out (shortened here) and the query behind it goes out.
  void scanThatStopsHalfway() {
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    // Stands for the progress window the first scan line opens.
    w.i2CScanResultsWindow = new I2CScanResultsWindow;
    rig.emulator.setI2CDevices({"0xA0", "0xA2"});
    rig.emulator.stopScanAfter(1);
    w.tavri()->stallLimitMs = 600;
    w.tavri()->scanI2C(QString());
    w.tavri()->getIOpinValue(0);
    PATIENT_VERIFY(rig.emulator.commands().contains("IO0 VALUE ?"));
    QCOMPARE(w.tavri()->scanDeviceList.value_or(QStringList()), QStringList{"0xA0"});
    QCOMPARE(rig.boxes.shown, QStringList{"The I2C bus scan stopped before it was complete. Please scan again."});
    QVERIFY(rig.log.contains("[TAVRI] receiveSerial: Failed to scanI2CEntireBus"));
    QVERIFY(!w.i2CScanResultsWindow);
  }

  // A whole-bus scan waits its own wait between its lines, far longer than
  // a reply's: whether its first line came while the window was busy past
  // the scan's time-out (and is read as that falls due), or text that is no
  // reply came between two of its lines. It runs to its end and shows the
  // devices found; nothing is given up or told.
  void scanKeepsItsWaitBetweenItsLines_data() {
    QTest::addColumn<bool>("firstLineWhileBusy");
    QTest::newRow("its first line come while the window was busy") << true;
    QTest::newRow("text that is no reply between its lines") << false;
  }
  void scanKeepsItsWaitBetweenItsLines() {
    QFETCH(bool, firstLineWhileBusy);
    ConnectRig rig;
    rig.emulator.setMode("I2C");
    QVERIFY(rig.connect() && rig.showPage(3));
    MainWindow& w = rig.window;
    // The progress window the first line opens is closed at once, as the
    // user may; the results the scan's end shows are read.
    QStringList results;
    I2CScanResultsWindow::modalHook = [&](I2CScanResultsWindow& shown) {
      for (int row = 0; shown.scanComplete && row < shown.lstDevices()->RowCount(); ++row)
        results << shown.lstDevices()->CellTextAt(row, 0);
    };
    const auto restoreHook = qScopeGuard([] { I2CScanResultsWindow::modalHook = nullptr; });
    rig.emulator.setI2CDevices({"0xA0", "0xA2"});
    rig.emulator.pauseScanAfter(1);
    w.txtI2CTargetDeviceAddress()->setText(QString());
    QTest::mouseClick(w.btnI2CScan(), Qt::LeftButton);
    if (firstLineWhileBusy) {
      bool busy = false;
      QTimer::singleShot(0, [&] {
        // Busy from the write until past the time-out, the first line come
        // meanwhile.
        busy = waitAsleep([&] {
          return rig.emulator.replyHeld() && w.COMPort().receivedTotal() >= rig.emulator.bytesWritten();
        });
        QThread::msleep(ReplyWait::replyBeginWaitMs + 200);
      });
      PATIENT_VERIFY(busy);
    }
    PATIENT_COMPARE(w.tavri()->scanDeviceList.value_or(QStringList()), QStringList{"0xA0"});
    if (!firstLineWhileBusy) {
      rig.emulator.send("hello\r\n");
      // Longer than a reply waits to begin after text set aside.
      QTest::qWait(ReplyWait::replyBeginWaitMs + 500);
    }
    rig.emulator.releaseHeldReply();
    PATIENT_COMPARE(results.size(), 2);
    QCOMPARE(w.tavri()->scanDeviceList.value_or(QStringList()), (QStringList{"0xA0", "0xA2"}));
    QCOMPARE(w.tavri()->repliesGivenUp(), 0);
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // Disconnect closes the port: no scan line can come any more, so a scan
  // waiting for its next line, or one that goes out to the closed port,
  // does not hold the disconnect for the scan's wait (far beyond the
  // test's patience here).
  void disconnectDoesNotWaitOutAScan_data() {
    QTest::addColumn<bool>("behindASilentCommand");
    QTest::addColumn<QByteArray>("lineInFlight");
    QTest::newRow("scan stopped halfway") << false << QByteArray();
    QTest::newRow("scan queued behind a command without reply") << true << QByteArray();
    QTest::newRow("a scan line read, its delivery due") << false << QByteArray("-I2C0 SCAN 0xA2 OK\r\n");
  }
  void disconnectDoesNotWaitOutAScan() {
    QFETCH(bool, behindASilentCommand);
    QFETCH(QByteArray, lineInFlight);
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    // Stands for the progress window the first scan line opens.
    w.i2CScanResultsWindow = new I2CScanResultsWindow;
    w.tavri()->stallLimitMs = 10 * 60 * 1000;
    rig.emulator.setI2CDevices({"0xA0", "0xA2"});
    rig.emulator.stopScanAfter(1);
    if (behindASilentCommand) {
      rig.emulator.silenceCommand("IO1 VALUE");
      w.tavri()->getIOpinValue(1);
      QVERIFY(waitAsleep([&] { return rig.emulator.commands().contains("IO1 VALUE ?"); }));
    }
    w.tavri()->scanI2C(QString());
    if (!behindASilentCommand) PATIENT_COMPARE(w.tavri()->scanDeviceList.value_or(QStringList()), QStringList{"0xA0"});
    QVERIFY(w.commandQueue().size() > 0);
    if (!lineInFlight.isEmpty()) QVERIFY(rig.textWaitingForDelivery(lineInFlight));
    rig.log.clear();
    w.btnConnDisconn()->click();
    PATIENT_VERIFY(rig.disconnectedState());
    // Nothing of the closed connection was handed on, and the user, who
    // ended the scan, is not told it stopped.
    for (const QString& e : rig.log.entries()) QVERIFY2(!e.contains("rxData"), qPrintable(e));
    QCOMPARE(rig.boxes.shown, QStringList{});
    delete w.i2CScanResultsWindow.data();
  }

  // An adapter that does not answer a scan at all holds no later command
  // back for the long wait between scan lines (far beyond the test's
  // patience here): the scan is given up as any command without a reply,
  // the user is told, and the mode switch the user asks for next goes out.
  void unansweredScanHoldsNothingBack() {
    ConnectRig rig;
    rig.emulator.setMode("I2C");
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    QCOMPARE(w.btnActivateI2C()->text(), QStringLiteral("Deactivate I2C Mode"));
    w.tavri()->stallLimitMs = 10 * 60 * 1000;
    rig.emulator.silenceCommand("I2C0 SCAN");
    w.txtI2CTargetDeviceAddress()->setText(QString());
    w.show();
    w.tabMain()->setValue(3);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.btnI2CScan(), Qt::LeftButton);
    QTest::mouseClick(w.btnActivateI2C(), Qt::LeftButton);
    PATIENT_VERIFY(rig.emulator.commands().contains("+MODE 0 IO"));
    QCOMPARE(rig.emulator.commands().filter("I2C0 SCAN"), QStringList{"I2C0 SCAN"});
    QCOMPARE(rig.boxes.shown, QStringList{"The I2C bus scan got no answer from the adapter. Please scan again."});
  }

  // Reset and Bootloader pressed while a slow scan runs (its progress
  // window closed by the user): the final command reaches the adapter
  // rather than waiting behind the scan until the port is gone.
  void finalCommandDuringAScan_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("finalCommand");
    QTest::newRow("Reset") << "btnReset" << "+RESET";
    QTest::newRow("Bootloader") << "btnBtldr" << "+BTLDR";
  }
  void finalCommandDuringAScan() {
    QFETCH(QString, button);
    QFETCH(QString, finalCommand);
    ConnectRig rig;
    rig.emulator.setMode("I2C");
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    w.tavri()->stallLimitMs = 10 * 60 * 1000;
    rig.emulator.setI2CDevices({"0xA0", "0xA2", "0xA4", "0xA6"}, 400);
    w.txtI2CTargetDeviceAddress()->setText(QString());
    w.show();
    w.tabMain()->setValue(3);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The user closes the progress window through its frame as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (QWidget* progress = QApplication::activeModalWidget()) progress->close();
    });
    closer.start(20);
    QTest::mouseClick(w.btnI2CScan(), Qt::LeftButton);
    PATIENT_VERIFY(!w.tavri()->scanDeviceList.value_or(QStringList()).isEmpty());
    closer.stop();
    w.tabMain()->setValue(0);
    QTest::mouseClick(w.layoutHost().control<QPushButton>(button), Qt::LeftButton);
    QCOMPARE(rig.finalCommandSeen, finalCommand);
    QVERIFY(rig.disconnectedState());
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // Reset or Bootloader pressed while a command awaits its reply and more
  // wait behind it: the GUI thread sleeps while the final command goes out
  // and reads no reply meanwhile, so the final command goes next, the
  // awaited command given up and those not yet written dropped, every
  // ordinary place of the queue taken or not.
  void finalCommandWhileCommandsWait_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("finalCommand");
    QTest::addColumn<int>("presses");
    QTest::newRow("Reset") << "btnReset" << "+RESET" << 3;
    QTest::newRow("Bootloader") << "btnBtldr" << "+BTLDR" << 3;
    QTest::newRow("Reset, every place taken") << "btnReset" << "+RESET" << int(serialQueue::maxSize);
  }
  void finalCommandWhileCommandsWait() {
    QFETCH(QString, button);
    QFETCH(QString, finalCommand);
    QFETCH(int, presses);
    ConnectRig rig;
    QVERIFY(rig.connect() && rig.showPage(1));
    MainWindow& w = rig.window;
    QVERIFY(pickRow(w.cboModeIO(0), 1));  // DIN, read with Update
    PATIENT_VERIFY(w.btnUpdateValueIO(0)->isVisible());
    QVERIFY(rig.idle());
    rig.emulator.setRule("IO0 VALUE ?", AdapterEmulator::Rule{.delayMs = 300});
    const qsizetype before = rig.emulator.commands().size();
    for (int press = 0; press < presses; ++press) QTest::mouseClick(w.btnUpdateValueIO(0), Qt::LeftButton);
    QVERIFY(rig.emulator.waitForCommands(int(before) + 1));
    QCOMPARE(w.commandQueue().size(), presses);
    w.tabMain()->setValue(0);
    QTest::mouseClick(w.layoutHost().control<QPushButton>(button), Qt::LeftButton);
    QCOMPARE(rig.finalCommandSeen, finalCommand);
    QCOMPARE(rig.emulator.commands().mid(before), (QStringList{"IO0 VALUE ?", finalCommand}));
    QVERIFY(rig.disconnectedState());
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // An adapter of command set 0 that takes 400 ms over each answer: the
  // I2C page's Write, then Reset, Bootloader or Disconnect while the
  // write's second step awaits its answer. The write ended by the user's
  // own ending is no failure, whatever the route: no box opens and no row
  // is logged; the final command, where there is one, goes out next,
  // within the wait for it, and nothing else does; the window lets the
  // adapter go.
  void usersEndingOfABufferedWriteTellsNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("final");
    QTest::newRow("Reset") << "btnReset" << "+RESET";
    QTest::newRow("Bootloader") << "btnBtldr" << "+BTLDR";
    QTest::newRow("Disconnect") << "btnConnDisconn" << "";
  }
  void usersEndingOfABufferedWriteTellsNothing() {
    QFETCH(QString, button);
    QFETCH(QString, final);
    ConnectRig rig;
    MainWindow& w = rig.window;
    QVERIFY(i2cWriteTyped(rig, "12 34"));
    rig.emulator.setRule("", AdapterEmulator::Rule{.delayMs = 400});
    QTest::mouseClick(w.btnI2CWriteBytes(), Qt::LeftButton);
    PATIENT_VERIFY(!rig.emulator.commands().filter("BUF0 WRITE").isEmpty());
    QVERIFY(rig.showPage(0));
    QTest::mouseClick(w.layoutHost().control<QPushButton>(button), Qt::LeftButton);
    PATIENT_VERIFY(w.btnConnDisconn()->text() == "Connect" && w.commandQueue().size() == 0);
    QCOMPARE(rig.boxes.shown, QStringList{});
    QCOMPARE(rig.finalCommandSeen, final);
    // The write's first two steps, and then at once the final command.
    const QStringList heard = rig.emulator.commands().mid(rig.emulator.commands().indexOf("BUF0 CLEAR"));
    QCOMPARE(heard.size(), final.isEmpty() ? 2 : 3);
    QVERIFY2(heard[1].startsWith("BUF0 WRITE 0 "), qPrintable(heard[1]));
    if (!final.isEmpty()) QCOMPARE(heard[2], final);
    QCOMPARE(w.lstI2CTransactionLog()->RowCount(), 0);
  }

  // Reset or Bootloader through a port that will not open (closed, as
  // Disconnect leaves it while commands still wait, and the adapter gone
  // meanwhile): the user is told why, once. Nothing was sent, so nothing is
  // waited for; the adapter stays connected and listed, and no rebuild of
  // the list waits for it to come back from a restart.
  void finalCommandThroughAPortThatWillNotOpen_data() { finalCommandDuringAScan_data(); }
  void finalCommandThroughAPortThatWillNotOpen() {
    QFETCH(QString, button);
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    rig.onSleep = {};
    rig.sleeps.clear();
    w.COMPort().close();
    QVERIFY(QFile::remove(rig.port));
    w.layoutHost().control<QPushButton>(button)->click();
    QCOMPARE(rig.boxes.shown, QStringList{"Unable to open serial port, please check connection\n\n" + rig.port +
                                          ": No such file or directory"});
    QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Disconnect"));
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: IO"));
    QVERIFY(w.tavri());
    QCOMPARE(rig.sleeps, QList<int>{});
    QCOMPARE(w.deviceCountBeforeReset, 0);
    QCOMPARE(w.COMPort().lineChangeNotification(), QList<int>{4});
    // The user's ending is over: what sends is offered again.
    const QList<QWidget*> sending{w.btnReset(), w.btnBtldr(), w.sldrRed(), w.btnConnDisconn(), w.btnActivateI2C()};
    QCOMPARE(readAvailable(sending).size(), sending.size());
  }

  // A final command that cannot go out (the sender has stopped): the user
  // is told, and the adapter stays connected and listed rather than looking
  // reset.
  void finalCommandThatCannotGoOut_data() { finalCommandDuringAScan_data(); }
  void finalCommandThatCannotGoOut() {
    QFETCH(QString, button);
    QFETCH(QString, finalCommand);
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    rig.onSleep = {};
    w.commandThread()->stop();
    rig.sleeps.clear();
    w.layoutHost().control<QPushButton>(button)->click();
    QCOMPARE(rig.boxes.shown,
             QStringList{"The adapter could not be sent " + finalCommand + ". It is still connected."});
    QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Disconnect"));
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: IO"));
    QVERIFY(w.tavri());
    QCOMPARE(rig.sleeps, QList<int>{1000});  // no wait for a bootloader that does not come
    QCOMPARE(w.commandQueue().size(), 0);
    QCOMPARE(w.COMPort().lineChangeNotification(), QList<int>{4});
  }

  // Two adapters: after B was connected, A's row is picked although A has
  // gone from the system's ports. Connect opens nothing, and B hears
  // nothing.
  void connectNeverOpensAnotherAdaptersPort() {
    ConnectRig rig;
    AdapterEmulator other;
    const QString portB = rig.dir.path() + "/ttyACM8";
    QVERIFY(QFile::link(other.portPath(), portB));
    rig.plug(portB, "ZR2");
    MainWindow& w = rig.window;
    w.updateDeviceList();
    int rowA = -1, rowB = -1;
    for (int i = 0; i < w.tavriHostAdapters().size(); ++i)
      (w.tavriHostAdapters().at(i)->port == portB ? rowB : rowA) = i;
    QVERIFY(rowA >= 0 && rowB >= 0);
    w.cboHostAdapterList()->setCurrentIndex(rowB);
    QVERIFY(rig.connect());
    w.btnConnDisconn()->click();
    QVERIFY(rig.disconnectedState());
    const int heardByB = int(other.commands().size());
    rig.ports.names_.removeAll(rig.port);  // A unplugged; the list is not rebuilt yet
    w.cboHostAdapterList()->setCurrentIndex(rowA);
    rig.log.clear();
    w.btnConnDisconn()->click();
    QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Connect"));
    QVERIFY(!w.COMPort().isOpen());
    QVERIFY(!w.commandThread()->isRunning());
    QTest::qWait(200);
    QCOMPARE(int(other.commands().size()), heardByB);
    QCOMPARE(w.txtFWVersion()->text(), QString());
    QVERIFY(rig.log.contains("[TAVRI] tavri.connect: ERROR = Unable to open serial port, please check connection (" +
                             rig.port + " is not listed)"));
  }

  // A port that does not open: the user reads the message and the system's
  // reason, and the window is back in its disconnected layout, the list
  // rebuilt, ready for another try.
  void portThatWillNotOpen_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("gone") << "gone";
    QTest::newRow("no longer listed") << "no longer listed";
    QTest::newRow("permission denied") << "permission denied";
  }
  void portThatWillNotOpen() {
    QFETCH(QString, how);
    ConnectRig rig;
    QString reason;
    if (how == "gone") {
      QVERIFY(QFile::remove(rig.port));
      reason = rig.port + ": No such file or directory";
    } else if (how == "no longer listed") {
      rig.ports.names_.removeAll(rig.port);
      reason = rig.port + " is not listed";
    } else {
      if (geteuid() == 0) QSKIP("the superuser opens a port whatever its permissions");
      QVERIFY(QFile::setPermissions(rig.port, QFileDevice::Permissions()));
      reason = rig.port + ": Permission denied";
    }
    MainWindow& w = rig.window;
    w.btnConnDisconn()->click();
    QCOMPARE(rig.boxes.shown, QStringList{"Unable to open serial port, please check connection\n\n" + reason});
    QVERIFY(rig.log.contains("[TAVRI] tavri.connect: ERROR = Unable to open serial port, please check connection (" +
                             reason + ")"));
    QVERIFY(!w.COMPort().isOpen());
    QCOMPARE(w.COMPort().lineChangeNotification(), QList<int>{});
    QVERIFY(!w.commandThread() || !w.commandThread()->isRunning());
    QVERIFY(!w.tavri());
    QCOMPARE(w.btnConnDisconn()->text(), QStringLiteral("Connect"));
    QVERIFY(w.btnRefresh()->isEnabled());
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: Disconnected"));
    const bool listed = how != "no longer listed";
    QCOMPARE(w.cboHostAdapterList()->count(), listed ? 1 : 0);
    QCOMPARE(w.cboHostAdapterList()->isEnabled(), listed);
    QCOMPARE(w.btnConnDisconn()->isEnabled(), listed);
    QCOMPARE(rig.emulator.commands(), QStringList());
  }

  // The udev rule shipped with the application gives the logged-in user
  // the adapter's port and keeps ModemManager off it.
  void udevRuleCoversTheAdapter() {
    // From the source tree's root: a path found from __FILE__ would be
    // relative where the build maps the file names (-ffile-prefix-map).
    const QString path = QStringLiteral(LUMAREX_SOURCE_DIR "/udev/70-tavri-zeru.rules");
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QString rules = QString::fromUtf8(file.readAll());
    for (const QString& needed : {QStringLiteral("ATTRS{idVendor}==\"04d8\""), QStringLiteral("ATTRS{idProduct}==\"ed34\""),
                                  QStringLiteral("TAG+=\"uaccess\""), QStringLiteral("ENV{ID_MM_DEVICE_IGNORE}=\"1\""),
                                  QStringLiteral("SUBSYSTEM==\"tty\"")})
      QVERIFY2(rules.contains(needed), qPrintable(needed));
  }

  void deviceButtonsWithoutAdapterDoNothing() {
    ConnectRig rig;
    for (QPushButton* b : {rig.window.btnReset(), rig.window.btnBtldr()}) {
      b->setEnabled(true);
      b->click();
    }
    QCOMPARE(rig.sleeps, QList<int>{});
    QCOMPARE(rig.window.deviceCountBeforeReset, 0);
    QCOMPARE(rig.window.cboHostAdapterList()->count(), 1);
  }

  // Reset or Bootloader ends the connection with the port closed: what the
  // adapter prints as it starts again is no part of the next connection,
  // whose version query gets its own reply.
  void connectForgetsTextReadSinceTheLastConnection_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Reset") << "btnReset";
    QTest::newRow("Bootloader") << "btnBtldr";
  }
  void connectForgetsTextReadSinceTheLastConnection() {
    QFETCH(QString, button);
    ConnectRig rig;
    QVERIFY(rig.connect());
    MainWindow& w = rig.window;
    w.layoutHost().control<QPushButton>(button)->click();
    QVERIFY(rig.disconnectedState());
    QVERIFY(!w.COMPort().isOpen());
    rig.emulator.send("-FWVER 9.9.9\r\n");
    rig.log.clear();
    QVERIFY(rig.connect());
    QCOMPARE(w.txtFWVersion()->text(), QStringLiteral(" 1.2.0"));
    for (const QString& e : rig.log.entries()) QVERIFY2(!e.contains("9.9.9"), qPrintable(e));
  }
};

LUMAREX_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
