// The window against an adapter that answers slowly, worked faster than it
// The window against an adapter that answers slowly, worked faster than it
// answers: commands made while the queue has room go out in the order
// made, a buffered I2C write stays whole on the bus, and more commands
// than the queue takes are refused or replaced, the page left as the
// adapter has it. What the user sees and what reaches the adapter, read
// back from the window, the message boxes and the emulator.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QScopeGuard>
#include <QSlider>

#include <functional>

#include "ConnectRig.h"
#include "ScreenReader.h"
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
    // The choice lists and the I2C log's columns as the window's opening
    // sets them.
    window.openFillSpiLists();
    window.openSetUartDefaults();
    window.openSetUpI2cLog();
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
  // ConnectRig's, and then every answer read.
  bool i2cTargetFound() { return ConnectRig::i2cTargetFound() && quiet(); }
  // Types `bytes` over what the write field holds and presses its Write
  // button.
  void writeI2C(const QString& bytes) {
    click(window.txtI2CWriteBytes());
    QTest::keyClick(window.txtI2CWriteBytes(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window.txtI2CWriteBytes(), bytes);
    click(window.btnI2CWriteBytes());
  }
  // The I2C log's rows without their time cell, "addr|R/W|len|data", as a
  // screen reader reads them.
  QStringList i2cLogRows() {
    QStringList rows = accessibleRows(window.lstI2CTransactionLog());
    for (QString& row : rows) row = row.section(QLatin1Char('|'), 1);
    return rows;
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

const QString kWrite = QStringLiteral("0x50|W|3|0x10 0x20 0x30");
const QStringList kWriteSteps{"BUF0 CLEAR", "BUF0 WRITE 0 0x10 0x20 0x30", "I2C0 START 0xA0", "I2C0 WRITE BUF0 3",
                              "I2C0 END"};

}  // namespace

class TestBusyAdapter : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // IO1 in AOUT, its slider moved through 80 values with the keyboard as
  // fast as the window takes the keys, IO0 set High halfway and Low at the
  // end, while the adapter takes 50 ms over each answer. Not every value
  // can go out, but the adapter ends at the values the page shows, the
  // latest of each setting sent in the order it was made. A slider's value
  // still waiting gives its place to its newer one, so they never take
  // more than one place besides the one in flight: Set Low finds its place
  // and goes after the slider's last value, and the pin reads low.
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
    const QStringList sent = rig.emulator.commands().mid(before);
    QCOMPARE(sent.filter("IO1 VALUE ").last(), "IO1 VALUE " + value);
    QCOMPARE(rig.boxes.shown, QStringList{});
    QCOMPARE(sent.filter("IO0 VALUE "), (QStringList{"IO0 VALUE HIGH", "IO0 VALUE LOW"}));
    QVERIFY2(sent.lastIndexOf("IO1 VALUE " + value) < sent.indexOf("IO0 VALUE LOW"), qPrintable(sent.join(" | ")));
    QCOMPARE(w.txtValueIO(0)->text(), QStringLiteral("0"));
  }

  // IO0 in PWM and IO3 in DIN, the adapter answering in 300 ms: IO0's duty
  // slider dragged with the mouse from end to end over about 1.4 s, then
  // IO3's Update pressed at once. A duty still waiting gives its place to
  // the newer one, so the query reaches the adapter behind at most the duty
  // in flight and the one the slider shows, not behind every step of the
  // drag, and the adapter ends on the duty the page shows.
  void dragNeverHoldsUpTheNextPress() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.connect() && rig.showPage(1));
    QVERIFY(pickRow(w.cboModeIO(0), 3));  // PWM
    QVERIFY(pickRow(w.cboModeIO(3), 1));  // DIN
    PATIENT_VERIFY(w.sldPWMDutyIO(0)->isVisible() && w.btnUpdateValueIO(3)->isVisible());
    QVERIFY(rig.quiet());
    rig.answerAfter(300);
    QSlider* duty = w.sldPWMDutyIO(0);
    const QList<int> values = dragToTheEnd(duty, 29, 50);
    QVERIFY2(values.size() >= 20, qPrintable(QString::number(values.size())));
    const QString shown = "IO0 VALUE " + QString::number(duty->value());
    QCOMPARE(duty->value(), duty->maximum());
    // Every command before these has been answered: what goes out from here
    // up to the query is what the press waits for.
    const int answered = rig.emulator.commandsAnswered();
    rig.click(w.btnUpdateValueIO(3));
    PATIENT_VERIFY(rig.emulator.commands().indexOf("IO3 VALUE ?", answered) >= 0);
    const QStringList sent = rig.emulator.commands();
    const QStringList waitedFor = sent.mid(answered, sent.indexOf("IO3 VALUE ?", answered) - answered);
    QVERIFY2(waitedFor.size() <= 2 && waitedFor.filter(QRegularExpression("^IO0 VALUE \\d+$")) == waitedFor,
             qPrintable(waitedFor.join(" | ")));
    QCOMPARE(waitedFor.value(waitedFor.size() - 1), shown);
    QVERIFY(rig.quiet());
    QCOMPARE(rig.emulator.commands().filter(QRegularExpression("^IO0 VALUE \\d+$")).last(), shown);
    QCOMPARE(rig.emulator.commands().last(), QStringLiteral("IO3 VALUE ?"));
    QCOMPARE(w.txtPWMDutyIO(0)->text(), QString::number(duty->value()));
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

  // IO2 and IO3 in DOUT, the adapter answering in 300 ms and busy with
  // IO0's Update: IO2 Set High, IO3 Set High and IO2 Set Low pressed within
  // 0.3 s. The queue has room, so each goes out, in the order made: IO2's
  // pulse reaches the adapter, and the pins end as the page shows.
  void pinPulseGoesOutInTheOrderMade() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.connect() && rig.showPage(1));
    QVERIFY(pickRow(w.cboModeIO(0), 1));  // DIN
    QVERIFY(pickRow(w.cboModeIO(2), 2));  // DOUT
    QVERIFY(pickRow(w.cboModeIO(3), 2));  // DOUT
    PATIENT_VERIFY(w.btnUpdateValueIO(0)->isVisible() && w.btnSetHighIO(2)->isVisible() &&
                   w.btnSetHighIO(3)->isVisible());
    QVERIFY(rig.quiet());
    rig.answerAfter(300);
    const qsizetype before = rig.emulator.commands().size();
    rig.click(w.btnUpdateValueIO(0));
    rig.click(w.btnSetHighIO(2));
    QTest::qWait(80);
    rig.click(w.btnSetHighIO(3));
    QTest::qWait(80);
    rig.click(w.btnSetLowIO(2));
    QVERIFY(rig.quiet());
    QCOMPARE(rig.emulator.commands().mid(before),
             (QStringList{"IO0 VALUE ?", "IO2 VALUE HIGH", "IO3 VALUE HIGH", "IO2 VALUE LOW"}));
    QCOMPARE(w.txtValueIO(2)->text(), QStringLiteral("0"));
    QCOMPARE(w.txtValueIO(3)->text(), QStringLiteral("1"));
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // IO2 in DOUT, the adapter answering in 400 ms and the queue full of
  // IO0's Update presses: as soon as a place frees, Set High on IO2, and
  // Set Low 0.05 s later. The high level takes the place; the low one finds
  // none and is refused with a word: a pin's level is never replaced by
  // another, so the adapter gets the high level, the page reads 1, and no
  // low level reaches the adapter later.
  void pinLevelIsNeverReplaced() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.connect() && rig.showPage(1));
    QVERIFY(pickRow(w.cboModeIO(0), 1));  // DIN
    QVERIFY(pickRow(w.cboModeIO(2), 2));  // DOUT
    PATIENT_VERIFY(w.btnUpdateValueIO(0)->isVisible() && w.btnSetHighIO(2)->isVisible());
    QVERIFY(rig.quiet());
    rig.answerAfter(400);
    rig.fillQueue(0);
    QCOMPARE(rig.boxes.shown, QStringList(2, refusal("the command \"IO0 VALUE ?\"")));
    const int full = w.commandQueue().size();
    PATIENT_VERIFY(w.commandQueue().size() < full);
    rig.click(w.btnSetHighIO(2));
    QTest::qWait(50);
    rig.click(w.btnSetLowIO(2));
    rig.answerAfter(0);
    QVERIFY(rig.quiet());
    QCOMPARE(rig.emulator.commands().filter(QRegularExpression("^IO2 VALUE [^?]")), QStringList{"IO2 VALUE HIGH"});
    QCOMPARE(rig.boxes.shown.mid(2), QStringList{refusal("the command \"IO2 VALUE LOW\"")});
    QCOMPARE(w.txtValueIO(2)->text(), QStringLiteral("1"));
    QVERIFY(rig.log.entries().filter("replaced by").isEmpty());
  }

  // IO2 in DIN: DOUT picked on its mode list, then AIN 0.1 s later, while
  // the adapter takes 0.4 s over the report of DOUT (not shown, as AIN
  // waits) and refuses AIN ("-NG"). The row then reads what the adapter
  // holds: DOUT, with its Set High and Set Low.
  void refusedPinModeLeavesTheRowOnTheAdapters() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.connect() && rig.showPage(1));
    QComboBox* mode = w.cboModeIO(2);
    QVERIFY(pickRow(mode, 1));  // DIN
    PATIENT_VERIFY(w.btnUpdateValueIO(2)->isVisible());
    QVERIFY(rig.quiet());
    rig.emulator.setRule("IO2 MODE ?", AdapterEmulator::Rule{.delayMs = 400});
    rig.emulator.failCommand("IO2 MODE AIN");
    QVERIFY(pickRow(mode, 2));  // DOUT
    QTest::qWait(100);
    QVERIFY(pickRow(mode, 4));  // AIN
    QVERIFY(rig.quiet());
    QVERIFY(rig.emulator.commands().contains("IO2 MODE AIN"));
    QCOMPARE(mode->currentText(), QStringLiteral("DOUT"));
    QCOMPARE(QAccessible::queryAccessibleInterface(mode)->text(QAccessible::Value), QStringLiteral("DOUT"));
    QVERIFY(w.btnSetHighIO(2)->isVisible() && w.btnSetLowIO(2)->isVisible());
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // At command set 0, with the adapter answering in 150 ms, "0x10 0x20
  // 0x30" is written: five steps, each after the answer to the one before.
  // Read 1 Byte is pressed as the write's first step or its START reaches
  // the adapter, Read Register as its bus write does, or Deactivate I2C
  // Mode as its buffer is cleared. What was pressed waits for the write's
  // END: the target gets the bytes whole and then the read, the log holds
  // the write and then the read, the mode changes after the write, and
  // nothing is told.
  void busTransactionIsWholeOnTheBus_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("during");
    QTest::addColumn<QStringList>("read");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("Read 1 Byte") << "btnI2CReadBytes" << "I2C0 START 0xA0" << QStringList{"I2C0 REQ 0xA0 1"}
                                 << QStringList{"0xA0: 10 20 30"} << QStringList{kWrite, "0x50|R|1| 0x00"};
    QTest::newRow("Read 1 Byte at the first step")
        << "btnI2CReadBytes" << "BUF0 CLEAR" << QStringList{"I2C0 REQ 0xA0 1"} << QStringList{"0xA0: 10 20 30"}
        << QStringList{kWrite, "0x50|R|1| 0x00"};
    QTest::newRow("Deactivate I2C Mode at the first step")
        << "btnActivateI2C" << "BUF0 CLEAR" << QStringList{"+MODE 0 IO", "+MODE 0 ?", "IO0 MODE ?"}
        << QStringList{"0xA0: 10 20 30"} << QStringList{kWrite};
    QTest::newRow("Read Register") << "btnI2CReadRegister" << "I2C0 WRITE BUF0 3"
                                   << QStringList{"I2C0 START 0xA0", "I2C0 WRITE 0x00", "I2C0 END R ",
                                                  "I2C0 REQ 0xA0 1"}
                                   << QStringList{"0xA0: 10 20 30", "0xA0: 00"}
                                   << QStringList{kWrite, "0x50|W|1| 0x00", "0x50|R|1| 0x00"};
  }
  void busTransactionIsWholeOnTheBus() {
    QFETCH(QString, button);
    QFETCH(QString, during);
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.i2cTargetFound());
    rig.answerAfter(150);
    const qsizetype before = rig.emulator.commands().size();
    rig.writeI2C("0x10 0x20 0x30");
    PATIENT_VERIFY(rig.emulator.commands().mid(before).contains(during));
    rig.click(w.layoutHost().control<QPushButton>(button));
    QVERIFY(rig.quiet());
    QFETCH(QStringList, read);
    QCOMPARE(rig.emulator.commands().mid(before).join(" | "), (kWriteSteps + read).join(" | "));
    QTEST(rig.emulator.i2cWrites(), "writes");
    QTEST(rig.i2cLogRows(), "rows");
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // After a first write, the keyboard user presses Write n Bytes again with
  // Space, the adapter answering in 150 ms: the write withdraws its button, and the focus waits
  // where no key acts (not in the next field); once the write has ended it
  // is back on the button.
  void focusComesBackToWriteAfterTheWrite() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.i2cTargetFound());
    rig.answerAfter(150);
    rig.writeI2C("0x10 0x20 0x30");
    QVERIFY(rig.quiet());
    w.btnI2CWriteBytes()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.btnI2CWriteBytes(), Qt::Key_Space);
    PATIENT_VERIFY(readsUnavailable(w.btnI2CWriteBytes()));
    QCOMPARE(QApplication::focusWidget(), w.focusPark());
    QVERIFY(rig.quiet());
    QCOMPARE(rig.emulator.i2cWrites(), QStringList(2, QStringLiteral("0xA0: 10 20 30")));
    PATIENT_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.btnI2CWriteBytes()));
  }

  // A control withdrawn while its action runs, pressed with Space or the
  // mouse, the adapter answering 400 ms late: the focus goes straight to the
  // row of tabs, through no other control (a field passed through would
  // send its value as it is left), and comes back once the control is
  // offered again, if it is still there and shows. Turning the page, or
  // moving the focus away and back, is the user's own move: the focus stays
  // on the tabs, and a second Space there sends nothing.
  void focusComesBackOnlyWhereTheUserIs_data() {
    QTest::addColumn<QString>("mode");  // the adapter's; at I2C a target found, at command set 0
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("press");      // "Space" or "click"
    QTest::addColumn<QString>("meanwhile");  // "", "Right" or "Tab away and back", while it runs
    QTest::addColumn<QString>("offeredAs");  // the control's caption once offered again
    QTest::addColumn<bool>("comesBack");
    const QString write = QStringLiteral("btnI2CWriteBytes");
    QTest::newRow("Write, Space, next page") << "I2C" << 3 << write << "Space" << "Right" << "Write 3 Bytes" << false;
    QTest::newRow("Write, click, next page") << "I2C" << 3 << write << "click" << "Right" << "Write 3 Bytes" << false;
    QTest::newRow("Write, Space, Tab away and back")
        << "I2C" << 3 << write << "Space" << "Tab away and back" << "Write 3 Bytes" << false;
    QTest::newRow("Deactivate I2C Mode, Space")
        << "I2C" << 3 << "btnActivateI2C" << "Space" << "" << "Activate I2C Mode" << true;
    QTest::newRow("Deactivate I2C Mode, Space, next page")
        << "I2C" << 3 << "btnActivateI2C" << "Space" << "Right" << "Activate I2C Mode" << false;
    QTest::newRow("Deactivate UART Mode, click")
        << "UART" << 4 << "btnActivateUART" << "click" << "" << "Activate UART Mode" << true;
    QTest::newRow("Deactivate UART Mode, Space")
        << "UART" << 4 << "btnActivateUART" << "Space" << "" << "Activate UART Mode" << true;
    QTest::newRow("Disconnect, Space") << "IO" << 0 << "btnConnDisconn" << "Space" << "" << "Connect" << true;
    QTest::newRow("Disconnect, click") << "IO" << 0 << "btnConnDisconn" << "click" << "" << "Connect" << true;
  }
  void focusComesBackOnlyWhereTheUserIs() {
    QFETCH(QString, mode);
    QFETCH(int, page);
    QFETCH(QString, control);
    QFETCH(QString, press);
    QFETCH(QString, meanwhile);
    QFETCH(QString, offeredAs);
    QFETCH(bool, comesBack);
    BusyWindow rig;
    MainWindow& w = rig.window;
    if (mode == "I2C") {
      QVERIFY(rig.i2cTargetFound());
    } else {
      rig.emulator.setMode(mode);
      QVERIFY(rig.connect() && rig.showPage(page));
    }
    QCOMPARE(w.tabMain()->value(), page);
    auto* pressed = w.layoutHost().control<QPushButton>(control);
    QVERIFY(pressed);
    if (pressed == w.btnI2CWriteBytes()) {
      rig.click(w.txtI2CWriteBytes());
      QTest::keyClick(w.txtI2CWriteBytes(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(w.txtI2CWriteBytes(), "0x10 0x20 0x30");
    }
    QVERIFY(rig.quiet());
    rig.answerAfter(400);
    QWidget* park = w.focusPark();
    // Every control the focus visits but the park, the pressed one and the
    // one the user moves it to.
    QList<QPointer<QWidget>> visited;
    QWidget* userMovedTo = nullptr;
    const QMetaObject::Connection watch = QObject::connect(
        qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) { visited << QPointer<QWidget>(now); });
    const auto disconnectWatch = qScopeGuard([&] { QObject::disconnect(watch); });
    const qsizetype before = rig.emulator.commands().size();
    if (press == "Space") {
      pressed->setFocus(Qt::TabFocusReason);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pressed));
      QTest::keyClick(pressed, Qt::Key_Space);
    } else {
      rig.click(pressed);
    }
    if (!meanwhile.isEmpty()) {
      QVERIFY(readsUnavailable(pressed));
      QCOMPARE(QApplication::focusWidget(), park);
      if (meanwhile == "Right") {
        QTest::keyClick(park, Qt::Key_Right);
        QCOMPARE(w.tabMain()->value(), page + 1);
      } else {
        QTest::keyClick(park, Qt::Key_Tab);
        userMovedTo = QApplication::focusWidget();
        QVERIFY(userMovedTo && userMovedTo != park);
        QTest::keyClick(userMovedTo, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), park);
      }
      QVERIFY(readsUnavailable(pressed));
    }
    PATIENT_VERIFY(!readsUnavailable(pressed) && pressed->text() == offeredAs);
    QVERIFY(rig.quiet());
    QCOMPARE(QApplication::focusWidget(), comesBack ? static_cast<QWidget*>(pressed) : park);
    if (!comesBack) {
      const QStringList ended = rig.emulator.commands();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
      QVERIFY(rig.quiet());
      QCOMPARE(rig.emulator.commands(), ended);
    }
    QStringList visits;
    for (QWidget* now : visited)
      if (now && now != park && now != pressed && now != userMovedTo)
        visits << (now->objectName().isEmpty() ? QString::fromLatin1(now->metaObject()->className())
                                               : now->objectName());
    QCOMPARE(visits, QStringList{});
    const QStringList sent = rig.emulator.commands().mid(before);
    QVERIFY2(sent.filter("UART0 BAUD").isEmpty(), qPrintable(sent.join(" | ")));
    if (pressed == w.btnI2CWriteBytes()) QCOMPARE(rig.emulator.i2cWrites(), QStringList{"0xA0: 10 20 30"});
    if (pressed != w.btnConnDisconn()) QCOMPARE(rig.emulator.mode(), pressed == w.btnI2CWriteBytes() ? mode : QStringLiteral("IO"));
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // The I2C page ready (a target found), and each wait that holds the
  // adapter whole under way: what would send reads unavailable, and the
  // fields whose value only names a button stay available (the target
  // address, the bytes to read, the register and its bytes to read). A
  // count typed meanwhile names its button and sends nothing.
  void fieldsThatSendNothingStayAvailable_data() {
    QTest::addColumn<int>("wait");
    QTest::newRow("the bridge's stop") << int(Underway::stopAwaited);
    QTest::newRow("Disconnect") << int(Underway::disconnect);
    QTest::newRow("Exit after an action") << int(Underway::exitFollows);
  }
  void fieldsThatSendNothingStayAvailable() {
    QFETCH(int, wait);
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.i2cTargetFound());
    const QList<QWidget*> fields{w.txtI2CTargetDeviceAddress(), w.txtI2CBytesToRead(), w.txtI2CReadRegisterAddress(),
                                 w.txtI2CReadRegBytesToRead()};
    const QList<QWidget*> sending{w.btnI2CScan(), w.btnI2CReadBytes(), w.btnI2CWriteBytes(), w.btnI2CReadRegister(),
                                  w.txtI2CClockFreqKHz(), w.btnActivateI2C()};
    QCOMPARE(readAvailable(fields + sending).size(), fields.size() + sending.size());
    UnderwaySet waiting;
    waiting.set(Underway(wait), true);
    w.showUnderway(waiting);
    QCOMPARE(readAvailable(fields + sending), QStringList({"txtI2CTargetDeviceAddress", "txtI2CBytesToRead",
                                                           "txtI2CReadRegisterAddress", "txtI2CReadRegBytesToRead"}));
    const QStringList before = rig.emulator.commands();
    rig.click(w.txtI2CBytesToRead());
    QTest::keyClick(w.txtI2CBytesToRead(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.txtI2CBytesToRead(), "3");
    QTest::keyClick(w.txtI2CBytesToRead(), Qt::Key_Return);
    QCOMPARE(w.btnI2CReadBytes()->text(), QStringLiteral("Read 3 Bytes"));
    w.showUnderway(UnderwaySet{});
    QVERIFY(rig.quiet());
    QCOMPARE(rig.emulator.commands(), before);
    QCOMPARE(readAvailable(fields + sending).size(), fields.size() + sending.size());
  }

  // An adapter that loses the answer to the write's bus step ("I2C0 WRITE
  // BUF0 3"), Read 1 Byte pressed meanwhile: once the write's START has gone
  // out, its END goes before any other bus command, so the read does not
  // fall into the adapter's open transaction; the user is told once that
  // the write failed.
  void busTransactionIsClosedWhenAStepIsLost() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.i2cTargetFound());
    rig.emulator.setRule("I2C0 WRITE BUF0", AdapterEmulator::Rule{.kind = AdapterEmulator::Rule::Silent, .times = 1});
    const qsizetype before = rig.emulator.commands().size();
    rig.writeI2C("0x10 0x20 0x30");
    PATIENT_VERIFY(rig.emulator.commands().mid(before).contains("I2C0 WRITE BUF0 3"));
    rig.click(w.btnI2CReadBytes());
    QVERIFY(rig.quiet());
    QCOMPARE(rig.emulator.commands().mid(before), kWriteSteps + QStringList{"I2C0 REQ 0xA0 1"});
    QCOMPARE(rig.boxes.shown, QStringList{"Failed to write bytes!"});
    QCOMPARE(rig.i2cLogRows(), QStringList{"0x50|R|1| 0x00"});
  }

  // The write's next step comes while the window's commands take every
  // ordinary place of the queue: the adapter's answer to the write's START
  // trickles in over a second while Read 1 Byte is pressed 64 times. The
  // step still goes out, in the place kept for it, and nothing is told:
  // the write is whole on the bus, and every read follows it.
  void sequenceStepFindsItsKeptPlace() {
    BusyWindow rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.i2cTargetFound());
    AdapterEmulator::Rule trickle;
    trickle.pieces = 5;
    trickle.pieceGapMs = 250;
    rig.emulator.setRule("I2C0 START", trickle);
    const qsizetype before = rig.emulator.commands().size();
    rig.writeI2C("0x10 0x20 0x30");
    PATIENT_VERIFY(rig.emulator.commands().mid(before).contains("I2C0 START 0xA0"));
    for (int i = 0; i < serialQueue::maxSize; ++i) rig.click(w.btnI2CReadBytes());
    QVERIFY(rig.quiet());
    QCOMPARE(rig.boxes.shown, QStringList{});
    QCOMPARE(rig.emulator.commands().mid(before),
             kWriteSteps + QStringList(serialQueue::maxSize, QStringLiteral("I2C0 REQ 0xA0 1")));
    QCOMPARE(rig.emulator.i2cWrites(), QStringList{"0xA0: 10 20 30"});
    QCOMPARE(rig.i2cLogRows(),
             QStringList{kWrite} + QStringList(serialQueue::maxSize, QStringLiteral("0x50|R|1| 0x00")));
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

  // The settings of the SPI and UART pages and the LED colour, each changed
  // as the user changes it while the queue is full: the refusal is told,
  // the control reads again what the adapter holds, and nothing of it goes
  // out later.
  void refusedPageSettingReadsWhatTheAdapterHolds_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("command");
    QTest::newRow("SPI clock") << "SPI" << 2 << "cboSPIClockFreq" << "SPI0 CLK ";
    QTest::newRow("SPI mode") << "SPI" << 2 << "cboSPIMode" << "SPI0 MODE ";
    QTest::newRow("SPI bits per transfer") << "SPI" << 2 << "cboSPIBitsPerTransfer" << "SPI0 TXBITS ";
    QTest::newRow("SPI bit order") << "SPI" << 2 << "rdoSPILSBFirst" << "SPI0 ORDER ";
    QTest::newRow("SPI chip select pin") << "SPI" << 2 << "cboSPITargetDevicePin" << "SPI0 WHRCS ";
    QTest::newRow("UART baud rate") << "UART" << 4 << "txtUartBaudRate" << "UART0 BAUD ";
    QTest::newRow("UART data bits") << "UART" << 4 << "cboUARTDataBits" << "UART0 DATABITS ";
    QTest::newRow("UART parity") << "UART" << 4 << "cboUARTParity" << "UART0 PARITY ";
    QTest::newRow("UART stop bits") << "UART" << 4 << "cboUARTStopBits" << "UART0 STOPBITS ";
    QTest::newRow("LED red") << "IO" << 0 << "sldrRed" << "+LED ";
  }
  void refusedPageSettingReadsWhatTheAdapterHolds() {
    QFETCH(QString, mode);
    QFETCH(int, page);
    QFETCH(QString, control);
    QFETCH(QString, command);
    BusyWindow rig;
    MainWindow& w = rig.window;
    rig.emulator.setMode(mode);
    QVERIFY(rig.connect() && rig.showPage(page));
    QVERIFY(rig.quiet());
    QWidget* moved = w.layoutHost().control<QWidget>(control);
    QVERIFY(moved && moved->isVisible() && moved->isEnabled());
    auto* list = qobject_cast<QComboBox*>(moved);
    auto* slider = qobject_cast<QSlider*>(moved);
    auto* field = qobject_cast<QLineEdit*>(moved);
    // As read: the list's text, the slider's value, the field's text, or
    // whether the other bit order stays chosen.
    const auto shown = [&] {
      if (list) return list->currentText();
      if (slider) return QString::number(slider->value());
      if (field) return field->text();
      return QString(w.rdoSPIMSBFirst()->isChecked() ? "MSB" : "LSB");
    };
    const QString held = shown();
    const auto sets = [&] {
      return rig.emulator.commands().filter(command).filter(QRegularExpression("[^?]$")).size();
    };
    const qsizetype setBefore = sets();
    rig.answerAfter(2000);
    serialQueue& queue = w.commandQueue();
    // The window made more queries than a slow adapter has answered.
    while (queue.size() < serialQueue::maxSize) w.tavri()->getIOpinValue(2);
    QCOMPARE(rig.boxes.shown, QStringList{});
    moved->setFocus();
    if (list) {
      QTest::keyClick(list, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
    } else if (slider) {
      QTest::keyClick(slider, Qt::Key_Up);
    } else if (field) {
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(field, held == "9600" ? "19200" : "9600");
      QTest::keyClick(field, Qt::Key_Return);
    } else {
      rig.click(moved);
    }
    QCOMPARE(rig.boxes.shown.size(), 1);
    QVERIFY2(rig.boxes.shown.first().startsWith("Too many commands are waiting for the adapter: "),
             qPrintable(rig.boxes.shown.first()));
    QCOMPARE(shown(), held);
    rig.answerAfter(0);
    QVERIFY(rig.quiet());
    QCOMPARE(shown(), held);
    QCOMPARE(sets(), setBefore);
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
