// The UART bridge as the user meets it on the real main window, against the
// adapter emulator: Stop UART Bridge, Disconnect, Exit, the mode buttons and
// Update FW while the bridge runs, with a stop the adapter answers late,
// refuses ("-NG") or never answers, and what the next session finds. Only
// what the user and the outside world see is read back: the window's
// controls, the message boxes, the log, the saved traffic, what reached the
// adapter and the target, and whether this process still holds the port.
#include <QAccessible>
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "ConnectRig.h"
#include "ScreenReader.h"
#include "TestHttpsServer.h"
#include "UserInput.h"
#include "testmain.h"

using namespace testsupport;

namespace {

const QString kRunning = QStringLiteral("Stop UART Bridge");
const QString kStopped = QStringLiteral("Start UART Bridge");
const QString kUnplugged = QStringLiteral("Device disconnected from USB Unexpectedly!");
const QByteArray kTargetText = "Zeru target 0123456789 abcdefghijklmnopqrstuvwxyz\n";
// A target that talks for longer than any wait of a test lasts.
constexpr int kEndlessMs = 3 * patienceMs;

// What became of the application while a press was dealt with.
const QString kQuit = QStringLiteral("quit");
const QString kKeptRunning = QStringLiteral("kept running");
const QString kUndecided = QStringLiteral("neither quit nor settled within the ceiling");

// Runs `press` inside the application's event loop, and then the loop until
// the application quits or `settled` holds.
QString outcomeOf(const std::function<void()>& press, const std::function<bool()>& settled) {
  constexpr int keptRunning = 5, undecided = 7;
  QTimer::singleShot(0, press);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // A quit under way stands: the loop may still run this check in the
    // pass that quit (the window that quit has marked the application as
    // exiting), and its status must not turn into "kept running".
    if (!App::isExit && settled()) QCoreApplication::exit(keptRunning);
  });
  poll.start(10);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(undecided); });
  watchdog.start(patienceMs);
  const int status = QCoreApplication::exec();
  return status == 0 ? kQuit : status == keptRunning ? kKeptRunning : kUndecided;
}

// The real window and the emulator, worked with the mouse as the user works
// them.
struct BridgeWindow : ConnectRig {
  BridgeWindow() {
    // The choice lists as the window's opening fills them.
    window.openFillSpiLists();
    window.openSetUartDefaults();
  }
  void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
  QString bridgeCaption() { return window.btnUARTStartStop()->text(); }
  QString connectCaption() { return window.btnConnDisconn()->text(); }
  bool disconnected() { return connectCaption() == QLatin1String("Connect"); }
  QString traffic() { return window.txtUartTraffic()->toPlainText(); }
  QList<bool> uartSettingsEnabled() {
    return {window.txtUartBaudRate()->isEnabled(), window.cboUARTDataBits()->isEnabled(),
            window.cboUARTParity()->isEnabled(), window.cboUARTStopBits()->isEnabled()};
  }
  // The adapter has dealt with every command, the window has read all it
  // was sent, and nothing waits to go out.
  bool quietNow(const AdapterEmulator& adapter) {
    return adapter.commandsAnswered() == adapter.commands().size() &&
           window.COMPort().receivedTotal() >= adapter.bytesWritten() && window.commandQueue().size() == 0;
  }
  bool quiet(const AdapterEmulator& adapter) {
    return waitFor([&] { return quietNow(adapter); }) && idle();
  }
  bool quiet() { return quiet(emulator); }

  // Connect on the Device page, as far as the version exchange and the
  // queries of the adapter's mode.
  bool connectByButton(const AdapterEmulator& adapter) {
    if (!showPage(0)) return false;
    click(window.btnConnDisconn());
    return waitFor([&] { return window.txtFWVersion()->text() == QLatin1String(" 1.2.0"); }) && quiet(adapter);
  }
  bool connectByButton() { return connectByButton(emulator); }
  // Activate UART Mode on the UART page.
  bool uartModeByButton(const AdapterEmulator& adapter) {
    if (!showPage(4)) return false;
    click(window.btnActivateUART());
    return waitFor([&] {
             return adapter.mode() == QLatin1String("UART") &&
                    window.btnActivateUART()->text() == QLatin1String("Deactivate UART Mode");
           }) &&
           quiet(adapter);
  }
  // Start UART Bridge on the UART page; true once the adapter bridges and
  // its answer has been read.
  bool startBridgeByButton() {
    if (!showPage(4)) return false;
    click(window.btnUARTStartStop());
    return waitFor([&] { return emulator.bridgeOpen(); }) && quiet() && bridgeCaption() == kRunning;
  }
  // IO0 in DIN (read with Update) and IO1 in the mode at `io1Row` of its
  // list (2 DOUT, 3 AOUT, 4 AIN); with `bridging`, UART mode and the bridge
  // started, and the IO page shown again.
  bool pinsSet(int io1Row, bool bridging = true) {
    if (!connectByButton() || !showPage(1)) return false;
    if (!pickRow(window.cboModeIO(0), 1) || !pickRow(window.cboModeIO(1), io1Row)) return false;
    QWidget* io1 = io1Row == 3   ? static_cast<QWidget*>(window.sldOutValueIO(1))
                   : io1Row == 4 ? window.btnUpdateValueIO(1)
                                 : window.btnSetHighIO(1);
    if (!waitFor([&] { return window.btnUpdateValueIO(0)->isVisible() && io1->isVisible(); }) || !quiet())
      return false;
    return !bridging || (uartModeByButton(emulator) && startBridgeByButton() && showPage(1));
  }
  bool pinsSetThenBridging(int io1Row) { return pinsSet(io1Row); }
  // The adapter holds its answer to the first of `pin`'s Update presses
  // while the button is pressed again until every ordinary place of the
  // queue is taken. (Nothing is answered meanwhile: the window reads no
  // reply while the presses run.)
  bool queueFilledByUpdates(int pin) {
    emulator.holdReply(QString("IO%1 VALUE ?").arg(pin));
    click(window.btnUpdateValueIO(pin));
    if (!waitFor([&] { return emulator.replyHeld(); })) return false;
    for (int i = 1; i < serialQueue::maxSize; ++i) click(window.btnUpdateValueIO(pin));
    return window.commandQueue().size() == serialQueue::maxSize && boxes.shown.isEmpty();
  }
  // An adapter in UART mode, connected, with the bridge started.
  bool bridgeRunning() {
    emulator.setMode("UART");
    return connectByButton() && startBridgeByButton();
  }
  // A target that talks without end through the bridge, its text arriving.
  bool targetTalking() {
    emulator.startStream(kTargetText, 100, 20, kEndlessMs);
    return waitFor([&] { return window.txtUartTraffic()->textLength() > 0; });
  }
  // Stop UART Bridge, which the adapter does not carry out: true once the
  // stop has reached it and the window shows the bridge running again.
  bool failedStopByButton() {
    const qsizetype stops = emulator.commands().count("+++UART0");
    click(window.btnUARTStartStop());
    return waitFor([&] { return emulator.commands().count("+++UART0") > stops && bridgeCaption() == kRunning; }) &&
           quiet();
  }
  // Presses Disconnect until the window reads "Connect": a press that stops
  // the bridge first, and whose stop fails, may leave it connected.
  bool disconnectByButton() {
    for (int press = 0; press < 3; ++press) {
      const qsizetype stops = emulator.commands().count("+++UART0");
      click(window.btnConnDisconn());
      waitFor([&] {
        return disconnected() ||
               (emulator.commands().count("+++UART0") > stops && bridgeCaption() == kRunning && quietNow(emulator));
      });
      if (disconnected()) return true;
    }
    return false;
  }
  // The first press of Exit or Disconnect, the application going on:
  // kQuit when it quit, else kKeptRunning once `settled` holds (kUndecided
  // when neither comes). Disconnect never quits; its outcome is read from
  // the window.
  QString pressToLeave(QPushButton* button, const std::function<bool()>& settled) {
    if (button == window.btnExit()) return outcomeOf([&] { click(button); }, settled);
    click(button);
    waitFor(settled);
    return kKeptRunning;
  }
  // A press of Exit or Disconnect that leaves at once: the application
  // quits, or the window reads "Connect" and has let go of the port. What
  // went otherwise, or nothing.
  QString leavesAtOnce(QPushButton* button) {
    if (button == window.btnExit()) return quits([&] { click(button); }) ? QString() : QStringLiteral("did not quit");
    click(button);
    if (!waitFor([&] { return disconnected(); })) return QStringLiteral("still connected");
    const int held = emulator.applicationDescriptors();
    return held == 0 ? QString() : QStringLiteral("the port is still held open (%1 descriptors)").arg(held);
  }
  // The port's name now leads to `adapter`, as when another adapter (or
  // the same one, started afresh) is plugged in where the last one was.
  bool replugAs(const AdapterEmulator& adapter) {
    unplug(port);
    if (!QFile::remove(port) || !QFile::link(adapter.portPath(), port)) return false;
    plug(port, "ZR1");
    if (!showPage(0) || !window.btnRefresh()->isEnabled()) return false;
    click(window.btnRefresh());
    return window.cboHostAdapterList()->count() == 1 && window.btnConnDisconn()->isEnabled();
  }
};

