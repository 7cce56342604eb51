#include "testmain.h"

#include "AdapterEmulator.h"
#include "BridgeSteps.h"
#include "EmulatorRig.h"
#include "FakeAdapterWindow.h"
#include "FakeSeams.h"
#include "protocol/ReplyMatching.h"

using namespace testsupport;
namespace st = tavriSerialCommManagerState;

namespace {

QStringList failures(const LogCapture& log) {
  QStringList out;
  for (const QString& e : log.entries())
    if (e.contains("receiveSerial: ") && !e.contains("rxData")) out << e.mid(8);
  return out;
}

// The text the adapter would have been sent for a tag: value replies repeat
// the keywords of their query.
QString commandFor(int tag) {
  switch (tag) {
    case st::getOperationMode: return "+MODE 0 ?";
    case st::getIOPinMode0 + 3: return "IO3 MODE ?";
    case st::getIOPinMode4: return "IO4 MODE ?";
    case st::getIOPinValue0: return "IO0 VALUE ?";
    case st::getIOPinValue0 + 2: return "IO2 VALUE ?";
    case st::getI2CFrequency: return "I2C0 CLK ?";
    case st::scanI2CTargetAddress: return "I2C0 SCAN 160";
    case st::writeHexReadI2C: return "I2C0 WHR 0xA0 0 2 1 10";
    case st::writeReadSPI: return "SPI0 WHR 0 1 9F";
    case st::readBuffer: return "BUF0 READ 1";
    default: return "head";
  }
}

// Records its replies and hands on its next command from each.
class RecordingSequence : public commandSequence {
 public:
  using commandSequence::commandSequence;
  void beginSequence() override {
    commandSequence::beginSequence();
    sendNextCommand();
  }
  void handleResponse(const QString& response) override {
    commandSequence::handleResponse(response);
    replies << QStringLiteral("%1:%2").arg(state).arg(response);
    sendNextCommand();
    if (isComplete()) completedWhileActive = true;
  }
  QStringList replies;
  bool completedWhileActive = false;
};

// What answers each state tag beside "-NG", written out afresh from what
// each command's handler acts on: every reply (a line beginning with "-"),
// scan lines aside, where the handler acts on any; "-OK" alone where any
// other reply does nothing, or is told as unexpected; a reply of its own
// words alone (every query's value, a transfer's data, a scan's lines); or,
// for the one-address scan, any reply that says "OK" or "NG", whatever
// address it names.
// `words` is the command's own form (a value's keywords, data's head); for
// one that takes any reply, it only tells its reply apart when it comes
// late to another command.
enum class Takes { any, ok, ownWords, verdict };
struct AnswerForm {
  int tag;
  Takes takes;
  QString words;
};
QList<AnswerForm> answerForms() {
  QList<AnswerForm> forms;
  const auto ok = [&](std::initializer_list<int> tags) {
    for (int tag : tags) forms.append({tag, Takes::ok, {}});
  };
  const auto any = [&](std::initializer_list<int> tags) {
    for (int tag : tags) forms.append({tag, Takes::any, {}});
  };
  const auto anyUsually = [&](int tag, const QString& w) { forms.append({tag, Takes::any, w}); };
  const auto words = [&](int tag, const QString& w) { forms.append({tag, Takes::ownWords, w}); };
  words(st::getFWVersion, "FWVER");
  words(st::getHWVersion, "HWVER");
  words(st::getCMDVersion, "CMDVER");
  words(st::getOperationMode, "MODE 0");
  any({st::setOperationMode, st::setLED, st::disconnectCommand});
  for (int pin = 0; pin <= 4; ++pin) {
    ok({st::setIOPinMode0 + pin});
    any({st::setIOPinValue0 + pin, st::setIOPinPWMFreq0 + pin});
    words(st::getIOPinMode0 + pin, QString("IO%1 MODE").arg(pin));
    words(st::getIOPinValue0 + pin, QString("IO%1 VALUE").arg(pin));
  }
  words(st::getI2CFrequency, "I2C0 CLK");
  any({st::setI2CFrequency});
  words(st::getI2CPullUps, "I2C0 PULL");
  ok({st::setI2CPullUps});
  forms.append({st::scanI2CTargetAddress, Takes::verdict, {}});
  words(st::scanI2CEntireBus, "I2C0 SCAN");
  words(st::requestBytesI2C, "I2C0 RXD");
  any({st::startI2C, st::endI2C});
  ok({st::writeI2C});
  anyUsually(st::writeHexReadI2C, "I2C0 RXD");
  any({st::clearBuffer, st::writeBuffer, st::setSPITXBits, st::setSPIMode, st::setSPIFrequency, st::transferSPIBuffer,
       st::setChipSelectLow, st::setChipSelectHigh, st::beginSPI, st::endSPI, st::setChipSelectWHRCS});
  ok({st::setSPIBitOrder});
  words(st::getSPIBitOrder, "SPI0 ORDER");
  words(st::getSPIFrequency, "SPI0 CLK");
  words(st::getSPITXBits, "SPI0 TXBITS");
  words(st::getSPIMode, "SPI0 MODE");
  anyUsually(st::writeReadSPI, "SPI0 RXD");
  anyUsually(st::readBuffer, "BUF0");
  ok({st::setUARTBaudRate, st::setUARTDataBits, st::setUARTParity, st::setUARTStopBits, st::uartStart});
  words(st::getUARTBaudRate, "UART0 BAUD");
  words(st::getUARTDataBits, "UART0 DATABITS");
  words(st::getUARTParity, "UART0 PARITY");
  words(st::getUARTStopBits, "UART0 STOPBITS");
  // No command (nothing reads its reply), the bridge's stop (the bridge
  // reads its answer itself) and the bridge's text (no reply is awaited).
  ok({st::none, st::uartStop, st::uartSendRaw});
  return forms;
}

}  // namespace

