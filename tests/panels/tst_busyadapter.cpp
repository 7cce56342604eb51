// The window against an adapter that answers slowly, worked faster than it
// answers: more commands than the queue takes. What the user sees and what
// reaches the adapter, read back from the window, the message boxes and
// the emulator.
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QSlider>

#include <functional>

#include "ConnectRig.h"
#include "UserInput.h"
#include "testmain.h"

using namespace testsupport;

namespace {

QString refusal(const QString& what) {
  return "Too many commands are waiting for the adapter: " + what + " was not sent. Please try again in a moment.";
}

// Message boxes recorded in `boxes`; `whileOpen` is done once, while the
// next box is open. Installed for its lifetime, `boxes` again after it.
class OpenMessageBoxes : public seams::MessageBoxes {
 public:
  explicit OpenMessageBoxes(RecordingMessageBoxes& boxes) : boxes_(boxes) { seams::setMessageBoxes(this); }
  ~OpenMessageBoxes() override { seams::setMessageBoxes(&boxes_); }
  void message(const QString& text, const QString& title) override {
    boxes_.message(text, title);
    if (whileOpen) std::exchange(whileOpen, nullptr)();
  }
  bool confirm(const QString& text, const QString& title) override { return boxes_.confirm(text, title); }
  bool dialog(const Dialog& d) override { return boxes_.dialog(d); }
  std::function<void()> whileOpen;

 private:
  RecordingMessageBoxes& boxes_;
};

struct BusyWindow : ConnectRig {
  BusyWindow() {
    // The choice lists as the window's opening fills them.
    window.openFillSpiLists();
    window.openSetUartDefaults();
  }
  void click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
  // Every command answered and read, and nothing waiting to go out.
  bool quiet() {
    return waitFor([&] {
             return emulator.commandsAnswered() == emulator.commands().size() &&
                    window.COMPort().receivedTotal() >= emulator.bytesWritten() && window.commandQueue().size() == 0;
           }) &&
           idle();
  }
  // From now on, each command is answered `ms` after it came.
  void answerAfter(int ms) {
    AdapterEmulator::Rule slow;
    slow.delayMs = ms;
    emulator.setRule("", slow);
  }
  // Update pressed on `pin` (shown in DIN) until every place of the queue
  // is taken, and some more: those are refused. The window reads no reply
  // meanwhile, so nothing leaves the queue.
  void fillQueue(int pin) {
    for (int i = 0; i < serialQueue::maxSize + 2; ++i) click(window.btnUpdateValueIO(pin));
  }
};

// A row of the IO page: the control the user moves, the field that shows
// its value (none for the mode list) and the command that sets it, up to
// the value.
struct PinControl {
  QWidget* control;
  QLineEdit* field;
  QString command;
};

}  // namespace

