// The dispatcher's side of a delivery: which command it belongs to, and
// which handler family reads a reply once it is known whose it is.
#include <iterator>

#include "app/App.h"
#include "protocol/ReplyHandlers.h"
#include "protocol/ReplyMatching.h"
#include "protocol/ReplyText.h"

namespace st = tavriSerialCommManagerState;

namespace {

// What looks at a tag's reply beyond completing its command: the family's
// handler, which picks the handler of the tag; completesOnly where nothing
// does (a command sequence reads such replies itself, when it sent them).
using ReplyFamily = ReplyHandler (*)(int state);
constexpr ReplyFamily completesOnly = nullptr;
constexpr ReplyFamily device = deviceReplyHandler;
constexpr ReplyFamily i2cSettings = i2cSettingsReplyHandler;
constexpr ReplyFamily i2cTransfer = i2cTransferReplyHandler;
constexpr ReplyFamily spi = spiReplyHandler;
constexpr ReplyFamily uart = uartReplyHandler;

struct TagFamily {
  int tag;
  ReplyFamily family;
};

// Every state tag in order, the IO pins' five-member runs pin by pin.
constexpr TagFamily kReplyFamilies[] = {
    {st::getFWVersion, device},
    {st::getHWVersion, device},
    {st::getCMDVersion, device},
    {st::getOperationMode, device},
    {st::setOperationMode, device},
    {st::setLED, device},
    {st::setIOPinMode0, device},
    {st::setIOPinMode0 + 1, device},
    {st::setIOPinMode0 + 2, device},
    {st::setIOPinMode0 + 3, device},
    {st::setIOPinMode4, device},
    {st::getIOPinMode0, device},
    {st::getIOPinMode0 + 1, device},
    {st::getIOPinMode0 + 2, device},
    {st::getIOPinMode0 + 3, device},
    {st::getIOPinMode4, device},
    {st::disconnectCommand, device},
    {st::setIOPinValue0, device},
    {st::setIOPinValue0 + 1, device},
    {st::setIOPinValue0 + 2, device},
    {st::setIOPinValue0 + 3, device},
    {st::setIOPinValue4, device},
    {st::getIOPinValue0, device},
    {st::getIOPinValue0 + 1, device},
    {st::getIOPinValue0 + 2, device},
    {st::getIOPinValue0 + 3, device},
    {st::getIOPinValue4, device},
    {st::setIOPinPWMFreq0, device},
    {st::setIOPinPWMFreq0 + 1, device},
    {st::setIOPinPWMFreq0 + 2, device},
    {st::setIOPinPWMFreq0 + 3, device},
    {st::setIOPinPWMFreq4, device},
    {st::getI2CFrequency, i2cSettings},
    {st::setI2CFrequency, i2cSettings},
    {st::getI2CPullUps, i2cSettings},
    {st::setI2CPullUps, i2cSettings},
    {st::scanI2CTargetAddress, i2cSettings},
    {st::scanI2CEntireBus, i2cSettings},
    {st::none, completesOnly},
    {st::requestBytesI2C, i2cTransfer},
    {st::startI2C, i2cTransfer},
    {st::writeI2C, i2cTransfer},
    {st::endI2C, i2cTransfer},
    {st::writeHexReadI2C, i2cTransfer},
    {st::clearBuffer, spi},
    {st::writeBuffer, spi},
    {st::setSPIBitOrder, spi},
    {st::getSPIBitOrder, spi},
    {st::setSPITXBits, spi},
    {st::setSPIMode, spi},
    {st::getSPIFrequency, spi},
    {st::setSPIFrequency, spi},
    {st::getSPITXBits, spi},
    {st::getSPIMode, spi},
    {st::transferSPIBuffer, spi},
    {st::writeReadSPI, spi},
    {st::setChipSelectLow, spi},
    {st::setChipSelectHigh, spi},
    {st::beginSPI, spi},
    {st::endSPI, spi},
    {st::readBuffer, spi},
    {st::setUARTBaudRate, uart},
    {st::getUARTBaudRate, uart},
    {st::setUARTDataBits, uart},
    {st::getUARTDataBits, uart},
    {st::setUARTParity, uart},
    {st::getUARTParity, uart},
    {st::setUARTStopBits, uart},
    {st::getUARTStopBits, uart},
    {st::uartStart, uart},
    {st::uartStop, uart},
    {st::uartSendRaw, uart},
    {st::setChipSelectWHRCS, spi},
};

constexpr bool everyTagInOrder() {
  if (std::size(kReplyFamilies) != st::last - st::first + 1) return false;
  for (int i = 0; i < int(std::size(kReplyFamilies)); ++i)
    if (kReplyFamilies[i].tag != st::first + i) return false;
  return true;
}
static_assert(everyTagInOrder(), "every state tag needs its entry in kReplyFamilies, in the order of the tags");

}  // namespace

