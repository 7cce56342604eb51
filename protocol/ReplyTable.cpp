// The table of replies: for every state tag, the replies that can answer
// it and the family whose handler reads them. What follows from it lives
// here too: which command a delivery belongs to (ReplyMatching.h), the
// handler of a tag, and what a command given up without its reply tells
// (ReplyHandlers.h). The dispatcher itself, receiveSerial, is the adapter's
// (TavriHostAdapter.cpp).
#include <algorithm>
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

// The replies that can answer a command, beside "-NG", which answers every
// command: "-OK" for a command that is carried out and tells nothing more;
// or a reply that names the command, "-" and `names` and a blank: a query's
// value repeats its keywords ("-SPI0 CLK 1000000" to "SPI0 CLK ?"), a
// transfer's data comes under its port's head ("-SPI0 RXD ", "-BUF0 ",
// "-I2C0 RXD "), and both scans answer in lines of "-I2C0 SCAN ".
struct Answers {
  bool ok = false;
  const char* names = nullptr;
};
constexpr Answers ok{true, nullptr};
constexpr Answers value(const char* keywords) { return {false, keywords}; }
constexpr Answers data(const char* head) { return {false, head}; }
constexpr Answers okOrData(const char* head) { return {true, head}; }

struct TagReplies {
  int tag;
  ReplyFamily family;
  Answers answers;
};