// A firmware manifest the update server hands out: `version`, at a file of
// its own whose checksum it gives.
QByteArray firmwareManifest(const TestHttpsServer& server, const QString& version) {
  const QByteArray firmware(5000, '\x5a');
  return QString("{\"version\":\"%1\",\"url\":\"%2\",\"checksum\":\"%3\"}")
      .arg(version, server.url("/fw/app.fig").toString(),
           QString(QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex()))
      .toUtf8();
}

// An adapter that answers the bridge's stop `delayMs` late, bridging on
// meanwhile.
void stopAnsweredLate(AdapterEmulator& adapter, int delayMs) {
  AdapterEmulator::Rule late;
  late.delayMs = delayMs;
  adapter.setRule("+++UART0", late);
}

// The two ways of leaving that stop a running bridge first, a row each.
void leavingButtonRows() {
  QTest::addColumn<QString>("button");
  QTest::newRow("Disconnect") << "btnConnDisconn";
  QTest::newRow("Exit") << "btnExit";
}

}  // namespace

class TestBridgeWindow : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() {
    // A quit closed the window that quit, which marks the application as
    // exiting: the next test starts a window of its own.
    App::isExit = false;
  }

  // Disconnect while the bridge runs: the stop goes first, and once the
  // window reads "Connect" the port is closed and the adapter has left
  // the bridge.
  void disconnectWhileBridgingClosesThePort() {
    BridgeWindow rig;
    QVERIFY(rig.bridgeRunning());
    QCOMPARE(rig.emulator.applicationDescriptors(), 1);
    rig.click(rig.window.btnConnDisconn());
    PATIENT_VERIFY(rig.disconnected());
    QVERIFY(rig.emulator.commands().contains("+++UART0"));
    QCOMPARE(rig.emulator.applicationDescriptors(), 0);
    QVERIFY(!rig.emulator.bridgeOpen());
  }

  // The adapter never answers the stop while the target talks on: the stop
  // is given up in its time all the same, the bridge is shown running and
  // its traffic goes on; a second press then leaves at once, the target
  // still talking.
  void unansweredStopWhileTheTargetTalks_data() { leavingButtonRows(); }
  void unansweredStopWhileTheTargetTalks() {
    QFETCH(QString, button);
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QPushButton* pressed = w.layoutHost().control<QPushButton>(button);
    QVERIFY(rig.bridgeRunning());
    rig.emulator.silenceCommand("+++UART0");
    QVERIFY(rig.targetTalking());
    // The stop has reached the adapter (the caption turned as it was sent),
    // and the window shows the bridge running again; or the window gave up
    // otherwise.
    const auto givenUp = [&] {
      return rig.disconnected() || !rig.emulator.streaming() ||
             (rig.emulator.commands().contains("+++UART0") && rig.bridgeCaption() == kRunning);
    };
    QCOMPARE(rig.pressToLeave(pressed, givenUp), kKeptRunning);
    QVERIFY2(rig.emulator.streaming(), "the stop was given up only once the target fell silent");
    QCOMPARE(rig.bridgeCaption(), kRunning);
    QCOMPARE(rig.connectCaption(), QStringLiteral("Disconnect"));
    const qsizetype shown = rig.traffic().size();
    PATIENT_VERIFY(rig.traffic().size() > shown + 1000);
    QCOMPARE(rig.leavesAtOnce(pressed), QString());
    QVERIFY2(rig.emulator.streaming(), "the second press waited for the target to fall silent");
  }

  // The window's settings and queries wait in the queue while the bridge
  // runs: an AOUT slider moved through 70 values with the keyboard, or a
  // pin's Update pressed 70 times, more than the queue takes. The newest
  // value replaces the one held, a query asked again is the one held:
  // nothing is refused, and text then sent reaches the target. Stop UART
  // Bridge, or Disconnect, still reaches the adapter: the bridge stops, the
  // adapter ends at the value the slider shows and is asked the pin's
  // value once, and after a Disconnect the next Connect finds it answering.
  void commandsHeldByTheBridgeNeverHoldBackItsStop_data() {
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("button");
    for (const char* fill : {"slider", "Update"}) {
      QTest::addRow("%s, Stop UART Bridge", fill) << fill << "btnUARTStartStop";
      QTest::addRow("%s, Disconnect", fill) << fill << "btnConnDisconn";
    }
  }
  void commandsHeldByTheBridgeNeverHoldBackItsStop() {
    QFETCH(QString, fill);
    QFETCH(QString, button);
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.pinsSetThenBridging(3));  // IO1 in AOUT, set with the slider
    QSlider* slider = w.sldOutValueIO(1);
    int shown = 0;
    if (fill == "slider") {
      rig.click(slider);
      shown = slider->value() + 70;
      for (int i = 0; i < 70; ++i) QTest::keyClick(slider, Qt::Key_Right);
    } else {
      for (int i = 0; i < 70; ++i) rig.click(w.btnUpdateValueIO(0));
    }
    QCOMPARE(rig.boxes.shown, QStringList{});
    QVERIFY(rig.showPage(4));
    rig.click(w.txtUartTransmit());
    QTest::keyClicks(w.txtUartTransmit(), "hello target");
    rig.click(w.btnUARTSend());
    PATIENT_COMPARE(rig.emulator.bridgeReceived(), QByteArray("hello target"));
    QCOMPARE(w.txtUartTransmit()->text(), QString());
    const qsizetype before = rig.emulator.commands().size();
    QVERIFY(rig.showPage(button == "btnUARTStartStop" ? 4 : 0));
    rig.click(w.layoutHost().control<QPushButton>(button));
    PATIENT_VERIFY(rig.emulator.commands().mid(before).contains("+++UART0") && !rig.emulator.bridgeOpen());
    QVERIFY2(!rig.emulator.bridgeReceived().contains("IO"), rig.emulator.bridgeReceived().constData());
    QVERIFY(!rig.traffic().contains("IO"));
    if (button == "btnConnDisconn") {
      PATIENT_VERIFY(rig.disconnected());
      QVERIFY(rig.connectByButton());
      QCOMPARE(rig.emulator.commands().filter("+FWVER").size(), 2);
      return;
    }
    PATIENT_COMPARE(rig.bridgeCaption(), kStopped);
    QVERIFY(rig.quiet());
    if (fill == "slider") {
      QCOMPARE(slider->value(), shown);
      QCOMPARE(w.txtValueIO(1)->text(), QString::number(shown));
      QCOMPARE(rig.emulator.commands().filter("IO1 VALUE ").last(), "IO1 VALUE " + QString::number(shown));
    } else {
      QCOMPARE(rig.emulator.commands().mid(before).count("IO0 VALUE ?"), 1);
    }
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // IO1 in AIN and the bridge started; IO1's Update pressed 75 times. The
  // query waits for the bridge's stop once: asked again, it asks nothing
  // new. Nothing is refused, and the text for the bridge and a step of the
  // LED's red level then reach the target at once. Once the bridge has
  // stopped, the adapter is asked IO1's value once.
  void queriesHeldByTheBridgeCrowdOutNothing() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.pinsSetThenBridging(4));  // IO1 in AIN
    for (int i = 0; i < 75; ++i) rig.click(w.btnUpdateValueIO(1));
    QVERIFY(rig.showPage(4));
    rig.click(w.txtUartTransmit());
    QTest::keyClicks(w.txtUartTransmit(), "hello target");
    rig.click(w.btnUARTSend());
    QVERIFY(rig.showPage(0));
    rig.click(w.sldrRed());
    QTest::keyClick(w.sldrRed(), Qt::Key_Right);
    const QByteArray led = QString("+LED %1 %2 %3\n")
                               .arg(w.sldrRed()->value())
                               .arg(w.sldrGreen()->value())
                               .arg(w.sldrBlue()->value())
                               .toUtf8();
    PATIENT_VERIFY(rig.emulator.bridgeReceived().endsWith(led));
    QVERIFY2(rig.emulator.bridgeReceived().startsWith("hello target"), rig.emulator.bridgeReceived().constData());
    QCOMPARE(w.txtUartTransmit()->text(), QString());
    QCOMPARE(rig.boxes.shown, QStringList{});
    const qsizetype before = rig.emulator.commands().size();
    QVERIFY(rig.showPage(4));
    rig.click(w.btnUARTStartStop());
    PATIENT_COMPARE(rig.bridgeCaption(), kStopped);
    QVERIFY(rig.quiet());
    QCOMPARE(rig.emulator.commands().mid(before), (QStringList{"+++UART0", "IO1 VALUE ?"}));
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // Update pressed while the adapter holds its answer, until every place
  // of the queue is taken: Set High or Set Low on a DOUT pin then cannot be
  // sent. The user is told, and the pin's field keeps what the adapter last
  // reported rather than a value it was never sent.
  void pinSettingRefusedForRoomLeavesTheValueShown_data() {
    QTest::addColumn<bool>("high");
    QTest::newRow("Set High") << true;
    QTest::newRow("Set Low") << false;
  }
  void pinSettingRefusedForRoomLeavesTheValueShown() {
    QFETCH(bool, high);
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.pinsSet(2, false));  // IO1 in DOUT
    // What the adapter last reported, which the press would change.
    const QString shown = w.txtValueIO(1)->text();
    QVERIFY2(shown != (high ? "1" : "0"), qPrintable(shown));
    QVERIFY(rig.queueFilledByUpdates(0));
    rig.click(high ? w.btnSetHighIO(1) : w.btnSetLowIO(1));
    QCOMPARE(rig.boxes.shown, QStringList{QString("Too many commands are waiting for the adapter: the command \"IO1 "
                                                  "VALUE %1\" was not sent. Please try again in a moment.")
                                              .arg(high ? "HIGH" : "LOW")});
    QCOMPARE(w.txtValueIO(1)->text(), shown);
  }

  // In UART mode, IO0's Update pressed while the adapter holds its answer,
  // until every place of the queue is taken; then Start UART Bridge. The
  // start has a place of its own: nothing is told, the page shows the
  // bridge starting, and once the adapter answers, the queries go out and
  // then the start, and the bridge runs.
  void startFindsItsPlaceWhileTheQueueIsFull() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.pinsSet(4, false));  // IO0 in DIN
    QVERIFY(rig.uartModeByButton(rig.emulator) && rig.showPage(1));
    const qsizetype before = rig.emulator.commands().size();
    QVERIFY(rig.queueFilledByUpdates(0));
    QVERIFY(rig.showPage(4));
    rig.click(w.btnUARTStartStop());
    QCOMPARE(rig.boxes.shown, QStringList{});
    QCOMPARE(rig.bridgeCaption(), kRunning);
    rig.emulator.releaseHeldReply();
    PATIENT_VERIFY(rig.emulator.bridgeOpen());
    QVERIFY(rig.quiet());
    QCOMPARE(rig.bridgeCaption(), kRunning);
    QCOMPARE(rig.emulator.commands().mid(before),
             QStringList(serialQueue::maxSize, QStringLiteral("IO0 VALUE ?")) << QStringLiteral("UART0 BEGIN"));
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // A slider moved through 80 values with the keyboard, as fast as the
  // window takes the keys: an AOUT value, a PWM duty, a PWM frequency and
  // the LED's red level. With the bridge running every setting of the pins
  // waits until it stops; without it the adapter takes 200 ms over each
  // answer. Either way nothing is refused, and once the bridge has stopped
  // the adapter ends at the value the page shows (the target, for the LED
  // levels the bridge passes on).
  void slidersAtAUsersFastestPace_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<bool>("bridging");
    for (const bool bridging : {false, true})
      for (const char* slider : {"IO1 AOUT value", "IO0 PWM duty", "IO0 PWM frequency", "LED red"})
        QTest::addRow("%s, %s", slider, bridging ? "bridge running" : "no bridge") << slider << bridging;
  }
  void slidersAtAUsersFastestPace() {
    QFETCH(QString, slider);
    QFETCH(bool, bridging);
    BridgeWindow rig;
    MainWindow& w = rig.window;
    // The slider, the field that shows its value (none for the LED) and
    // the command that sets it, up to the value.
    struct Moved {
      QSlider* slider;
      QLineEdit* field;
      QString command;
    };
    const QMap<QString, Moved> sliders{
        {"IO1 AOUT value", {w.sldOutValueIO(1), w.txtValueIO(1), "IO1 VALUE "}},
        {"IO0 PWM duty", {w.sldPWMDutyIO(0), w.txtPWMDutyIO(0), "IO0 VALUE "}},
        {"IO0 PWM frequency", {w.sldPWMFreqIO(0), w.txtPWMFreqIO(0), "IO0 PWMFREQ "}},
        {"LED red", {w.sldrRed(), nullptr, "+LED "}},
    };
    const Moved moved = sliders.value(slider);
    QVERIFY(rig.connectByButton() && rig.showPage(1));
    QVERIFY(pickRow(w.cboModeIO(0), 3));  // PWM; its partner IO2 is not
    QVERIFY(pickRow(w.cboModeIO(1), 3));  // AOUT
    PATIENT_VERIFY(w.sldPWMFreqIO(0)->isVisible() && w.sldOutValueIO(1)->isVisible());
    QVERIFY(rig.quiet());
    if (bridging) {
      QVERIFY(rig.uartModeByButton(rig.emulator) && rig.startBridgeByButton());
    } else {
      AdapterEmulator::Rule slow;
      slow.delayMs = 200;
      rig.emulator.setRule("", slow);
    }
    QVERIFY(rig.showPage(moved.field ? 1 : 0));
    rig.click(moved.slider);
    const int shown = moved.slider->value() + 80 * moved.slider->singleStep();
    for (int i = 0; i < 80; ++i) QTest::keyClick(moved.slider, Qt::Key_Right);
    QCOMPARE(moved.slider->value(), shown);
    if (bridging) {
      QVERIFY(rig.showPage(4));
      rig.click(w.btnUARTStartStop());
      PATIENT_COMPARE(rig.bridgeCaption(), kStopped);
    }
    QVERIFY(rig.quiet());
    QCOMPARE(rig.boxes.shown, QStringList{});
    if (moved.field) QCOMPARE(moved.field->text(), QString::number(shown));
    const QString levels = QString("%1 %2 %3").arg(shown).arg(w.sldrGreen()->value()).arg(w.sldrBlue()->value());
    const QString wanted = moved.command + (moved.field ? QString::number(shown) : levels);
    // The bridge passes the LED levels on to the target as they come.
    const QStringList reached = moved.field || !bridging
                                    ? rig.emulator.commands()
                                    : QString::fromUtf8(rig.emulator.bridgeReceived()).split('\n');
    const QStringList same = reached.filter(moved.command);
    QVERIFY2(!same.isEmpty() && same.last() == wanted, qPrintable(same.mid(same.size() - 3).join(" | ")));
  }

  // Update pressed while the adapter holds its answer, until every place of
  // the queue is taken; then IO0's PWM frequency is moved one step while its
  // partner IO2 shows PWM too. The refused frequency is told once; IO0's
  // slider and field go back to the frequency the adapter has, and IO2,
  // which follows only a frequency that was sent, keeps its own.
  void pwmFrequencyRefusedForRoomMovesNoPartner() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.connectByButton() && rig.showPage(1));
    QVERIFY(pickRow(w.cboModeIO(0), 3));  // PWM
    QVERIFY(pickRow(w.cboModeIO(2), 3));  // PWM
    QVERIFY(pickRow(w.cboModeIO(1), 1));  // DIN
    PATIENT_VERIFY(w.sldPWMFreqIO(0)->isVisible() && w.sldPWMFreqIO(2)->isVisible() &&
                   w.btnUpdateValueIO(1)->isVisible());
    QVERIFY(rig.quiet());
    const int partner = w.sldPWMFreqIO(2)->value();
    const QString partnerShown = w.txtPWMFreqIO(2)->text();
    QVERIFY(rig.queueFilledByUpdates(1));
    QSlider* slider = w.sldPWMFreqIO(0);
    const int held = slider->value();
    const QString heldShown = w.txtPWMFreqIO(0)->text();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(rig.boxes.shown, QStringList{QString("Too many commands are waiting for the adapter: the command \"IO0 "
                                                  "PWMFREQ %1\" was not sent. Please try again in a moment.")
                                              .arg(held + slider->singleStep())});
    QCOMPARE(slider->value(), held);
    QCOMPARE(w.txtPWMFreqIO(0)->text(), heldShown);
    QCOMPARE(w.sldPWMFreqIO(2)->value(), partner);
    QCOMPARE(w.txtPWMFreqIO(2)->text(), partnerShown);
  }

  // Each Device page button pressed while the bridge runs does, once the
  // adapter has answered the stop, what it does when no bridge runs: what
  // reaches the adapter, the waits, the list rebuilt once the adapter is
  // back from its restart (it leaves USB meanwhile), the count the rebuild
  // waits for, and the firmware the update server is asked for.
  void deviceButtonsDoTheirOwnWorkAfterTheStop_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("outcome");
    const auto row = [](const char* name, const char* button, const char* sent, const char* slept,
                        const char* connect, int count, const char* asked) {
      QTest::newRow(name) << button
                          << QStringList{QString("sent: ") + sent, QString("slept: ") + slept,
                                         QString("rows: 1, ") + connect, QString("count: %1").arg(count),
                                         QString("asked: ") + asked};
    };
    row("Reset", "btnReset", "+RESET", "1000", "Connect", 1, "");
    row("Bootloader", "btnBtldr", "+BTLDR", "1000 1500", "Connect", 1, "");
    row("Update FW", "btnCheckForFWUpdate", "", "", "Disconnect", 1, "/fw/zeru/latest/latest.json");
    row("Switch to DAPLink", "btnSwitchDap", "", "", "Disconnect", 0, "/fw/zeru/latest/latest_dap.json");
    row("Disconnect", "btnConnDisconn", "", "", "Connect", 1, "");
  }
  void deviceButtonsDoTheirOwnWorkAfterTheStop() {
    QFETCH(QString, button);
    QFETCH(QStringList, outcome);
    for (const bool bridging : {false, true}) {
      LocalUpdateServer local;
      BridgeWindow rig;
      MainWindow& w = rig.window;
      // The window trusts the test server before it first asks it.
      w.tavriCDN()->addCaCertificates({local.certs.ca()});
      QString error;
      QVERIFY2(local.start(&error), qPrintable(error));
      local.server->answer("/fw/zeru/latest/latest.json", 200, firmwareManifest(*local.server, "1.2.0"));
      local.server->answer("/fw/zeru/latest/latest_dap.json", 200, firmwareManifest(*local.server, "0.0.1"));
      // The adapter leaves USB as it restarts, and is back by the list's
      // next look.
      rig.onSleep = [&rig, connectRigSleep = rig.onSleep, gone = false](int ms) mutable {
        connectRigSleep(ms);
        if (ms == 1000 && !rig.finalCommandSeen.isEmpty() && !gone) {
          rig.unplug(rig.port);
          gone = true;
        } else if (ms == discoveryPauseMs && gone) {
          rig.plug(rig.port, "ZR1");
          gone = false;
        }
      };
      rig.emulator.setMode("UART");
      QVERIFY(rig.connectByButton());
      if (bridging) QVERIFY(rig.startBridgeByButton());
      PATIENT_VERIFY(local.server->requests().contains("/fw/zeru/latest/latest.json") &&
                     !downloadGoing(*w.tavriCDN()));
      QVERIFY(rig.showPage(0));
      rig.boxes.dialogAnswers = {false};  // an offered update is declined
      const qsizetype sent = rig.emulator.commands().size(), asked = local.server->requests().size();
      const qsizetype told = rig.boxes.shown.size() + qsizetype(rig.boxes.dialogs.size());
      rig.sleeps.clear();
      rig.click(w.layoutHost().control<QPushButton>(button));
      // The update server's answer is told (a box, or the offer), or the
      // window has ended the connection.
      PATIENT_VERIFY(rig.boxes.shown.size() + qsizetype(rig.boxes.dialogs.size()) > told || rig.disconnected());
      QVERIFY(!rig.emulator.bridgeOpen());
      QStringList slept;
      for (const int ms : rig.sleeps)
        if (ms != discoveryPauseMs) slept << QString::number(ms);
      QStringList commands = rig.emulator.commands().mid(sent);
      commands.removeAll("+++UART0");
      const QString connect = rig.connectCaption() + (w.btnConnDisconn()->isEnabled() ? "" : " (disabled)");
      const QStringList got{"sent: " + commands.join(' '), "slept: " + slept.join(' '),
                            QString("rows: %1, %2").arg(rig.rows().size()).arg(connect),
                            "count: " + QString::number(w.deviceCountBeforeReset),
                            "asked: " + local.server->requests().mid(asked).filter("/fw/").join(' ')};
      QCOMPARE(got, outcome);
    }
  }

  // Exit pressed while the bridge runs, and Start UART Bridge pressed while
  // the adapter holds back its answer to the stop: the press changes
  // nothing, and the Exit is not cancelled. The application quits once the
  // stop is answered, the adapter no longer bridging.
  void startWhileExitWaitsForTheStop() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    rig.emulator.holdReply("+++UART0");
    const auto press = [&] {
      rig.click(w.btnExit());
      QVERIFY(waitFor([&] { return rig.emulator.replyHeld(); }));
      QCOMPARE(rig.bridgeCaption(), kStopped);
      // The page shows the bridge stopped, yet offers no start while the
      // Exit waits: as a screen reader reads it, the button is unavailable.
      QAccessibleInterface* button = QAccessible::queryAccessibleInterface(w.btnUARTStartStop());
      QVERIFY(button && button->state().disabled);
      rig.click(w.btnUARTStartStop());
      QCOMPARE(rig.bridgeCaption(), kStopped);
      rig.emulator.releaseHeldReply();
    };
    // Started again instead: the adapter bridges once more.
    const auto startedAgain = [&] {
      return rig.emulator.commands().count("UART0 BEGIN") > 1 && rig.quietNow(rig.emulator);
    };
    QCOMPARE(outcomeOf(press, startedAgain), kQuit);
    QVERIFY(!rig.emulator.bridgeOpen());
    QCOMPARE(rig.emulator.commands().count("UART0 BEGIN"), 1);
    QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
  }

  // Update FW pressed; while the update server is being asked, the user
  // enters UART mode and starts the bridge. Continuing the update stops
  // the bridge first: the reboot command goes to the adapter, never to the
  // target, and the adapter is not left bridging.
  void firmwareUpdateStopsABridgeOpenedMeanwhile() {
    LocalUpdateServer local;
    const QString manifestPath = "/fw/zeru/latest/latest.json";
    const QByteArray firmware(5000, '\x5a');
    const auto manifest = [&](const QString& version) {
      return QString("{\"version\":\"%1\",\"url\":\"%2\",\"checksum\":\"%3\"}")
          .arg(version, local.server->url("/fw/app.fig").toString(),
               QString(QCryptographicHash::hash(firmware, QCryptographicHash::Sha256).toHex()))
          .toUtf8();
    };
    BridgeWindow rig;
    MainWindow& w = rig.window;
    // The window trusts the test server before it first asks it.
    w.tavriCDN()->addCaCertificates({local.certs.ca()});
    QString error;
    QVERIFY2(local.start(&error), qPrintable(error));
    local.server->answer("/fw/app.fig", 200, firmware);
    // The check that Connect makes finds nothing newer.
    local.server->answer(manifestPath, 200, manifest("1.2.0"));
    // The reboot command is written, as a command or into the bridge, and
    // what the adapter answers has come in.
    rig.onSleep = [&](int ms) {
      if (ms != 1000) return;
      waitAsleep([&] {
        return rig.emulator.bridgeReceived().contains("+BTLDR") ||
               (rig.emulator.commands().contains("+BTLDR") &&
                rig.emulator.commandsAnswered() == rig.emulator.commands().size() &&
                w.COMPort().receivedTotal() >= rig.emulator.bytesWritten());
      });
    };
    QVERIFY(rig.connectByButton());
    PATIENT_VERIFY(local.server->requests().contains(manifestPath) && !downloadGoing(*w.tavriCDN()));
    local.server->answer(manifestPath, TestHttpsServer::Answer{.silent = true});
    rig.click(w.btnCheckForFWUpdate());
    PATIENT_COMPARE(local.server->held(manifestPath), 1);
    QVERIFY(rig.uartModeByButton(rig.emulator));
    QVERIFY(rig.startBridgeByButton());
    local.server->release(manifestPath, TestHttpsServer::Answer{.body = manifest("1.2.4")});
    PATIENT_COMPARE(int(rig.boxes.dialogs.size()), 1);  // the offer, answered Continue
    PATIENT_VERIFY(rig.emulator.commands().contains("+BTLDR") || rig.emulator.bridgeReceived().contains("+BTLDR"));
    PATIENT_VERIFY(rig.disconnected() && !downloadGoing(*w.tavriCDN()));
    QVERIFY2(!rig.emulator.bridgeReceived().contains("+BTLDR"), rig.emulator.bridgeReceived().constData());
    QVERIFY(!rig.traffic().contains("+BTLDR"));
    const QStringList commands = rig.emulator.commands();
    QVERIFY2(commands.contains("+BTLDR"), qPrintable(commands.join(" | ")));
    const qsizetype stop = commands.lastIndexOf("+++UART0");
    QVERIFY2(stop >= 0 && stop < commands.indexOf("+BTLDR"), qPrintable(commands.join(" | ")));
    QVERIFY(!rig.emulator.bridgeOpen());
  }

  // The baud field left with the rate the adapter reported, as it showed
  // it or typed again, sends nothing; a new rate goes out once, and once
  // the adapter has reported it, leaving the field with it sends nothing
  // either.
  void baudFieldSendsOnlyANewRate() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    rig.emulator.setMode("UART");
    QVERIFY(rig.connectByButton() && rig.showPage(4));
    QCOMPARE(w.txtUartBaudRate()->text(), QStringLiteral("9600"));
    const auto leaveWith = [&](const QString& typed) {
      rig.click(w.txtUartBaudRate());
      if (!typed.isEmpty()) {
        QTest::keyClick(w.txtUartBaudRate(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.txtUartBaudRate(), typed);
      }
      QTest::keyClick(w.txtUartBaudRate(), Qt::Key_Tab);
      QVERIFY(!w.txtUartBaudRate()->hasFocus());
      QVERIFY(rig.quiet());
    };
    leaveWith(QString());
    leaveWith("9600");
    QCOMPARE(rig.emulator.commands().filter("UART0 BAUD "), QStringList{"UART0 BAUD ?"});
    leaveWith("19200");
    leaveWith(QString());
    leaveWith("19200");
    QCOMPARE(rig.emulator.commands().filter("UART0 BAUD "),
             QStringList({"UART0 BAUD ?", "UART0 BAUD 19200", "UART0 BAUD ?"}));
    QCOMPARE(w.txtUartBaudRate()->text(), QStringLiteral("19200"));
  }

  // A new rate typed into the baud field, and Start UART Bridge clicked
  // with the focus still there: the rate reaches the adapter before the
  // bridge opens, and the query of the rate waits until the bridge has
  // stopped. Nothing of it goes to the target.
  void baudFieldLeftByStartingTheBridge() {
    ScriptedFileDialogs dialogs;
    QTemporaryDir dir;
    BridgeWindow rig;
    MainWindow& w = rig.window;
    rig.emulator.setMode("UART");
    QVERIFY(rig.connectByButton());
    QVERIFY(rig.showPage(4));
    // The adapter runs its UART at the rate nearest to the one asked for.
    rig.emulator.setRule("UART0 BAUD ?", AdapterEmulator::Rule{.reply = "-UART0 BAUD 19231"});
    rig.click(w.txtUartBaudRate());
    QVERIFY(w.txtUartBaudRate()->hasFocus());
    QTest::keyClick(w.txtUartBaudRate(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.txtUartBaudRate(), "19200");
    rig.click(w.btnUARTStartStop());
    PATIENT_VERIFY(rig.emulator.bridgeOpen());
    // Everything sent has been dealt with; the query of the rate, if it has
    // not gone out, waits in the queue for the bridge to close.
    const auto onlyTheQueryWaits = [&] {
      const SerialCommandPtr waiting = w.commandQueue().peek();
      return w.commandQueue().size() == 0 || (w.commandQueue().size() == 1 && waiting->cmd == "UART0 BAUD ?");
    };
    PATIENT_VERIFY(rig.emulator.commandsAnswered() == rig.emulator.commands().size() &&
                   w.COMPort().receivedTotal() >= rig.emulator.bytesWritten() && onlyTheQueryWaits());
    QVERIFY2(!rig.emulator.bridgeReceived().contains("UART0 BAUD"), rig.emulator.bridgeReceived().constData());
    QVERIFY(!rig.traffic().contains("UART0 BAUD"));
    dialogs.answer = dir.filePath("uart.txt");
    rig.click(w.btnUARTSaveLog());
    QFile saved(dialogs.answer);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(!saved.readAll().contains("UART0 BAUD"));
    const QStringList commands = rig.emulator.commands();
    QVERIFY2(commands.contains("UART0 BAUD 19200") &&
                 commands.indexOf("UART0 BAUD 19200") < commands.lastIndexOf("UART0 BEGIN"),
             qPrintable(commands.join(" | ")));
    const qsizetype queries = commands.count("UART0 BAUD ?");
    rig.click(w.btnUARTStartStop());
    PATIENT_VERIFY(!rig.emulator.bridgeOpen() && rig.bridgeCaption() == kStopped);
    PATIENT_VERIFY(rig.emulator.commands().count("UART0 BAUD ?") > queries);
    PATIENT_COMPARE(w.txtUartBaudRate()->text(), QStringLiteral("19231"));
    QVERIFY(!rig.emulator.bridgeReceived().contains("UART0 BAUD"));
  }

  // A stop that failed (refused, or never answered) and the session ended
  // (Disconnect, or the adapter unplugged). The next session, with an
  // adapter that does not bridge, shows the bridge stopped, and starting
  // it starts it.
  void nextSessionAfterAFailedStop_data() {
    QTest::addColumn<QString>("stop");
    QTest::addColumn<bool>("unplugged");
    for (const QString stop : {"-NG", "unanswered"}) {
      QTest::addRow("%s, Disconnect", qPrintable(stop)) << stop << false;
      QTest::addRow("%s, unplugged", qPrintable(stop)) << stop << true;
    }
  }
  void nextSessionAfterAFailedStop() {
    QFETCH(QString, stop);
    QFETCH(bool, unplugged);
    AdapterEmulator fresh;
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    if (stop == "-NG") rig.emulator.failCommand("+++UART0");
    else rig.emulator.silenceCommand("+++UART0");
    QVERIFY(rig.failedStopByButton());
    if (unplugged) {
      rig.unplug(rig.port);
      rig.emulator.unplug();
      PATIENT_VERIFY(rig.disconnected());
      QCOMPARE(rig.boxes.shown, QStringList{kUnplugged});
    } else {
      QVERIFY(rig.disconnectByButton());
    }
    QVERIFY(rig.replugAs(fresh));
    QVERIFY(rig.connectByButton(fresh));
    QVERIFY(rig.uartModeByButton(fresh));
    QCOMPARE(rig.bridgeCaption(), kStopped);
    QCOMPARE(rig.uartSettingsEnabled(), QList<bool>(4, true));
    const qsizetype before = fresh.commands().size();
    rig.click(w.btnUARTStartStop());
    PATIENT_VERIFY(fresh.commands().size() > before);
    QCOMPARE(fresh.commands().mid(before).first(), QStringLiteral("UART0 BEGIN"));
    PATIENT_VERIFY(fresh.bridgeOpen());
    QVERIFY(!fresh.commands().contains("+++UART0"));
  }

  // Stop UART Bridge, which the adapter refuses 400 ms later, and a second
  // press of the button 0.15 s after the first: the adapter bridges on, as
  // the window then knows, and no start command reaches the target.
  void quickSecondPressAfterARefusedStop() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    AdapterEmulator::Rule refusedLate{.kind = AdapterEmulator::Rule::Fail, .delayMs = 400};
    rig.emulator.setRule("+++UART0", refusedLate);
    QElapsedTimer sincePress;
    rig.click(w.btnUARTStartStop());
    sincePress.start();
    PATIENT_VERIFY(rig.emulator.commands().contains("+++UART0"));
    QTest::qWait(std::max<int>(0, 150 - int(sincePress.elapsed())));
    rig.click(w.btnUARTStartStop());
    PATIENT_VERIFY(rig.emulator.commandsAnswered() == rig.emulator.commands().size());
    QVERIFY(rig.quiet());
    QVERIFY2(!rig.emulator.bridgeReceived().contains("UART0 BEGIN"), rig.emulator.bridgeReceived().constData());
    QVERIFY(!rig.traffic().contains("UART0 BEGIN"));
    QCOMPARE(rig.bridgeCaption(), kRunning);
    QVERIFY(rig.emulator.bridgeOpen());
  }

  // Activate SPI Mode pressed while the bridge runs: the stop goes first,
  // and the adapter answers it 700 ms late, behind a "-OK" the target
  // prints as the stop arrives, alone or after a line of its own, and then
  // falls quiet. The mode follows all the same: the footer reads SPI and
  // the SPI page shows the adapter's clock, nothing given up. Behind the
  // target's line, the "-OK" taken for the stop may be the target's: the
  // adapter's own answer, come later, is no reply of the commands after it,
  // each gets its own and none is read as an unexpected reply. (A "-OK"
  // alone, the first byte after the stop, cannot be told from the
  // adapter's answer, as the protocol carries no ids: the adapter's own is
  // then taken for the reply of the command waiting, and the queries the
  // mode's reply asks again set the page right.)
  void lateStopAnswerBehindATargetOk_data() {
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<bool>("eachItsOwnReply");
    QTest::newRow("-OK alone") << QByteArray("-OK\r\n") << false;
    QTest::newRow("behind a target line") << QByteArray("T1 target line\r\n-OK\r\n") << true;
  }
  void lateStopAnswerBehindATargetOk() {
    QFETCH(QByteArray, printed);
    QFETCH(bool, eachItsOwnReply);
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    // A busy adapter: each command is answered 50 ms after it came, the
    // mode switch 200 ms, and the stop 700 ms.
    rig.emulator.setRule("", AdapterEmulator::Rule{.delayMs = 50});
    rig.emulator.setRule("SPI0 CLK ?", AdapterEmulator::Rule{.reply = "-SPI0 CLK 4000000", .delayMs = 50});
    rig.emulator.setRule("+MODE 0 SPI", AdapterEmulator::Rule{.delayMs = 200});
    rig.emulator.setRule("+++UART0", AdapterEmulator::Rule{.delayMs = 700});
    rig.emulator.targetPrints("+++UART0", {{0, printed}});
    QVERIFY(rig.showPage(2));
    rig.log.clear();
    rig.click(w.btnActivateSPI());
    PATIENT_VERIFY(rig.emulator.mode() == "SPI" && !rig.emulator.bridgeOpen());
    QVERIFY(rig.quiet());
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: SPI"));
    QCOMPARE(w.cboSPIClockFreq()->currentText(), QStringLiteral("4MHz"));
    QCOMPARE(w.tavri()->repliesGivenUp(), 0);
    if (!eachItsOwnReply) return;
    QVERIFY(rig.traffic().contains("T1 target line"));
    for (const QString& e : rig.log.entries()) QVERIFY2(!e.contains("Unexpected reply"), qPrintable(e));
  }

  // Deactivate UART Mode pressed while the bridge runs, every command
  // answered 400 ms late, and the target prints "-OK" alone as the stop
  // reaches the adapter. That "-OK" is taken for the stop's answer (the
  // protocol carries no ids), and the adapter's own answer then for the
  // mode switch's; but the switch's own "-OK", come next, is no value of
  // the mode query behind it: it is set aside, the query takes the
  // adapter's mode, and the page ends reading IO, as the adapter is.
  void deactivateUartBehindATargetOkAlone() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    rig.emulator.setRule("", AdapterEmulator::Rule{.delayMs = 400});
    rig.emulator.targetPrints("+++UART0", {{0, QByteArray("-OK\r\n")}});
    QVERIFY(rig.showPage(4));
    rig.log.clear();
    rig.click(w.btnActivateUART());  // Deactivate UART Mode
    PATIENT_VERIFY(rig.emulator.mode() == "IO" && !rig.emulator.bridgeOpen());
    PATIENT_VERIFY(rig.emulator.commands().count("+MODE 0 ?") >= 1);
    QVERIFY(rig.quiet());
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: IO"));
    QCOMPARE(w.btnActivateUART()->text(), QStringLiteral("Activate UART Mode"));
    for (const QString& e : rig.log.entries()) QVERIFY2(!e.contains("Unexpected reply"), qPrintable(e));
  }

  // The adapter refuses the stop that Exit or Disconnect sends first: the
  // bridge is shown running and nothing else happens; a second press then
  // leaves at once.
  void refusedStopKeepsTheWindow_data() { leavingButtonRows(); }
  void refusedStopKeepsTheWindow() {
    QFETCH(QString, button);
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QPushButton* pressed = w.layoutHost().control<QPushButton>(button);
    QVERIFY(rig.bridgeRunning());
    rig.emulator.failCommand("+++UART0");
    const auto refused = [&] {
      return rig.emulator.commands().contains("+++UART0") &&
             (rig.disconnected() || (rig.bridgeCaption() == kRunning && rig.quietNow(rig.emulator)));
    };
    QCOMPARE(rig.pressToLeave(pressed, refused), kKeptRunning);
    QCOMPARE(rig.connectCaption(), QStringLiteral("Disconnect"));
    QCOMPARE(rig.bridgeCaption(), kRunning);
    QVERIFY(rig.emulator.bridgeOpen());
    QCOMPARE(rig.leavesAtOnce(pressed), QString());
  }

  // The Connect that ends without an adapter: unplugged while it answers
  // the version query, or silent. The user is told once, in words that say
  // what happened, and the window reads "Connect". Ended by the user's own
  // Disconnect before the adapter answers, it tells nothing.
  void connectThatEndsWithoutAnAdapter_data() {
    QTest::addColumn<bool>("unplugged");
    QTest::addColumn<bool>("unpluggedWhileRead");
    QTest::addColumn<bool>("disconnectPressed");
    QTest::newRow("unplugged during the version query") << true << false << false;
    QTest::newRow("no answer to the version query") << false << false << false;
    QTest::newRow("no answer, unplugged while that is read") << false << true << false;
    QTest::newRow("Disconnect pressed during the version query") << false << false << true;
  }
  void connectThatEndsWithoutAnAdapter() {
    QFETCH(bool, unplugged);
    QFETCH(bool, unpluggedWhileRead);
    QFETCH(bool, disconnectPressed);
    BridgeWindow rig;
    MainWindow& w = rig.window;
    // Each box is read for longer than a reply is waited for.
    ReadMessageBoxes reading(rig.boxes, 2000);
    if (unpluggedWhileRead)
      reading.whileRead = [&] {
        rig.unplug(rig.port);
        rig.emulator.unplug();
      };
    if (unplugged) rig.emulator.holdReply("+FWVER");
    else rig.emulator.silenceCommand("+FWVER");
    QVERIFY(rig.showPage(0));
    rig.click(w.btnConnDisconn());
    PATIENT_VERIFY(rig.emulator.commands().contains("+FWVER"));
    if (unplugged) {
      PATIENT_VERIFY(rig.emulator.replyHeld());
      rig.unplug(rig.port);
      rig.emulator.unplug();
    }
    if (disconnectPressed) {
      // An LED level set meanwhile waits behind the query, so the window is
      // still connected when the query is given up; the user's own
      // Disconnect, which that follows, tells nothing.
      QTest::keyClick(w.sldrRed(), Qt::Key_Right);
      rig.click(w.btnConnDisconn());
    }
    PATIENT_VERIFY(rig.disconnected());
    // Longer than a reply is waited for: anything still to follow has come.
    QTest::qWait(2000);
    const QString told = unplugged           ? kUnplugged
                         : disconnectPressed ? QString()
                                             : "The adapter did not answer, please check connection\n\n" +
                                                   rig.port + ": no answer from the adapter";
    QCOMPARE(rig.boxes.shown.join(" | "), told);
    QVERIFY(rig.disconnected());
  }

  // A stop given up keeps its action for an answer that may still come late;
  // once that can no longer be, a line of the target's that ends in "-OK"
  // before a pause is the target's: the bridge runs on, and the action does
  // not go to the target.
  void aLateLookingLineLongAfterTheStopIsTheTargets() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    rig.emulator.silenceCommand("+++UART0");
    QVERIFY(rig.showPage(4));
    rig.click(w.btnActivateUART());  // Deactivate UART Mode, once the bridge has stopped
    PATIENT_VERIFY(rig.emulator.commands().contains("+++UART0") && rig.bridgeCaption() == kRunning);
    QTest::qWait(int(UartBridge::lateAnswerLimit.count()) + 500);
    rig.emulator.send("self-test PASS-OK\r\n");
    PATIENT_VERIFY(rig.traffic().endsWith("self-test PASS-OK\n"));
    QCOMPARE(rig.bridgeCaption(), kRunning);
    QVERIFY(rig.emulator.bridgeOpen());
    QTest::qWait(500);
    QVERIFY2(!rig.emulator.bridgeReceived().contains("+MODE"), rig.emulator.bridgeReceived().constData());
  }

  // The adapter was left bridging (its stop never answered, Disconnect
  // pressed again) and its target prints a line now and then: the next
  // Connect takes none of those lines for the adapter's answers, and tells
  // that the adapter did not answer.
  void connectToAnAdapterLeftBridging() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    rig.emulator.silenceCommand("+++UART0");
    QTimer talk;
    QObject::connect(&talk, &QTimer::timeout, [&] { rig.emulator.send("Zeru target 0123456789\r\n"); });
    talk.start(300);
    QVERIFY(rig.disconnectByButton());
    QVERIFY(rig.emulator.bridgeOpen());
    QVERIFY(rig.showPage(0));
    PATIENT_VERIFY(w.btnConnDisconn()->isEnabled());
    rig.boxes.shown.clear();
    rig.click(w.btnConnDisconn());
    PATIENT_VERIFY(!rig.boxes.shown.isEmpty());
    QCOMPARE(rig.boxes.shown, QStringList{"The adapter did not answer, please check connection\n\n" + rig.port +
                                          ": no answer from the adapter"});
    PATIENT_VERIFY(rig.disconnected());
    for (QLabel* version : {w.txtFWVersion(), w.txtHWVersion(), w.txtCMDVersion()}) QCOMPARE(version->text(), QString());
  }

  // An adapter left bridging by an earlier session, whose target talks
  // without a pause (about 115200 baud): Connect writes the version query
  // to the target, which answers nothing. The window tells that the adapter
  // did not answer, in the time a reply is waited for, not after piling up
  // the target's text, and reads "Connect" again.
  void connectToAnAdapterLeftBridgingWhoseTargetNeverPauses() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    rig.emulator.startBridging();
    rig.emulator.startStream(kTargetText, 64, 5, kEndlessMs);
    QVERIFY(rig.showPage(0));
    rig.click(w.btnConnDisconn());
    PATIENT_VERIFY(!rig.boxes.shown.isEmpty());
    QCOMPARE(rig.boxes.shown, QStringList{"The adapter did not answer, please check connection\n\n" + rig.port +
                                          ": no answer from the adapter"});
    PATIENT_VERIFY(rig.disconnected());
    QVERIFY(rig.emulator.bridgeReceived().startsWith("+FWVER\n"));
    rig.emulator.stopStream();
  }

  // Stop, then Start again before the adapter has answered the stop: the
  // page shows the bridge running, and what the user sends meanwhile
  // reaches the target once the bridge has opened again.
  void textSentWhileTheBridgeStartsAgain() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    AdapterEmulator::Rule late;
    late.delayMs = 400;
    rig.emulator.setRule("+++UART0", late);
    rig.click(w.btnUARTStartStop());
    QCOMPARE(rig.bridgeCaption(), kStopped);
    rig.click(w.btnUARTStartStop());
    QCOMPARE(rig.bridgeCaption(), kRunning);
    w.txtUartTransmit()->setText("hello target");
    rig.click(w.btnUARTSend());
    PATIENT_VERIFY(rig.emulator.commands().count("UART0 BEGIN") == 2 && rig.emulator.bridgeOpen());
    PATIENT_COMPARE(rig.emulator.bridgeReceived(), QByteArray("hello target"));
    QCOMPARE(rig.bridgeCaption(), kRunning);
  }

  // An adapter that takes 0.7 s over its answer to "UART0 BEGIN", past the
  // half second other commands get: the start is waited for, the page shows
  // the bridge running as the adapter runs it, and its stop closes it.
  void lateAnswerToTheStart() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    rig.emulator.setMode("UART");
    QVERIFY(rig.connectByButton() && rig.showPage(4));
    AdapterEmulator::Rule late;
    late.delayMs = 700;
    rig.emulator.setRule("UART0 BEGIN", late);
    rig.click(w.btnUARTStartStop());
    PATIENT_VERIFY(rig.emulator.bridgeOpen());
    QVERIFY(rig.quiet());
    QCOMPARE(rig.bridgeCaption(), kRunning);
    QCOMPARE(w.tavri()->repliesGivenUp(), 0);
    rig.click(w.btnUARTStartStop());
    PATIENT_VERIFY(!rig.emulator.bridgeOpen() && rig.bridgeCaption() == kStopped);
    QVERIFY(rig.quiet());
    QCOMPARE(rig.bridgeCaption(), kStopped);
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // Stop, then Start again, and the adapter never answers the stop: once it
  // is given up the bridge reads as running after a failed stop, and each
  // way out of it (Stop UART Bridge, Disconnect, Exit) sends a stop of its
  // own, which the adapter carries out this time.
  void unansweredStopAfterStartAgain_data() {
    leavingButtonRows();
    QTest::newRow("Stop UART Bridge") << "btnUARTStartStop";
  }
  void unansweredStopAfterStartAgain() {
    QFETCH(QString, button);
    BridgeWindow rig;
    AdapterEmulator::Rule silentOnce{.kind = AdapterEmulator::Rule::Silent, .times = 1};
    rig.emulator.setRule("+++UART0", silentOnce);
    QVERIFY(rig.bridgeRunning());
    MainWindow& w = rig.window;
    rig.click(w.btnUARTStartStop());
    rig.click(w.btnUARTStartStop());
    PATIENT_VERIFY(w.tavri()->repliesGivenUp() == 1 && rig.quietNow(rig.emulator));
    QCOMPARE(rig.bridgeCaption(), kRunning);
    QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
    QCOMPARE(rig.emulator.commands().count("UART0 BEGIN"), 1);
    QVERIFY(rig.emulator.bridgeOpen());
    QPushButton* pressed = w.layoutHost().control<QPushButton>(button);
    if (pressed == w.btnExit()) {
      QVERIFY(quits([&] { rig.click(pressed); }));
    } else {
      rig.click(pressed);
      PATIENT_VERIFY(pressed == w.btnConnDisconn() ? rig.disconnected() : rig.bridgeCaption() == kStopped);
    }
    PATIENT_VERIFY(!rig.emulator.bridgeOpen());
    QCOMPARE(rig.emulator.commands().count("+++UART0"), 2);
    QCOMPARE(rig.emulator.commands().count("UART0 BEGIN"), 1);
  }

  // Stop UART Bridge, which the adapter answers 1.0 s late while its target
  // is silent: the stop is waited for, so the page never shows the bridge
  // running again before the answer, and the bridge ends stopped.
  void stopAnsweredLateIsWaitedFor() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    stopAnsweredLate(rig.emulator, 1000);
    QStringList captions;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (captions.isEmpty() || captions.last() != rig.bridgeCaption()) captions << rig.bridgeCaption();
    });
    watch.start(5);
    rig.click(w.btnUARTStartStop());
    PATIENT_VERIFY(rig.emulator.commands().contains("+++UART0") && !rig.emulator.bridgeOpen() &&
                   rig.quietNow(rig.emulator));
    QVERIFY(rig.quiet());
    watch.stop();
    QCOMPARE(captions, QStringList{kStopped});
    QCOMPARE(w.tavri()->repliesGivenUp(), 0);
  }

  // Stop UART Bridge, answered 1.0 s late, and Start UART Bridge 0.2 s
  // after it: the start follows the stop's answer, and the adapter ends
  // bridging, as the page shows.
  void startSoonAfterALateAnsweredStop() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    stopAnsweredLate(rig.emulator, 1000);
    QElapsedTimer sincePress;
    rig.click(w.btnUARTStartStop());
    sincePress.start();
    PATIENT_VERIFY(rig.emulator.commands().contains("+++UART0"));
    QTest::qWait(std::max<int>(0, 200 - int(sincePress.elapsed())));
    QCOMPARE(rig.bridgeCaption(), kStopped);
    rig.click(w.btnUARTStartStop());
    PATIENT_VERIFY(rig.emulator.commands().count("UART0 BEGIN") == 2 && rig.emulator.bridgeOpen());
    QVERIFY(rig.quiet());
    QCOMPARE(rig.bridgeCaption(), kRunning);
    QVERIFY(rig.emulator.bridgeOpen());
  }

  // Disconnect while the bridge runs, its stop answered 1.0 s late, and the
  // bridge button pressed again and again meanwhile: no second stop goes
  // out, the stop's "-OK" never shows as the target's text, and the window
  // disconnects.
  void nothingMoreOfTheBridgeDuringDisconnectsStop() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    stopAnsweredLate(rig.emulator, 1000);
    QTimer presses;
    QObject::connect(&presses, &QTimer::timeout, [&] { rig.click(w.btnUARTStartStop()); });
    rig.click(w.btnConnDisconn());
    presses.start(100);
    PATIENT_VERIFY(rig.disconnected());
    presses.stop();
    QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
    QVERIFY2(!rig.traffic().contains("-OK"), qPrintable(rig.traffic()));
    QVERIFY(!rig.emulator.bridgeOpen());
  }

  // Start UART Bridge, Exit, then Disconnect, each a moment after the one
  // before, with the stop answered at once or late: the Exit asked for
  // first stands, and the application quits, the adapter no longer
  // bridging.
  void exitAfterStartStandsAgainstDisconnect_data() {
    QTest::addColumn<int>("stopMs");
    QTest::addColumn<int>("apartMs");
    for (const int stopMs : {0, 300, 1000})
      for (const int apartMs : {20, 100})
        QTest::addRow("stop answered after %d ms, presses %d ms apart", stopMs, apartMs) << stopMs << apartMs;
  }
  void exitAfterStartStandsAgainstDisconnect() {
    QFETCH(int, stopMs);
    QFETCH(int, apartMs);
    BridgeWindow rig;
    MainWindow& w = rig.window;
    rig.emulator.setMode("UART");
    QVERIFY(rig.connectByButton() && rig.showPage(4));
    if (stopMs > 0) stopAnsweredLate(rig.emulator, stopMs);
    QTimer exitPress, disconnectPress;
    for (QTimer* t : {&exitPress, &disconnectPress}) t->setSingleShot(true);
    QObject::connect(&exitPress, &QTimer::timeout, [&] { rig.click(w.btnExit()); });
    QObject::connect(&disconnectPress, &QTimer::timeout, [&] { rig.click(w.btnConnDisconn()); });
    const auto press = [&] {
      rig.click(w.btnUARTStartStop());
      exitPress.start(apartMs);
      disconnectPress.start(2 * apartMs);
    };
    const auto disconnectedInstead = [&] { return rig.disconnected() && rig.quietNow(rig.emulator); };
    QCOMPARE(outcomeOf(press, disconnectedInstead), kQuit);
    QVERIFY(!rig.emulator.bridgeOpen());
    QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
  }

  // With the bridge running and the adapter answering 400 ms late,
  // Deactivate UART Mode, then Exit 0.1 s later: the application quits only
  // once what the switch sent has been answered, so the adapter is left in
  // IO mode, not bridging; meanwhile every control that sends reads
  // unavailable.
  void exitAfterAnActionWaitsForItsEnd() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    rig.emulator.setRule("", AdapterEmulator::Rule{.delayMs = 400});
    QTimer exitPress;
    exitPress.setSingleShot(true);
    // Unread, it fails the check below: the reading must have been made.
    QStringList availableWhileExitWaits{QStringLiteral("(not read)")};
    QObject::connect(&exitPress, &QTimer::timeout, [&] {
      rig.click(w.btnExit());
      QTimer::singleShot(700, [&] { availableWhileExitWaits = readAvailable({w.btnActivateI2C(), w.sldrRed()}); });
    });
    const auto press = [&] {
      rig.click(w.btnActivateUART());  // Deactivate UART Mode
      exitPress.start(100);
    };
    QCOMPARE(outcomeOf(press, [] { return false; }), kQuit);
    const QStringList commands = rig.emulator.commands();
    const qsizetype mode = commands.indexOf("+MODE 0 IO");
    QVERIFY2(mode > commands.indexOf("+++UART0"), qPrintable(commands.join(" | ")));
    PATIENT_VERIFY(rig.emulator.commandsAnswered() > mode);
    QCOMPARE(rig.emulator.mode(), QStringLiteral("IO"));
    QVERIFY(!rig.emulator.bridgeOpen());
    QCOMPARE(availableWhileExitWaits, QStringList{});
  }

  // With the bridge running and text in the traffic view, the keyboard user
  // reaches Deactivate UART Mode with Shift+Tab and presses Space, and Space
  // again 0.3 s later, while the adapter answers the stop late: the switch
  // withdraws the focused button, and focus goes where a key presses
  // nothing, so the traffic view is not emptied and no second button is
  // pressed. Once the button is back, so is the focus.
  void focusLeavesNoKeyToAnotherButton() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    rig.emulator.send("target says hello\n");
    PATIENT_VERIFY(!rig.traffic().isEmpty());
    const QString traffic = rig.traffic();
    stopAnsweredLate(rig.emulator, 700);
    w.btnUARTStartStop()->setFocus(Qt::TabFocusReason);
    for (int presses = 0; QApplication::focusWidget() != w.btnActivateUART() && presses < 40; ++presses)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w.btnActivateUART());
    QTest::keyClick(w.btnActivateUART(), Qt::Key_Space);
    PATIENT_VERIFY(readsUnavailable(w.btnActivateUART()));
    QTest::qWait(300);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key_Space);
    QCOMPARE(rig.traffic(), traffic);
    PATIENT_VERIFY(w.lblModeFooter()->text() == "Mode: IO" && rig.quiet());
    QCOMPARE(rig.traffic(), traffic);
    QCOMPARE(rig.emulator.commands().count("+MODE 0 IO"), 1);
    PATIENT_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.btnActivateUART()));
  }

  // Disconnect while the bridge runs, and Exit while its stop waits for the
  // answer: the window disconnects, letting go of the port, and then the
  // application quits.
  void exitAfterDisconnectFollowsIt() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    stopAnsweredLate(rig.emulator, 300);
    QTimer exitPress;
    exitPress.setSingleShot(true);
    QObject::connect(&exitPress, &QTimer::timeout, [&] { rig.click(w.btnExit()); });
    const auto press = [&] {
      rig.click(w.btnConnDisconn());
      exitPress.start(50);
    };
    const auto disconnectedOnly = [&] { return rig.disconnected() && rig.quietNow(rig.emulator); };
    QCOMPARE(outcomeOf(press, disconnectedOnly), kQuit);
    QVERIFY(rig.disconnected());
    QCOMPARE(rig.emulator.applicationDescriptors(), 0);
    QVERIFY(!rig.emulator.bridgeOpen());
    QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
  }

  // An action waits for the bridge's stop, which the adapter holds back: a
  // screen reader reads every control whose press acts as unavailable, on
  // every page (the LED sliders, the IO rows, Send, the UART settings, the
  // mode buttons and the Device page's buttons among them; a click on the
  // bridge button sends nothing), Exit and the log buttons as available.
  // Once the action has ended, what it left in place is offered again.
  void controlsWithdrawnWhileAnActionWaitsForTheStop_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Update FW") << "btnCheckForFWUpdate";
    QTest::newRow("Deactivate UART Mode") << "btnActivateUART";
    QTest::newRow("Disconnect") << "btnConnDisconn";
    QTest::newRow("Exit") << "btnExit";
  }
  void controlsWithdrawnWhileAnActionWaitsForTheStop() {
    QFETCH(QString, button);
    LocalUpdateServer local;
    BridgeWindow rig;
    MainWindow& w = rig.window;
    w.tavriCDN()->addCaCertificates({local.certs.ca()});
    QString error;
    QVERIFY2(local.start(&error), qPrintable(error));
    local.server->answer("/fw/zeru/latest/latest.json", 200, firmwareManifest(*local.server, "1.2.0"));
    QVERIFY(rig.bridgeRunning());
    PATIENT_VERIFY(local.server->requests().contains("/fw/zeru/latest/latest.json") && !downloadGoing(*w.tavriCDN()));
    const QList<QWidget*> uartPage{w.btnUARTStartStop(), w.txtUartBaudRate(), w.cboUARTDataBits(),
                                   w.cboUARTParity(),    w.cboUARTStopBits()};
    const QList<QWidget*> elsewhere{w.btnActivateI2C(), w.btnActivateSPI(), w.btnActivateUART(),
                                    w.btnConnDisconn(), w.btnReset(),       w.btnBtldr(),
                                    w.btnCheckForFWUpdate()};
    const QList<QWidget*> always{w.btnExit(), w.btnUARTSaveLog(), w.btnUARTClearLog()};
    const QStringList alwaysNames{"btnExit", "btnUARTSaveLog", "btnUARTClearLog"};
    // Every other control whose press acts, wherever it is, but those the
    // window keeps as never sending.
    QList<QWidget*> sending;
    const QList<QWidget*> neverSend = w.neverSend();
    for (QWidget* control : actingControls(w.layoutHost(), MainWindow::actingEvents()))
      if (!always.contains(control) && !neverSend.contains(control)) sending << control;
    QVERIFY(sending.contains(w.sldrRed()) && sending.contains(w.btnSetHighIO(2)) && sending.contains(w.btnUARTSend()));
    rig.emulator.holdReply("+++UART0");
    // Read while the stop waits, the answer let go at once (the stop is
    // waited for only so long), and checked after.
    QStringList available;
    const auto whileTheStopWaits = [&] {
      QVERIFY(waitFor([&] { return rig.emulator.replyHeld(); }));
      available = readAvailable(sending + always);
      rig.click(w.btnUARTStartStop());
      rig.emulator.releaseHeldReply();
    };
    QPushButton* pressed = w.layoutHost().control<QPushButton>(button);
    if (pressed == w.btnExit()) {
      QCOMPARE(outcomeOf([&] {
                 rig.click(pressed);
                 whileTheStopWaits();
               }, [] { return false; }),
               kQuit);
      QCOMPARE(available, alwaysNames);
    } else {
      rig.click(pressed);
      whileTheStopWaits();
      QCOMPARE(available, alwaysNames);
      if (pressed == w.btnConnDisconn()) {
        PATIENT_VERIFY(rig.disconnected());
      } else if (pressed == w.btnActivateUART()) {
        PATIENT_VERIFY(w.lblModeFooter()->text() == "Mode: IO" && rig.quietNow(rig.emulator));
        QVERIFY(rig.quiet());
        // The mode buttons are offered again; the UART page follows IO mode.
        QCOMPARE(readAvailable(elsewhere), QStringList({"btnActivateI2C", "btnActivateSPI", "btnActivateUART",
                                                        "btnConnDisconn", "btnReset", "btnBtldr",
                                                        "btnCheckForFWUpdate"}));
        QCOMPARE(w.btnActivateUART()->text(), QStringLiteral("Activate UART Mode"));
      } else {
        PATIENT_COMPARE(rig.boxes.shown, QStringList{"Your Tavri Zeru has the latest firmware"});
        QVERIFY(rig.quiet());
        QCOMPARE(readAvailable(uartPage), QStringList({"btnUARTStartStop", "txtUartBaudRate", "cboUARTDataBits",
                                                       "cboUARTParity", "cboUARTStopBits"}));
        QCOMPARE(readAvailable(elsewhere).size(), elsewhere.size());
      }
    }
    QVERIFY(!rig.emulator.bridgeOpen());
    QCOMPARE(rig.emulator.commands().count("UART0 BEGIN"), 1);
    QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
  }

  // With the bridge running, Deactivate UART Mode, then the bridge button
  // twice quickly, the second press once the switch has gone out and
  // before the adapter has answered it: no start follows the switch away
  // from UART (the page offers none meanwhile), and the adapter ends in IO
  // mode, not bridging, as the page shows.
  void noBridgeStartAfterLeavingUartMode() {
    BridgeWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.bridgeRunning());
    rig.emulator.holdReply("+MODE 0 IO");
    rig.click(w.btnActivateUART());  // Deactivate UART Mode
    rig.click(w.btnUARTStartStop());
    PATIENT_VERIFY(rig.emulator.replyHeld());
    const bool startOffered = !readsUnavailable(w.btnUARTStartStop());
    rig.click(w.btnUARTStartStop());
    rig.emulator.releaseHeldReply();
    // The adapter has dealt with all it got, and reported IO mode, or (what
    // must not be) been made to bridge again.
    PATIENT_VERIFY(rig.emulator.commandsAnswered() == rig.emulator.commands().size() &&
                   (w.lblModeFooter()->text() == "Mode: IO" || rig.emulator.bridgeOpen()));
    const QStringList commands = rig.emulator.commands();
    QVERIFY2(!commands.mid(commands.indexOf("+MODE 0 IO")).contains("UART0 BEGIN"), qPrintable(commands.join(" | ")));
    QVERIFY(!startOffered);
    QVERIFY(rig.quiet());
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode: IO"));
    QCOMPARE(rig.emulator.mode(), QStringLiteral("IO"));
    QVERIFY(!rig.emulator.bridgeOpen());
    QCOMPARE(rig.bridgeCaption(), kStopped);
  }
};

LUMAREX_TEST_MAIN(TestBridgeWindow)
#include "tst_bridgewindow.moc"