ReplyHandler replyHandlerFor(int state) {
  if (state < st::first || state > st::last) return nullptr;
  const ReplyFamily family = kReplyFamilies[state - st::first].family;
  return family ? family(state) : nullptr;
}

void replyStoppedHalfway(tavriHostAdapter& adapter, AdapterWindow& window, const serialCommand& command) {
  App::DebugLog(QStringLiteral("tavri.writeTimeout: reply to ") + command.cmd +
                QStringLiteral(" stopped before its end, given up"));
  if (command.cmdEnum == st::scanI2CEntireBus) i2cScanStoppedHalfway(adapter, window);
}

void logUnexpectedReply(const serialCommand& command, const QString& text) {
  App::DebugLog(QStringLiteral("receiveSerial: Unexpected reply to ") + command.cmd + QStringLiteral(": ") + text);
}

bool completesHead(const serialCommand& head, const QString& text) {
  if (head.cmdEnum != st::scanI2CEntireBus) return true;
  return replytext::equals(text, QStringLiteral("-NG")) ||
         text.indexOf(QStringLiteral("SCAN OK"), 1, Qt::CaseInsensitive) >= 1;
}

qsizetype leadingScanLines(const QByteArray& bytes) {
  static const QByteArray scanLine = QByteArrayLiteral("-I2C0 SCAN");
  qsizetype at = 0, end = 0;
  for (;;) {
    while (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    if (bytes.size() - at < scanLine.size() ||
        qstrnicmp(bytes.constData() + at, scanLine.constData(), scanLine.size()) != 0)
      return end;
    while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n') ++at;
    while (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    end = at;
  }
}

bool isQuery(int state) {
  switch (state) {
    case st::getFWVersion:
    case st::getHWVersion:
    case st::getCMDVersion:
    case st::getOperationMode:
    case st::getI2CFrequency:
    case st::getI2CPullUps:
    case st::getSPIBitOrder:
    case st::getSPIFrequency:
    case st::getSPITXBits:
    case st::getSPIMode:
    case st::getUARTBaudRate:
    case st::getUARTDataBits:
    case st::getUARTParity:
    case st::getUARTStopBits: return true;
    default:
      return (state >= st::getIOPinMode0 && state <= st::getIOPinMode4) ||
             (state >= st::getIOPinValue0 && state <= st::getIOPinValue4);
  }
}

namespace {

// The keywords that begin the value reply of each query of the protocol.
const QStringList& protocolQueryKeywords() {
  static const QStringList keywords = [] {
    QStringList k{"FWVER",     "HWVER",      "CMDVER",      "MODE 0",     "I2C0 CLK",      "I2C0 PULL",
                  "SPI0 ORDER", "SPI0 CLK",  "SPI0 MODE",   "SPI0 TXBITS", "UART0 BAUD", "UART0 DATABITS",
                  "UART0 PARITY", "UART0 STOPBITS"};
    for (int pin = 0; pin < 5; ++pin) k << QStringLiteral("IO%1 MODE").arg(pin) << QStringLiteral("IO%1 VALUE").arg(pin);
    return k;
  }();
  return keywords;
}

// Whether `line` cannot be the reply of the query `query`: text that is no
// reply of the adapter at all (every reply begins with "-"; a target that
// talks through an adapter still bridging, say), or a reply to another
// command: "-OK", which answers no query, or the value of another query.
// The last two are what is left of an exchange that went before (a reply
// that came after its command was given up, an answer that came late);
// taken for this query's reply they would shift every reply after it by
// one.
bool replyOfAnotherCommand(const QString& line, const serialCommand& query) {
  if (!line.startsWith(QLatin1Char('-')) || replytext::equals(line, QStringLiteral("-OK"))) return true;
  const QString own = replytext::queryKeywords(query.cmd);
  for (const QString& keywords : protocolQueryKeywords())
    if (!replytext::equals(keywords, own) && replytext::startsWith(line, QLatin1Char('-') + keywords + QLatin1Char(' ')))
      return true;
  return false;
}

}  // namespace

qsizetype leadingRepliesOfOthers(const QByteArray& bytes, const serialCommand& query) {
  qsizetype end = 0;
  while (end < bytes.size()) {
    qsizetype at = end;
    while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n') ++at;
    if (!replyOfAnotherCommand(QString::fromUtf8(bytes.mid(end, at - end)), query)) break;
    if (at < bytes.size() && bytes[at] == '\r') ++at;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
    end = at;
  }
  return end;
}