// Every state tag in order, the IO pins' five-member runs pin by pin.
constexpr TagReplies kReplyFamilies[] = {
    {st::getFWVersion, device, value("FWVER")},
    {st::getHWVersion, device, value("HWVER")},
    {st::getCMDVersion, device, value("CMDVER")},
    {st::getOperationMode, device, value("MODE 0")},
    {st::setOperationMode, device, ok},
    {st::setLED, device, ok},
    {st::setIOPinMode0, device, ok},
    {st::setIOPinMode0 + 1, device, ok},
    {st::setIOPinMode0 + 2, device, ok},
    {st::setIOPinMode0 + 3, device, ok},
    {st::setIOPinMode4, device, ok},
    {st::getIOPinMode0, device, value("IO0 MODE")},
    {st::getIOPinMode0 + 1, device, value("IO1 MODE")},
    {st::getIOPinMode0 + 2, device, value("IO2 MODE")},
    {st::getIOPinMode0 + 3, device, value("IO3 MODE")},
    {st::getIOPinMode4, device, value("IO4 MODE")},
    {st::disconnectCommand, device, ok},
    {st::setIOPinValue0, device, ok},
    {st::setIOPinValue0 + 1, device, ok},
    {st::setIOPinValue0 + 2, device, ok},
    {st::setIOPinValue0 + 3, device, ok},
    {st::setIOPinValue4, device, ok},
    {st::getIOPinValue0, device, value("IO0 VALUE")},
    {st::getIOPinValue0 + 1, device, value("IO1 VALUE")},
    {st::getIOPinValue0 + 2, device, value("IO2 VALUE")},
    {st::getIOPinValue0 + 3, device, value("IO3 VALUE")},
    {st::getIOPinValue4, device, value("IO4 VALUE")},
    {st::setIOPinPWMFreq0, device, ok},
    {st::setIOPinPWMFreq0 + 1, device, ok},
    {st::setIOPinPWMFreq0 + 2, device, ok},
    {st::setIOPinPWMFreq0 + 3, device, ok},
    {st::setIOPinPWMFreq4, device, ok},
    {st::getI2CFrequency, i2cSettings, value("I2C0 CLK")},
    {st::setI2CFrequency, i2cSettings, ok},
    {st::getI2CPullUps, i2cSettings, value("I2C0 PULL")},
    {st::setI2CPullUps, i2cSettings, ok},
    {st::scanI2CTargetAddress, i2cSettings, okOrData("I2C0 SCAN")},
    {st::scanI2CEntireBus, i2cSettings, data("I2C0 SCAN")},
    {st::none, completesOnly, ok},
    {st::requestBytesI2C, i2cTransfer, data("I2C0 RXD")},
    {st::startI2C, i2cTransfer, ok},
    {st::writeI2C, i2cTransfer, ok},
    {st::endI2C, i2cTransfer, ok},
    // Nothing to read (a write alone) is answered "-OK".
    {st::writeHexReadI2C, i2cTransfer, okOrData("I2C0 RXD")},
    {st::clearBuffer, spi, ok},
    {st::writeBuffer, spi, ok},
    {st::setSPIBitOrder, spi, ok},
    {st::getSPIBitOrder, spi, value("SPI0 ORDER")},
    {st::setSPITXBits, spi, ok},
    {st::setSPIMode, spi, ok},
    {st::getSPIFrequency, spi, value("SPI0 CLK")},
    {st::setSPIFrequency, spi, ok},
    {st::getSPITXBits, spi, value("SPI0 TXBITS")},
    {st::getSPIMode, spi, value("SPI0 MODE")},
    {st::transferSPIBuffer, spi, ok},
    {st::writeReadSPI, spi, data("SPI0 RXD")},
    {st::setChipSelectLow, spi, ok},
    {st::setChipSelectHigh, spi, ok},
    {st::beginSPI, spi, ok},
    {st::endSPI, spi, ok},
    {st::readBuffer, spi, data("BUF0")},
    {st::setUARTBaudRate, uart, ok},
    {st::getUARTBaudRate, uart, value("UART0 BAUD")},
    {st::setUARTDataBits, uart, ok},
    {st::getUARTDataBits, uart, value("UART0 DATABITS")},
    {st::setUARTParity, uart, ok},
    {st::getUARTParity, uart, value("UART0 PARITY")},
    {st::setUARTStopBits, uart, ok},
    {st::getUARTStopBits, uart, value("UART0 STOPBITS")},
    {st::uartStart, uart, ok},
    {st::uartStop, uart, ok},
    {st::uartSendRaw, uart, ok},
    {st::setChipSelectWHRCS, spi, ok},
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

void replyNeverCame(AdapterWindow& window, const serialCommand& command) {
  const int tag = command.cmdEnum;
  if (tag < st::first || tag > st::last) return;
  const ReplyFamily family = kReplyFamilies[tag - st::first].family;
  if (family == i2cTransfer) i2cTransferNeverAnswered(window, command);
  if (family == spi) spiTransferNeverAnswered(window, command);
}

void logUnexpectedReply(const serialCommand& command, const QString& text) {
  App::DebugLog(QStringLiteral("receiveSerial: Unexpected reply to ") + command.cmd + QStringLiteral(": ") + text);
}

bool completesHead(const serialCommand& head, const QString& text) {
  if (head.cmdEnum != st::scanI2CEntireBus) return true;
  return replytext::equals(text, QStringLiteral("-NG")) ||
         text.indexOf(QStringLiteral("SCAN OK"), 1, Qt::CaseInsensitive) >= 1;
}

namespace {

bool answersWith(const Answers& answers, const QString& line) {
  if (answers.ok && replytext::equals(line, QStringLiteral("-OK"))) return true;
  return answers.names &&
         replytext::startsWith(line, QLatin1Char('-') + QLatin1String(answers.names) + QLatin1Char(' '));
}

// Whether `line` has a form that answers `head`: "-NG", or one of its own.
bool answersHead(const QString& line, const serialCommand& head) {
  if (replytext::equals(line, QStringLiteral("-NG"))) return true;
  const int tag = head.cmdEnum;
  return tag >= st::first && tag <= st::last && answersWith(kReplyFamilies[tag - st::first].answers, line);
}

// Whether `line` cannot be the reply of `head`: text that is no reply of the
// adapter at all (every reply begins with "-"; a target that talks through
// an adapter still bridging, say, or the rest of a reply given up), or a
// reply of a form that answers other commands only: what is left of an
// exchange that went before (a reply that came after its command was given
// up, the lines of a scan given up). Taken for the head's reply, it would
// shift every reply after it by one. A line that begins with "-" but has no
// form of any command is left to the head, whose handler tells it as
// unexpected.
bool replyOfAnotherCommand(const QString& line, const serialCommand& head) {
  if (!line.startsWith(QLatin1Char('-'))) return true;
  if (answersHead(line, head)) return false;
  for (const TagReplies& other : kReplyFamilies)
    if (answersWith(other.answers, line)) return true;
  return false;
}

struct Line {
  QString text;
  qsizetype end;  // after its line ending
};

// The lines of `bytes`, each with its line ending (CR, LF or CR LF).
QList<Line> linesOf(const QByteArray& bytes) {
  QList<Line> lines;
  for (qsizetype from = 0; from < bytes.size();) {
    qsizetype at = from;
    while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n') ++at;
    const QString text = QString::fromUtf8(bytes.mid(from, at - from));
    if (at < bytes.size() && bytes[at] == '\r') ++at;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
    lines.append({text, at});
    from = at;
  }
  return lines;
}

}  // namespace

qsizetype leadingRepliesOfOthers(const QByteArray& bytes, const serialCommand& head) {
  const QList<Line> lines = linesOf(bytes);
  // Every command but the whole-bus scan is answered in one line, and the
  // adapter answers in order: a line that could answer the head but is
  // followed by one that answers it too is what is left of an earlier
  // exchange (the reply of a command given up, come late, with the head's
  // own behind it).
  const bool oneLine = head.cmdEnum != st::scanI2CEntireBus;
  qsizetype end = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const auto answeredLater = [&] {
      return std::any_of(lines.begin() + i + 1, lines.end(), [&](const Line& l) { return answersHead(l.text, head); });
    };
    if (!replyOfAnotherCommand(lines[i].text, head) && !(oneLine && answeredLater())) break;
    end = lines[i].end;
  }
  return end;
}