class TestBusyAdapter : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // IO1 in AOUT, its slider moved through 80 values with the keyboard as
  // fast as the window takes the keys, IO0 set High halfway and Low at the
  // end, while the adapter takes 50 ms over each answer. Not every value
  // can go out, but the adapter ends at the values the page shows, the
  // latest of each setting sent in the order it was made, and nothing had
  // to be refused.
  void settingsEndWhereThePageShows() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.connect() && rig.showPage(1));
    QVERIFY(pickRow(w.cboModeIO(0), 2));  // DOUT
    QVERIFY(pickRow(w.cboModeIO(1), 3));  // AOUT
    PATIENT_VERIFY(w.btnSetHighIO(0)->isVisible() && w.sldOutValueIO(1)->isVisible());
    QVERIFY(rig.quiet());
    rig.answerAfter(50);
    const qsizetype before = rig.emulator.commands().size();
    QSlider* slider = w.sldOutValueIO(1);
    rig.click(slider);
    for (int i = 0; i < 40; ++i) QTest::keyClick(slider, Qt::Key_Right);
    rig.click(w.btnSetHighIO(0));
    for (int i = 0; i < 40; ++i) QTest::keyClick(slider, Qt::Key_Right);
    rig.click(w.btnSetLowIO(0));
    QVERIFY(rig.quiet());
    const QString value = QString::number(slider->value());
    QCOMPARE(w.txtValueIO(1)->text(), value);
    QCOMPARE(w.txtValueIO(0)->text(), QStringLiteral("0"));
    const QStringList sent = rig.emulator.commands().mid(before);
    QCOMPARE(sent.filter("IO1 VALUE ").last(), "IO1 VALUE " + value);
    QCOMPARE(sent.filter("IO0 VALUE ").last(), QStringLiteral("IO0 VALUE LOW"));
    QVERIFY2(sent.lastIndexOf("IO1 VALUE " + value) < sent.lastIndexOf("IO0 VALUE LOW"), qPrintable(sent.join(" | ")));
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // Six SPI transfers of 256 bytes sent in quick succession to an adapter
  // of command set 0 (16 commands each, through its buffer) that takes
  // 100 ms over each answer: more than the queue takes, the last two sent
  // once the adapter has made a little room. Each transfer reaches the
  // adapter whole or not at all, each one not sent is told, and the log
  // holds one record for each transfer made.
  void quickSpiTransfersGoWholeOrNotAtAll() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    rig.emulator.setCommandSetVersion("0");
    rig.emulator.setMode("SPI");
    QVERIFY(rig.connect() && rig.showPage(2));
    QStringList bytes;
    for (int i = 0; i < 256; ++i) bytes << QString::number(i, 16);
    rig.click(w.txtSPITransfer());
    QTest::keyClicks(w.txtSPITransfer(), bytes.join(' '));
    QCOMPARE(w.txtSPITransfer()->toPlainText(), bytes.join(' '));
    rig.answerAfter(100);
    const qsizetype before = rig.emulator.commands().size();
    for (int press = 0; press < 4; ++press) rig.click(w.btnSPITransfer());
    const int answered = rig.emulator.commandsAnswered();
    PATIENT_VERIFY(rig.emulator.commandsAnswered() >= answered + 2);
    for (int press = 0; press < 2; ++press) rig.click(w.btnSPITransfer());
    QVERIFY(rig.quiet());
    const QStringList sent = rig.emulator.commands().mid(before);
    const qsizetype made = sent.count("SPI0 BEGIN");
    QVERIFY2(made >= 1 && made < 6, qPrintable(QString::number(made)));
    QCOMPARE(sent.size(), made * 16);
    for (qsizetype t = 0; t < made; ++t) {
      const QStringList transfer = sent.mid(t * 16, 16);
      QCOMPARE(transfer.first(), QStringLiteral("SPI0 BEGIN"));
      QCOMPARE(transfer.filter("BUF0 WRITE ").size(), 9);
      QCOMPARE(transfer.mid(12), (QStringList{"SPI0 TXRX BUF0 256", "IO0 VALUE HIGH", "SPI0 END", "BUF0 READ 256"}));
    }
    QCOMPARE(rig.boxes.shown, QStringList(6 - made, "Too many commands are waiting for the adapter: the SPI transfer "
                                                    "was not sent. Please try again in a moment."));
    QCOMPARE(w.txtSPITransactionLog()->toPlainText().count("RX (MISO): "), made);
  }

  // IO0 in PWM, IO1 in AOUT, IO3 in DIN, each set once with the
  // keyboard; then, the queue full, the same control moved one step more:
  // IO1's output value, IO0's duty or frequency, IO3's mode. The refusal
  // is told, and the control and its field read what the adapter has,
  // which is what it keeps; pressed again once there is room, the step
  // goes out.
  void refusedSettingLeavesThePageAsTheAdapterHasIt_data() {
    QTest::addColumn<QString>("moved");
    for (const char* moved : {"IO1 AOUT value", "IO0 PWM duty", "IO0 PWM frequency", "IO3 mode"})
      QTest::newRow(moved) << moved;
  }
  void refusedSettingLeavesThePageAsTheAdapterHasIt() {
    QFETCH(QString, moved);
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.connect() && rig.showPage(1));
    QVERIFY(pickRow(w.cboModeIO(0), 3));  // PWM
    QVERIFY(pickRow(w.cboModeIO(1), 3));  // AOUT
    QVERIFY(pickRow(w.cboModeIO(2), 1));  // DIN, read with Update
    QVERIFY(pickRow(w.cboModeIO(3), 1));  // DIN
    PATIENT_VERIFY(w.sldPWMFreqIO(0)->isVisible() && w.sldOutValueIO(1)->isVisible() &&
                   w.btnUpdateValueIO(2)->isVisible() && w.btnUpdateValueIO(3)->isVisible());
    QVERIFY(rig.quiet());
    const QMap<QString, PinControl> controls{
        {"IO1 AOUT value", {w.sldOutValueIO(1), w.txtValueIO(1), "IO1 VALUE "}},
        {"IO0 PWM duty", {w.sldPWMDutyIO(0), w.txtPWMDutyIO(0), "IO0 VALUE "}},
        {"IO0 PWM frequency", {w.sldPWMFreqIO(0), w.txtPWMFreqIO(0), "IO0 PWMFREQ "}},
        {"IO3 mode", {w.cboModeIO(3), nullptr, "IO3 MODE "}},
    };
    const PinControl pin = controls.value(moved);
    auto* list = qobject_cast<QComboBox*>(pin.control);
    auto* slider = qobject_cast<QSlider*>(pin.control);
    const auto shown = [&] { return list ? list->currentText() : QString::number(slider->value()); };
    // What one step more would show: the next row of the list, or the
    // slider's value a line step on.
    const auto next = [&] {
      return list ? list->itemText(list->currentIndex() + 1) : QString::number(slider->value() + slider->singleStep());
    };
    // The last setting of it the adapter got (its queries aside).
    const auto lastSet = [&] {
      const QStringList sets = rig.emulator.commands().filter(pin.command).filter(QRegularExpression("[^?]$"));
      return sets.isEmpty() ? QString() : sets.last();
    };
    const auto step = [&] {
      pin.control->setFocus();
      QTest::keyClick(pin.control, list ? Qt::Key_Down : Qt::Key_Up);
    };
    step();
    QVERIFY(rig.quiet());
    const QString held = shown();
    QCOMPARE(lastSet(), pin.command + held);
    if (pin.field) QCOMPARE(pin.field->text(), held);
    rig.answerAfter(50);
    rig.fillQueue(2);
    QCOMPARE(rig.boxes.shown, QStringList(2, refusal("the command \"IO2 VALUE ?\"")));
    const QString refused = next();
    step();
    QCOMPARE(rig.boxes.shown.size(), 3);
    QCOMPARE(rig.boxes.shown.last(), refusal("the command \"" + pin.command + refused + "\""));
    QCOMPARE(shown(), held);
    if (pin.field) QCOMPARE(pin.field->text(), held);
    QVERIFY(rig.quiet());
    QCOMPARE(lastSet(), pin.command + held);
    QCOMPARE(shown(), held);
    step();
    QVERIFY(rig.quiet());
    QCOMPARE(shown(), refused);
    QCOMPARE(lastSet(), pin.command + shown());
    if (pin.field) QCOMPARE(pin.field->text(), shown());
    QCOMPARE(rig.boxes.shown.size(), 3);
  }

  // Activate SPI Mode on an adapter of command set 0 that takes 2 s over
  // each answer, with the queue full: the switch is refused whole and told,
  // and the IO page shows IO0 as the adapter has it, free in IO mode, not
  // taken by the chip select of a switch that never went out.
  void refusedSpiSwitchLeavesTheIOPageAsItWas() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    rig.emulator.setCommandSetVersion("0");
    QVERIFY(rig.connect() && rig.showPage(1));
    QVERIFY(pickRow(w.cboModeIO(2), 1));  // DIN, read with Update
    PATIENT_VERIFY(w.btnUpdateValueIO(2)->isVisible());
    QVERIFY(rig.quiet());
    const QString status = w.lblIOCtrlStatus(0)->text();
    QCOMPARE(status, QStringLiteral("[This channel is currently unassigned.]"));
    QVERIFY(w.cboModeIO(0)->isEnabled() && w.lblNameIO(0)->isEnabled());
    rig.answerAfter(2000);
    rig.fillQueue(2);
    QVERIFY(rig.showPage(2));
    rig.click(w.btnActivateSPI());
    QCOMPARE(rig.boxes.shown.last(), refusal("the switch to SPI mode"));
    QCOMPARE(w.btnActivateSPI()->text(), QStringLiteral("Activate SPI Mode"));
    QCOMPARE(w.lblIOCtrlStatus(0)->text(), status);
    QVERIFY(w.cboModeIO(0)->isEnabled() && w.lblNameIO(0)->isEnabled() && w.gpbIOCtrl(0)->isEnabled());
  }

  // Space held down on Update while the adapter is slow and the queue is
  // full: the refusal is told once, and repeated while its box is still
  // open it is only logged.
  void refusalRepeatedWhileItsBoxIsOpenIsOnlyLogged() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.connect() && rig.showPage(1));
    QVERIFY(pickRow(w.cboModeIO(2), 1));  // DIN, read with Update
    PATIENT_VERIFY(w.btnUpdateValueIO(2)->isVisible());
    QVERIFY(rig.quiet());
    rig.answerAfter(400);
    QPushButton* update = w.btnUpdateValueIO(2);
    update->setFocus();
    const auto press = [&] { QTest::keyClick(update, Qt::Key_Space); };
    for (int i = 0; i < serialQueue::maxSize; ++i) press();
    QCOMPARE(rig.boxes.shown, QStringList{});
    OpenMessageBoxes open(rig.boxes);
    open.whileOpen = [&] {
      press();
      press();
    };
    rig.log.clear();
    press();
    const QString told = refusal("the command \"IO2 VALUE ?\"");
    QCOMPARE(rig.boxes.shown, QStringList{told});
    QCOMPARE(rig.log.entries().filter("not queued, too many commands wait").size(), 3);
    press();
    QCOMPARE(rig.boxes.shown, QStringList(2, told));
  }
};

LUMAREX_TEST_MAIN(TestBusyAdapter)
#include "tst_busyadapter.moc"
