/*
 * Drives the main window's opening sequence and its exit paths. OpenProbe overrides the five
 * opening hooks and the sender-thread join so that each records its name and whether the window
 * and the splash were visible; the join also records the exit flag. The tests then check the order
 * of the steps, visibility around the splash, the filled lists, the I2C log setup and the title.
 * Other tests run the real opening over an empty serial-port list, inspect how the splash timer is
 * registered, and exercise Exit with and without a running UART bridge and when the window is
 * closed. cleanup closes every visible top-level window and flushes deferred deletes, so windows
 * from one test do not carry over into the next.
 */
#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "FakeAdapterWindow.h"
#include "ConnectedWindow.h"
#include "FakeSeams.h"
#include "mainwindow/MainWindow.h"
#include "platform/WidgetHelpers.h"
#include "testmain.h"
#include "windows/AboutWindow.h"
#include "windows/LogicPlaybackWindow.h"
#include "windows/PinoutWindow.h"
#include "windows/SplashWindow.h"

using testsupport::quits;

namespace {

// Records when the opening reaches the calls into neighbouring work, with
// what the screen shows at that moment.
class OpenProbe : public MainWindow {
 public:
  // Built with false, unlike a default-built MainWindow, which the real-opening tests find visible
  // at once; the probe is opened by an explicit Event_Open or show().
  OpenProbe() : MainWindow(false) {}
  // One recorded hook call; splashOpen is true only when a splash instance exists and is visible
  // at that moment.
  struct Step {
    QString name;
    bool windowVisible;
    bool splashOpen;
  };
  QList<Step> steps;
  // Holds App::isExit as it stood when the join ran, which proves the flag is set before the
  // sender thread is joined.
  bool exitFlagAtJoin = false;
  // The SPI clock list's text at the moment the disconnected tabs are shown, which proves the
  // lists were filled before that step.
  QString spiClockAtTabs;

 private:
  void record(const QString& name) {
    // exists() is checked first, so instance() is only called while a splash is present.
    steps.append({name, isVisible(), SplashWindow::exists() && SplashWindow::instance()->isVisible()});
  }
  void openCreateNumericHelper() override { record("numeric helper"); }
  void openShowDisconnectedTabs() override {
    record("disconnected tabs");
    // If the combo cannot be found, the caption stays empty and the later comparison with "24MHz"
    // fails.
    if (auto* c = layoutHost().control<QComboBox>("cboSPIClockFreq")) spiClockAtTabs = c->currentText();
  }
  void openCreateCommandQueue() override { record("command queue"); }
  void openCreateSenderThread() override { record("sender thread"); }
  void openBuildDeviceList() override { record("device list"); }
  // Replaces the real join, so no thread is waited on; it only records the step and the flag.
  void joinSenderThread() override {
    record("join sender");
    exitFlagAtJoin = App::isExit;
  }
};

// Choice lists start without completion, so that Open switching it on shows.
void startListsWithoutCompletion(MainWindow& w) {
  // These are the eight lists that openFillsTheLists checks: five SPI and three UART. Only the
  // UART ones are expected to get completion back after Open.
  for (const char* combo : {"cboSPIClockFreq", "cboSPIBitsPerTransfer", "cboSPIMode", "cboSPITargetDevicePin",
                            "cboSPITargetDevicePolarity", "cboUARTDataBits", "cboUARTParity", "cboUARTStopBits"})
    widgets::setAutoComplete(w.layoutHost().control<QComboBox>(combo), false);
}

}  // namespace

