// What the I2C page's handlers queue for the adapter, and how they clamp
// their entry fields.
#include "PanelRig.h"
#include "testmain.h"

namespace {

// The real window in I2C mode with an adapter on the emulator's pty; the
// sender is not started, so the handlers' commands wait in the queue.
struct Fixture {
  testsupport::PanelRig rig;
  MainWindow& w = rig.window;

  // Builds the rig at command-set version `cmdVersion`, which is "5" unless a test asks for older
  // firmware; the rows at "0" below take the buffered paths that send one command per reply.
  explicit Fixture(const QString& cmdVersion = QStringLiteral("5")) : rig(cmdVersion) {
    w.updateTabsBasedOnMode(QStringLiteral("I2C"));
    // Drops whatever the switch to I2C queued, so that the first queued() of each test holds only
    // what its own handler call added.
    rig.takeQueued();
  }
  // Sets the target's text and picks the 7-bit or 8-bit radio; by the rows below, a 7-bit address
  // goes out doubled (0x50 as 0xA0) and an 8-bit one as typed.
  void target(const QString& text, bool sevenBit) {
    w.txtI2CTargetDeviceAddress()->setText(text);
    (sevenBit ? w.rdoAddress7bit() : w.rdoAddress8bit())->setChecked(true);
  }
  // Returns and empties the queued commands, so each call sees only what was added since the one
  // before.
  QStringList queued() { return rig.takeQueued(); }
};

}  // namespace

