// What the real window offers while each thing the adapter can have under
// way runs, against the adapter emulator: every control the transition
// withdraws is read as a screen reader reads it, at once and at every
// change of an enable for as long as the transition is seen running (a
// reply that lets a page enable a control comes in meanwhile), and what it
// withdrew is offered again once it has ended.
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "ConnectRig.h"
#include "ScreenReader.h"
#include "testmain.h"

using namespace testsupport;

namespace {

// Reads `controls` while it is on, at its start and end and whenever one's
// enable has changed, as a screen reader reads them: once the event that
// changed it has been dealt with (one press may end one transition and
// begin the next). Records each that reads available.
class AvailabilityWatch : public QObject {
 public:
  explicit AvailabilityWatch(QList<QWidget*> controls) : controls_(std::move(controls)) {
    for (QWidget* control : controls_) control->installEventFilter(this);
  }
  ~AvailabilityWatch() override {
    for (QWidget* control : controls_) control->removeEventFilter(this);
  }
  void start() {
    on_ = true;
    for (QWidget* control : controls_) read(control);
  }
  void stop() {
    for (QWidget* control : controls_) read(control);
    on_ = false;
  }
  QStringList seenAvailable() const { return seen_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (on_ && event->type() == QEvent::EnabledChange) {
      QPointer<QWidget> control = static_cast<QWidget*>(watched);
      QTimer::singleShot(0, this, [this, control] {
        if (on_ && control) read(control);
      });
    }
    return false;
  }

 private:
  void read(QWidget* control) {
    if (!readsUnavailable(control) && !seen_.contains(control->objectName())) seen_ << control->objectName();
  }
  QList<QWidget*> controls_;
  QStringList seen_;
  bool on_ = false;
};

struct OffersWindow : ConnectRig {
  OffersWindow() {
    // The choice lists and the I2C log's columns as the window's opening
    // sets them.
    window.openFillSpiLists();
    window.openSetUartDefaults();
    window.openSetUpI2cLog();
  }
  void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
  // Every command answered and read, and nothing waiting to go out.
  bool settled() {
    return waitFor([&] {
             return emulator.commandsAnswered() == emulator.commands().size() &&
                    window.COMPort().receivedTotal() >= emulator.bytesWritten() && window.commandQueue().size() == 0;
           }) &&
           idle();
  }
  // Every control whose press sends something, on every page.
  QList<QWidget*> sending() {
    QList<QWidget*> controls;
    const QList<QWidget*> neverSend = window.neverSend();
    for (QWidget* control : actingControls(window.layoutHost(), MainWindow::actingEvents()))
      if (!neverSend.contains(control)) controls << control;
    return controls;
  }
  QList<QWidget*> modeButtons() { return {window.btnActivateI2C(), window.btnActivateSPI(), window.btnActivateUART()}; }
};

enum class Route { stopAwaited, modeChange, bufferedWrite, disconnect, exitFollows };

}  // namespace

class TestUnderwayOffers : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each transition, on the route a user takes into it: Deactivate UART
  // Mode with the bridge's stop held back; Activate I2C Mode with its
  // answer held back; a buffered write at command set 0 with its bus step's
  // answer held back; Disconnect behind an LED value whose answer is held
  // back; and Deactivate UART Mode then Exit, every answer 300 ms late (the
  // mode the adapter reports meanwhile frees the IO pins' lists).
  void withdrawnWhileUnderwayOfferedAfter_data() {
    QTest::addColumn<int>("route");
    QTest::newRow("an action awaits the bridge's stop") << int(Route::stopAwaited);
    QTest::newRow("a mode change") << int(Route::modeChange);
    QTest::newRow("the buffered write") << int(Route::bufferedWrite);
    QTest::newRow("the user's disconnect") << int(Route::disconnect);
    QTest::newRow("Exit after an action") << int(Route::exitFollows);
  }
  void withdrawnWhileUnderwayOfferedAfter() {
    QFETCH(int, route);
    OffersWindow rig;
    MainWindow& w = rig.window;
    QList<QWidget*> withdrawn;
    QList<QWidget*> offeredAfter;
    std::function<bool()> ended = [&] { return rig.settled(); };
    switch (Route(route)) {
      case Route::stopAwaited:
        QVERIFY(rig.bridgeByButton());
        rig.emulator.holdReply("+++UART0");
        rig.click(w.btnActivateUART());
        withdrawn = rig.sending();
        offeredAfter = rig.modeButtons();
        for (int pin = 0; pin < 5; ++pin) offeredAfter << w.cboModeIO(pin);
        break;
      case Route::modeChange:
        QVERIFY(rig.connect() && rig.showPage(3));
        rig.emulator.holdReply("+MODE 0 I2C");
        rig.click(w.btnActivateI2C());
        withdrawn = rig.modeButtons() << w.btnUARTStartStop();
        offeredAfter = rig.modeButtons() << w.cboModeIO(3) << w.cboModeIO(4);
        break;
      case Route::bufferedWrite:
        QVERIFY(rig.i2cTargetFound() && rig.settled());
        rig.emulator.holdReply("I2C0 WRITE BUF0");
        rig.click(w.txtI2CWriteBytes());
        QTest::keyClick(w.txtI2CWriteBytes(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.txtI2CWriteBytes(), "0x10 0x20 0x30");
        rig.click(w.btnI2CWriteBytes());
        withdrawn = {w.btnI2CWriteBytes()};
        offeredAfter = {w.btnI2CWriteBytes()};
        break;
      case Route::disconnect:
        QVERIFY(rig.connect() && rig.showPage(0));
        rig.emulator.holdReply("+LED");
        w.sldrRed()->setValue(10);
        QVERIFY(waitFor([&] { return rig.emulator.replyHeld(); }));
        rig.click(w.btnConnDisconn());
        withdrawn = rig.sending();
        offeredAfter = {w.btnConnDisconn()};
        ended = [&] { return rig.disconnectedState(); };
        break;
      case Route::exitFollows: {
        QVERIFY(rig.bridgeByButton());
        rig.emulator.setRule("", AdapterEmulator::Rule{.delayMs = 300});
        AvailabilityWatch watch(rig.sending());
        QTimer exitPress;
        exitPress.setSingleShot(true);
        QObject::connect(&exitPress, &QTimer::timeout, [&] {
          rig.click(w.btnExit());
          watch.start();
        });
        QVERIFY(quits([&] {
          rig.click(w.btnActivateUART());  // Deactivate UART Mode
          exitPress.start(100);
        }));
        watch.stop();
        // The switch's answers all came in while Exit waited.
        QCOMPARE(rig.emulator.mode(), QStringLiteral("IO"));
        QCOMPARE(watch.seenAvailable().join(" "), QString());
        return;
      }
    }
    AvailabilityWatch watch(withdrawn);
    QVERIFY2(waitFor([&] { return rig.emulator.replyHeld(); }), qPrintable(rig.emulator.commands().join(" | ")));
    watch.start();
    QTest::qWait(100);
    watch.stop();
    rig.emulator.releaseHeldReply();
    QVERIFY(waitFor(ended));
    QCOMPARE(watch.seenAvailable(), QStringList{});
    QStringList offeredNames;
    for (QWidget* control : offeredAfter) offeredNames << control->objectName();
    PATIENT_COMPARE(readAvailable(offeredAfter), offeredNames);
  }
};

LUMAREX_TEST_MAIN(TestUnderwayOffers)
#include "tst_underwayoffers.moc"