class TestMainWindowOpen : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A 30 ms splash keeps each opening in this class short; splashTimerIsPrecise sets its own
  // period and then restores this one.
  void initTestCase() { SplashWindow::setPeriod(30); }
  void cleanup() {
    App::isExit = false;
    // Closing every visible window ends windows that earlier tests opened, and flushing
    // DeferredDelete lets the ones that delete themselves on close actually go.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isWindow() && w->isVisible()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cleared again after the closes, because closing a main window sets the flag.
    App::isExit = false;
  }

  void openRunsInOrder() {
    OpenProbe w;
    startListsWithoutCompletion(w);
    // While the splash is up, the main window is hidden.
    bool mainVisibleDuringSplash = true, splashVisible = false;
    // This can only fire from the event processing inside Event_Open, so it samples the screen
    // while the 30 ms splash is still up.
    QTimer::singleShot(5, [&] {
      mainVisibleDuringSplash = w.isVisible();
      splashVisible = SplashWindow::exists() && SplashWindow::instance()->isVisible();
    });
    w.Event_Open();
    QStringList names;
    for (const auto& s : w.steps) names << s.name;
    QCOMPARE(names, (QStringList{"numeric helper", "disconnected tabs", "command queue", "sender thread", "device list"}));
    QCOMPARE(w.spiClockAtTabs, QStringLiteral("24MHz"));  // lists are filled before the tabs
    // steps[1] is the disconnected tabs: they are set up before either the window or the splash is
    // shown.
    QVERIFY(!w.steps[1].windowVisible && !w.steps[1].splashOpen);
    QVERIFY(splashVisible);
    QVERIFY(!mainVisibleDuringSplash);
    // The command queue, the sender thread and the device list come only after the splash is gone
    // and the window is shown.
    for (int i = 2; i < 5; ++i) QVERIFY(w.steps[i].windowVisible && !w.steps[i].splashOpen);
    QCOMPARE(w.windowTitle(), QStringLiteral("Lumarex - V1.1.4"));
  }

  void openFillsTheLists_data() {
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("shown");
    QTest::newRow("clock") << "cboSPIClockFreq"
                           << QStringList{"24MHz", "12MHz", "8MHz", "6MHz", "4MHz", "3MHz", "2MHz", "1MHz", "800KHz", "500KHz"}
                           << "24MHz";
    QTest::newRow("bits") << "cboSPIBitsPerTransfer" << QStringList{"8", "16"} << "8";
    QTest::newRow("mode") << "cboSPIMode"
                          << QStringList{"Mode 0 (CPOL=0, CPHA=0)", "Mode 1 (CPOL=0, CPHA=1)", "Mode 2 (CPOL=1, CPHA=0)",
                                         "Mode 3 (CPOL=1, CPHA=1)"}
                          << "Mode 0 (CPOL=0, CPHA=0)";
    QTest::newRow("cs pin") << "cboSPITargetDevicePin" << QStringList{"SS0", "SS1"} << "SS0";
    QTest::newRow("cs polarity") << "cboSPITargetDevicePolarity" << QStringList{"Active Low", "Active High"} << "Active Low";
    QTest::newRow("data bits") << "cboUARTDataBits" << QStringList{"5", "6", "7", "8"} << "8";
    QTest::newRow("parity") << "cboUARTParity" << QStringList{"None", "Odd", "Even"} << "None";
    QTest::newRow("stop bits") << "cboUARTStopBits" << QStringList{"1", "2"} << "1";
  }
  void openFillsTheLists() {
    QFETCH(QString, combo);
    QFETCH(QStringList, rows);
    QFETCH(QString, shown);
    OpenProbe w;
    startListsWithoutCompletion(w);
    w.Event_Open();
    auto* c = w.layoutHost().control<QComboBox>(combo);
    QStringList got;
    for (int i = 0; i < c->count(); ++i) got << c->itemText(i);
    QCOMPARE(got, rows);
    QCOMPARE(c->currentText(), shown);
    // Only the UART lists regain completion; the SPI lists stay as startListsWithoutCompletion
    // left them.
    QCOMPARE(c->completer() != nullptr, combo.startsWith("cboUART"));
  }

  void openSetsUpI2cLogAndBaud() {
    OpenProbe w;
    startListsWithoutCompletion(w);
    w.Event_Open();
    auto* log = w.layoutHost().control<Listbox>("lstI2CTransactionLog");
    QCOMPARE(log->columnCount(), 5);
    QVERIFY(!log->isHeaderHidden());
    QStringList headings;
    for (int i = 0; i < 5; ++i) headings << log->headerText(i);
    QCOMPARE(headings, (QStringList{"Time", "Addr", "R/W", "Len", "Data"}));
    // Only the first four widths are fixed; the Data column takes the remaining width because the
    // last section stretches.
    QCOMPARE((QList<int>{log->columnWidth(0), log->columnWidth(1), log->columnWidth(2), log->columnWidth(3)}),
             (QList<int>{150, 44, 40, 40}));
    QVERIFY(log->header()->stretchLastSection());
    QCOMPARE(log->header()->sectionResizeMode(0), QHeaderView::Interactive);
    QVERIFY(widgets::hasGridLines(log));
    QCOMPARE(w.layoutHost().control<QLineEdit>("txtUartBaudRate")->text(), QStringLiteral("9600"));
  }

  // The real opening: the disconnected state before the splash, the queue
  // and the stopped sender after it, the device list last.
  void openWiresTheProtocolAndEndsDisconnected() {
    testsupport::LogCapture log;
    // With no serial ports, the device list reports zero devices.
    testsupport::FixedSerialPortList noPorts{{}};
    SplashWindow::setPeriod(10);
    MainWindow w;
    QVERIFY(w.isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("Lumarex - V1.1.4"));
    const QStringList lines = log.entries();
    // indexOf returns -1 for a missing line, so requiring tabs >= 0 and tabs < devices also proves
    // that the device line exists and comes later.
    const int tabs = int(lines.indexOf("[TAVRI] updateTabsBasedOnMode param: DISCONNECT"));
    const int devices = int(lines.indexOf("[TAVRI] updateDeviceList: devices listed = 0"));
    QVERIFY(tabs >= 0 && tabs < devices);
    // The sender thread object exists but has not been started, and nothing has been queued yet.
    QVERIFY(w.commandThread());
    QVERIFY(!w.commandThread()->isRunning());
    QCOMPARE(w.commandQueue().size(), 0);
    QVERIFY(!w.tavri());
    for (int pin = 0; pin < 5; ++pin) {
      QCOMPARE(w.cboModeIO(pin)->currentText(), QStringLiteral("---"));
      QVERIFY(!w.gpbIOCtrl(pin)->isEnabled());
      QCOMPARE(w.lblIOCtrlStatus(pin)->text(), QStringLiteral("[This channel is currently unassigned.]"));
    }
    QCOMPARE(w.btnActivateSPI()->text(), QStringLiteral("Activate SPI Mode"));
    QVERIFY(!w.gpbSPISettings()->isEnabled());
    w.close();
    // Closing the window does not start the thread on the way out.
    QVERIFY(!w.commandThread()->isRunning());
    App::isExit = false;
  }

  // The splash the opening shows stays its full 2,500 ms: its timer is
  // registered as a precise one (a coarse timer fires anywhere within 5 %
  // of its period). A key then closes it, as a user may.
  void splashTimerIsPrecise() {
    testsupport::FixedSerialPortList noPorts{{}};
    SplashWindow::setPeriod(2500);
    QList<QAbstractEventDispatcher::TimerInfo> registered;
    bool splashShown = false;
    // A zero-delay timer runs inside the opening's event processing while the splash is up. It
    // collects the registrations of the splash's timers, then presses Space to end the splash, so
    // the test does not wait 2.5 s.
    QTimer::singleShot(0, [&] {
      SplashWindow* splash = SplashWindow::exists() ? SplashWindow::instance() : nullptr;
      splashShown = splash && splash->isVisible();
      if (!splash) return;
      for (QTimer* t : splash->findChildren<QTimer*>())
        registered << QAbstractEventDispatcher::instance()->registeredTimers(t);
      QTest::keyClick(splash, Qt::Key_Space);
    });
    MainWindow w;
    // Restores the short period the other tests in this class rely on.
    SplashWindow::setPeriod(30);
    QVERIFY(splashShown);
    QVERIFY(w.isVisible());
    // Exactly one timer child is expected, with the full interval and precise timing.
    QCOMPARE(registered.size(), 1);
    QCOMPARE(registered[0].interval, 2500);
    QCOMPARE(registered[0].timerType, Qt::PreciseTimer);
    w.close();
    App::isExit = false;
  }

  void exitWithoutBridgeQuits() {
    OpenProbe w;
    startListsWithoutCompletion(w);
    w.show();
    QVERIFY(quits([&] { w.btnExit()->click(); }));
    // Quitting closed the main window, whose close set the shut-down flag
    // and then joined the sender thread.
    QVERIFY(!w.isVisible());
    QVERIFY(App::isExit);
    // The join is the last recorded step, and the flag was already set when it ran.
    QCOMPARE(w.steps.last().name, QStringLiteral("join sender"));
    QVERIFY(w.exitFlagAtJoin);
  }

  void exitWithBridgeStopsItFirst() {
    testsupport::ConnectedWindow rig;
    QVERIFY(rig.connected());
    MainWindow& w = rig.window;
    rig.bridgeOpened();
    QVERIFY(w.uartBridgeRunning());
    QVERIFY(!w.txtUartBaudRate()->isEnabled());
    w.btnExit()->click();
    // While a bridge is running, Exit does not quit. It tells the adapter to activate EXIT once
    // the bridge stops and queues exactly one stop command.
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), QStringLiteral("EXIT"));
    QCOMPARE(rig.window.commandQueue().size(), 1);
    const auto stop = rig.window.commandQueue().peek();
    QCOMPARE(stop->cmd, QStringLiteral("+++UART0"));
    QCOMPARE(stop->cmdEnum, 70);
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    QVERIFY(!w.gpbUartBridge()->isEnabled());
    // The application ends: the settings are not given back meanwhile.
    QVERIFY(!w.txtUartBaudRate()->isEnabled());
    QVERIFY(!App::isExit);
    // The bridge runs until the adapter has answered the stop: a second
    // press meanwhile waits for that answer too, sending nothing more.
    QVERIFY(w.uartBridgeRunning());
    // A second press while the stop is pending must not queue another command or quit.
    w.btnExit()->click();
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), QStringLiteral("EXIT"));
    QCOMPARE(rig.window.commandQueue().size(), 1);
    QVERIFY(!App::isExit);
    // A stop given up (no answer came) leaves the adapter bridging as far
    // as is known, and the page shows it so; the next press quits at once.
    QCOMPARE(rig.window.commandQueue().takeForSending(), stop);
    rig.adapter->giveUp(stop);
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Stop UART Bridge"));
    QVERIFY(!App::isExit);
    QVERIFY(quits([&] { w.btnExit()->click(); }));
    QCOMPARE(rig.window.commandQueue().size(), 0);
  }

  void exitAfterUnplugWhileBridgingStillQuits() {
    OpenProbe w;  // no adapter behind the bridge caption any more
    startListsWithoutCompletion(w);
    // Only the caption says a bridge is running, with no adapter behind it, and Exit must still
    // quit.
    w.layoutHost().control<QPushButton>("btnUARTStartStop")->setText("Stop UART Bridge");
    w.show();
    QVERIFY(quits([&] { w.btnExit()->click(); }));
    QVERIFY(App::isExit);
  }

  void closingTheMainWindowClosesTheOthers() {
    OpenProbe w;
    w.show();
    // Each menu item opens its window, so three more top-level windows are up before the close.
    QVERIFY(w.dispatchMenuItem("HelpAbout"));
    QVERIFY(w.dispatchMenuItem("HelpHarnessPinout"));
    QVERIFY(w.dispatchMenuItem("UtilitiesReplayLogicCapture"));
    QPointer<QWidget> about = AboutWindow::instance(), playback = LogicPlaybackWindow::instance();
    QPointer<QWidget> pinout;
    // The pinout window is found by scanning the top-level widgets for a visible PinoutWindow.
    for (QWidget* t : QApplication::topLevelWidgets())
      if (qobject_cast<PinoutWindow*>(t) && t->isVisible()) pinout = t;
    QVERIFY(about && playback && pinout);
    w.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the deferred deletes are flushed, all three guarded pointers are null, so closing the
    // main window both closed and destroyed the other windows.
    QVERIFY(about.isNull() && playback.isNull() && pinout.isNull());
    QVERIFY(App::isExit);
    QVERIFY(w.exitFlagAtJoin);
  }
};

LUMAREX_TEST_MAIN(TestMainWindowOpen)
#include "tst_mainwindow_open.moc"
