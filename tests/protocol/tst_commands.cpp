// The adapter command set end to end: each call's command texts as the
// emulated adapter receives them over the pseudo-terminal, and what the
// replies leave on the (fake) window.
#include <QDir>
#include <QMap>
#include <QScopeGuard>

#include "testmain.h"

#include "EmulatorRig.h"
#include "FakeSeams.h"
#include "protocol/VersionSequence.h"
#include "protocol/WriteBytesI2CSequence.h"

using namespace testsupport;
namespace st = tavriSerialCommManagerState;

namespace {

// The debug log and the message boxes, watched from before the emulator and
// the adapter are made until after they have gone: a base ahead of
// EmulatorRig.
struct Watched {
  LogCapture log;
  RecordingMessageBoxes boxes;
};

// An adapter connected to the emulator through the fake window, with the
// command-set version the adapter reports and the application has stored.
struct Rig : Watched, EmulatorRig {
  explicit Rig(const QString& version = QStringLiteral("5"), qint64 pid = 0xED34) : EmulatorRig(pid) {
    emulator.setCommandSetVersion(version.trimmed());
    adapter->setCMDVersion(version);
    connected = connect();
  }
  // Every queued command answered and handled, the follow-ups included.
  bool settle() {
    QTest::qWait(1);
    return waitFor([&] { return window.queue.size() == 0 && !window.queue.waitForResponse(); });
  }
  QStringList unexpected() const {
    QStringList out;
    for (const QString& e : log.entries())
      if (e.contains("Unexpected reply")) out << e.mid(8);
    return out;
  }

  bool connected = false;
};

using Call = std::function<void(Rig&)>;

}  // namespace

Q_DECLARE_METATYPE(Call)

namespace {

// The actions, a command sequence's start among them or not.
void actionRows(bool withSequence) {
  QTest::addColumn<QString>("version");
  QTest::addColumn<Call>("call");
  QTest::addColumn<int>("commands");
  QTest::addColumn<QString>("what");
  const auto row = [](const char* name, const char* v, Call c, int n, const char* what) {
    QTest::newRow(name) << QString(v) << c << n << QString(what);
  };
  row("register read", "0", [](Rig& r) { r.adapter->readRegisterI2C("0xA0", "0x00", "0x10", "2", false); }, 4,
      "the register read");
  row("16-bit register read", "0", [](Rig& r) { r.adapter->readRegisterI2C("0xA0", "0x00", "0x10", "2", true); },
      5, "the register read");
  row("buffer write", "0", [](Rig& r) { r.adapter->writeBytesI2C("0xA0", "0x01 0x02", false); }, 5,
      "the I2C write");
  if (withSequence)
    row("buffered write sequence", "0",
        [](Rig& r) { writeBytesI2CSequence::start(*r.adapter, 0xA0, "01", false); }, 1, "the I2C write");
  row("switch to SPI mode", "5", [](Rig& r) { r.adapter->switchOperationMode("SPI"); }, 6,
      "the switch to SPI mode");
  row("switch to SPI mode, chip select by pin", "4", [](Rig& r) { r.adapter->switchOperationMode("SPI"); }, 7,
      "the switch to SPI mode");
}

}  // namespace