class TestDispatcher : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The reply to a sent head, with another command queued behind it.
  void replyToHead_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<bool>("headStays");
    const QStringList none;
    QTest::newRow("mode") << int(st::getOperationMode) << "-MODE 0 SPI"
                          << QStringList{"updateTabsBasedOnMode(SPI)", "lblModeFooter=Mode: SPI"} << none << false;
    QTest::newRow("mode -NG") << int(st::getOperationMode) << "-NG"
                              << QStringList{"updateTabsBasedOnMode()", "lblModeFooter=Mode: "} << none << false;
    QTest::newRow("mode set -NG") << int(st::setOperationMode) << "-NG" << none
                                  << QStringList{"receiveSerial: Failed to setOperationMode"} << false;
    QTest::newRow("mode set -ok") << int(st::setOperationMode) << "-ok" << none
                                  << QStringList{"receiveSerial: Successful setOperationMode"} << false;
    QTest::newRow("pin mode set -NG") << int(st::setIOPinMode0) + 2 << "-NG" << none
                                      << QStringList{"receiveSerial: Failed to SetIOPinMode2"} << false;
    QTest::newRow("pin mode set other") << int(st::setIOPinMode0) + 1 << "-IO1 X" << none
                                        << QStringList{"receiveSerial: Got an unexpected response to SetIOPinMode1"}
                                        << false;
    QTest::newRow("pin mode") << int(st::getIOPinMode0) + 3 << "-IO3 MODE AIN"
                              << QStringList{"updateIOpinMode(3,AIN)"} << none << false;
    QTest::newRow("pin mode -NG") << int(st::getIOPinMode4) << "-NG"
                                  << QStringList{"updateIOpinMode(4,Unassigned)"} << none << false;
    QTest::newRow("pin value") << int(st::getIOPinValue0) + 2 << "-IO2 VALUE HIGH"
                               << QStringList{"updateIOPinValue(2,HIGH)"} << none << false;
    QTest::newRow("pin value -NG") << int(st::getIOPinValue0) << "-NG" << none
                                   << QStringList{"receiveSerial: Failed to GetIOPinValue0"} << false;
    QTest::newRow("LED: no handler") << int(st::setLED) << "-OK" << none << none << false;
    QTest::newRow("empty text") << int(st::getIOPinValue0) + 2 << "" << none << none << false;
    QTest::newRow("I2C clock") << int(st::getI2CFrequency) << "-I2C0 CLK 100000"
                               << QStringList{"updateI2CPanel(CLK,100)"} << none << false;
    QTest::newRow("I2C clock below 1 kHz") << int(st::getI2CFrequency) << "-I2C0 CLK 999"
                                           << QStringList{"updateI2CPanel(CLK,0)"} << none << false;
    QTest::newRow("I2C pull-ups, any case") << int(st::getI2CPullUps) << "-i2c0 pull enabled"
                                            << QStringList{"updateI2CPanel(PULL,1)"} << none << false;
    QTest::newRow("I2C pull-ups -NG") << int(st::getI2CPullUps) << "-NG" << none
                                      << QStringList{"receiveSerial: Failed to GetI2CPullUps"} << false;
    QTest::newRow("target found") << int(st::scanI2CTargetAddress) << "-I2C0 SCAN 0xA0 OK"
                                  << QStringList{"updateI2CPanel(SCAN,1)"}
                                  << QStringList{"receiveSerial: scanI2CTargetAddress OK"} << false;
    QTest::newRow("target missing") << int(st::scanI2CTargetAddress) << "-I2C0 SCAN 0xA0 NG"
                                    << QStringList{"disableI2CTargetGroups", "updateI2CPanel(SCAN,0)"}
                                    << QStringList{"receiveSerial: scanI2CTargetAddress NG"} << false;
    QTest::newRow("scan, two devices") << int(st::scanI2CEntireBus)
                                       << "-I2C0 SCAN 0xA0 OK-I2C0 SCAN 0xD0 OK\r\n"
                                       << QStringList{"updateI2CPanel(SCANNING,1)"} << none << true;
    QTest::newRow("scan ends") << int(st::scanI2CEntireBus) << "-I2C0 SCAN OK"
                               << QStringList{"updateI2CPanel(SCANCOMPLETE,1)"} << none << false;
    QTest::newRow("scan, other text") << int(st::scanI2CEntireBus) << "-OK" << none << none << true;
    QTest::newRow("scan -NG") << int(st::scanI2CEntireBus) << "-NG" << QStringList{"disableI2CTargetGroups"}
                              << QStringList{"receiveSerial: Failed to scanI2CEntireBus"} << false;
    QTest::newRow("no command") << int(st::none) << "-OK" << none << none << false;
    // A transfer's reply other than "-NG" is its data, from a fixed place
    // whatever its layout; "-OK" is a transfer whose data is empty. The
    // record's RX line follows its calls.
    const QStringList record{"appendSPITransactionLog", "spiLogTop=0"};
    QTest::newRow("SPI transfer answered -OK") << int(st::writeReadSPI) << "-OK" << record + QStringList{"RX (MISO): "}
                                               << none << false;
    QTest::newRow("SPI transfer, its data in another layout")
        << int(st::writeReadSPI) << "-SPI0 WHR 0x9F 0x01" << record + QStringList{"RX (MISO): 0x9F 0x01"} << none
        << false;
    QTest::newRow("buffer read answered -OK") << int(st::readBuffer) << "-OK" << record + QStringList{"RX (MISO): "}
                                              << none << false;
    QTest::newRow("buffer read, its data in another layout")
        << int(st::readBuffer) << "-READ 0x9F" << record + QStringList{"RX (MISO): 0x9F"} << none << false;
    QTest::newRow("I2C write-then-read, its data in another layout")
        << int(st::writeHexReadI2C) << "-I2C0 WHR 0x12 0x34"
        << QStringList{"updateI2CPanel(TXDWHRBytes,1)", "updateI2CPanel(RXDWHRBytes,1)"} << none << false;
    QTest::newRow("target missing, told in two lines")
        << int(st::scanI2CTargetAddress) << "-I2C0 SCAN 0xA0 NG\r\n-I2C0 SCAN OK"
        << QStringList{"disableI2CTargetGroups", "updateI2CPanel(SCAN,0)"}
        << QStringList{"receiveSerial: scanI2CTargetAddress NG"} << false;
  }
  void replyToHead() {
    QFETCH(int, tag);
    QFETCH(QString, reply);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, logged);
    QFETCH(bool, headStays);
    LogCapture log;
    RecordingMessageBoxes boxes;
    FakeAdapterWindow window;
    const auto adapter = tavriHostAdapter::create("ttyACM0", "S", 0xED34, false);
    const auto head = makeCommand(commandFor(tag), tag);
    const auto behind = makeCommand("IO4 VALUE ?", st::getIOPinValue4);
    window.queue.add(head);
    window.queue.add(behind);
    QCOMPARE(window.queue.takeForSending(), head);
    adapter->receiveSerial(reply, window);
    QStringList seen = window.calls;
    if (!window.spiLog.isEmpty()) seen << window.spiLog.section('\n', 3, 3);
    QCOMPARE(seen, calls);
    QVERIFY(log.contains("[TAVRI] tavri.receiveSerial: rxData = " + reply));
    QStringList failed = failures(log);
    failed.removeAll("tavri.sendSerial: ERROR = usb is Nil");
    QCOMPARE(failed, logged);
    QCOMPARE(window.queue.peek(), headStays ? head : behind);
    QCOMPARE(window.queue.waitForResponse(), headStays);
  }

  void scanCollectsDevices() {
    FakeAdapterWindow window;
    const auto adapter = tavriHostAdapter::create("ttyACM0", "S", 0xED34, false);
    adapter->scanDeviceList = QStringList();
    window.queue.add(makeCommand("I2C0 SCAN", st::scanI2CEntireBus));
    window.queue.takeForSending();
    adapter->receiveSerial("-I2C0 SCAN 0xA0 OK-I2C0 SCAN 0xD0 OK\r\n", window);
    adapter->receiveSerial("-I2C0 SCAN 0xE2 OK\r\n-I2C0 SCAN OK\r\n", window);
    QCOMPARE(*adapter->scanDeviceList, (QStringList{"0xA0", "0xD0", "0xE2"}));
    QCOMPARE(window.queue.size(), 0);
  }

  void unsentHeadStaysButItsHandlerRuns() {
    FakeAdapterWindow window;
    const auto adapter = tavriHostAdapter::create("ttyACM0", "S", 0xED34, false);
    window.queue.add(makeCommand("IO1 VALUE ?", st::getIOPinValue0 + 1));
    adapter->receiveSerial("-IO1 VALUE 7", window);
    QCOMPARE(window.calls, QStringList{"updateIOPinValue(1,7)"});
    QCOMPARE(window.queue.size(), 1);
  }

  void textWithEmptyQueue_data() {
    QTest::addColumn<bool>("bridgeOpen");
    QTest::addColumn<QStringList>("calls");
    // The target's text reaches the view the framing's way (receiveTraffic),
    // never through the dispatcher.
    QTest::newRow("bridge open: dropped too") << true << QStringList{};
    QTest::newRow("bridge closed: dropped") << false << QStringList{};
  }
  void textWithEmptyQueue() {
    QFETCH(bool, bridgeOpen);
    QFETCH(QStringList, calls);
    FakeAdapterWindow window;
    const auto adapter = tavriHostAdapter::create("ttyACM0", "S", 0xED34, false);
    if (bridgeOpen) testsupport::answerBridgeOpen(*adapter, window);
    window.calls.clear();
    LogCapture log;
    adapter->activeSequence = std::make_shared<RecordingSequence>("idle");
    adapter->receiveSerial("hello", window);
    QCOMPARE(window.calls, calls);
    QCOMPARE(log.entries(), QStringList{"[TAVRI] tavri.receiveSerial: rxData = hello"});
  }

  void adapterOutlivesAHandlerThatDropsIt() {
    FakeAdapterWindow window;
    auto adapter = tavriHostAdapter::create("ttyACM0", "S", 0xED34, false);
    const std::weak_ptr<tavriHostAdapter> watch = adapter;
    bool aliveInHandler = false;
    window.adapter = adapter;
    window.onCall = [&](const QString&) {
      // The handler rebuilds the device list: every owner lets go.
      window.adapter.reset();
      adapter.reset();
      aliveInHandler = !watch.expired();
    };
    window.queue.add(makeCommand("+MODE 0 ?", st::getOperationMode));
    window.queue.takeForSending();
    watch.lock()->receiveSerial("-MODE 0 I2C", window);
    QVERIFY(aliveInHandler);
    QCOMPARE(window.calls, (QStringList{"updateTabsBasedOnMode(I2C)", "lblModeFooter=Mode: I2C"}));
    QVERIFY(watch.expired());
  }

  void sequenceTakesItsOwnReplies() {
    LogCapture log;
    AdapterEmulator emulator;
    FixedSerialPortList ports({emulator.portPath()});
    FakeAdapterWindow window;
    const auto adapter = tavriHostAdapter::create(emulator.portPath(), "S", 0xED34, false);
    QVERIFY(window.connectAdapter(adapter));
    const auto sequence = std::make_shared<RecordingSequence>("version");
    sequence->addCommand(makeCommand("+FWVER", st::getFWVersion));
    sequence->addCommand(makeCommand("+MODE 0 ?", st::getOperationMode));
    QVERIFY(sequence->commands[0]->sequence);
    adapter->activeSequence = sequence;
    sequence->beginSequence();
    adapter->getIOpinValue(1);  // not the sequence's: goes to its handler
    PATIENT_VERIFY(!adapter->activeSequence);
    PATIENT_COMPARE(window.calls, QStringList{"updateIOPinValue(1,LOW)"});
    QCOMPARE(sequence->replies, (QStringList{"0:-FWVER 1.2.0", "3:-MODE 0 IO"}));
    QVERIFY(sequence->completedWhileActive);
    QVERIFY(log.contains("[TAVRI] Default base class handler: response-FWVER 1.2.0"));
    QCOMPARE(emulator.commands(), (QStringList{"+FWVER", "IO1 VALUE ?", "+MODE 0 ?"}));
  }

  void sequenceBookkeeping() {
    FakeAdapterWindow window;
    RecordingSequence empty("none");
    QVERIFY(empty.isComplete());
    QCOMPARE(empty.sendNextCommand(), -1);
    QCOMPARE(empty.sentIndex, 1);

    RecordingSequence three("three");
    for (int tag : {0, 1, 2}) three.addCommand(makeCommand(QString::number(tag), tag));
    QCOMPARE(three.sendNextCommand(), 0);
    QCOMPARE(three.state, 0);
    QVERIFY(!three.isComplete());
    QCOMPARE(three.sendNextCommand(), 1);
    QCOMPARE(three.sendNextCommand(), 2);
    QCOMPARE(three.state, 2);
    QCOMPARE(three.sendNextCommand(), -1);
    QCOMPARE(three.sentIndex, 4);
    QVERIFY(three.isComplete());
    QCOMPARE(window.queue.size(), 3);  // ending it leaves queued commands alone

    RecordingSequence flags("flags");
    flags.addCommand(makeCommand("x", 5));
    flags.setFlagSent(0);
    QCOMPARE(flags.getFlagSent(0), 1);
    QCOMPARE(flags.getFlagProcessed(0), 0);
    RecordingMessageBoxes boxes;
    QCOMPARE(flags.sendNextCommand(), 0);
    QCOMPARE(boxes.shown, QStringList{"command already sent: x"});
  }

  void wholeBusScanOverSeveralDeliveries() {
    AdapterEmulator emulator;
    emulator.setI2CDevices({"0xA0", "0xD0", "0xE2"}, 250);
    // The rest only once the first line has been read: it comes alone,
    // however busy the machine.
    emulator.pauseScanAfter(1);
    FixedSerialPortList ports({emulator.portPath()});
    FakeAdapterWindow window;
    const auto adapter = tavriHostAdapter::create(emulator.portPath(), "S", 0xED34, false);
    QVERIFY(window.connectAdapter(adapter));
    adapter->scanI2C(QString());
    adapter->getI2CPullUps();
    PATIENT_VERIFY(window.calls.contains("updateI2CPanel(SCANNING,0)"));
    emulator.releaseHeldReply();
    PATIENT_VERIFY(window.calls.contains("updateI2CPanel(PULL,1)"));
    QCOMPARE(*adapter->scanDeviceList, (QStringList{"0xA0", "0xD0", "0xE2"}));
    QCOMPARE(window.calls.mid(window.calls.size() - 2),
             (QStringList{"updateI2CPanel(SCANCOMPLETE,1)", "updateI2CPanel(PULL,1)"}));
    QCOMPARE(adapter->repliesGivenUp(), 0);
  }

  // The lines ahead of a delivery that cannot be the reply of the sent head
  // (and are set aside): the head, its tag, the delivery, what of it came
  // before the head was written, and the bytes of it that are someone
  // else's.
  void linesThatCannotBeTheHeadsReply_data() {
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QByteArray>("delivery");
    QTest::addColumn<int>("writtenAt");
    QTest::addColumn<QByteArray>("setAside");
    const auto row = [](const char* name, const char* head, int tag, const QByteArray& setAside,
                        const QByteArray& reply, const QByteArray& beforeTheWrite = {}) {
      QTest::newRow(name) << head << tag << beforeTheWrite + setAside + reply << int(beforeTheWrite.size())
                          << beforeTheWrite + setAside;
    };
    const char* whr = "SPI0 WHR 0 1 01";
    row("-NG answers every command", whr, st::writeReadSPI, "", "-NG\r\n");
    row("-OK ahead of a transfer's data", whr, st::writeReadSPI, "-OK\r\n", "-SPI0 RXD 01\r\n");
    row("-OK ahead of a buffer read", "BUF0 READ 1", st::readBuffer, "-ok\r\n", "-BUF0 0x01\r\n");
    row("a transfer's data ahead of a query's value", "SPI0 MODE ?", st::getSPIMode, "-I2C0 RXD 0x00\r\n",
        "-SPI0 MODE 0\r\n");
    row("a query's value ahead of a setting's -OK", "IO2 MODE DOUT", st::setIOPinMode0 + 2, "-IO1 VALUE LOW\r\n",
        "-OK\r\n");
    row("another pin's value", "IO3 MODE ?", st::getIOPinMode0 + 3, "-IO4 MODE DIN\r\n", "-io3 mode ain\r\n");
    row("scan lines ahead of a read", "I2C0 REQ 0xA0 1", st::requestBytesI2C,
        "-I2C0 SCAN 0xA0 OK\r\n-I2C0 SCAN OK\r\n", "-I2C0 RXD 0x00\r\n");
    row("text that begins no reply, and an empty line", "I2C0 PULL EN", st::setI2CPullUps, "hello\r\n\r\n",
        "-OK\r\n");
    row("a write-then-read with nothing to read", "I2C0 WHR 0xA0 1 0 1 10", st::writeHexReadI2C, "", "-OK\r\n");
    row("a scan's own lines", "I2C0 SCAN", st::scanI2CEntireBus, "", "-I2C0 SCAN 0xA0 OK\r\n");
    row("a line of no known form is left to the head", whr, st::writeReadSPI, "", "-SPI0 XYZ\r\n");
    // One line answers each command but the whole-bus scan, in order: of two
    // that could answer the head, the first is an earlier exchange's.
    row("a late value with the head's own behind it", "IO2 VALUE ?", st::getIOPinValue0 + 2,
        "-IO2 VALUE 1111\r\n", "-IO2 VALUE 2222\r\n");
    row("a late -OK with the head's own behind it", "IO3 MODE DOUT", st::setIOPinMode0 + 3, "-OK\r\n", "-OK\r\n");
    row("a late read with the head's own behind it", "I2C0 REQ 0xA0 3", st::requestBytesI2C,
        "-I2C0 RXD 0xAA 0xBB 0xCC\r\n", "-I2C0 RXD 0x00 0x01 0x02\r\n");
    row("a late -NG with the head's own behind it", "SPI0 MODE ?", st::getSPIMode, "-NG\r\n", "-SPI0 MODE 1\r\n");
    row("a scan's own lines, all of them", "I2C0 SCAN", st::scanI2CEntireBus, "",
        "-I2C0 SCAN 0xA0 OK\r\n-I2C0 SCAN 0xA2 OK\r\n-I2C0 SCAN OK\r\n");
    row("a line of no known form behind the head's own", "SPI0 ORDER ?", st::getSPIBitOrder, "",
        "-SPI0 ORDER LSBFIRST\r\n-XYZ\r\n");
    row("a one-address scan answered -OK", "I2C0 SCAN 160", st::scanI2CTargetAddress, "", "-OK\r\n");
    row("a one-address scan's line ahead of a whole-bus scan's end", "I2C0 SCAN 96", st::scanI2CTargetAddress, "",
        "-I2C0 SCAN 0x60 OK\r\n-I2C0 SCAN OK\r\n");
    // What the command's handler acts on is its reply, whatever else has
    // that form; a scan's lines only ever answer a scan.
    row("a one-address scan answered in two lines", "I2C0 SCAN 160", st::scanI2CTargetAddress, "",
        "-I2C0 SCAN 0xA0 NG\r\n-I2C0 SCAN OK\r\n");
    row("a mode setting answered with the mode", "+MODE 0 IO", st::setOperationMode, "", "-MODE 0 IO\r\n");
    row("a transfer answered -OK", whr, st::writeReadSPI, "", "-OK\r\n");
    row("a late scan line ahead of a transfer's -OK", whr, st::writeReadSPI, "-I2C0 SCAN 0xA0 OK\r\n", "-OK\r\n");
    // Text that came before the write and a reply of another's form after
    // it, in one delivery.
    row("a value from before the write, then a late -OK", "IO1 VALUE ?", st::getIOPinValue0 + 1, "-OK\r\n",
        "-IO1 VALUE 1\r\n", "-IO1 VALUE 77\r\n");
    row("a late scan line, then a late -OK", "IO1 VALUE ?", st::getIOPinValue0 + 1,
        "-I2C0 SCAN 0xA0 OK\r\n-OK\r\n", "-IO1 VALUE 1\r\n");
  }
  void linesThatCannotBeTheHeadsReply() {
    QFETCH(QString, head);
    QFETCH(int, tag);
    QFETCH(QByteArray, delivery);
    QFETCH(int, writtenAt);
    QFETCH(QByteArray, setAside);
    FakeAdapterWindow window;
    const auto adapter = tavriHostAdapter::create("ttyACM0", "S", 0xED34, false);
    window.queue.add(makeCommand(head, tag));
    window.queue.takeForSending(quint64(writtenAt));
    QCOMPARE(delivery.left(adapter->unclaimedLead(delivery, 0, window)), setAside);
  }

  // A whole-bus scan was given up, and its lines may still come ahead of
  // what was sent after it: a line of its form is set aside until its
  // closing line, or a reply the head takes; "NG" is no word of such a
  // line. The head, its tag, what is set aside of the delivery, and whether
  // the scan's lines are still due after it.
  void linesOfAScanGivenUp_data() {
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QByteArray>("delivery");
    QTest::addColumn<QByteArray>("setAside");
    QTest::addColumn<bool>("dueAfter");
    const auto row = [](const char* name, const char* head, int tag, const QByteArray& setAside,
                        const QByteArray& rest, bool dueAfter) {
      QTest::newRow(name) << head << tag << setAside + rest << setAside << dueAfter;
    };
    const int one = st::scanI2CTargetAddress;
    row("its lines and its end ahead of a one-address scan's answer", "I2C0 SCAN 96", one,
        "-I2C0 SCAN 0xD0 OK\r\n-I2C0 SCAN OK\r\n", "-I2C0 SCAN 0x60 NG\r\n", false);
    row("a line naming the address asked about", "I2C0 SCAN 96", one, "-I2C0 SCAN 0x60 OK\r\n", "", true);
    row("a target not found", "I2C0 SCAN 96", one, "", "-I2C0 SCAN 0x60 NG\r\n", false);
    row("after its end, a line of its form answers", "I2C0 SCAN 96", one, "-I2C0 SCAN OK\r\n",
        "-I2C0 SCAN 0x60 OK\r\n", false);
    row("its lines ahead of a query's value", "I2C0 CLK ?", st::getI2CFrequency, "-I2C0 SCAN 0xA0 OK\r\n",
        "-I2C0 CLK 400000\r\n", false);
    // A whole-bus scan may have stopped halfway, never to send its end.
    row("a new whole-bus scan takes them for its own", "I2C0 SCAN", st::scanI2CEntireBus, "",
        "-I2C0 SCAN 0xA0 OK\r\n", false);
  }
  void linesOfAScanGivenUp() {
    QFETCH(QString, head);
    QFETCH(int, tag);
    QFETCH(QByteArray, delivery);
    QFETCH(QByteArray, setAside);
    QFETCH(bool, dueAfter);
    LateScanLines late;
    late.scanGivenUp(LateScanLines::Clock::now());
    const SerialCommandPtr command = makeCommand(head, tag);
    QCOMPARE(delivery.left(leadingRepliesOfOthers(delivery, *command, late)), setAside);
    QCOMPARE(late.due(), dueAfter);
    // Without a scan given up, every line that says "OK" or "NG" answers a
    // one-address scan.
    LateScanLines none;
    if (tag == st::scanI2CTargetAddress) QCOMPARE(leadingRepliesOfOthers(delivery, *command, none), qsizetype(0));
  }

  // The lines of a scan given up are due until the line has been quiet for
  // as long as the scan waited between two lines.
  void linesOfAScanGivenUpEndAtAQuietSpell() {
    using namespace std::chrono_literals;
    LateScanLines late;
    const LateScanLines::Clock::time_point t0 = LateScanLines::Clock::now();
    late.scanGivenUp(t0);
    QVERIFY(late.arrive(t0 + 999ms, 1000ms));
    QVERIFY(late.arrive(t0 + 1998ms, 1000ms));
    QVERIFY(!late.arrive(t0 + 2998ms, 1000ms));
    QVERIFY(!late.due());
  }

  // Each command takes "-NG" and the forms its handler acts on
  // (answerForms) for its reply; a line of a form that answers other
  // commands only is set aside, alone and ahead of the head's own reply. A
  // row per state tag.
  void everyTagTakesTheFormsItActsOn_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("takes");
    QTest::addColumn<QString>("words");
    const char* kinds[] = {"any reply", "-OK", "its own words", "a reply saying OK or NG"};
    QList<int> tags;
    for (const AnswerForm& f : answerForms()) {
      QTest::addRow("tag %d: %s %s", f.tag, kinds[int(f.takes)], qPrintable(f.words))
          << f.tag << int(f.takes) << f.words;
      tags << f.tag;
    }
    std::sort(tags.begin(), tags.end());
    QList<int> every;
    for (int tag = st::first; tag <= st::last; ++tag) every << tag;
    QCOMPARE(tags, every);
  }
  void everyTagTakesTheFormsItActsOn() {
    QFETCH(int, tag);
    QFETCH(int, takes);
    QFETCH(QString, words);
    const auto adapter = tavriHostAdapter::create("ttyACM0", "S", 0xED34, false);
    // What of `delivery` is set aside ahead of the sent head's reply.
    const auto setAside = [&](const QByteArray& delivery) {
      FakeAdapterWindow window;
      // A one-address scan asks about 0xA0.
      window.queue.add(makeCommand(Takes(takes) == Takes::verdict ? "I2C0 SCAN 160" : "head", tag));
      // Sent as the adapter's own command, whatever the tag (the bridge's
      // text too).
      window.queue.takeForSending(0, [](const serialCommand&) { return CommandPassage::answered; });
      return delivery.left(adapter->unclaimedLead(delivery, 0, window));
    };
    const QByteArray scanLine = "-I2C0 SCAN 0xA0 OK\r\n";
    QList<QByteArray> named;  // a line of each form that names a command
    for (const AnswerForm& f : answerForms())
      if (!f.words.isEmpty() && !named.contains("-" + f.words.toLatin1() + " 1\r\n"))
        named << "-" + f.words.toLatin1() + " 1\r\n";
    const QByteArray ownWords = "-" + words.toLatin1() + " 1\r\n";
    // A reply of no command's form is left to the head, whatever it takes.
    QList<QByteArray> own{"-ZZZ 1\r\n", "-NG\r\n"};
    QList<QByteArray> others{"hello\r\n"};
    switch (Takes(takes)) {
      case Takes::any:
        own << "-OK\r\n";
        for (const QByteArray& line : named) (line.startsWith("-I2C0 SCAN ") ? others : own) << line;
        others << scanLine;
        break;
      case Takes::ok:
        own << "-OK\r\n";
        others << named << scanLine;
        break;
      case Takes::ownWords:
        own << ownWords;
        others << "-OK\r\n";
        for (const QByteArray& line : named)
          if (line != ownWords) others << line;
        if (ownWords != "-I2C0 SCAN 1\r\n") others << scanLine;
        break;
      case Takes::verdict:
        own << "-OK\r\n" << scanLine << "-I2C0 SCAN 0xA0 NG\r\n" << "-I2C0 SCAN 160 NG\r\n"
            << "-I2C0 SCAN 0xD0 OK\r\n" << "-I2C0 SCAN 080 NG\r\n" << "-I2C0 SCAN OK\r\n";
        others << named;
        break;
    }
    for (const QByteArray& reply : own) QVERIFY2(setAside(reply).isEmpty(), reply.trimmed().constData());
    // Alone, and ahead of one of the head's own (which a line the head
    // takes ahead of it would be set aside for besides).
    for (const QByteArray& other : others) {
      QVERIFY2(setAside(other) == other, other.trimmed().constData());
      QVERIFY2(setAside(other + own.last()) == other, (other + own.last()).simplified().constData());
    }
  }

  // The reply to the command before comes after that command was given up,
  // while a command that takes none of its form waits (a setting whose
  // handler acts on "-OK" alone, a query or a read that acts on its own
  // words): it is set aside, and the head's own reply, right behind it,
  // does what it does. A row per family of the head: the command given up,
  // the head, and the window call its reply makes.
  void lateReplyOfTheCommandBeforeIsSetAside_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("beforeTag");
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("headTag");
    QTest::addColumn<QString>("call");
    const auto row = [](const char* family, const char* before, int beforeTag, const char* head, int headTag,
                        const char* call) {
      QTest::newRow(family) << before << beforeTag << head << headTag << call;
    };
    row("device and IO pins", "IO1 VALUE ?", st::getIOPinValue0 + 1, "IO2 MODE DOUT", st::setIOPinMode0 + 2,
        "updateIOpinMode(2,DOUT)");
    row("I2C settings and scan", "I2C0 CLK ?", st::getI2CFrequency, "I2C0 PULL DIS", st::setI2CPullUps,
        "updateI2CPanel(PULL,0)");
    row("I2C transfers", "I2C0 START 0xA0", st::startI2C, "I2C0 REQ 0xA0 2", st::requestBytesI2C,
        "updateI2CPanel(RXDBytes,1)");
    row("SPI and buffer", "SPI0 WHR 0 2 0102", st::writeReadSPI, "SPI0 ORDER LSB", st::setSPIBitOrder,
        "updateSPIPanel(BITORDER,1)");
    row("UART", "UART0 BAUD ?", st::getUARTBaudRate, "UART0 DATABITS 7", st::setUARTDataBits,
        "updateUARTPanel(DATABITS,7,)");
  }
  void lateReplyOfTheCommandBeforeIsSetAside() {
    QFETCH(QString, before);
    QFETCH(int, beforeTag);
    QFETCH(QString, head);
    QFETCH(int, headTag);
    QFETCH(QString, call);
    LogCapture log;
    RecordingMessageBoxes boxes;  // a transfer given up is told as failed
    EmulatorRig rig;
    QVERIFY(rig.connect());
    rig.emulator.holdReply(before);
    rig.adapter->sendSerial(before, beforeTag);
    rig.adapter->sendSerial(head, headTag);
    // Given up unanswered; the head goes out.
    PATIENT_VERIFY(rig.window.queue.head().command && rig.window.queue.head().command->cmd == head &&
                   rig.window.queue.head().sent);
    rig.emulator.releaseHeldReply();
    PATIENT_VERIFY(rig.window.calls.contains(call));
    PATIENT_COMPARE(rig.window.queue.size(), 0);
    QCOMPARE(rig.adapter->repliesGivenUp(), 1);
    QStringList setAside;
    for (const QString& e : log.entries())
      if (e.startsWith("[TAVRI] tavri.receiveSerial: not the reply to ")) setAside << e.trimmed();
    QCOMPARE(setAside.size(), 1);
    QVERIFY2(setAside[0].startsWith("[TAVRI] tavri.receiveSerial: not the reply to " + head + ": -"),
             qPrintable(setAside[0]));
    for (const QString& e : log.entries()) QVERIFY2(!e.contains("Unexpected reply"), qPrintable(e));
    // Nothing of a transfer given up is logged, its late data neither.
    QCOMPARE(rig.window.spiLog, QString());
  }

  // A "-NG" to any command whose reply handler tells of a failure reaches
  // that handler: each such state tag, the command it is sent with, and the
  // failure's debug lines, window calls and message boxes.
  void failureReachesTheHandlerOfEveryTag_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("shown");
    const QStringList none;
    const QStringList pullUps{
        "Cannot scan I2C Bus at this time, SCL & SDA aren't pulled up! Please check for the presence of external "
        "pullup resistors, or enable the internal pull up resistors and try again."};
    const auto row = [](const char* command, int tag, const QStringList& logged, const QStringList& calls,
                        const QStringList& shown) {
      QTest::newRow(command) << tag << logged << calls << shown;
    };
    const auto failedTo = [](const QString& what) { return QStringList{"receiveSerial: Failed to " + what}; };
    row("+MODE 0 ?", st::getOperationMode, none, {"updateTabsBasedOnMode()", "lblModeFooter=Mode: "}, none);
    row("+MODE 0 SPI", st::setOperationMode, failedTo("setOperationMode"), none, none);
    for (int pin = 0; pin <= 4; ++pin) {
      const QString n = QString::number(pin);
      QTest::addRow("IO%d MODE DOUT", pin) << st::setIOPinMode0 + pin << failedTo("SetIOPinMode" + n) << none << none;
      QTest::addRow("IO%d MODE ?", pin) << st::getIOPinMode0 + pin << none
                                        << QStringList{"updateIOpinMode(" + n + ",Unassigned)"} << none;
      QTest::addRow("IO%d VALUE ?", pin) << st::getIOPinValue0 + pin << failedTo("GetIOPinValue" + n) << none << none;
    }
    row("I2C0 CLK ?", st::getI2CFrequency, failedTo("GetI2CFrequency"), none, none);
    row("I2C0 CLK 100000", st::setI2CFrequency, failedTo("SetI2CFrequency"), none, none);
    row("I2C0 PULL ?", st::getI2CPullUps, failedTo("GetI2CPullUps"), none, none);
    row("I2C0 PULL ENABLE", st::setI2CPullUps, failedTo("SetI2CPullUps"), none, none);
    row("I2C0 SCAN 0xA0", st::scanI2CTargetAddress, failedTo("scanI2CTargetAddress"), {"disableI2CTargetGroups"},
        pullUps);
    row("I2C0 SCAN", st::scanI2CEntireBus, failedTo("scanI2CEntireBus"), {"disableI2CTargetGroups"}, pullUps);
    row("I2C0 REQ 0xA0 2", st::requestBytesI2C, failedTo("requestBytesI2C"), none, none);
    row("I2C0 WRITE BUF0 2", st::writeI2C, failedTo("writeI2C"), {"updateI2CPanel(TXDBytes,0)"}, none);
    row("I2C0 WHR 0xA0 1 1 1 0x00", st::writeHexReadI2C, failedTo("writeHexReadI2C"), {"updateI2CPanel(TXDBytes,0)"},
        none);
    row("BUF0 WRITE 0x01", st::writeBuffer, failedTo("writeBuffer"), none, none);
    row("SPI0 ORDER MSBFIRST", st::setSPIBitOrder, failedTo("setSPIBitOrder"), none, none);
    row("SPI0 ORDER ?", st::getSPIBitOrder, failedTo("getSPIBitOrder"), {"updateSPIPanel(BITORDER,0)"}, none);
    row("SPI0 CLK ?", st::getSPIFrequency, failedTo("GetSPIFrequency"), none, none);
    row("SPI0 CLK 1000000", st::setSPIFrequency, failedTo("setSPIFrequency"), none,
        {"Failed to set SPI clock frequency."});
    row("SPI0 TXBITS ?", st::getSPITXBits, failedTo("getSPITXBits"), none, none);
    row("SPI0 MODE ?", st::getSPIMode, failedTo("getSPIMode"), none, none);
    row("SPI0 WHR 0 1 0x01", st::writeReadSPI, failedTo("write and read SPI"), none, none);
    row("BUF0 READ 1", st::readBuffer, failedTo("readBuffer"), none, none);
    row("SPI0 WHRCS 0 0 0 0", st::setChipSelectWHRCS, failedTo("set Chip Select for WHRCS"), none, none);
    row("UART0 BAUD 9600", st::setUARTBaudRate, failedTo("setUARTBaudRate"), none, none);
    row("UART0 BAUD ?", st::getUARTBaudRate, failedTo("getUartBaudRate"), none, none);
    row("UART0 DATABITS 8", st::setUARTDataBits, failedTo("setUARTDataBits"), none, none);
    row("UART0 DATABITS ?", st::getUARTDataBits, failedTo("getUartDataBits"), none, none);
    row("UART0 PARITY NONE", st::setUARTParity, failedTo("setUARTParity"), none, none);
    row("UART0 PARITY ?", st::getUARTParity, failedTo("getUartParity"), none, none);
    row("UART0 STOPBITS 1", st::setUARTStopBits, failedTo("setUARTStopBits"), none, none);
    row("UART0 STOPBITS ?", st::getUARTStopBits, failedTo("getUartStopBits"), none, none);
    row("UART0 BEGIN", st::uartStart, failedTo("uartStart"), none, none);
    row("+++UART0", st::uartStop, failedTo("uartStop"), none, none);
  }
  void failureReachesTheHandlerOfEveryTag() {
    QFETCH(int, tag);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, shown);
    LogCapture log;
    RecordingMessageBoxes boxes;
    FakeAdapterWindow window;
    const auto adapter = tavriHostAdapter::create("ttyACM0", "S", 0xED34, false);
    window.queue.add(makeCommand(QString::fromLatin1(QTest::currentDataTag()), tag));
    window.queue.takeForSending();
    adapter->receiveSerial("-NG", window);
    QStringList failed = failures(log);
    failed.removeAll("tavri.sendSerial: ERROR = usb is Nil");  // a query the handler asks again
    QCOMPARE(failed, logged);
    QCOMPARE(window.calls, calls);
    QCOMPARE(boxes.shown, shown);
    QCOMPARE(window.queue.size(), 0);
  }
};

LUMAREX_TEST_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