// Drives the I2C page's handlers one at a time on the fixture, then compares the commands left in
// the queue, each field's text after clamping, the button captions and any message box shown.
class TestI2CCommands : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The caption decides the command: Activate in any case switches to I2C and Deactivate to IO. A
  // running bridge makes the button stop the bridge first with "+++UART0" and keep I2C as the mode
  // to enter afterwards. Any other caption queues nothing.
  void modeButton_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("bridgeRunning");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("activate") << "Activate I2C Mode" << false << QStringList{"+MODE 0 I2C"};
    QTest::newRow("activate, other case") << "activate i2c mode" << false << QStringList{"+MODE 0 I2C"};
    QTest::newRow("deactivate") << "Deactivate I2C Mode" << false << QStringList{"+MODE 0 IO"};
    QTest::newRow("bridge running: stop it first") << "Activate I2C Mode" << true << QStringList{"+++UART0"};
    QTest::newRow("other caption") << "Busy" << false << QStringList{};
  }
  void modeButton() {
    QFETCH(QString, caption);
    QFETCH(bool, bridgeRunning);
    QFETCH(QStringList, queued);
    Fixture f;
    // The pull-ups are shown enabled beforehand, so the Deactivate row can prove that the handler
    // turns the Disabled radio on.
    f.w.rdoI2CPullUpsEnabled()->setChecked(true);
    if (bridgeRunning) {
      // Marks the bridge open, so the handler must take its stop-first path.
      f.rig.bridgeOpened();
      QVERIFY(f.w.gpbUartBridge()->isEnabled());
    }
    f.w.btnActivateI2C()->setText(caption);
    // Calls the handler directly rather than clicking, so the caption under test is exactly what
    // the row set.
    f.w.btnActivateI2C_Action(f.w.btnActivateI2C());
    QCOMPARE(f.queued(), queued);
    QCOMPARE(f.w.btnActivateI2C()->text(), caption);  // only the mode switch sets it
    // NONE when no bridge runs; otherwise I2C is held for the switch that follows the bridge's
    // stop.
    QCOMPARE(f.rig.adapter->ActivateModeAfterUARTBridgeStop(), bridgeRunning ? "I2C" : "NONE");
    QCOMPARE(f.w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    // Withdrawn while the switch waits for the stop; the settings group
    // itself stays as the mode has it.
    QCOMPARE(f.w.txtUartBaudRate()->isEnabledTo(f.w.gpbUARTSettings()), !bridgeRunning);
    // The bridge group ends up disabled in every row, whether the bridge ran or not.
    QVERIFY(!f.w.gpbUartBridge()->isEnabled());
    QCOMPARE(f.w.rdoI2CPullUpsDisabled()->isChecked(), caption.startsWith("Deactivate"));
  }

  // The queue full: a pull-up radio clicked, a clock typed, or Deactivate
  // I2C Mode (which shows the pull-ups disabled) cannot be sent. Each is
  // told, and the page goes on showing what the adapter has: the pull-ups
  // it reported enabled, the clock it reported.
  void refusedSettingsLeaveThePage_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("pull-ups disabled") << "pull-ups";
    QTest::newRow("clock") << "clock";
    QTest::newRow("Deactivate I2C Mode") << "deactivate";
  }
  // Each row makes one change while the queue has no room, and checks that the message names that
  // change and that the page still shows the adapter's reported state.
  void refusedSettingsLeaveThePage() {
    QFETCH(QString, change);
    Fixture f;
    // The page is shown, so the real clicks and key presses below reach its widgets.
    QVERIFY(f.rig.showPage(3));
    // The adapter's cache and the panel are both set to pull-ups enabled and 400 kHz: the state
    // the page must still show after the refusal.
    f.rig.adapter->i2c0PullEnabled = 1;
    f.w.updateI2CPanel(QStringLiteral("PULL"), 1);
    f.rig.adapter->i2c0FreqKHz = 400;
    f.w.updateI2CPanel(QStringLiteral("CLK"), 400);
    f.w.btnActivateI2C()->setText(QStringLiteral("Deactivate I2C Mode"));
    while (f.w.commandQueue().size() < serialQueue::maxSize) f.rig.adapter->getIOpinValue(1);
    if (change == "pull-ups") {
      // A real mouse click, so the radio's own handler runs and is refused.
      QTest::mouseClick(f.w.rdoI2CPullUpsDisabled(), Qt::LeftButton);
    } else if (change == "clock") {
      QLineEdit* clock = f.w.txtI2CClockFreqKHz();
      clock->setFocus();
      clock->selectAll();
      QTest::keyClicks(clock, "100");
      QTest::keyClick(clock, Qt::Key_Return);
    } else {
      // The caption still reads Deactivate I2C Mode, so this click tries the switch to IO.
      QTest::mouseClick(f.w.btnActivateI2C(), Qt::LeftButton);
    }
    // The message gives the clock in Hz: 100 kHz typed becomes the command I2C0 CLK 100000.
    const QString what = change == "pull-ups" ? "the command \"I2C0 PULL DIS\""
                         : change == "clock"  ? "the command \"I2C0 CLK 100000\""
                                              : "the switch to IO mode";
    QCOMPARE(f.rig.boxes.shown, QStringList{"Too many commands are waiting for the adapter: " + what +
                                            " was not sent. Please try again in a moment."});
    // The refused Disabled click must not stay checked; Enabled is still shown, as the adapter
    // last reported.
    QVERIFY(f.w.rdoI2CPullUpsEnabled()->isChecked());
    QVERIFY(!f.w.rdoI2CPullUpsDisabled()->isChecked());
    QCOMPARE(f.w.txtI2CClockFreqKHz()->text(), QStringLiteral("400"));
  }

  void pullUpRadios_data() {
    QTest::addColumn<qint64>("cache");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("enable, cache off") << qint64(0) << true << QStringList{"I2C0 PULL EN"};
    QTest::newRow("enable, cache on") << qint64(1) << true << QStringList{};
    QTest::newRow("disable, cache on") << qint64(1) << false << QStringList{"I2C0 PULL DIS"};
    QTest::newRow("disable, cache off") << qint64(0) << false << QStringList{};
  }
  // The cache holds what the adapter last reported, and a click queues only when it differs:
  // enable with cache 0 sends PULL EN, while enable with cache 1 sends nothing.
  void pullUpRadios() {
    QFETCH(qint64, cache);
    QFETCH(bool, enable);
    QFETCH(QStringList, queued);
    Fixture f;
    f.rig.adapter->i2c0PullEnabled = cache;
    if (enable) f.w.rdoI2CPullUpsEnabled()->click();
    else f.w.rdoI2CPullUpsDisabled()->click();
    QCOMPARE(f.queued(), queued);
    // The click leaves the cache untouched; only the adapter's report changes it.
    QCOMPARE(f.rig.adapter->i2c0PullEnabled, cache);
  }

  // Entries are clamped to 100..3400 kHz and sent in Hz, so 50 shows 100 and queues I2C0 CLK
  // 100000. A value equal to the cached 400, even written 0400, sends nothing, and an emptied
  // field shows 400 again.
  void clockField_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("below range") << "50" << "100" << QStringList{"I2C0 CLK 100000"};
    QTest::newRow("above range") << "9999" << "3400" << QStringList{"I2C0 CLK 3400000"};
    QTest::newRow("leading zero, same as cache") << "0400" << "400" << QStringList{};
    QTest::newRow("in range") << "1000" << "1000" << QStringList{"I2C0 CLK 1000000"};
    QTest::newRow("emptied: cache shown again") << "" << "400" << QStringList{};
  }
  void clockField() {
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    QFETCH(QStringList, queued);
    Fixture f;
    f.w.txtI2CClockFreqKHz()->setText(entry);
    f.w.txtI2CClockFreqKHz_ApplyValue(f.w.txtI2CClockFreqKHz());
    QCOMPARE(f.w.txtI2CClockFreqKHz()->text(), shown);
    QCOMPARE(f.queued(), queued);
  }

  // Entries clamp at 255 in the form typed: 0x1FF shows 0xFF and 300 shows 255. The scan caption
  // follows any nonzero address, zero leaves the earlier caption, and an emptied field restores
  // the whole-bus caption and disables the three groups.
  void addressCheck_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("groupsEnabled");
    const QString before = QStringLiteral("Scan Bus For Device at 0x10");
    QTest::newRow("hex") << "0x50" << "0x50" << "Scan Bus For Device at 0x50" << true;
    QTest::newRow("hex above 255") << "0x1FF" << "0xFF" << "Scan Bus For Device at 0xFF" << true;
    QTest::newRow("decimal above 255") << "300" << "255" << "Scan Bus For Device at 255" << true;
    QTest::newRow("zero keeps the caption") << "0" << "0" << before << true;
    QTest::newRow("emptied") << "" << "" << "Scan Entire Bus..." << false;
  }
  void addressCheck() {
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    QFETCH(QString, caption);
    QFETCH(bool, groupsEnabled);
    Fixture f;
    f.w.btnI2CScan()->setText(QStringLiteral("Scan Bus For Device at 0x10"));
    // The groups start enabled, so the emptied row shows the handler disabling them and the other
    // rows show it leaving them on.
    for (QGroupBox* g : {f.w.gpbI2CRead(), f.w.gpbI2CReadRegister(), f.w.gpbI2CWrite()}) g->setEnabled(true);
    f.w.txtI2CTargetDeviceAddress()->setText(entry);
    // Capture starts after setText, so the first entry seen is the apply step's own value log.
    testsupport::LogCapture log;
    f.w.txtI2CTargetDeviceAddress_ApplyValue(f.w.txtI2CTargetDeviceAddress());
    QCOMPARE(f.w.txtI2CTargetDeviceAddress()->text(), shown);
    QCOMPARE(f.w.btnI2CScan()->text(), caption);
    for (QGroupBox* g : {f.w.gpbI2CRead(), f.w.gpbI2CReadRegister(), f.w.gpbI2CWrite()})
      QCOMPARE(g->isEnabled(), groupsEnabled);
    QVERIFY(log.entries().first().startsWith("[TAVRI] txtI2CTargetDeviceAddress: value = "));
    // Checking and clamping the address queues nothing for the adapter.
    QCOMPARE(f.queued(), QStringList{});
  }

  // The address goes out in decimal. 0x50 is 80, doubled for 7-bit to 160; decimal 50 at 7-bit
  // gives 100; 0x80 doubled gives 256, with no clamp to a byte. Malformed text reads as the rows
  // show ("50x" as 5, "a0" as 0), and an empty field scans the whole bus with no argument.
  void scan_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("sevenBit");
    QTest::addColumn<QString>("queued");
    QTest::newRow("hex, 7-bit") << "0x50" << true << "I2C0 SCAN 160";
    QTest::newRow("hex, 8-bit") << "0x50" << false << "I2C0 SCAN 80";
    QTest::newRow("upper-case X") << "0X50" << false << "I2C0 SCAN 80";
    QTest::newRow("decimal, 7-bit") << "50" << true << "I2C0 SCAN 100";
    QTest::newRow("doubled past a byte") << "0x80" << true << "I2C0 SCAN 256";
    QTest::newRow("0x after the digits") << "50x" << false << "I2C0 SCAN 5";
    QTest::newRow("no number") << "a0" << false << "I2C0 SCAN 0";
    QTest::newRow("zero") << "0" << true << "I2C0 SCAN 0";
    QTest::newRow("empty: whole bus") << "" << true << "I2C0 SCAN";
  }
  void scan() {
    QFETCH(QString, target);
    QFETCH(bool, sevenBit);
    QFETCH(QString, queued);
    Fixture f;
    // A non-empty device list beforehand, so the whole-bus row can show it cleared and the
    // addressed rows can show it kept.
    f.rig.adapter->scanDeviceList = QStringList{"0x10"};
    f.target(target, sevenBit);
    f.w.btnI2CScan_Action(f.w.btnI2CScan());
    QCOMPARE(f.queued(), QStringList{queued});
    // A whole-bus scan starts its list afresh.
    QCOMPARE(f.rig.adapter->scanDeviceList->isEmpty(), target.isEmpty());
  }

  // The count clamps to 1..255. Hex keeps its form, padded to two digits (0x5 shows 0x05). The
  // caption says Byte for one and Bytes otherwise, and an emptied field leaves the caption as it
  // was.
  void readCount_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("caption");
    QTest::newRow("zero") << "0" << "1" << "Read 1 Byte";
    QTest::newRow("above range") << "300" << "255" << "Read 255 Bytes";
    QTest::newRow("hex padded") << "0x5" << "0x05" << "Read 0x05 Bytes";
    QTest::newRow("hex") << "0x10" << "0x10" << "Read 0x10 Bytes";
    QTest::newRow("emptied keeps the caption") << "" << "" << "Read 7 Bytes";
  }
  void readCount() {
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    QFETCH(QString, caption);
    Fixture f;
    // A caption that matches no row's result, so the emptied row proves that the caption is left
    // untouched.
    f.w.btnI2CReadBytes()->setText(QStringLiteral("Read 7 Bytes"));
    f.w.txtI2CBytesToRead()->setText(entry);
    f.w.txtI2CBytesToRead_ApplyValue(f.w.txtI2CBytesToRead());
    QCOMPARE(f.w.txtI2CBytesToRead()->text(), shown);
    QCOMPARE(f.w.btnI2CReadBytes()->text(), caption);
  }

  // I2C0 REQ takes the address in hex and the count in decimal. A 7-bit 0x50 is doubled to 0xA0,
  // an 8-bit decimal 80 becomes 0x50, and a count of 0x10 becomes 16. Without a target or without
  // a count, nothing is queued.
  void read_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("sevenBit");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("7-bit") << "0x50" << true << "4" << QStringList{"I2C0 REQ 0xA0 4"};
    QTest::newRow("8-bit") << "0x50" << false << "4" << QStringList{"I2C0 REQ 0x50 4"};
    QTest::newRow("hex count") << "0x50" << true << "0x10" << QStringList{"I2C0 REQ 0xA0 16"};
    QTest::newRow("decimal target") << "80" << false << "1" << QStringList{"I2C0 REQ 0x50 1"};
    QTest::newRow("no target") << "" << true << "4" << QStringList{};
    QTest::newRow("no count") << "0x50" << true << "" << QStringList{};
  }
  void read() {
    QFETCH(QString, target);
    QFETCH(bool, sevenBit);
    QFETCH(QString, count);
    QFETCH(QStringList, queued);
    Fixture f;
    f.target(target, sevenBit);
    f.w.txtI2CBytesToRead()->setText(count);
    f.w.btnI2CReadBytes_Action(f.w.btnI2CReadBytes());
    QCOMPARE(f.queued(), queued);
  }

  // Items split on any run of blanks, tabs or line breaks, and a trailing blank adds no item; the
  // caption is Write N followed by Byte for zero and one, Bytes beyond.
  void writeCaption_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("empty") << "" << "Write 0 Byte";
    QTest::newRow("one") << "12" << "Write 1 Byte";
    QTest::newRow("two blanks are one separator") << "12  34" << "Write 2 Bytes";
    QTest::newRow("lines and tabs") << "12\n34\t56\n" << "Write 3 Bytes";
    QTest::newRow("trailing blank not counted") << "12 34 " << "Write 2 Bytes";
  }
  void writeCaption() {
    QFETCH(QString, text);
    QFETCH(QString, caption);
    Fixture f;
    f.w.txtI2CWriteBytes()->setPlainText(QStringLiteral("99"));  // the bound change event runs the handler
    // The row's text replaces "99", whose caption was Write 1 Byte, so every caption compared, the
    // empty row's Write 0 Byte included, comes from the handler's pass over the row's own text.
    f.w.txtI2CWriteBytes()->setPlainText(text);
    QCOMPARE(f.w.btnI2CWriteBytes()->text(), caption);
  }

  // WHR carries, in order: the address; 1 for a stop or 0 for a repeated start; a read count of 0;
  // the byte count; then the bytes as two-digit hex run together (0xff 1 becomes FF01). Items read
  // as hex with or without 0x. The first item above FF is named with its hex and decimal value and
  // nothing is queued, and blanks alone queue nothing and say nothing.
  void write_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("repeatedStart");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QString>("message");
    QTest::newRow("stop") << "12 34" << false << QStringList{"I2C0 WHR 0xA0 1 0 2 1234"} << "";
    QTest::newRow("repeated start") << "12 34" << true << QStringList{"I2C0 WHR 0xA0 0 0 2 1234"} << "";
    QTest::newRow("mixed forms") << "0xff 1" << false << QStringList{"I2C0 WHR 0xA0 1 0 2 FF01"} << "";
    QTest::newRow("upper-case prefix") << "0XFF" << false << QStringList{"I2C0 WHR 0xA0 1 0 1 FF"} << "";
    QTest::newRow("doubled blank") << "12  34" << false << QStringList{"I2C0 WHR 0xA0 1 0 2 1234"} << "";
    QTest::newRow("trailing blank") << "12 34 " << false << QStringList{"I2C0 WHR 0xA0 1 0 2 1234"} << "";
    QTest::newRow("leading blank, lines and tabs") << " 12\n34\t56\r\n" << false
                                                   << QStringList{"I2C0 WHR 0xA0 1 0 3 123456"} << "";
    QTest::newRow("blanks only") << "  \n " << false << QStringList{} << "";
    QTest::newRow("out of range") << "100" << false << QStringList{} << "Out of byte range (0-FF): 0x100 (256)";
    QTest::newRow("first bad item named") << "12 1FF 34 2FF" << false << QStringList{}
                                          << "Out of byte range (0-FF): 0x1FF (511)";
    // Too long for 64 bits: refused, not wrapped round to the byte 00.
    QTest::newRow("pasted huge number") << "12 FFFFFFFFFFFFFFFFFFFF" << false << QStringList{}
                                        << "Out of byte range (0-FF): 0xFFFFFFFFFFFFFFFFFFFF (18446744073709551615)";
    // Leading zeros do not make a number too long: twenty zeros followed by 1 is the byte 01.
    QTest::newRow("long run of zeros") << "000000000000000000001" << false
                                       << QStringList{"I2C0 WHR 0xA0 1 0 1 01"} << "";
    QTest::newRow("empty") << "" << false << QStringList{} << "";
  }
  void write() {
    QFETCH(QString, text);
    QFETCH(bool, repeatedStart);
    QFETCH(QStringList, queued);
    QFETCH(QString, message);
    Fixture f;
    f.target(QStringLiteral("0x50"), true);
    f.w.txtI2CWriteBytes()->setPlainText(text);
    f.w.chkI2CSendRepeatedStart()->setChecked(repeatedStart);
    f.w.btnI2CWriteBytes_Action(f.w.btnI2CWriteBytes());
    QCOMPARE(f.queued(), queued);
    QCOMPARE(f.rig.boxes.shown, message.isEmpty() ? QStringList{} : QStringList{message});
  }

  // Older firmware writes through the adapter's buffer, one command per reply.
  void bufferedWriteOnOlderFirmware() {
    // At command set 0, the write takes the buffered path instead of a single WHR.
    Fixture f(QStringLiteral("0"));
    f.target(QStringLiteral("0x50"), true);
    f.w.txtI2CWriteBytes()->setPlainText(QStringLiteral("12 300"));
    f.w.chkI2CSendRepeatedStart()->setChecked(true);
    f.w.btnI2CWriteBytes_Action(f.w.btnI2CWriteBytes());
    // Only the sequence's first command is queued; the rest wait in activeSequence, each going out
    // after the reply to the one before.
    QCOMPARE(f.queued(), QStringList{"BUF0 CLEAR"});
    QVERIFY(f.rig.boxes.shown.isEmpty());  // no byte check on this path
    const auto& sequence = f.rig.adapter->activeSequence;
    QVERIFY(sequence);
    QStringList texts;
    for (const auto& c : sequence->commands) texts << c->cmd;
    // BUF0 WRITE carries the items as typed, 300 included. I2C0 WRITE BUF0 carries the item count,
    // 2. The R on END goes with the repeated start chosen above.
    QCOMPARE(texts, (QStringList{"BUF0 CLEAR", "BUF0 WRITE 0 12 300", "I2C0 START 0xA0", "I2C0 WRITE BUF0 2",
                                 "I2C0 END R"}));
  }

  // The register clamps to 16 bits in the form typed: hex to 0xFFFF and decimal to 65535. Short
  // hex is padded to two digits and binary to eight. Text that is not a number (ff without 0x)
  // empties the field, and the caption shows the field's text either way.
  void registerField_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    QTest::newRow("hex padded") << "0x5" << "0x05";
    QTest::newRow("hex above 16 bits") << "0x1FFFF" << "0xFFFF";
    QTest::newRow("decimal above 16 bits") << "70000" << "65535";
    QTest::newRow("binary") << "0b101" << "0b00000101";
    QTest::newRow("not a number") << "ff" << "";
  }
  void registerField() {
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    Fixture f;
    f.w.txtI2CReadRegisterAddress()->setText(entry);
    f.w.txtI2CReadRegisterAddress_ApplyValue(f.w.txtI2CReadRegisterAddress());
    QCOMPARE(f.w.txtI2CReadRegisterAddress()->text(), shown);
    QCOMPARE(f.w.btnI2CReadRegister()->text(), "Read Register " + shown);
  }

  // The count clamps to 0..255; zero is allowed here, unlike in the read-bytes field. Hex is shown
  // padded to four digits, so 0x1FF shows 0x00FF.
  void registerCount_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    QTest::newRow("above range") << "300" << "255";
    QTest::newRow("long hex") << "0x1FF" << "0x00FF";
    QTest::newRow("zero allowed") << "0" << "0";
  }
  void registerCount() {
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    Fixture f;
    f.w.txtI2CReadRegBytesToRead()->setText(entry);
    f.w.txtI2CReadRegBytesToRead_ApplyValue(f.w.txtI2CReadRegBytesToRead());
    QCOMPARE(f.w.txtI2CReadRegBytesToRead()->text(), shown);
    // The count never enters the caption, which keeps register 0x00 as the fixture leaves it.
    QCOMPARE(f.w.btnI2CReadRegister()->text(), QStringLiteral("Read Register 0x00"));
  }

  // At set 5, one WHR goes out: repeated start (0), the count field's text unchanged, then the
  // register as one byte or two. Two bytes are used for 0x0110 and 0b000100000 by their length,
  // and for 300 = 0x12C as 012C. An empty target sends 0x0, and an unapplied 0x1FFFF is clamped to
  // FFFF. At set 0, the read sends START, one WRITE per register byte, END R and a REQ; decimal
  // 300 goes as 1 and 44.
  void registerRead_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("8-bit") << "5" << "0x50" << "0x10" << "1" << QStringList{"I2C0 WHR 0xA0 0 1 1 10"};
    QTest::newRow("16-bit by form") << "5" << "0x50" << "0x0110" << "1" << QStringList{"I2C0 WHR 0xA0 0 1 2 0110"};
    QTest::newRow("16-bit decimal") << "5" << "0x50" << "300" << "1" << QStringList{"I2C0 WHR 0xA0 0 1 2 012C"};
    QTest::newRow("255 is 8-bit") << "5" << "0x50" << "255" << "1" << QStringList{"I2C0 WHR 0xA0 0 1 1 FF"};
    QTest::newRow("long binary") << "5" << "0x50" << "0b000100000" << "1" << QStringList{"I2C0 WHR 0xA0 0 1 2 0020"};
    QTest::newRow("count text unchanged") << "5" << "0x50" << "0x10" << "0x00FF"
                                          << QStringList{"I2C0 WHR 0xA0 0 0x00FF 1 10"};
    QTest::newRow("no target: address 0") << "5" << "" << "0x10" << "1" << QStringList{"I2C0 WHR 0x0 0 1 1 10"};
    QTest::newRow("unapplied register above 16 bits") << "5" << "0x50" << "0x1FFFF" << "1"
                                                      << QStringList{"I2C0 WHR 0xA0 0 1 2 FFFF"};
    QTest::newRow("no count") << "5" << "0x50" << "0x10" << "" << QStringList{};
    QTest::newRow("older, 8-bit") << "0" << "0x50" << "0x10" << "4"
                                  << QStringList{"I2C0 START 0xA0", "I2C0 WRITE 0x10", "I2C0 END R ", "I2C0 REQ 0xA0 4"};
    QTest::newRow("older, 16-bit hex") << "0" << "0x50" << "0x0110" << "4"
                                       << QStringList{"I2C0 START 0xA0", "I2C0 WRITE 0x01", "I2C0 WRITE 0x10",
                                                      "I2C0 END R ", "I2C0 REQ 0xA0 4"};
    QTest::newRow("older, 16-bit decimal") << "0" << "0x50" << "300" << "4"
                                           << QStringList{"I2C0 START 0xA0", "I2C0 WRITE 1", "I2C0 WRITE 44",
                                                          "I2C0 END R ", "I2C0 REQ 0xA0 4"};
    QTest::newRow("older, no count") << "0" << "0x50" << "0x10" << "" << QStringList{};
  }
  void registerRead() {
    QFETCH(QString, version);
    QFETCH(QString, target);
    QFETCH(QString, reg);
    QFETCH(QString, count);
    QFETCH(QStringList, queued);
    Fixture f(version);
    f.target(target, true);
    f.w.txtI2CReadRegisterAddress()->setText(reg);
    f.w.txtI2CReadRegBytesToRead()->setText(count);
    f.w.btnI2CReadRegister_Action(f.w.btnI2CReadRegister());
    QCOMPARE(f.queued(), queued);
  }

  // An entry too large for 64 bits is clamped like any other too-large
  // entry, typed and applied with Return; the target then goes out as the
  // field shows it, never as the general-call address 0.
  void entriesTooLargeFor64Bits_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("queued");  // after pressing the field's button
    // The target clamped to 0xFF is 7-bit, so the read request doubles it to 0x1FE, with the count
    // still at 1.
    QTest::newRow("target, hex") << "target" << "0x1FFFFFFFFFFFFFFFFF" << "0xFF" << QStringList{"I2C0 REQ 0x1FE 1"};
    QTest::newRow("target, decimal") << "target" << "99999999999999999999999" << "255"
                                     << QStringList{"I2C0 REQ 0x1FE 1"};
    QTest::newRow("register, hex") << "register" << "0x1FFFFFFFFFFFFFFFFF" << "0xFFFF"
                                   << QStringList{"I2C0 WHR 0xA0 0 1 2 FFFF"};
    QTest::newRow("register, decimal") << "register" << "99999999999999999999999" << "65535"
                                       << QStringList{"I2C0 WHR 0xA0 0 1 2 FFFF"};
    QTest::newRow("bytes to read") << "count" << "99999999999999999999999" << "255"
                                   << QStringList{"I2C0 REQ 0xA0 255"};
    // The clamped register count goes into WHR just as the field shows it, with the register still
    // at 0x00.
    QTest::newRow("register byte count") << "registerCount" << "0x1FFFFFFFFFFFFFFFFF" << "0x00FF"
                                         << QStringList{"I2C0 WHR 0xA0 0 0x00FF 1 00"};
  }
  void entriesTooLargeFor64Bits() {
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    QFETCH(QStringList, queued);
    Fixture f;
    f.target(QStringLiteral("0x50"), true);
    f.w.updateI2CPanel(QStringLiteral("SCAN"), 1);  // a confirmed target opens the groups
    const QHash<QString, enhanceTextField*> fields{{"target", f.w.txtI2CTargetDeviceAddress()},
                                                   {"register", f.w.txtI2CReadRegisterAddress()},
                                                   {"count", f.w.txtI2CBytesToRead()},
                                                   {"registerCount", f.w.txtI2CReadRegBytesToRead()}};
    const QHash<QString, QPushButton*> buttons{{"target", f.w.btnI2CReadBytes()},
                                               {"register", f.w.btnI2CReadRegister()},
                                               {"count", f.w.btnI2CReadBytes()},
                                               {"registerCount", f.w.btnI2CReadRegister()}};
    enhanceTextField* edit = fields.value(field);
    edit->clear();
    QTest::keyClicks(edit, entry);
    // The field takes the oversize text unchanged; the clamp comes only when Return is pressed.
    QCOMPARE(edit->text(), entry);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), shown);
    if (field == "target") QCOMPARE(f.w.btnI2CScan()->text(), "Scan Bus For Device at " + shown);
    if (field == "register") QCOMPARE(f.w.btnI2CReadRegister()->text(), "Read Register " + shown);
    if (QPushButton* button = buttons.value(field)) {
      // Drops what applying the field queued, so the last queued() holds only the button's
      // command.
      f.queued();
      QVERIFY(button->isEnabled());
      button->click();
    }
    QCOMPARE(f.queued(), queued);
  }

  // The buttons of the page send nothing while no adapter is connected.
  void noAdapterSendsNothing() {
    Fixture f;
    // With the adapter removed, every handler below must queue nothing and show no box.
    f.w.setConnectedAdapter(nullptr, 0);
    f.target(QStringLiteral("0x50"), true);
    f.w.txtI2CWriteBytes()->setPlainText(QStringLiteral("12"));
    f.w.txtI2CClockFreqKHz()->setText(QStringLiteral("50"));
    f.w.btnActivateI2C_Action(f.w.btnActivateI2C());
    f.w.rdoI2CPullUpsEnabled_Action(f.w.rdoI2CPullUpsEnabled());
    f.w.rdoI2CPullUpsDisabled_Action(f.w.rdoI2CPullUpsDisabled());
    f.w.txtI2CClockFreqKHz_ApplyValue(f.w.txtI2CClockFreqKHz());
    f.w.btnI2CScan_Action(f.w.btnI2CScan());
    f.w.btnI2CReadBytes_Action(f.w.btnI2CReadBytes());
    f.w.btnI2CWriteBytes_Action(f.w.btnI2CWriteBytes());
    f.w.btnI2CReadRegister_Action(f.w.btnI2CReadRegister());
    QCOMPARE(f.w.txtI2CClockFreqKHz()->text(), QStringLiteral("100"));  // still clamped
    QCOMPARE(f.w.commandQueue().size(), 0);
    QVERIFY(f.rig.boxes.shown.isEmpty());
  }

  // Each filter returns true for a key it swallows. The clock takes only decimal digits; the
  // address takes x but not a blank; the counts take hex letters and backspace but not a minus;
  // the register field refuses g; the write field takes blanks but swallows Return.
  void keyFilters_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("swallowed");
    QTest::newRow("clock digit") << "clock" << "7" << false;
    QTest::newRow("clock hex letter") << "clock" << "a" << true;
    QTest::newRow("address x") << "address" << "X" << false;
    QTest::newRow("address blank") << "address" << " " << true;
    QTest::newRow("count letter") << "count" << "F" << false;
    QTest::newRow("count minus") << "count" << "-" << true;
    QTest::newRow("register g") << "register" << "g" << true;
    QTest::newRow("register count backspace") << "registerCount" << QString(QChar(8)) << false;
    QTest::newRow("write blank") << "write" << " " << false;
    QTest::newRow("write return") << "write" << QString(QChar(13)) << true;
  }
  void keyFilters() {
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(bool, swallowed);
    MainWindow w(false);  // no Open: the numeric helper is made on first use
    // Starts at the opposite of the expected answer, so a field name that matches no branch fails
    // the comparison.
    bool result = !swallowed;
    if (field == "clock") result = w.txtI2CClockFreqKHz_KeyDown(w.txtI2CClockFreqKHz(), key);
    if (field == "address") result = w.txtI2CTargetDeviceAddress_KeyDown(w.txtI2CTargetDeviceAddress(), key);
    if (field == "count") result = w.txtI2CBytesToRead_KeyDown(w.txtI2CBytesToRead(), key);
    if (field == "register") result = w.txtI2CReadRegisterAddress_KeyDown(w.txtI2CReadRegisterAddress(), key);
    if (field == "registerCount") result = w.txtI2CReadRegBytesToRead_KeyDown(w.txtI2CReadRegBytesToRead(), key);
    if (field == "write") result = w.txtI2CWriteBytes_KeyDown(w.txtI2CWriteBytes(), key);
    QCOMPARE(result, swallowed);
  }
};

LUMAREX_TEST_MAIN(TestI2CCommands)
#include "tst_i2ccommands.moc"