class TestCommands : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // (command-set version, call) -> command texts received, window state after.
  void commandFamilies_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("shown");
    using L = QStringList;
    const L none;
    auto row = [](const char* name, const QString& v, Call c, L sent, L calls, L shown = {}) {
      QTest::newRow(name) << v << c << sent << calls << shown;
    };
    // Device, operating mode and IO pins.
    row("LED", "5", [](Rig& r) { r.adapter->setLEDRGB(255, 0, 16); }, {"+LED 255 0 16"}, none);
    // The levels as one text go the same way, and the answer says nothing.
    row("LED text", "5", [](Rig& r) { r.window.calls << (r.adapter->setLED("255 0 16") ? "true" : "false"); },
        {"+LED 255 0 16"}, {"false"});
    row("mode", "5", [](Rig& r) { r.adapter->setOperationMode("SPI"); }, {"+MODE 0 SPI", "+MODE 0 ?"},
        {"updateTabsBasedOnMode(SPI)", "lblModeFooter=Mode: SPI"});
    row("mode refused", "5", [](Rig& r) { r.adapter->setOperationMode("XYZ"); }, {"+MODE 0 XYZ", "+MODE 0 ?"},
        {"updateTabsBasedOnMode(IO)", "lblModeFooter=Mode: IO"});
    row("pin mode", "5", [](Rig& r) { r.adapter->setIOpinOpMode(3, "AIN"); }, {"IO3 MODE AIN", "IO3 MODE ?"},
        {"updateIOpinMode(3,AIN)"});
    row("pin value", "5", [](Rig& r) { r.adapter->getIOpinValue(2); }, {"IO2 VALUE ?"},
        {"updateIOPinValue(2,LOW)"});
    row("pin level", "5", [](Rig& r) { r.adapter->setIOpinValue(2, "HIGH"); }, {"IO2 VALUE HIGH"}, none);
    row("PWM", "5", [](Rig& r) { r.adapter->setIOpinPWMFreq(2, 1000); }, {"IO2 PWMFREQ 1000"}, none);
    row("pin 5", "5", [](Rig& r) { r.adapter->getIOpinOpMode(5); }, {"IO5 MODE ?"}, none);
    // I2C settings.
    row("I2C clock", "5", [](Rig& r) { r.adapter->setI2CFrequencyKHz(100); }, {"I2C0 CLK 100000", "I2C0 CLK ?"},
        {"updateI2CPanel(CLK,100)"});
    row("pull-ups", "5", [](Rig& r) { r.adapter->setI2CPullUps("DIS"); }, {"I2C0 PULL DIS", "I2C0 PULL ?"},
        {"updateI2CPanel(PULL,0)"});
    row("probe", "5",
        [](Rig& r) {
          r.emulator.setI2CDevices({"0xA0"});
          r.adapter->scanI2C("160");
        },
        {"I2C0 SCAN 160"}, {"updateI2CPanel(SCAN,1)"});
    // I2C reads and writes.
    row("read", "0", [](Rig& r) { r.adapter->requestBytesI2C("0xA0", 2); }, {"I2C0 REQ 0xA0 2"},
        {"updateI2CPanel(RXDBytes,1)"});
    row("read nothing", "0", [](Rig& r) { r.adapter->requestBytesI2C("0xA0", 0); }, none, none);
    row("register", "0", [](Rig& r) { r.adapter->readRegisterI2C("0xA0", "0x00", "0x10", "2", false); },
        {"I2C0 START 0xA0", "I2C0 WRITE 0x10", "I2C0 END R ", "I2C0 REQ 0xA0 2"},
        {"updateI2CPanel(TXDBytes,1)", "updateI2CPanel(RXDBytes,1)"});
    row("16-bit register", "0", [](Rig& r) { r.adapter->readRegisterI2C("0xA0", "0x00", "0x10", "2", true); },
        {"I2C0 START 0xA0", "I2C0 WRITE 0x00", "I2C0 WRITE 0x10", "I2C0 END R ", "I2C0 REQ 0xA0 2"},
        {"updateI2CPanel(TXDBytes,1)", "updateI2CPanel(TXDBytes,1)", "updateI2CPanel(RXDBytes,1)"});
    row("register without count", "0", [](Rig& r) { r.adapter->readRegisterI2C("0xA0", "", "0x10", "", false); },
        none, none);
    row("write-then-read, write", "1", [](Rig& r) { r.adapter->sendSerial("I2C0 WHR 0xA0 1 0 2 0102", 43); },
        {"I2C0 WHR 0xA0 1 0 2 0102"}, {"updateI2CPanel(TXDWHRBytes,1)"});
    row("write-then-read, read", "1", [](Rig& r) { r.adapter->sendSerial("I2C0 WHR 0xA0 0 2 1 10", 43); },
        {"I2C0 WHR 0xA0 0 2 1 10"}, {"updateI2CPanel(TXDWHRBytes,1)", "updateI2CPanel(RXDWHRBytes,1)"});
    row("write-then-read refused", "0", [](Rig& r) { r.adapter->sendSerial("I2C0 WHR 0xA0 1 0 1 10", 43); },
        {"I2C0 WHR 0xA0 1 0 1 10"}, {"updateI2CPanel(TXDBytes,0)"});
    row("buffer write", "0", [](Rig& r) { r.adapter->writeBytesI2C("0xA0", "0x01  0x02 ", true); },
        {"BUF0 CLEAR", "BUF0 WRITE 0x01 0x02", "I2C0 START 0xA0", "I2C0 WRITE BUF0 2", "I2C0 END R"},
        {"updateI2CPanel(TXDBytes,1)"});
    // SPI and the buffer.
    row("SPI clock", "5", [](Rig& r) { r.adapter->setSPIFrequencyKHz(500); }, {"SPI0 CLK 500000"}, none);
    row("SPI clock refused", "5", [](Rig& r) { r.adapter->setSPIFrequencyKHz(0); }, {"SPI0 CLK 0000", "SPI0 CLK ?"},
        {"cboSPIClockFreq=0"}, {"Failed to set SPI clock frequency."});
    row("bit order", "5", [](Rig& r) { r.adapter->setSPIBitOrder("LSB"); }, {"SPI0 ORDER LSB", "SPI0 ORDER ?"},
        {"updateSPIPanel(BITORDER,1)"});
    row("SPI mode", "5", [](Rig& r) { r.adapter->getSPIMode(); }, {"SPI0 MODE ?"}, {"updateSPIPanel(MODE,0)"});
    row("SPI bits", "5", [](Rig& r) { r.adapter->getSPITXBits(); }, {"SPI0 TXBITS ?"},
        {"updateSPIPanel(BITSPERTRANSFER,8)"});
    row("chip select by pin, active high", "4",
        [](Rig& r) {
          r.window.chipSelectPolarity = "Active High";
          r.adapter->setSPIChipSelectPin();
        },
        {"IO0 MODE DOUT", "IO0 VALUE LOW", "IO0 MODE ?"}, {"updateIOPinChipSelect(0)", "updateIOpinMode(0,DOUT)"});
    row("chip select by pin, active low", "4",
        [](Rig& r) {
          r.window.chipSelectRow = 1;
          r.adapter->setSPIChipSelectPin();
        },
        {"IO1 MODE DOUT", "IO1 VALUE HIGH", "IO1 MODE ?"}, {"updateIOPinChipSelect(1)", "updateIOpinMode(1,DOUT)"});
    auto whrcs = [](int row, const char* polarity, const char* pre, const char* post) {
      return [=](Rig& r) {
        r.window.chipSelectRow = row;
        r.window.chipSelectPolarity = polarity;
        r.window.delayPre = pre;
        r.window.delayPost = post;
        r.adapter->setSPIChipSelectPin();
      };
    };
    row("chip select, one command", "5", whrcs(1, "Active Low", "10", "20"), {"SPI0 WHRCS 1 0 10 20"},
        {"updateIOPinChipSelect(1)"});
    row("chip select, version 5.1", "5.1", whrcs(0, "Active High", "007", "0"), {"SPI0 WHRCS 0 1 007 0"},
        {"updateIOPinChipSelect(0)"});
    row("chip select, version with a leading blank", " 5", whrcs(0, "active low", "0", "0"),
        {"SPI0 WHRCS 0 0 0 0"}, {"updateIOPinChipSelect(0)"});
    row("chip select, no row", "5", whrcs(-1, "Active Low", "0", "0"), {"SPI0 WHRCS 0 0 0 0"},
        {"cboSPITargetDevicePin=0", "updateIOPinChipSelect(0)"});
    row("chip select, version not a number", "v5", whrcs(0, "Active Low", "0", "0"),
        {"IO0 MODE DOUT", "IO0 VALUE HIGH", "IO0 MODE ?"}, {"updateIOPinChipSelect(0)", "updateIOpinMode(0,DOUT)"});
    row("SPI transfer", "5", [](Rig& r) { r.adapter->sendSerial("SPI0 WHR 0 2 0102", st::writeReadSPI); },
        {"SPI0 WHR 0 2 0102"}, {"appendSPITransactionLog", "spiLogTop=0"});
    row("SPI buffer transfer", "4",
        [](Rig& r) {
          r.adapter->sendSerial("SPI0 BEGIN", st::beginSPI);
          r.adapter->sendSerial("BUF0 CLEAR", st::clearBuffer);
          r.adapter->sendSerial("BUF0 WRITE 0 0x01 0x02", st::writeBuffer);
          r.adapter->sendSerial("SPI0 TXRX BUF0 2", st::transferSPIBuffer);
          r.adapter->sendSerial("BUF0 READ 2", st::readBuffer);
          r.adapter->sendSerial("SPI0 END", st::endSPI);
        },
        {"SPI0 BEGIN", "BUF0 CLEAR", "BUF0 WRITE 0 0x01 0x02", "SPI0 TXRX BUF0 2", "BUF0 READ 2", "SPI0 END"},
        {"appendSPITransactionLog", "spiLogTop=0"});
    // UART.
    row("baud rate", "5", [](Rig& r) { r.adapter->setUartBaudRate(115200); }, {"UART0 BAUD 115200", "UART0 BAUD ?"},
        {"updateUARTPanel(BAUD,115200,)"});
    row("data bits", "5", [](Rig& r) { r.adapter->sendSerial("UART0 DATABITS 7", st::setUARTDataBits); },
        {"UART0 DATABITS 7", "UART0 DATABITS ?"}, {"updateUARTPanel(DATABITS,7,)"});
    row("parity", "5", [](Rig& r) { r.adapter->sendSerial("UART0 PARITY Odd", st::setUARTParity); },
        {"UART0 PARITY Odd", "UART0 PARITY ?"}, {"updateUARTPanel(PARITY,1,)"});
    row("stop bits", "5", [](Rig& r) { r.adapter->sendSerial("UART0 STOPBITS 2", st::setUARTStopBits); },
        {"UART0 STOPBITS 2", "UART0 STOPBITS ?"}, {"updateUARTPanel(STOPBITS,1,)"});
  }
  void commandFamilies() {
    QFETCH(QString, version);
    QFETCH(Call, call);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, shown);
    Rig rig(version);
    QVERIFY(rig.connected);
    call(rig);
    QVERIFY(rig.settle());
    QCOMPARE(rig.emulator.commands(), sent);
    QCOMPARE(rig.window.calls, calls);
    QCOMPARE(rig.boxes.shown, shown);
    QCOMPARE(rig.unexpected(), QStringList());
    QCOMPARE(rig.adapter->repliesGivenUp(), 0);
  }

  // (reply) -> window state. Replies of a form their command does not expect
  // change nothing and leave a debug line.
  void replies_data() {
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("unexpected");
    using L = QStringList;
    const L none;
    auto row = [](const char* name, Call c, const QString& reply, L calls, bool unexpected) {
      QTest::newRow(name) << c << reply << calls << unexpected;
    };
    const Call mode = [](Rig& r) { r.adapter->getOperationMode(); };
    const Call pinMode = [](Rig& r) { r.adapter->getIOpinOpMode(1); };
    const Call pinValue = [](Rig& r) { r.adapter->getIOpinValue(2); };
    const Call i2cClock = [](Rig& r) { r.adapter->getI2CFrequencyKHz(); };
    const Call pull = [](Rig& r) { r.adapter->getI2CPullUps(); };
    const Call read = [](Rig& r) { r.adapter->requestBytesI2C("0xA0", 2); };
    const Call whr = [](Rig& r) { r.adapter->sendSerial("I2C0 WHR 0xA0 0 2 1 10", st::writeHexReadI2C); };
    const Call spiClock = [](Rig& r) { r.adapter->getSPIFrequencyKHz(); };
    const Call spiBits = [](Rig& r) { r.adapter->getSPITXBits(); };
    const Call spiMode = [](Rig& r) { r.adapter->getSPIMode(); };
    const Call order = [](Rig& r) { r.adapter->getSPIBitOrder(); };
    const Call transfer = [](Rig& r) { r.adapter->sendSerial("SPI0 WHR 0 1 01", st::writeReadSPI); };
    const Call bufferRead = [](Rig& r) { r.adapter->sendSerial("BUF0 READ 1", st::readBuffer); };
    const Call baud = [](Rig& r) { r.adapter->getUartBaudRate(); };
    const Call bits = [](Rig& r) { r.adapter->getUARTDataBits(); };
    const Call parity = [](Rig& r) { r.adapter->getUARTParity(); };
    const Call start = [](Rig& r) { r.adapter->sendSerial("UART0 BEGIN", st::uartStart); };
    const Call modeSet = [](Rig& r) { r.adapter->setOperationMode("IO"); };
    const Call i2cClockSet = [](Rig& r) { r.adapter->setI2CFrequencyKHz(100); };

    row("mode", mode, "-MODE 0 I2C", {"updateTabsBasedOnMode(I2C)", "lblModeFooter=Mode: I2C"}, false);
    row("mode -NG", mode, "-NG", {"updateTabsBasedOnMode()", "lblModeFooter=Mode: "}, false);
    // Text that begins no reply is no query's reply: set aside, and the
    // query is given up as unanswered.
    row("mode garbage", mode, "#%&!", none, false);
    row("mode truncated", mode, "-MODE 0", none, true);
    row("pin mode, other case", pinMode, "-io1 mode dout", {"updateIOpinMode(1,dout)"}, false);
    row("pin mode truncated", pinMode, "-IO1 MOD", none, true);
    row("pin value truncated", pinValue, "-IO2 VALUE", none, true);
    row("I2C clock", i2cClock, "-I2C0 CLK 3400000", {"updateI2CPanel(CLK,3400)"}, false);
    row("I2C clock, no number", i2cClock, "-I2C0 CLK fast", none, true);
    row("I2C clock truncated", i2cClock, "-I2C0 CL", none, true);
    // A query takes only its own words: a "-OK" is left over from an
    // exchange before it, set aside, and the query, unanswered, is given up
    // with nothing shown.
    row("I2C clock answered -OK", i2cClock, "-OK", none, false);
    row("pull-ups garbage", pull, "-I2C0 PULL MAYBE", none, true);
    row("read, blanks doubled and trailing", read, "-I2C0 RXD 0x01  0x02 ", {"updateI2CPanel(RXDBytes,1)"}, false);
    row("read, no bytes", read, "-I2C0 RXD ", {"updateI2CPanel(RXDBytes,0)"}, false);
    row("read truncated", read, "-I2C0 RX", none, true);
    row("read -NG", read, "-NG", none, false);
    row("write-then-read, another layout", whr, "-I2C0 XYZ 1",
        {"updateI2CPanel(TXDWHRBytes,1)", "updateI2CPanel(RXDWHRBytes,1)"}, false);
    row("SPI clock", spiClock, "-SPI0 CLK 24000999", {"cboSPIClockFreq=0"}, false);
    row("SPI clock outside the list", spiClock, "-SPI0 CLK 100000", none, false);
    row("SPI clock, no number", spiClock, "-SPI0 CLK ", none, true);
    row("SPI bits garbage", spiBits, "-SPI0 TXBITS eight", none, true);
    row("SPI mode answered -OK", spiMode, "-OK", none, false);
    row("bit order, lower case", order, "-spi0 order lsbfirst", {"updateSPIPanel(BITORDER,1)"}, false);
    row("bit order garbage", order, "-SPI0 ORDER SIDEWAYS", none, true);
    row("bit order -NG", order, "-NG", {"updateSPIPanel(BITORDER,0)"}, false);
    // A transfer's reply is its data from a fixed place, whatever its
    // layout: "-OK" is a transfer whose data is empty.
    const L record{"appendSPITransactionLog", "spiLogTop=0"};
    row("transfer answered -OK", transfer, "-OK", record, false);
    row("transfer, another layout", transfer, "-SPI0 WHR 0x01", record, false);
    row("buffer read truncated", bufferRead, "-BUF0", record, false);
    row("baud", baud, "-UART0 BAUD 9600", {"updateUARTPanel(BAUD,9600,)"}, false);
    // A rate the panel cannot show reads 0, which it reports as an error.
    row("baud, no number", baud, "-UART0 BAUD ?", {"updateUARTPanel(BAUD,0,)"}, true);
    row("baud beyond any int", baud, "-UART0 BAUD 4295006592", {"updateUARTPanel(BAUD,0,)"}, true);
    row("baud answered -OK", baud, "-OK", none, false);
    row("data bits truncated", bits, "-UART0 DATA", {"updateUARTPanel(DATABITS,0,)"}, true);
    row("parity garbage", parity, "junk", none, false);
    row("bridge start garbage", start, "-OKAY", none, true);
    // A setting whose query follows any reply but "-NG": the query goes out
    // and its reply shows what the adapter uses.
    row("mode set answered with the mode", modeSet, "-MODE 0 IO",
        {"updateTabsBasedOnMode(IO)", "lblModeFooter=Mode: IO"}, false);
    row("I2C clock set answered with the clock", i2cClockSet, "-I2C0 CLK 100000", {"updateI2CPanel(CLK,100)"},
        false);
  }
  void replies() {
    QFETCH(Call, call);
    QFETCH(QString, reply);
    QFETCH(QStringList, calls);
    QFETCH(bool, unexpected);
    Rig rig;
    QVERIFY(rig.connected);
    AdapterEmulator::Rule rule;
    rule.reply = reply;
    rig.emulator.setRule(QString(), rule);
    call(rig);
    QVERIFY(rig.settle());
    QCOMPARE(rig.window.calls, calls);
    QCOMPARE(rig.unexpected().size(), unexpected ? 1 : 0);
    QVERIFY(!rig.adapter->uart0BridgeOpen());
  }

  // A command that gets no reply at all is given up. A transfer is then
  // told as failed, as its "-NG" would be, and nothing of it is logged; a
  // scan, of the whole bus or of one address, is told as without an answer
  // and leaves the target groups as a failed scan does; other commands are
  // told nothing.
  void transferWithoutReplyIsToldAsFailed_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("shown");
    const QStringList none;
    const QStringList spiFailed{"The SPI transfer failed: the adapter did not answer."};
    QTest::newRow("SPI write-read") << "SPI0 WHR 0 1 01" << int(st::writeReadSPI) << none << spiFailed;
    QTest::newRow("buffer read") << "BUF0 READ 1" << int(st::readBuffer) << none << spiFailed;
    QTest::newRow("I2C read") << "I2C0 REQ 0xA0 2" << int(st::requestBytesI2C)
                              << QStringList{"updateI2CPanel(RXDBytes,0)"} << none;
    QTest::newRow("I2C write") << "I2C0 WRITE 0x10" << int(st::writeI2C) << QStringList{"updateI2CPanel(TXDBytes,0)"}
                               << none;
    QTest::newRow("I2C write-then-read") << "I2C0 WHR 0xA0 0 2 1 10" << int(st::writeHexReadI2C)
                                         << QStringList{"updateI2CPanel(TXDBytes,0)"} << none;
    QTest::newRow("whole-bus scan") << "I2C0 SCAN" << int(st::scanI2CEntireBus)
                                    << QStringList{"forgetI2CScanProgressWindow", "disableI2CTargetGroups"}
                                    << QStringList{"The I2C bus scan got no answer from the adapter. Please scan again."};
    QTest::newRow("one-address scan") << "I2C0 SCAN 160" << int(st::scanI2CTargetAddress)
                                      << QStringList{"disableI2CTargetGroups"}
                                      << QStringList{"The scan for the target device got no answer from the adapter. "
                                                     "Please scan again."};
    QTest::newRow("pin value query") << "IO2 VALUE ?" << int(st::getIOPinValue0 + 2) << none << none;
  }
  void transferWithoutReplyIsToldAsFailed() {
    QFETCH(QString, command);
    QFETCH(int, tag);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, shown);
    Rig rig;
    QVERIFY(rig.connected);
    rig.emulator.silenceCommand(QString());
    rig.adapter->sendSerial(command, tag);
    QVERIFY(rig.settle());
    QCOMPARE(rig.adapter->repliesGivenUp(), 1);
    QCOMPARE(rig.window.calls, calls);
    QCOMPARE(rig.boxes.shown, shown);
    QCOMPARE(rig.window.spiLog, QString());
  }

  void readBytesSkipEmptyItems() {
    Rig rig;
    AdapterEmulator::Rule rule;
    rule.reply = "-I2C0 RXD 0x01  0x02 ";
    rig.emulator.setRule("I2C0 REQ", rule);
    rig.adapter->requestBytesI2C("0xA0", 2);
    QVERIFY(rig.settle());
    QCOMPARE(*rig.adapter->receivedBytesI2C, (QStringList{"0x01", "0x02"}));
  }

  void writeThenReadKeepsCountAndData() {
    Rig rig("1");
    QStringList seen;
    rig.window.onCall = [&](const QString& c) { seen << c + "=" + rig.adapter->sentBytesI2C->join('|'); };
    rig.adapter->sendSerial("I2C0 WHR 0xA0 0 2 1 10", st::writeHexReadI2C);
    QVERIFY(rig.settle());
    QCOMPARE(seen, (QStringList{"updateI2CPanel(TXDWHRBytes,1)=1|10", "updateI2CPanel(RXDWHRBytes,1)=2|0x10 0x11"}));
    QCOMPARE(rig.emulator.i2cWrites(), QStringList{"0xA0: 10"});
  }

  void scanDeliveredInPieces() {
    Rig rig;
    rig.emulator.setI2CDevices({"0xA0", "0xD0", "0xE2"});
    // The adapter goes on after each of its first two lines only once the
    // window has read it: three deliveries, however busy the machine.
    rig.emulator.pauseScanAfter(1);
    rig.adapter->scanI2C(QString());
    const QString scanning("updateI2CPanel(SCANNING,0)");
    PATIENT_COMPARE(rig.window.calls.count(scanning), 1);
    rig.emulator.pauseScanAfter(2);
    rig.emulator.releaseHeldReply();
    PATIENT_COMPARE(rig.window.calls.count(scanning), 2);
    rig.emulator.releaseHeldReply();
    QVERIFY(rig.settle());
    QCOMPARE(rig.window.calls.last(), QString("updateI2CPanel(SCANCOMPLETE,1)"));
    QCOMPARE(rig.window.calls.count(scanning), 2);
    QCOMPARE(*rig.adapter->scanDeviceList, (QStringList{"0xA0", "0xD0", "0xE2"}));
    // A garbled line adds nothing; the scan still ends.
    AdapterEmulator::Rule rule;
    rule.reply = "-I2C0 SCAN 0xZ OK\r\n-I2C0 SCAN 0xB4 OK\r\n-I2C0 SCAN OK";
    rig.emulator.setRule("I2C0 SCAN", rule);
    rig.adapter->scanI2C(QString());
    QVERIFY(rig.settle());
    QCOMPARE(*rig.adapter->scanDeviceList, QStringList{"0xB4"});
    QCOMPARE(rig.unexpected().size(), 1);
  }

  void spiLogRecords() {
    Rig rig;
    rig.window.chipSelectRow = 1;
    rig.window.spiTransfer = "0x01 0x02";
    rig.adapter->sendSerial("SPI0 WHR 0 2 0102", st::writeReadSPI);
    QVERIFY(rig.settle());
    rig.window.spiTransfer = "edited";
    rig.adapter->sendSerial("BUF0 READ 1", st::readBuffer);
    QVERIFY(rig.settle());
    const QStringList lines = rig.window.spiLog.split('\n');
    QCOMPARE(lines.size(), 11);
    QVERIFY(QDateTime::fromString(lines[0].mid(6), "yyyy-MM-dd HH:mm:ss").isValid());
    QVERIFY(lines[0].startsWith("Time: "));
    QCOMPARE(lines.mid(1, 4), (QStringList{"CS: SS1", "TX (MOSI): 0x01 0x02", "RX (MISO): 0102", ""}));
    QCOMPARE(lines.mid(6, 5), (QStringList{"CS: SS1", "TX (MOSI): edited", "RX (MISO): 0x00", "", ""}));
    QCOMPARE(rig.window.calls.filter("spiLogTop"), (QStringList{"spiLogTop=0", "spiLogTop=5"}));
  }

  // The exchange at connect, against adapters of command-set versions 0 and 5.
  void versionExchange_data() {
    QTest::addColumn<QString>("reported");  // "NG": "+CMDVER" refused
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("number");
    QTest::addColumn<QStringList>("calls");
    const QStringList tail{"updateTabsBasedOnMode(IO)", "resetLEDSliders", "enableDeviceButtons"};
    QTest::newRow("version 5") << "5" << qint64(0xED34) << " 5" << 5.0
                               << tail + QStringList{"btnSwitchDap=Switch to DAPLink", "versions= 1.2.0| 1.0| 5"};
    QTest::newRow("version 0") << "0" << qint64(0xED34) << " 0" << 0.0
                               << tail + QStringList{"btnSwitchDap=Switch to DAPLink", "versions= 1.2.0| 1.0| 0"};
    QTest::newRow("query refused") << "NG" << qint64(0x1234) << "0" << 0.0
                                   << tail + QStringList{"versions= 1.2.0| 1.0|0"};
  }
  void versionExchange() {
    QFETCH(QString, reported);
    QFETCH(qint64, pid);
    QFETCH(QString, stored);
    QFETCH(double, number);
    QFETCH(QStringList, calls);
    Rig rig(reported == "NG" ? "0" : reported, pid);
    if (reported == "NG") rig.emulator.failCommand("+CMDVER");
    rig.adapter->setCMDVersion("0");
    const auto sequence = std::make_shared<versionSequence>();
    rig.adapter->activeSequence = sequence;
    sequence->beginSequence();
    PATIENT_VERIFY(!rig.adapter->activeSequence);
    QCOMPARE(rig.emulator.commands(), (QStringList{"+FWVER", "+HWVER", "+CMDVER", "+MODE 0 ?"}));
    QCOMPARE(rig.window.calls, (calls + QStringList{"lblModeFooter=Mode: IO", "updateDeviceFirmware(1,0,0)"}));
    QCOMPARE(rig.adapter->getCMDVersion(), stored);
    QCOMPARE(rig.adapter->cmdVersionNumber(), number);
    QCOMPARE(rig.adapter->operationMode, QString("IO"));
    QVERIFY(rig.log.contains("[TAVRI] Default base class handler: response-MODE 0 IO"));
  }

  // A mode button pressed while Connect's "+MODE 0 ?" awaits its answer:
  // that answer says nothing of the switch queued behind it, which stays
  // under way (the bridge's start refused) until the adapter answers the
  // query the switch's own answer asks.
  void versionModeQueryLeavesASwitchUnderway() {
    Rig rig;
    AdapterEmulator::Rule held;
    held.pauseAfterBytes = 0;
    held.pauseMs = AdapterEmulator::untilReleased;
    held.times = 1;
    held.reply = "-MODE 0 IO";
    rig.emulator.setRule("+MODE 0 ?", held);
    held.reply = "-OK";
    rig.emulator.setRule("+MODE 0 UART", held);
    const auto sequence = std::make_shared<versionSequence>();
    rig.adapter->activeSequence = sequence;
    sequence->beginSequence();
    PATIENT_VERIFY(rig.emulator.replyHeld());
    QCOMPARE(rig.emulator.commands().last(), QString("+MODE 0 ?"));
    QVERIFY(rig.adapter->switchOperationMode("UART"));
    QVERIFY(rig.window.underway.has(Underway::modeChange));
    rig.emulator.releaseHeldReply();
    // Connect's query answered; the switch's answer is held.
    PATIENT_VERIFY(!rig.adapter->activeSequence && rig.emulator.replyHeld());
    QVERIFY(rig.window.underway.has(Underway::modeChange));
    rig.adapter->bridge().startPressed();
    QCOMPARE(UartBridge::name(rig.adapter->bridge().state()), "closed");
    rig.emulator.releaseHeldReply();
    QVERIFY(rig.settle());
    QVERIFY(!rig.window.underway.has(Underway::modeChange));
    QCOMPARE(rig.emulator.commands(),
             (QStringList{"+FWVER", "+HWVER", "+CMDVER", "+MODE 0 ?", "+MODE 0 UART", "+MODE 0 ?"}));
    rig.adapter->bridge().startPressed();
    QCOMPARE(UartBridge::name(rig.adapter->bridge().state()), "opening");
  }

  void versionExchangeWithGarbledModeReply() {
    Rig rig;
    AdapterEmulator::Rule rule;
    rule.reply = "-MO";
    rig.emulator.setRule("+MODE", rule);
    const auto sequence = std::make_shared<versionSequence>();
    rig.adapter->activeSequence = sequence;
    sequence->beginSequence();
    PATIENT_VERIFY(!rig.adapter->activeSequence);
    QCOMPARE(rig.adapter->operationMode, QString("None"));
    QVERIFY(!rig.window.calls.join(';').contains("updateTabsBasedOnMode"));
    QVERIFY(rig.window.calls.contains("enableDeviceButtons"));
    QCOMPARE(rig.unexpected().size(), 1);
  }

  // The buffered write of firmware without "I2C0 WHR".
  void bufferedWrite_data() {
    QTest::addColumn<qint64>("address");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("sevenBit");
    QTest::addColumn<bool>("repeatedStart");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("calls");
    auto sent = [](const QString& bytes, const QString& addr, int n, const QString& end) {
      return QStringList{"BUF0 CLEAR", "BUF0 WRITE 0 " + bytes, "I2C0 START " + addr,
                         "I2C0 WRITE BUF0 " + QString::number(n), end};
    };
    QTest::newRow("7-bit") << qint64(0xA0) << "0x01 0x02 0x03" << true << false << ""
                           << sent("0x01 0x02 0x03", "0xA0", 3, "I2C0 END") << QStringList{"0xA0: 01 02 03"}
                           << QStringList{"i2cLogRow(0x50,W,3,0x01 0x02 0x03)"};
    QTest::newRow("8-bit, repeated start") << qint64(0xA0) << "0x10" << false << true << ""
                                           << sent("0x10", "0xA0", 1, "I2C0 END R") << QStringList{"0xA0: 10"}
                                           << QStringList{"i2cLogRow(0xA0,W,1,0x10)"};
    QTest::newRow("small address") << qint64(0x0A) << "1" << true << false << ""
                                   << sent("1", "0xA", 1, "I2C0 END") << QStringList{"0xA: 01"}
                                   << QStringList{"i2cLogRow(0x5,W,1,1)"};
    // The row shows the text as typed, each line break and tab a blank.
    QTest::newRow("doubled and trailing blanks") << qint64(0xA0) << "0x01  0x02 " << true << false << ""
                                                 << sent("0x01 0x02", "0xA0", 2, "I2C0 END")
                                                 << QStringList{"0xA0: 01 02"}
                                                 << QStringList{"i2cLogRow(0x50,W,2,0x01  0x02 )"};
    QTest::newRow("lines and tabs") << qint64(0xA0) << "\t0x01\n0x02\r\n\r0x03" << true << false << ""
                                    << sent("0x01 0x02 0x03", "0xA0", 3, "I2C0 END")
                                    << QStringList{"0xA0: 01 02 03"}
                                    << QStringList{"i2cLogRow(0x50,W,3, 0x01 0x02  0x03)"};
    QTest::newRow("start refused: ended, nothing written")
        << qint64(0xA0) << "0x01" << true << false << "I2C0 START"
        << QStringList{"BUF0 CLEAR", "BUF0 WRITE 0 0x01", "I2C0 START 0xA0", "I2C0 END"} << QStringList{}
        << QStringList{"updateI2CPanel(TXDBytes,0)"};
    QTest::newRow("bad byte: no transaction") << qint64(0xA0) << "0x01 0xZZ" << true << false << ""
                                              << QStringList{"BUF0 CLEAR", "BUF0 WRITE 0 0x01 0xZZ"} << QStringList{}
                                              << QStringList{"updateI2CPanel(TXDBytes,0)"};
    QTest::newRow("bus write refused") << qint64(0xA0) << "0x01" << true << true << "I2C0 WRITE BUF0"
                                       << sent("0x01", "0xA0", 1, "I2C0 END R") << QStringList{"0xA0: "}
                                       << QStringList{"updateI2CPanel(TXDBytes,0)"};
    // Told once, by the write: not again for the command given up. The
    // transaction its START opened is ended all the same.
    QTest::newRow("bus write unanswered") << qint64(0xA0) << "0x01" << true << false << "I2C0 WRITE BUF0, unanswered"
                                          << QStringList{"BUF0 CLEAR", "BUF0 WRITE 0 0x01", "I2C0 START 0xA0",
                                                         "I2C0 WRITE BUF0 1", "I2C0 END"}
                                          << QStringList{"0xA0: "}
                                          << QStringList{"updateI2CPanel(TXDBytes,0)"};
  }
  void bufferedWrite() {
    QFETCH(qint64, address);
    QFETCH(QString, payload);
    QFETCH(bool, sevenBit);
    QFETCH(bool, repeatedStart);
    QFETCH(QString, failing);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, written);
    QFETCH(QStringList, calls);
    Rig rig("0");
    rig.window.address7bit = sevenBit;
    if (failing.endsWith(", unanswered")) rig.emulator.silenceCommand(failing.section(',', 0, 0));
    else if (!failing.isEmpty()) rig.emulator.failCommand(failing);
    QVERIFY(writeBytesI2CSequence::start(*rig.adapter, address, payload, repeatedStart));
    PATIENT_VERIFY(!rig.adapter->activeSequence);
    QCOMPARE(rig.emulator.commands(), sent);
    QCOMPARE(rig.emulator.i2cWrites(), written);
    QCOMPARE(rig.window.calls, calls);
  }

  void secondBufferedWriteIsRefused() {
    Rig rig("0");
    AdapterEmulator::Rule slow;
    slow.delayMs = 150;
    slow.times = 1;
    rig.emulator.setRule("BUF0 CLEAR", slow);
    QVERIFY(writeBytesI2CSequence::start(*rig.adapter, 0xA0, "0x01", false));
    QVERIFY(!writeBytesI2CSequence::start(*rig.adapter, 0xA0, "0x02", false));
    QCOMPARE(rig.boxes.shown.size(), 1);
    PATIENT_VERIFY(!rig.adapter->activeSequence);
    QCOMPARE(rig.emulator.i2cWrites(), QStringList{"0xA0: 01"});
    QCOMPARE(rig.window.calls, QStringList{"i2cLogRow(0x50,W,1,0x01)"});
    // Once it has finished, the next write goes ahead.
    QVERIFY(writeBytesI2CSequence::start(*rig.adapter, 0xA0, "0x02", false));
    PATIENT_VERIFY(!rig.adapter->activeSequence);
    QCOMPARE(rig.emulator.i2cWrites(), (QStringList{"0xA0: 01", "0xA0: 02"}));
  }

  // The bridge runs; a caller's action waits for the adapter to confirm
  // the stop, and then runs, once, the pending word "NONE" by then. A mode
  // switch switches to its mode. A plain stop runs nothing.
  void bridgeStopRunsPendingAction_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("calls");
    const QStringList bridge{"UART0 BEGIN", "+++UART0"};
    // The page shows the bridge running, its traffic, then the bridge
    // stopped from the moment the stop is asked for.
    const QStringList traffic{"uartBridge=running", "updateUARTPanel(RXDATA,1,hello)", "uartBridge=stopped"};
    const QStringList ran{"action, word NONE"};
    QTest::newRow("NONE") << "NONE" << false << bridge << traffic;
    QTest::newRow("DISCONNECT") << "DISCONNECT" << true << bridge << traffic + ran;
    QTest::newRow("+RESET") << "+RESET" << true << bridge << traffic + ran;
    QTest::newRow("+BTLDR") << "+BTLDR" << true << bridge << traffic + ran;
    QTest::newRow("EXIT") << "EXIT" << true << bridge << traffic + ran;
    QTest::newRow("BTLDR") << "BTLDR" << true << bridge << traffic + ran;
    QTest::newRow("SPI") << "SPI" << false
                         << bridge + QStringList{"+MODE 0 SPI", "SPI0 CLK ?", "SPI0 ORDER ?", "SPI0 MODE ?",
                                                 "SPI0 TXBITS ?", "SPI0 WHRCS 0 0 0 0", "+MODE 0 ?"}
                         << traffic + QStringList{"updateIOPinChipSelect(0)", "cboSPIClockFreq=0",
                                                  "updateSPIPanel(BITORDER,1)", "updateSPIPanel(MODE,0)",
                                                  "updateSPIPanel(BITSPERTRANSFER,8)", "updateTabsBasedOnMode(SPI)",
                                                  "lblModeFooter=Mode: SPI"};
    QTest::newRow("UART") << "UART" << false << bridge + QStringList{"+MODE 0 UART", "+MODE 0 ?"}
                                              << traffic + QStringList{"updateTabsBasedOnMode(UART)",
                                                                       "lblModeFooter=Mode: UART"};
  }
  void bridgeStopRunsPendingAction() {
    QFETCH(QString, word);
    QFETCH(bool, withAction);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, calls);
    Rig rig;
    rig.adapter->sendSerial("UART0 BEGIN", st::uartStart);
    PATIENT_VERIFY(rig.adapter->uart0BridgeOpen());
    rig.emulator.send("hello");
    PATIENT_VERIFY(rig.window.calls.contains("updateUARTPanel(RXDATA,1,hello)"));
    using AfterStop = UartBridge::AfterStop;
    UartBridge& bridge = rig.adapter->bridge();
    if (withAction) {
      const std::function<void()> action = [&] {
        rig.window.calls << "action, word " + rig.adapter->ActivateModeAfterUARTBridgeStop();
      };
      const QMap<QString, AfterStop> kinds{{"DISCONNECT", AfterStop::disconnect}, {"+RESET", AfterStop::reset},
                                           {"+BTLDR", AfterStop::bootloader},      {"EXIT", AfterStop::exit},
                                           {"BTLDR", AfterStop::firmware}};
      QVERIFY(bridge.stopThen(kinds.value(word), action));
      QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), word);
      QVERIFY(rig.window.underway.has(Underway::stopAwaited));
    } else if (word == "NONE") {
      bridge.stopPressed();
      QVERIFY(!rig.window.underway.has(Underway::stopAwaited));
    } else {
      QVERIFY(bridge.stopThenSwitchMode(word));
      QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), word);
      QVERIFY(rig.window.underway.has(Underway::stopAwaited) && rig.window.underway.has(Underway::modeChange));
    }
    QVERIFY(rig.settle());
    QVERIFY(!rig.window.underway.has(Underway::stopAwaited) && !rig.window.underway.has(Underway::modeChange));
    QCOMPARE(rig.emulator.commands(), sent);
    QCOMPARE(rig.window.calls, calls);
    QVERIFY(!rig.adapter->uart0BridgeOpen());
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), QString("NONE"));
  }

  // A stop answered "-NG" leaves the bridge open and the application
  // running, the page showing the bridge again; a second Exit then goes
  // ahead at once, so a stop that keeps failing never keeps the user in.
  // Until then the next stop that succeeds quits.
  void failedBridgeStopKeepsTheExit() {
    Rig rig;
    rig.adapter->sendSerial("UART0 BEGIN", st::uartStart);
    PATIENT_VERIFY(rig.adapter->uart0BridgeOpen());
    AdapterEmulator::Rule fail{.kind = AdapterEmulator::Rule::Fail, .times = 1};
    rig.emulator.setRule("+++UART0", fail);
    rig.window.calls.clear();
    const auto quit = [&] { rig.window.calls << "quit"; };
    QVERIFY(rig.adapter->bridge().stopThen(UartBridge::AfterStop::exit, quit));
    QVERIFY(rig.window.underway.has(Underway::stopAwaited));
    QVERIFY(rig.settle());
    QVERIFY(!rig.window.underway.has(Underway::stopAwaited));
    QVERIFY(rig.adapter->uart0BridgeOpen());
    QVERIFY(rig.emulator.bridgeOpen());
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), QString("EXIT"));
    QCOMPARE(rig.window.calls, (QStringList{"uartBridge=stopped", "uartBridge=running"}));
    QVERIFY(rig.log.contains("[TAVRI] receiveSerial: Failed to uartStop"));
    QVERIFY(!rig.adapter->bridge().stopThen(UartBridge::AfterStop::exit, quit));
    QCOMPARE(rig.emulator.commands().count("+++UART0"), 1);
    rig.window.calls.clear();
    rig.adapter->bridge().stopPressed();
    QVERIFY(rig.settle());
    QVERIFY(!rig.adapter->uart0BridgeOpen());
    QCOMPARE(rig.window.calls, (QStringList{"uartBridge=stopped", "quit"}));
  }

  void adapterDisconnect_data() {
    QTest::addColumn<bool>("hid");
    QTest::addColumn<QString>("finalCommand");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("slept");
    QTest::newRow("serial, no final command")
        << false << "" << QStringList{"updateTabsBasedOnMode(DISCONNECT)", "disconnect()"} << 0;
    QTest::newRow("HID, bootloader") << true << "+BTLDR" << QStringList{"disconnect(+BTLDR)"} << 0;
  }
  void adapterDisconnect() {
    QFETCH(bool, hid);
    QFETCH(QString, finalCommand);
    QFETCH(QStringList, calls);
    QFETCH(int, slept);
    Rig rig;
    rig.adapter->isHid = hid;
    int sleptMs = 0;
    rig.adapter->sleep = [&](int ms) { sleptMs += ms; };
    rig.adapter->disconnect(finalCommand, rig.window);
    QVERIFY(rig.settle());
    QCOMPARE(rig.window.calls, calls);
    QCOMPARE(rig.emulator.commands(), QStringList());
    QCOMPARE(sleptMs, slept);
  }

  // A step of a sequence waiting in its kept place behind a command that
  // awaits its answer, and then a reset: the final command goes next; the
  // step, kept place or not, is dropped with the rest and never written.
  void finalCommandGoesBeforeAKeptStep() {
    Rig rig;
    rig.emulator.holdReply("IO0 VALUE ?");
    rig.adapter->getIOpinValue(0);
    PATIENT_VERIFY(rig.emulator.replyHeld());
    QVERIFY(rig.window.commandQueue().add(makeCommand("+HWVER", st::getHWVersion, true, QueueRoom::kept)));
    // The emulator reads nothing more while it holds a reply: it lets the
    // held one go, and then reads the final command the sender wrote.
    rig.adapter->sleep = [&](int) {
      rig.emulator.releaseHeldReply();
      QVERIFY(waitFor([&] { return rig.emulator.commands().contains("+RESET"); }));
    };
    QVERIFY(rig.adapter->disconnect(finalcommand::reset, rig.window));
    QVERIFY(rig.settle());
    QCOMPARE(rig.emulator.commands(), (QStringList{"IO0 VALUE ?", "+RESET"}));
  }

  // The commands of one action at a queue that has room for all of them,
  // or for all but one: they go in together, or none of them does and the
  // user is told once what was not sent. A sequence's first command alone
  // needs room.
  void actionsGoInWholeOrNotAtAll_data() { actionRows(true); }
  void actionsGoInWholeOrNotAtAll() {
    QFETCH(QString, version);
    QFETCH(Call, call);
    QFETCH(int, commands);
    QFETCH(QString, what);
    for (const bool room : {true, false}) {
      Rig rig(version);
      rig.window.commandThread.stop();  // what waits stays waiting
      const int waiting = serialQueue::maxSize - commands + (room ? 0 : 1);
      for (int i = 0; i < waiting; ++i) QVERIFY(rig.adapter->sendSerial("IO0 VALUE ?", st::getIOPinValue0));
      call(rig);
      QCOMPARE(rig.window.queue.size(), room ? int(serialQueue::maxSize) : waiting);
      const QStringList told{"Too many commands are waiting for the adapter: " + what +
                             " was not sent. Please try again in a moment."};
      QCOMPARE(rig.boxes.shown, room ? QStringList{} : told);
      // A sequence refused whole waits for nothing.
      if (commands == 1) QCOMPARE(bool(rig.adapter->activeSequence), room);
    }
  }

  // While the bridge runs, the window's own commands wait for its stop.
  // With every ordinary place taken by them, the text for the bridge and
  // the LED levels still reach the target; another held command is
  // refused, and the box says what makes room, since waiting does not.
  void heldCommandsCrowdOutNothingTheBridgePassesOn() {
    Rig rig;
    rig.adapter->sendSerial("UART0 BEGIN", st::uartStart);
    PATIENT_VERIFY(rig.adapter->uart0BridgeOpen());
    for (int i = 0; i < serialQueue::maxSize; ++i)
      QVERIFY(rig.adapter->sendSerial(QString("UART0 BAUD %1").arg(9600 + i), st::setUARTBaudRate));
    QVERIFY(rig.adapter->sendSerial("hello", st::uartSendRaw));
    rig.adapter->setLEDRGB(1, 2, 3);
    PATIENT_COMPARE(rig.emulator.bridgeReceived(), QByteArray("hello+LED 1 2 3\n"));
    QCOMPARE(rig.boxes.shown, QStringList{});
    QVERIFY(!rig.adapter->sendSerial("+MODE 0 ?", st::getOperationMode));
    QCOMPARE(rig.boxes.shown, QStringList{"Too many commands are waiting for the adapter: the command \"+MODE 0 ?\" "
                                          "was not sent. They go out once the UART bridge has stopped."});
    QCOMPARE(rig.window.queue.size(), serialQueue::maxSize);
  }

  // The same actions when the port will not open: the first command finds
  // it so and the user is told once; the rest of the action is not tried.
  // (A sequence queues its commands itself; the sender finds the port
  // closed.)
  void actionThroughAPortThatWillNotOpen_data() { actionRows(false); }
  void actionThroughAPortThatWillNotOpen() {
    QFETCH(QString, version);
    QFETCH(Call, call);
    Rig rig(version);
    QVERIFY(rig.connected);
    rig.window.commandThread.stop();
    rig.window.COMPort().close();
    rig.window.COMPort().setPortName(QDir::temp().filePath("lumarex-no-such-port"));
    call(rig);
    QCOMPARE(rig.window.queue.size(), 0);
    QCOMPARE(rig.boxes.shown.size(), 1);
    QVERIFY2(rig.boxes.shown[0].startsWith("Unable to open serial port, please check connection"),
             qPrintable(rig.boxes.shown[0]));
  }

  // A port that will not open for an action, and comes back while the user
  // reads why (an adapter plugged in again): a command sent meanwhile goes
  // out on its own, not into the action that was given up.
  void sentWhileAnOpenFailureIsReadGoesOnItsOwn_data() { actionRows(false); }
  void sentWhileAnOpenFailureIsReadGoesOnItsOwn() {
    QFETCH(QString, version);
    QFETCH(Call, call);
    Rig rig(version);
    QVERIFY(rig.connected);
    rig.window.COMPort().close();
    rig.window.COMPort().setPortName(QDir::temp().filePath("lumarex-no-such-port"));
    struct WhileRead : seams::MessageBoxes {
      std::function<void()> action;
      QStringList shown;
      void message(const QString& text, const QString&) override {
        shown << text;
        if (action) std::exchange(action, nullptr)();
      }
      bool confirm(const QString&, const QString&) override { return true; }
      bool dialog(const Dialog&) override { return true; }
    } boxes;
    boxes.action = [&] {
      rig.window.COMPort().setPortName(rig.emulator.portPath());
      rig.adapter->getIOpinValue(0);
    };
    seams::setMessageBoxes(&boxes);
    const auto restore = qScopeGuard([&] { seams::setMessageBoxes(&rig.boxes); });
    call(rig);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown[0].startsWith("Unable to open serial port, please check connection"), qPrintable(boxes.shown[0]));
    QVERIFY(rig.settle());
    QCOMPARE(rig.emulator.commands(), QStringList{"IO0 VALUE ?"});
    QCOMPARE(rig.window.calls.filter("updateIOPinValue").size(), 1);
  }

  void blankPayloadWritesNothing() {
    Rig rig("0");
    QVERIFY(!writeBytesI2CSequence::start(*rig.adapter, 0xA0, "   ", false));
    QVERIFY(!rig.adapter->activeSequence);
    QVERIFY(rig.settle());
    QCOMPARE(rig.emulator.commands(), QStringList());
  }
};

LUMAREX_TEST_MAIN(TestCommands)
#include "tst_commands.moc"
