/*
 * Drives the SPI panel of MainWindow through a PanelRig or ConnectRig and checks the exact
 * commands each user action queues for the adapter, the message boxes it raises and the text it
 * leaves in the transaction log. Most slots pair a _data table with a body that builds a fresh rig
 * per row, acts on widgets as a user would, then drains the queue with takeTagged or takeQueued
 * and compares. Some tests start a serialThread against the rig's emulator so replies flow back
 * and become log records, which logexport then turns into CSV lines. The command-set version
 * string given to the rig chooses among one-line write-read, host-driven chip select and buffered
 * transfers.
 */
#include <QClipboard>
#include <QFile>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTest>

#include "ConnectRig.h"
#include "PanelRig.h"
#include "ScreenReader.h"
#include "panels/LogExport.h"
#include "platform/KeyCodes.h"
#include "protocol/SerialThread.h"
#include "testmain.h"

using testsupport::PanelRig;
namespace st = tavriSerialCommManagerState;

namespace {

// A transfer text of n bytes 00, 01, 02, ...
QString bytesText(int n) {
  // Builds n hex tokens separated by blanks, wrapping at 256, so n = 257 ends in "ff 0" and the
  // byte count still equals n.
  QStringList b;
  // Tokens carry no leading zero: 10 gives "a", 255 gives "ff", 256 gives "0".
  for (int i = 0; i < n; ++i) b << QString::number(i % 256, 16);
  return b.join(' ');
}

// Whether the last line of text in the log is wholly in view.
bool lastLineInView(QPlainTextEdit* log) {
  // A log ending in a newline has an empty last block, so the loop walks back to the last block
  // that holds text.
  QTextBlock block = log->document()->lastBlock();
  while (block.isValid() && block.text().isEmpty()) block = block.previous();
  // The cursor is moved to the block's end so that, for a wrapped line, the rectangle tested is
  // that of its last visual line.
  QTextCursor end(block);
  end.movePosition(QTextCursor::EndOfBlock);
  // cursorRect is in viewport coordinates, so containment in the viewport rect means the line is
  // on screen, not just in the document.
  return log->viewport()->rect().contains(log->cursorRect(end));
}

// Returns "<missing>" when the file cannot be opened, so a comparison fails with readable text
// instead of reading an empty file as a result.
QString readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return QString::fromUtf8(f.readAll());
}

}  // namespace

