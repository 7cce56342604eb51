// The window against an adapter that answers slowly, worked faster than it
// answers: commands made while the queue has room go out in the order
// made, and more commands than the queue takes are refused or replaced.
// What the user sees and what reaches the adapter, read back from the
// window, the message boxes and the emulator.
#include <QSlider>

#include "ConnectRig.h"
#include "UserInput.h"
#include "testmain.h"

using namespace testsupport;

namespace {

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
};

LUMAREX_TEST_MAIN(TestBusyAdapter)
#include "tst_busyadapter.moc"