// Each slot builds its own rig, so no state carries from one test or data row to the next.
class TestSpiPanel : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each setting control, as the user changes it, and what it queues.
  void settingsQueueTheirCommand_data() {
    // Version is the command-set version handed to PanelRig and decides which command forms the
    // panel queues.
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("action");
    // Value is a combo index, a reported bit order, or a typed delay, depending on the action.
    QTest::addColumn<int>("value");
    // Expected commands as takeTagged returns them, each with its trailing tag.
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("800KHz") << "5" << "clock" << 8 << QStringList{"SPI0 CLK 800000 #51"};
    QTest::newRow("24MHz") << "5" << "clock" << 0 << QStringList{"SPI0 CLK 24000000 #51"};
    // Clearing the clock selection to -1 still queues a clock command, in the form shown.
    QTest::newRow("no clock row") << "5" << "clock" << -1 << QStringList{"SPI0 CLK 0000 #51"};
    QTest::newRow("16 bits") << "5" << "bits" << 1 << QStringList{"SPI0 TXBITS 16 #48"};
    // Clearing the bits selection queues nothing, unlike clock and mode.
    QTest::newRow("no bits row") << "5" << "bits" << -1 << QStringList{};
    QTest::newRow("mode 3") << "5" << "mode" << 3 << QStringList{"SPI0 MODE 3 #49"};
    QTest::newRow("no mode row") << "5" << "mode" << -1 << QStringList{"SPI0 MODE -1 #49"};
    // For lsb and msb rows, value is the order the adapter reports (1 meaning LSB): clicking the
    // order already reported queues nothing, clicking the other queues ORDER.
    QTest::newRow("LSB, reported MSB") << "5" << "lsb" << 0 << QStringList{"SPI0 ORDER LSB #46"};
    QTest::newRow("LSB, reported LSB") << "5" << "lsb" << 1 << QStringList{};
    QTest::newRow("MSB, reported MSB") << "5" << "msb" << 0 << QStringList{};
    QTest::newRow("MSB, reported LSB") << "5" << "msb" << 1 << QStringList{"SPI0 ORDER MSB #46"};
    // Command set 5 sends chip-select settings as one WHRCS line of pin, polarity, pre and post
    // delay; command set 4 drives the IO pins instead.
    QTest::newRow("SS1, v5") << "5" << "pin" << 1 << QStringList{"SPI0 WHRCS 1 0 0 0 #72"};
    QTest::newRow("SS1, v4") << "4" << "pin" << 1 << QStringList{"IO1 MODE DOUT #7", "IO1 VALUE HIGH #18"};
    QTest::newRow("Active High, v5") << "5" << "polarity" << 1 << QStringList{"SPI0 WHRCS 0 1 0 0 #72"};
    QTest::newRow("Active High, v4") << "4" << "polarity" << 1 << QStringList{"IO0 MODE DOUT #6", "IO0 VALUE LOW #17"};
    QTest::newRow("pre delay, v5") << "5" << "pre" << 10 << QStringList{"SPI0 WHRCS 0 0 10 0 #72"};
    // 70000 exceeds 65535, so this row also expects the range message, while the command still
    // carries 70000.
    QTest::newRow("post delay over range, v5") << "5" << "post" << 70000 << QStringList{"SPI0 WHRCS 0 0 0 70000 #72"};
    // On command set 4 a delay change re-drives the chip-select pin and sends no delay.
    QTest::newRow("pre delay, v4") << "4" << "pre" << 10 << QStringList{"IO0 MODE DOUT #6", "IO0 VALUE HIGH #17"};
  }
  void settingsQueueTheirCommand() {
    QFETCH(QString, version);
    QFETCH(QString, action);
    QFETCH(int, value);
    QFETCH(QStringList, queued);
    PanelRig rig(version);
    testsupport::RecordingMessageBoxes& boxes = rig.boxes;
    MainWindow& w = rig.window;
    if (action == "clock") {
      // Row 0 is current at start, and a combo only signals a change of index, so row 1 is set
      // first and its command drained; setting 0 then emits.
      if (value == 0) w.cboSPIClockFreq()->setCurrentIndex(1), rig.takeTagged();  // row 0 is already chosen
      w.cboSPIClockFreq()->setCurrentIndex(value);
    }
    if (action == "bits") w.cboSPIBitsPerTransfer()->setCurrentIndex(value);
    if (action == "mode") w.cboSPIMode()->setCurrentIndex(value);
    if (action == "lsb" || action == "msb") {
      // The reported order is set before the click because the click handler compares against it
      // to decide whether to send.
      rig.adapter->spi0LSBFirst = value;
      (action == "lsb" ? w.rdoSPILSBFirst() : w.rdoSPIMSBFirst())->click();
    }
    if (action == "pin") w.cboSPITargetDevicePin()->setCurrentIndex(value);
    if (action == "polarity") w.cboSPITargetDevicePolarity()->setCurrentIndex(value);
    if (action == "pre" || action == "post") {
      enhanceTextField* field = action == "pre" ? w.csDelayPre() : w.csDelayPost();
      field->setText(QString::number(value));
      // Return commits the delay; setText alone only runs the range check and queues nothing, as
      // delayTextCheck shows.
      QTest::keyClick(field, Qt::Key_Return);
    }
    // takeTagged drains the queue, so each comparison sees only what the action above queued.
    QCOMPARE(rig.takeTagged(), queued);
    // A delay beyond 65535 is told, and still sent as typed.
    QCOMPARE(boxes.shown, value > 65535 ? QStringList{"Out of range: Enter delay from 0->65535"} : QStringList{});
  }

  void chipSelectWithNoPinRowPicksSS0() {
    // Built with false, as in noAdapterSendsNothing, so clearing the pin row below queues nothing
    // before the adapter is attached.
    PanelRig rig("5", false);
    rig.window.cboSPITargetDevicePin()->setCurrentIndex(-1);
    rig.window.setConnectedAdapter(rig.adapter, 1);
    // Applying with no pin row selected makes the panel select row 0 first; that selection applies
    // on its own before the outer apply finishes.
    rig.window.csDelayPre_ApplyValue(rig.window.csDelayPre());
    QCOMPARE(rig.window.cboSPITargetDevicePin()->currentIndex(), 0);
    // Selecting the row applies once from its change, then the outer apply goes on.
    QCOMPARE(rig.takeTagged(), (QStringList{"SPI0 WHRCS 0 0 0 0 #72", "SPI0 WHRCS 0 0 0 0 #72"}));
  }

  void activateButton_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("bridgeRunning");
    QTest::addColumn<QStringList>("queued");
    // Activation switches the mode, queries clock, order, mode and bits, then sends chip-select
    // settings from the panel's current values.
    QTest::newRow("activate") << "Activate SPI Mode" << false
                              << QStringList{"+MODE 0 SPI #4",   "SPI0 CLK ? #50",   "SPI0 ORDER ? #47",
                                             "SPI0 MODE ? #53", "SPI0 TXBITS ? #52", "SPI0 WHRCS 0 0 0 0 #72"};
    // The lower-case caption still activates, so the caption is matched without regard to case;
    // with a bridge running only the bridge stop is queued.
    QTest::newRow("activate, bridge running") << "activate spi mode" << true << QStringList{"+++UART0 #70"};
    QTest::newRow("deactivate") << "Deactivate SPI Mode" << false << QStringList{"+MODE 0 IO #4"};
    // A caption that is neither activate nor deactivate makes the click do nothing.
    QTest::newRow("other caption") << "SPI" << false << QStringList{};
  }
  void activateButton() {
    QFETCH(QString, caption);
    QFETCH(bool, bridgeRunning);
    QFETCH(QStringList, queued);
    PanelRig rig;
    MainWindow& w = rig.window;
    w.btnActivateSPI()->setText(caption);
    if (bridgeRunning) {
      // bridgeOpened puts the panel in the bridge-running state; the two checks confirm it so the
      // disabled checks after the click prove a change.
      rig.bridgeOpened();
      QVERIFY(w.gpbUartBridge()->isEnabled());
      QVERIFY(!w.txtUartBaudRate()->isEnabled());
    }
    w.btnActivateSPI()->click();
    QCOMPARE(rig.takeTagged(), queued);
    // The bridge button reads "Start UART Bridge" in every row, also when the click stopped a
    // running bridge.
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    // The pending mode is SPI only when the click had to stop the bridge first; otherwise it stays
    // NONE.
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), bridgeRunning ? QStringLiteral("SPI") : QStringLiteral("NONE"));
    if (bridgeRunning) {
      // Withdrawn while the switch waits for the stop.
      QVERIFY(!w.gpbUartBridge()->isEnabled());
      QVERIFY(!w.txtUartBaudRate()->isEnabled());
      QVERIFY(!w.cboUARTParity()->isEnabled());
    }
  }

  // The adapter's stop confirmation performs the pending SPI activation.
  void activationFollowsTheBridgeStop() {
    PanelRig rig;
    rig.bridgeOpened();
    rig.window.btnActivateSPI()->click();
    // Drains the bridge stop command so the comparison below sees only what the confirmation
    // triggers.
    rig.takeTagged();
    // Feeds "-OK" as the reply to the stop while the adapter state is uartStop, which runs the
    // deferred activation.
    rig.answer("+++UART0", st::uartStop, "-OK");
    QCOMPARE(rig.takeTagged(), (QStringList{"+MODE 0 SPI #4", "SPI0 CLK ? #50", "SPI0 ORDER ? #47", "SPI0 MODE ? #53",
                                            "SPI0 TXBITS ? #52", "SPI0 WHRCS 0 0 0 0 #72"}));
    // The pending mode is reset once performed, so a later bridge stop activates nothing.
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), QStringLiteral("NONE"));
  }

  void noAdapterSendsNothing() {
    PanelRig rig("5", false);
    testsupport::RecordingMessageBoxes& boxes = rig.boxes;
    MainWindow& w = rig.window;
    // Every SPI control is worked with no adapter attached; none of them may queue anything.
    w.btnActivateSPI()->click();
    w.cboSPIClockFreq()->setCurrentIndex(3);
    w.cboSPIBitsPerTransfer()->setCurrentIndex(1);
    w.cboSPIMode()->setCurrentIndex(2);
    w.cboSPITargetDevicePin()->setCurrentIndex(1);
    w.cboSPITargetDevicePolarity()->setCurrentIndex(1);
    w.rdoSPILSBFirst()->click();
    w.txtSPITransfer()->setPlainText("9F 00");
    w.btnSPITransfer()->click();
    w.csDelayPre()->setText("99999");  // the check still runs
    QTest::keyClick(w.csDelayPre(), Qt::Key_Return);
    QCOMPARE(rig.takeTagged(), QStringList{});
    // The range check is the only visible effect: it belongs to the field, not to the adapter.
    QCOMPARE(boxes.shown, QStringList{"Out of range: Enter delay from 0->65535"});
  }

  void delayTextCheck_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    const QStringList range{"Out of range: Enter delay from 0->65535"};
    // An emptied field is set to "0" rather than left blank, and raises no message.
    QTest::newRow("emptied") << "" << "0" << QStringList{};
    QTest::newRow("in range") << "65535" << "65535" << QStringList{};
    // An out-of-range value is kept as typed; only the message tells the user.
    QTest::newRow("above range, kept") << "65536" << "65536" << range;
  }
  void delayTextCheck() {
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    PanelRig rig;
    testsupport::RecordingMessageBoxes& boxes = rig.boxes;
    for (enhanceTextField* field : {rig.window.csDelayPre(), rig.window.csDelayPost()}) {
      // Messages are cleared per field so each field's check is counted on its own.
      boxes.shown.clear();
      // Setting "12" first makes the typed text a real change even when it is empty.
      field->setText("12");
      field->setText(typed);
      QCOMPARE(field->text(), text);
      QCOMPARE(boxes.shown, shown);
    }
    // Typing alone never sends a delay; that needs Return.
    QCOMPARE(rig.takeTagged(), QStringList{});
  }

  void transferKeyFilter_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("swallowed");
    // Hex digits, x, blank and backspace pass; other letters, the comma and Return are swallowed.
    QTest::newRow("digit") << "7" << false;
    QTest::newRow("hex letter") << "F" << false;
    QTest::newRow("x") << "x" << false;
    QTest::newRow("blank") << " " << false;
    QTest::newRow("backspace") << QString(QChar(keys::Backspace)) << false;
    QTest::newRow("g") << "g" << true;
    QTest::newRow("comma") << "," << true;
    QTest::newRow("return") << QString(QChar(keys::Return)) << true;
  }
  void transferKeyFilter() {
    QFETCH(QString, key);
    QFETCH(bool, swallowed);
    PanelRig rig;
    // The key handler returns true when it drops the key.
    QCOMPARE(rig.window.txtSPITransfer_KeyDown(rig.window.txtSPITransfer(), key), swallowed);
  }

  void typingIntoTheTransferText() {
    PanelRig rig;
    // g, the comma and z are dropped, so "9g F,0x1z" becomes "9 F0x1".
    QTest::keyClicks(rig.window.txtSPITransfer(), "9g F,0x1z");
    QCOMPARE(rig.window.txtSPITransfer()->toPlainText(), QStringLiteral("9 F0x1"));
  }

  void transferCommands_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("pin");
    QTest::addColumn<int>("polarity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("queued");
    // Command set 5 sends one write-read of the byte count and the bytes joined as two-digit hex,
    // so "0" becomes "00".
    QTest::newRow("v5") << "5" << 0 << 0 << "9F 0 0 0"
                        << QStringList{"SPI0 BEGIN #58", "SPI0 WHR 0 4 9F000000 #55", "SPI0 END #59"};
    // Command set 2 drives chip select from the host: SS1 active low goes LOW before the
    // write-read and HIGH after.
    QTest::newRow("v2, SS1, Active Low")
        << "2" << 1 << 0 << "9F 0 0 0"
        << QStringList{"SPI0 BEGIN #58", "IO1 VALUE LOW #56", "SPI0 WHR 0 4 9F000000 #55", "IO1 VALUE HIGH #57",
                       "SPI0 END #59"};
    // Command set 0 buffers: select, clear, write the typed tokens with a 0x prefix, transfer the
    // count, deselect, end, then read back the count.
    QTest::newRow("v0, SS0, Active High")
        << "0" << 0 << 1 << "9F 0 0 0"
        << QStringList{"SPI0 BEGIN #58",        "IO0 VALUE HIGH #57",  "BUF0 CLEAR #44",
                       "BUF0 WRITE 0 0x9F 0x0 0x0 0x0 #45", "SPI0 TXRX BUF0 4 #54", "IO0 VALUE LOW #56",
                       "SPI0 END #59",          "BUF0 READ 4 #60"};
    // Lower case is raised and a 0x prefix is dropped, so "0x1" is sent as "01".
    QTest::newRow("lower case, 0x") << "5" << 0 << 0 << "de ad 0x1" << QStringList{"SPI0 BEGIN #58", "SPI0 WHR 0 3 DEAD01 #55", "SPI0 END #59"};
    QTest::newRow("commas, no blank") << "5" << 0 << 0 << "01,02,03"
                                      << QStringList{"SPI0 BEGIN #58", "SPI0 WHR 0 3 010203 #55", "SPI0 END #59"};
    // In the buffered form the comma stays on its token, giving "0x01,".
    QTest::newRow("comma and blank, buffered")
        << "0" << 0 << 0 << "01, 02"
        << QStringList{"SPI0 BEGIN #58", "IO0 VALUE LOW #56", "BUF0 CLEAR #44", "BUF0 WRITE 0 0x01, 0x02 #45",
                       "SPI0 TXRX BUF0 2 #54", "IO0 VALUE HIGH #57", "SPI0 END #59", "BUF0 READ 2 #60"};
    // Runs of blanks split tokens without making empty bytes.
    QTest::newRow("two blanks") << "5" << 0 << 0 << "1  2"
                                << QStringList{"SPI0 BEGIN #58", "SPI0 WHR 0 2 0102 #55", "SPI0 END #59"};
    // Text of blanks only still sends a transfer of zero bytes.
    QTest::newRow("blanks only") << "5" << 0 << 0 << "   "
                                 << QStringList{"SPI0 BEGIN #58", "SPI0 WHR 0 0  #55", "SPI0 END #59"};
    // A capital 0X prefix is passed into the buffer write as typed, not doubled.
    QTest::newRow("0X prefix kept") << "0" << 0 << 0 << "0X1F"
                                    << QStringList{"SPI0 BEGIN #58", "IO0 VALUE LOW #56", "BUF0 CLEAR #44",
                                                   "BUF0 WRITE 0 0X1F #45", "SPI0 TXRX BUF0 1 #54",
                                                   "IO0 VALUE HIGH #57", "SPI0 END #59", "BUF0 READ 1 #60"};
    QTest::newRow("two lines") << "5" << 0 << 0 << "01 02 03 04\n05 06 07 08"
                               << QStringList{"SPI0 BEGIN #58", "SPI0 WHR 0 8 0102030405060708 #55", "SPI0 END #59"};
    // Tabs and empty lines separate bytes like blanks; the trailing newline adds nothing.
    QTest::newRow("lines and tabs, buffered")
        << "0" << 0 << 0 << "\t01 02\n\n03\t04\n"
        << QStringList{"SPI0 BEGIN #58",       "IO0 VALUE LOW #56",  "BUF0 CLEAR #44",
                       "BUF0 WRITE 0 0x01 0x02 0x03 0x04 #45", "SPI0 TXRX BUF0 4 #54", "IO0 VALUE HIGH #57",
                       "SPI0 END #59",         "BUF0 READ 4 #60"};
    QTest::newRow("commas between line breaks") << "5" << 0 << 0 << "\n01,02,03\n"
                                                << QStringList{"SPI0 BEGIN #58", "SPI0 WHR 0 3 010203 #55",
                                                               "SPI0 END #59"};
    // Only empty text sends nothing at all.
    QTest::newRow("empty") << "5" << 0 << 0 << "" << QStringList{};
  }
  void transferCommands() {
    QFETCH(QString, version);
    QFETCH(int, pin);
    QFETCH(int, polarity);
    QFETCH(QString, text);
    QFETCH(QStringList, queued);
    PanelRig rig(version);
    rig.window.cboSPITargetDevicePin()->setCurrentIndex(pin);
    rig.window.cboSPITargetDevicePolarity()->setCurrentIndex(polarity);
    rig.window.txtSPITransfer()->setPlainText(text);
    // Drains the commands from the pin and polarity changes so only the transfer's commands are
    // compared.
    rig.takeTagged();
    rig.window.btnSPITransfer()->click();
    QCOMPARE(rig.takeTagged(), queued);
    // The transfer leaves the typed text as it was.
    QCOMPARE(rig.window.txtSPITransfer()->toPlainText(), text);
  }

  // Buffered transfers go in chunks of 32; the rest, even none, follows.
  void bufferChunks_data() {
    QTest::addColumn<int>("n");
    // Each entry is the write's offset and the number of byte tokens after it.
    QTest::addColumn<QStringList>("chunks");  // offset:tokens of each BUF0 WRITE
    QTest::addColumn<QString>("lastWrite");
    // Exactly 32 bytes still end with an empty write at offset 32.
    QTest::newRow("32") << 32 << QStringList{"0:32", "32:0"} << "BUF0 WRITE 32";
    // The 33rd byte is index 32, which bytesText writes as "20", sent as "0x20".
    QTest::newRow("33") << 33 << QStringList{"0:32", "32:1"} << "BUF0 WRITE 32 0x20";
    QTest::newRow("64") << 64 << QStringList{"0:32", "32:32", "64:0"} << "BUF0 WRITE 64";
    QTest::newRow("256") << 256
                         << QStringList{"0:32", "32:32", "64:32", "96:32", "128:32", "160:32", "192:32", "224:32",
                                        "256:0"}
                         << "BUF0 WRITE 256";
  }
  void bufferChunks() {
    QFETCH(int, n);
    QFETCH(QStringList, chunks);
    QFETCH(QString, lastWrite);
    PanelRig rig("0");
    rig.window.txtSPITransfer()->setPlainText(bytesText(n));
    rig.window.btnSPITransfer()->click();
    const QStringList q = rig.takeQueued();
    QStringList seen, writes;
    for (const QString& c : q) {
      if (!c.startsWith("BUF0 WRITE ")) continue;
      writes << c;
      const QStringList words = c.split(' ');
      // words[2] is the offset; the first three words are "BUF0", "WRITE" and the offset, so the
      // rest are bytes.
      seen << QStringLiteral("%1:%2").arg(words[2]).arg(words.size() - 3);
    }
    QCOMPARE(seen, chunks);
    QCOMPARE(writes.last(), lastWrite);
    QVERIFY(writes.first().startsWith("BUF0 WRITE 0 0x0 0x1 0x2 "));
    // Seven fixed commands plus n/32 + 1 writes: for n = 64 that is 7 + 3 = 10 = 8 + 64/32.
    QCOMPARE(q.size(), 8 + n / 32);
    // The transfer is fourth from the end, before deselect, end and read.
    QCOMPARE(q.at(q.size() - 4), QStringLiteral("SPI0 TXRX BUF0 %1").arg(n));
    QCOMPARE(q.last(), QStringLiteral("BUF0 READ %1").arg(n));
  }

  void refusedTransfers_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The first token above FF is reported in hex and decimal; later ones are not named.
    QTest::newRow("1FF") << "5" << "01 1FF 2FF" << "Out of byte range (0-FF): 0x1FF (511)";
    QTest::newRow("100") << "0" << "100" << "Out of byte range (0-FF): 0x100 (256)";
    // A value too long for 64 bits is shown as the largest unsigned 64-bit number.
    QTest::newRow("over-long") << "5" << "0x123456789ABCDEF0123" << "Out of byte range (0-FF): 0x123456789ABCDEF0123 (18446744073709551615)";
    // The 256-byte limit applies to the buffered form; 257 bytes are refused outright.
    QTest::newRow("257 bytes, buffered")
        << "0" << bytesText(257)
        << "Total bytes to send 257 is over the limit, max is 256 bytes. Update your Zeru Firmware to increase byte "
           "limit to 1024.";
  }
  void refusedTransfers() {
    QFETCH(QString, version);
    QFETCH(QString, text);
    QFETCH(QString, message);
    PanelRig rig(version);
    testsupport::RecordingMessageBoxes& boxes = rig.boxes;
    rig.window.txtSPITransfer()->setPlainText(text);
    rig.window.btnSPITransfer()->click();
    QCOMPARE(boxes.shown, QStringList{message});
    // Nothing goes out, so no chip select is left asserted.
    QCOMPARE(rig.takeQueued(), QStringList{});
  }

  void writeReadHasNoLimit() {
    // Command set 1 uses a host-driven chip select around a one-line write-read, which takes 300
    // bytes.
    PanelRig rig("1");
    rig.window.txtSPITransfer()->setPlainText(bytesText(300));
    rig.window.btnSPITransfer()->click();
    const QStringList q = rig.takeQueued();
    // BEGIN, select, write-read, deselect and END make five commands.
    QCOMPARE(q.size(), 5);
    QVERIFY(q[2].startsWith("SPI0 WHR 0 300 000102"));
    // takeQueued returns commands without their tags.
    QCOMPARE(q[4], QStringLiteral("SPI0 END"));
  }

  void clearButtons() {
    PanelRig rig;
    rig.window.txtSPITransfer()->setPlainText("01 02");
    rig.window.txtSPITransactionLog()->setPlainText("Time: x\n");
    // Clearing the transfer text leaves the log untouched.
    rig.window.btnSPITransferClear()->click();
    QCOMPARE(rig.window.txtSPITransfer()->toPlainText(), QString());
    QCOMPARE(rig.window.txtSPITransactionLog()->toPlainText(), QStringLiteral("Time: x\n"));
    rig.window.btnSPIClearLog()->click();
    QCOMPARE(rig.window.txtSPITransactionLog()->toPlainText(), QString());
    QCOMPARE(rig.takeQueued(), QStringList{});
  }

  void bitOrderReport_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("lsbFirst");
    QTest::addColumn<bool>("lsbChecked");
    QTest::addColumn<QStringList>("shown");
    // A successful report (status 1) sets the radios from the adapter's reported order.
    QTest::newRow("LSB reported") << "BITORDER" << 1 << 1 << true << QStringList{};
    // The report kind is matched without regard to case.
    QTest::newRow("MSB reported, lower case") << "bitorder" << 1 << 0 << false << QStringList{};
    // A failed report shows an error and leaves MSB checked although the adapter reports LSB.
    QTest::newRow("query failed") << "BITORDER" << 0 << 1 << false << QStringList{"Error setting SPI Bitorder"};
    // Reports of other kinds leave both radios at their start, MSB checked.
    QTest::newRow("mode") << "MODE" << 3 << 1 << false << QStringList{};
    QTest::newRow("bits") << "BITSPERTRANSFER" << 16 << 1 << false << QStringList{};
  }
  void bitOrderReport() {
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(int, lsbFirst);
    QFETCH(bool, lsbChecked);
    QFETCH(QStringList, shown);
    PanelRig rig;
    testsupport::RecordingMessageBoxes& boxes = rig.boxes;
    rig.adapter->spi0LSBFirst = lsbFirst;
    rig.window.updateSPIPanel(kind, status);
    QCOMPARE(rig.window.rdoSPILSBFirst()->isChecked(), lsbChecked);
    QCOMPARE(rig.window.rdoSPIMSBFirst()->isChecked(), !lsbChecked);
    QCOMPARE(boxes.shown, shown);
    // The mode and bits combos stay at row 0 after each of these reports.
    QCOMPARE(rig.window.cboSPIMode()->currentIndex(), 0);
    QCOMPARE(rig.window.cboSPIBitsPerTransfer()->currentIndex(), 0);
    // A button selected from a report sends nothing back.
    QCOMPARE(rig.takeQueued(), QStringList{});
  }

  // Replies to the write-read and buffer read make log records, which the
  // export turns into one line each.
  void logRecordsAndExport() {
    PanelRig rig;
    testsupport::ScriptedFileDialogs dialogs;
    QTemporaryDir dir;
    MainWindow& w = rig.window;
    w.txtSPITransfer()->setPlainText("9F 00");
    // A write-read reply with data adds a record of time, chip select, TX text as typed and
    // received data.
    rig.answer("SPI0 WHR 0 2 9F00", st::writeReadSPI, "-SPI0 RXD EF40");
    // A "-NG" reply adds no record.
    rig.answer("SPI0 WHR 0 2 9F00", st::writeReadSPI, "-NG");
    w.cboSPITargetDevicePin()->setCurrentIndex(1);
    w.txtSPITransfer()->setPlainText("01,02");
    // The second record takes the chip select and transfer text current when its reply arrives.
    rig.answer("BUF0 READ 2", st::readBuffer, "-BUF0 0x01 0x02");
    const QStringList log = w.txtSPITransactionLog()->toPlainText().split('\n');
    // Two five-line records plus the empty string after the final newline make 11.
    QCOMPARE(log.size(), 11);
    QVERIFY(log[0].startsWith("Time: "));
    QCOMPARE(log.mid(1, 4), (QStringList{"CS: SS0", "TX (MOSI): 9F 00", "RX (MISO): EF40", ""}));
    QCOMPARE(log.mid(6, 4), (QStringList{"CS: SS1", "TX (MOSI): 01,02", "RX (MISO): 0x01 0x02", ""}));

    dialogs.answer = dir.filePath("spi.csv");
    w.btnSPISaveLog()->click();
    QCOMPARE(dialogs.lastTitle, QStringLiteral("Save SPI Transaction Log As..."));
    QVERIFY(dialogs.lastSuggested.endsWith("SPILog"));
    QCOMPARE(dialogs.lastFilters, (QStringList{"Text File (*.txt)", "CSV File (*.csv)"}));
    const QStringList lines = readFile(dialogs.answer).split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("Time, CS, TX(MOSI), RX (MISO)"));
    // mid(6) strips "Time: "; each field after the time gets a leading blank.
    QCOMPARE(lines[1], log[0].mid(6) + ",  SS0,  9F 00,  EF40");
    // A TX value containing a comma is quoted, with its leading blank inside the quotes.
    QCOMPARE(lines[2], log[5].mid(6) + ",  SS1,\" 01,02\",  0x01 0x02");
    QCOMPARE(lines[3], QString());
    // Exporting leaves the log text as it was.
    QCOMPARE(w.txtSPITransactionLog()->toPlainText().split('\n'), log);
  }

  // After every record the newest one's last line is in view, however its
  // lines wrap.
  void newestRecordStaysInView_data() {
    QTest::addColumn<int>("bytes");
    QTest::newRow("16 bytes") << 16;
    QTest::newRow("64 bytes") << 64;
  }
  void newestRecordStaysInView() {
    QFETCH(int, bytes);
    PanelRig rig;
    MainWindow& w = rig.window;
    // The log is shown so it has real geometry and wrapping, without which lastLineInView would
    // test nothing.
    QVERIFY(rig.showPage(2));
    QPlainTextEdit* log = w.txtSPITransactionLog();
    QVERIFY(log->isVisible());
    w.txtSPITransfer()->setPlainText(bytesText(bytes));
    QStringList received;
    // Received bytes are written as two-digit lower-case hex with a 0x prefix, such as "0x0f".
    for (int i = 0; i < bytes; ++i) received << QStringLiteral("0x%1").arg(i, 2, 16, QLatin1Char('0'));
    for (int record = 1; record <= 4; ++record) {
      rig.answer("SPI0 WHR", st::writeReadSPI, "-SPI0 RXD " + received.join(' '));
      // Checked after each of four records, so scrolling must follow every append, not just the
      // first.
      QVERIFY2(lastLineInView(log), qPrintable(QStringLiteral("record %1").arg(record)));
    }
  }

  // A paste is no keystroke: the transfer text takes it unfiltered.
  void pastingIntoTheTransferText() {
    PanelRig rig;
    QPlainTextEdit* text = rig.window.txtSPITransfer();
    QGuiApplication::clipboard()->setText("01,02");
    // Ctrl+V inserts the clipboard text without passing each character through the key filter, so
    // the comma stays.
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text->toPlainText(), QStringLiteral("01,02"));
  }

  // Through the emulator (MISO wired to MOSI): the transfer's reply adds
  // one record with what came back.
  void transferRoundTrip_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("received");
    QTest::newRow("one-line write-read") << "5" << "9F00";
    QTest::newRow("host chip select") << "2" << "9F00";
    QTest::newRow("buffered") << "0" << "0x9F 0x00";
  }
  void transferRoundTrip() {
    QFETCH(QString, version);
    QFETCH(QString, received);
    PanelRig rig(version);
    // The emulator is set to the same command set as the panel so it accepts the forms the panel
    // sends.
    rig.emulator.setCommandSetVersion(version);
    serialThread sender(rig.window.commandQueue());
    // The thread sends the window's queued commands to the adapter, whose replies then reach the
    // panel.
    sender.start(rig.adapter);
    rig.window.txtSPITransfer()->setPlainText("9F 00");
    rig.window.btnSPITransfer()->click();
    PATIENT_VERIFY(rig.window.txtSPITransactionLog()->toPlainText().contains("RX (MISO)"));
    // Waiting for an empty queue ensures the whole transfer was sent before the log is read.
    PATIENT_COMPARE(rig.window.commandQueue().size(), 0);
    const QStringList log = rig.window.txtSPITransactionLog()->toPlainText().split('\n');
    // The record's RX line shows the write-read data as concatenated hex, or the buffer read as 0x
    // tokens.
    QCOMPARE(log.mid(1), (QStringList{"CS: SS0", "TX (MOSI): 9F 00", "RX (MISO): " + received, "", ""}));
    sender.stop();
  }

  // The largest transfer's reply (about 5 KB as "0x.." items) arrives in
  // pieces, or pauses halfway as a busy host or a slow adapter makes it:
  // it is one reply until its line ending, logged whole, and the commands
  // after it get their own replies.
  void longReplyStaysWhole_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("pieceGapMs");
    QTest::addColumn<int>("pauseAfterBytes");
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("command set 5") << "5" << 40 << 15 << -1 << 0;
    QTest::newRow("command set 1, host chip select") << "1" << 40 << 15 << -1 << 0;
    QTest::newRow("a 60 ms pause after 700 bytes") << "5" << 1 << 0 << 700 << 60;
    QTest::newRow("a 300 ms pause after 700 bytes") << "5" << 1 << 0 << 700 << 300;
    QTest::newRow("command set 1, a 60 ms pause") << "1" << 1 << 0 << 2000 << 60;
  }
  void longReplyStaysWhole() {
    QFETCH(QString, version);
    QFETCH(int, pieces);
    QFETCH(int, pieceGapMs);
    QFETCH(int, pauseAfterBytes);
    QFETCH(int, pauseMs);
    testsupport::LogCapture log;
    PanelRig rig(version);
    rig.emulator.setCommandSetVersion(version);
    QStringList items;
    // 1024 items cycle 0 to FF; upper-casing and then restoring the prefix gives items like
    // "0xAB".
    for (int i = 0; i < 1024; ++i) items << QStringLiteral("0x%1").arg(i % 256, 2, 16, QLatin1Char('0')).toUpper();
    const QString rx = items.join(' ').replace("0X", "0x");
    testsupport::AdapterEmulator::Rule reply;
    reply.reply = "-SPI0 RXD " + rx;
    // Rows either split the reply into 40 pieces with 15 ms gaps or send it in one piece with one
    // pause after some bytes.
    reply.pieces = pieces;
    reply.pieceGapMs = pieceGapMs;
    reply.pauseAfterBytes = pauseAfterBytes;
    reply.pauseMs = pauseMs;
    rig.emulator.setRule("SPI0 WHR", reply);
    serialThread sender(rig.window.commandQueue());
    sender.start(rig.adapter);
    rig.window.txtSPITransfer()->setPlainText(bytesText(1024));
    rig.window.btnSPITransfer()->click();
    PATIENT_VERIFY(rig.window.txtSPITransactionLog()->toPlainText().contains("RX (MISO)"));
    PATIENT_COMPARE(rig.window.commandQueue().size(), 0);
    // What follows is answered in step.
    rig.adapter->getSPIMode();
    PATIENT_COMPARE(rig.window.commandQueue().size(), 0);
    sender.stop();
    const QStringList lines = rig.window.txtSPITransactionLog()->toPlainText().split('\n');
    // Six lines mean one record, so the pieces were not logged as several replies.
    QCOMPARE(lines.size(), 6);  // one record
    // Sizes are compared first so a cut reply fails with a short length message rather than two 5
    // KB strings.
    QCOMPARE(lines[3].size(), QString("RX (MISO): " + rx).size());
    QCOMPARE(lines[3], "RX (MISO): " + rx);
    for (const QString& e : log.entries()) QVERIFY2(!e.contains("Unexpected reply"), qPrintable(e.left(200)));
    // The mode query got its own reply, so no part of the long reply was taken for it.
    QVERIFY(log.contains("[TAVRI] tavri.receiveSerial: rxData = -SPI0 MODE 0"));
  }

  // An adapter that answers each SPI command late, after the command behind
  // it too has been given up (by 1 s: margin for a busy machine), so that
  // no late answer meets the transfer: the transfer that got no reply is
  // told as failed and logs no record. Once the adapter answers in time
  // again, the next transfer logs what the adapter answered to it.
  void lateAnswersShiftNoRecord() {
    testsupport::ConnectRig rig;
    MainWindow& w = rig.window;
    // Fills the SPI combo lists so the panel has rows to send.
    w.openFillSpiLists();
    rig.emulator.setMode("SPI");
    QVERIFY(rig.connect());
    QVERIFY(rig.showPage(2));
    testsupport::AdapterEmulator::Rule late;
    // The delay outlasts two reply waits plus a second, so each late answer comes after the next
    // command has also been given up.
    late.delayMs = 2 * ReplyWait::replyBeginWaitMs + 1000;
    // A rule keyed "SPI0" applies to every SPI0 command.
    rig.emulator.setRule("SPI0", late);
    const auto transfer = [&](const QString& bytes) {
      // Select all and delete, then type, so each transfer starts from empty text like a user's.
      QTest::keyClick(w.txtSPITransfer(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(w.txtSPITransfer(), Qt::Key_Delete);
      QTest::keyClicks(w.txtSPITransfer(), bytes);
      QTest::mouseClick(w.btnSPITransfer(), Qt::LeftButton);
    };
    // Every command answered, every answer read and dealt with.
    const auto quiet = [&] {
      return testsupport::waitFor([&] {
        return rig.emulator.commandsAnswered() == rig.emulator.commands().size() &&
               w.COMPort().receivedTotal() >= rig.emulator.bytesWritten();
      }) && rig.idle();
    };
    transfer("01 02");
    // Waiting for END ensures the whole late transfer has gone out before checking quiet.
    PATIENT_VERIFY(rig.emulator.commands().contains("SPI0 END"));
    QVERIFY(quiet());
    // The transfer without a reply is reported once as failed and adds no record.
    QCOMPARE(rig.boxes.shown, QStringList{"The SPI transfer failed: the adapter did not answer."});
    QCOMPARE(w.txtSPITransactionLog()->toPlainText(), QString());
    rig.emulator.clearRules();
    transfer("A5 5A");
    PATIENT_VERIFY(w.txtSPITransactionLog()->toPlainText().contains("RX (MISO)"));
    QVERIFY(quiet());
    const QStringList lines = w.txtSPITransactionLog()->toPlainText().split('\n');
    QCOMPARE(lines.size(), 6);  // one record
    QCOMPARE(lines[2], QStringLiteral("TX (MOSI): A5 5A"));
    QCOMPARE(lines[3], QStringLiteral("RX (MISO): A55A"));
    // Still one box: the second transfer, answered in time, reports no failure.
    QCOMPARE(rig.boxes.shown.size(), 1);
  }

  // Whatever the adapter answers to a transfer but "-NG" is what came back:
  // "-OK" (a transfer with nothing to read back, a blank one too) logs a
  // record whose RX line is empty, and data in a layout of the adapter's
  // own is read from the same place as usual. Nobody is told the transfer
  // failed.
  void transferAnsweredInAnyFormIsLogged_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("received");
    // "-OK" to a write-read logs an empty RX line.
    QTest::newRow("write-read answered -OK") << "5" << "9F" << "SPI0 WHR 0 1 9F" << "-OK" << "";
    // A blank transfer sends zero bytes and is still logged when answered "-OK".
    QTest::newRow("blank transfer answered -OK") << "5" << " " << "SPI0 WHR 0 0 " << "-OK" << "";
    QTest::newRow("buffer read answered -OK") << "0" << "9F" << "BUF0 READ 1" << "-OK" << "";
    // Data after "-SPI0 WHR" is logged as received, although it is not in the RXD form.
    QTest::newRow("write-read data in another layout")
        << "5" << "9F 01" << "SPI0 WHR 0 2 9F01" << "-SPI0 WHR 0x9F 0x01" << "0x9F 0x01";
  }
  void transferAnsweredInAnyFormIsLogged() {
    QFETCH(QString, version);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    QFETCH(QString, reply);
    QFETCH(QString, received);
    testsupport::ConnectRig rig;
    MainWindow& w = rig.window;
    w.openFillSpiLists();
    rig.emulator.setMode("SPI");
    rig.emulator.setCommandSetVersion(version);
    QVERIFY(rig.connect());
    QVERIFY(rig.showPage(2));
    // The rule sets only a reply, keyed by the exact command the transfer should send.
    rig.emulator.setRule(command, testsupport::AdapterEmulator::Rule{.reply = reply});
    QTest::keyClicks(w.txtSPITransfer(), typed);
    QTest::mouseClick(w.btnSPITransfer(), Qt::LeftButton);
    // The log is read through its accessible text, the same text a screen reader gets.
    PATIENT_VERIFY(testsupport::accessibleText(w.txtSPITransactionLog()).contains("RX (MISO)"));
    QVERIFY(rig.idle());
    QVERIFY(rig.emulator.commands().contains(command));
    const QStringList log = testsupport::accessibleText(w.txtSPITransactionLog()).split('\n');
    QCOMPARE(log.mid(1), (QStringList{"CS: SS0", "TX (MOSI): " + typed, "RX (MISO): " + received, "", ""}));
    QCOMPARE(rig.boxes.shown, QStringList{});
    // No reply was given up, so each answer was matched to its command.
    QCOMPARE(w.tavri()->repliesGivenUp(), 0);
  }

  // A transfer typed over several lines reaches the adapter as the bytes
  // typed, and its record keeps the text as typed on the one TX line, each
  // line break and tab a blank, which the export writes whole.
  void multiLineTransferRecord_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("sent");
    QTest::newRow("one-line write-read") << "5" << "SPI0 WHR 0 8 0102030405060708";
    QTest::newRow("buffered") << "0" << "BUF0 WRITE 0 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08";
  }
  void multiLineTransferRecord() {
    QFETCH(QString, version);
    QFETCH(QString, sent);
    PanelRig rig(version);
    rig.emulator.setCommandSetVersion(version);
    serialThread sender(rig.window.commandQueue());
    sender.start(rig.adapter);
    // A double blank, a tab, a line break and a trailing blank test how the record keeps the text.
    rig.window.txtSPITransfer()->setPlainText("01  02\t03 04\n05 06 07 08 ");
    rig.window.btnSPITransfer()->click();
    PATIENT_VERIFY(rig.window.txtSPITransactionLog()->toPlainText().contains("RX (MISO)"));
    PATIENT_COMPARE(rig.window.commandQueue().size(), 0);
    sender.stop();
    QVERIFY(rig.emulator.commands().contains(sent));
    // The second line is not sent as raw text; its bytes join the first line's.
    QVERIFY(!rig.emulator.commands().contains("05 06 07 08"));
    const QStringList log = rig.window.txtSPITransactionLog()->toPlainText().split('\n');
    QCOMPARE(log.size(), 6);  // one five-line record and the end
    // Each tab and line break becomes one blank; the double blank and trailing blank stay.
    QCOMPARE(log[2], QStringLiteral("TX (MOSI): 01  02 03 04 05 06 07 08 "));
    testsupport::ScriptedFileDialogs dialogs;
    QTemporaryDir dir;
    dialogs.answer = dir.filePath("spi.csv");
    rig.window.btnSPISaveLog()->click();
    const QStringList lines = readFile(dialogs.answer).split('\n');
    QCOMPARE(lines.size(), 3);
    // mid(11) strips "RX (MISO): ", eleven characters, so the export's RX equals the logged data.
    QCOMPARE(lines[1], log[0].mid(6) + ",  SS0,  01  02 03 04 05 06 07 08 ,  " + log[3].mid(11));
  }

  void exportLines_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("lines");
    const QString header = "Time, CS, TX(MOSI), RX (MISO)";
    // Even an empty log exports the header line.
    QTest::newRow("empty") << "" << QStringList{header};
    // Lines before any Time line are ignored.
    QTest::newRow("no time line") << "CS: SS0\nTX (MOSI): 01\nRX (MISO): 02\n\n" << QStringList{header};
    // A missing field is written as "unknown" without a leading blank; present fields get one.
    QTest::newRow("missing CS") << "Time: T\nTX (MOSI): 01\nRX (MISO): 02\n\n"
                                << QStringList{header, "T, unknown,  01,  02"};
    // Carriage returns are stripped from CR LF line ends.
    QTest::newRow("CR LF") << "Time: T\r\nCS: SS1\r\nTX (MOSI): 01\r\nRX (MISO): 02\r\n\r\n"
                           << QStringList{header, "T,  SS1,  01,  02"};
    // A field with a double quote has it doubled and is quoted whole.
    QTest::newRow("quote") << "Time: T\nCS: SS0\nTX (MOSI): 01\nRX (MISO): a\"b\n\n"
                           << QStringList{header, "T,  SS0,  01,\" a\"\"b\""};
    // A record that ends early still exports, its missing TX and RX as "unknown".
    QTest::newRow("record cut short") << "Time: T\nCS: SS0\n" << QStringList{header, "T,  SS0, unknown, unknown"};
    // Without the final line end no record is exported, unlike the same text ending in a newline.
    QTest::newRow("no closing line end") << "Time: T\nCS: SS0" << QStringList{header};
  }
  void exportLines() {
    QFETCH(QString, log);
    QFETCH(QStringList, lines);
    QCOMPARE(logexport::spiLogCsvLines(log), lines);
  }

  void exportCancelledOrUnwritable() {
    PanelRig rig;
    testsupport::ScriptedFileDialogs dialogs;
    testsupport::TemporaryDesktop desktop;
    testsupport::RecordingMessageBoxes& boxes = rig.boxes;
    QTemporaryDir dir;
    rig.window.txtSPITransactionLog()->setPlainText("Time: T\nCS: SS0\nTX (MOSI): 01\nRX (MISO): 02\n\n");
    // An empty answer stands for a cancelled dialog.
    dialogs.answer.clear();
    rig.window.btnSPISaveLog()->click();
    // The suggested file is SPILog on the desktop.
    QCOMPARE(dialogs.lastSuggested, desktop.path() + "/SPILog");
    // A cancelled save writes nothing anywhere and shows no message.
    QCOMPARE(desktop.files(), QStringList{});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    QCOMPARE(boxes.shown, QStringList{});
    // A path inside folders that do not exist cannot be written.
    dialogs.answer = dir.filePath("no/such/folder/spi.txt");
    rig.window.btnSPISaveLog()->click();
    QCOMPARE(boxes.shown.size(), 1);
    // The single error message names the path that failed.
    QVERIFY(boxes.shown[0].contains(dialogs.answer));
    QCOMPARE(rig.window.txtSPITransactionLog()->toPlainText(),
             QStringLiteral("Time: T\nCS: SS0\nTX (MOSI): 01\nRX (MISO): 02\n\n"));
  }
};

// TestSpiPanel is declared in this .cpp with Q_OBJECT, so the .moc include below has to follow its
// definition.
LUMAREX_TEST_MAIN(TestSpiPanel)
#include "tst_spipanel.moc"
