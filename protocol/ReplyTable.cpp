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

// The replies a command takes for its own, beside "-NG", which answers
// every command: those its handler acts on.
// - `any`: every reply (a line that begins with "-"), but the lines of a
//   scan, which only a scan takes. `anyUsually(HEAD)` is the same for a
//   transfer whose data usually comes under its port's head ("-SPI0 RXD ",
//   "-BUF0 ", "-I2C0 RXD ") and which takes "-OK" for nothing read back:
//   that form tells such a reply apart when it comes late to a command that
//   does not take it.
// - `ok`: "-OK" alone, where anything else tells nothing.
// - `value(KEYWORDS)`: a query's, "-" and the query's keywords and a blank
//   ("-SPI0 CLK 1000000" to "SPI0 CLK ?"), and nothing else: a "-OK" left
//   over from an exchange before it (a stop whose "-OK" the target's text
//   took, say) is no value. `data(HEAD)`: a read's data, or the whole-bus
//   scan's lines.
// - `verdict`: the one-address scan's: any reply that says "OK" or "NG", in
//   whatever words around them ("-I2C0 SCAN 0xA0 OK" to "I2C0 SCAN 161",
//   "-I2C0 SCAN 064 NG", "-OK"), but the lines still due of a whole-bus
//   scan given up (LateScanLines).
struct Answers {
  bool ok = false;
  const char* names = nullptr;
  bool any = false;
  bool verdict = false;
};
constexpr Answers any{false, nullptr, true};
constexpr Answers anyUsually(const char* names) { return {false, names, true}; }
constexpr Answers ok{true, nullptr};
constexpr Answers value(const char* keywords) { return {false, keywords}; }
constexpr Answers data(const char* head) { return {false, head}; }
constexpr Answers verdict{false, nullptr, false, true};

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
    // The mode query follows whatever answers the setting.
    {st::setOperationMode, device, any},
    {st::setLED, device, any},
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
    {st::disconnectCommand, device, any},
    {st::setIOPinValue0, device, any},
    {st::setIOPinValue0 + 1, device, any},
    {st::setIOPinValue0 + 2, device, any},
    {st::setIOPinValue0 + 3, device, any},
    {st::setIOPinValue4, device, any},
    {st::getIOPinValue0, device, value("IO0 VALUE")},
    {st::getIOPinValue0 + 1, device, value("IO1 VALUE")},
    {st::getIOPinValue0 + 2, device, value("IO2 VALUE")},
    {st::getIOPinValue0 + 3, device, value("IO3 VALUE")},
    {st::getIOPinValue4, device, value("IO4 VALUE")},
    {st::setIOPinPWMFreq0, device, any},
    {st::setIOPinPWMFreq0 + 1, device, any},
    {st::setIOPinPWMFreq0 + 2, device, any},
    {st::setIOPinPWMFreq0 + 3, device, any},
    {st::setIOPinPWMFreq4, device, any},
    {st::getI2CFrequency, i2cSettings, value("I2C0 CLK")},
    // Done on any reply but "-NG": the clock query follows.
    {st::setI2CFrequency, i2cSettings, any},
    {st::getI2CPullUps, i2cSettings, value("I2C0 PULL")},
    {st::setI2CPullUps, i2cSettings, ok},
    {st::scanI2CTargetAddress, i2cSettings, verdict},
    {st::scanI2CEntireBus, i2cSettings, data("I2C0 SCAN")},
    // No command: nothing reads its reply.
    {st::none, completesOnly, ok},
    {st::requestBytesI2C, i2cTransfer, data("I2C0 RXD")},
    {st::startI2C, i2cTransfer, any},
    {st::writeI2C, i2cTransfer, ok},
    {st::endI2C, i2cTransfer, any},
    // Nothing to read (a write alone) is answered "-OK".
    {st::writeHexReadI2C, i2cTransfer, anyUsually("I2C0 RXD")},
    {st::clearBuffer, spi, any},
    {st::writeBuffer, spi, any},
    {st::setSPIBitOrder, spi, ok},
    {st::getSPIBitOrder, spi, value("SPI0 ORDER")},
    {st::setSPITXBits, spi, any},
    {st::setSPIMode, spi, any},
    {st::getSPIFrequency, spi, value("SPI0 CLK")},
    {st::setSPIFrequency, spi, any},
    {st::getSPITXBits, spi, value("SPI0 TXBITS")},
    {st::getSPIMode, spi, value("SPI0 MODE")},
    {st::transferSPIBuffer, spi, any},
    // "-OK" is a transfer with nothing read back.
    {st::writeReadSPI, spi, anyUsually("SPI0 RXD")},
    {st::setChipSelectLow, spi, any},
    {st::setChipSelectHigh, spi, any},
    {st::beginSPI, spi, any},
    {st::endSPI, spi, any},
    {st::readBuffer, spi, anyUsually("BUF0")},
    {st::setUARTBaudRate, uart, ok},
    {st::getUARTBaudRate, uart, value("UART0 BAUD")},
    {st::setUARTDataBits, uart, ok},
    {st::getUARTDataBits, uart, value("UART0 DATABITS")},
    {st::setUARTParity, uart, ok},
    {st::getUARTParity, uart, value("UART0 PARITY")},
    {st::setUARTStopBits, uart, ok},
    {st::getUARTStopBits, uart, value("UART0 STOPBITS")},
    {st::uartStart, uart, ok},
    // The bridge reads the answer to its stop itself (UartBridge::answerIn).
    {st::uartStop, uart, ok},
    // Awaits no reply.
    {st::uartSendRaw, uart, ok},
    {st::setChipSelectWHRCS, spi, any},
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
  if (family == i2cSettings) i2cScanNeverAnswered(window, command);
  if (family == i2cTransfer) i2cTransferNeverAnswered(window, command);
  if (family == spi) spiTransferNeverAnswered(window, command);
}

void logLine(const QString& text) { App::DebugLog(text); }

void logUnexpectedReply(const serialCommand& command, const QString& text) {
  App::DebugLog(QStringLiteral("receiveSerial: Unexpected reply to ") + command.cmd + QStringLiteral(": ") + text);
}

bool completesHead(const serialCommand& head, const QString& text) {
  if (head.cmdEnum != st::scanI2CEntireBus) return true;
  return replytext::equals(text, QStringLiteral("-NG")) ||
         text.indexOf(QStringLiteral("SCAN OK"), 1, Qt::CaseInsensitive) >= 1;
}

namespace {

const Answers& answersOf(int tag) { return kReplyFamilies[tag - st::first].answers; }

// Whether `line` has a form that names the commands `answers` belongs to:
// "-OK" for a setting that takes nothing else, or its value's or data's
// head. Only such a form tells a reply apart as another command's.
bool namedFormOf(const Answers& answers, const QString& line) {
  if (answers.ok && replytext::equals(line, QStringLiteral("-OK"))) return true;
  return answers.names &&
         replytext::startsWith(line, QLatin1Char('-') + QLatin1String(answers.names) + QLatin1Char(' '));
}

bool isScanLine(const QString& line) { return namedFormOf(answersOf(st::scanI2CEntireBus), line); }

using replytext::holds;

// A line of the form a whole-bus scan sends: a device found ("-I2C0 SCAN
// 0xA0 OK") or its closing line ("-I2C0 SCAN OK"). It never says "NG" but
// as its whole text.
bool isWholeBusScanLine(const QString& line) {
  return isScanLine(line) && holds(line, QStringLiteral("OK")) && !holds(line, QStringLiteral("NG"));
}

bool takes(const Answers& answers, const QString& line) {
  if (namedFormOf(answers, line)) return true;
  if (!line.startsWith(QLatin1Char('-'))) return false;
  // The one-address scan is answered in words the adapter chooses, but for
  // "OK" or "NG": any address form, or none.
  if (answers.verdict) return holds(line, QStringLiteral("OK")) || holds(line, QStringLiteral("NG"));
  if (isScanLine(line)) return false;
  return answers.any;
}

// Whether `line` has a form that answers `head`: "-NG", or one it takes.
bool answersHead(const QString& line, const serialCommand& head) {
  if (replytext::equals(line, QStringLiteral("-NG"))) return true;
  const int tag = head.cmdEnum;
  return tag >= st::first && tag <= st::last && takes(answersOf(tag), line);
}

// Whether `line` cannot be the reply of `head`: text that is no reply of the
// adapter at all (every reply begins with "-"; a target that talks through
// an adapter still bridging, say, or the rest of a reply given up), or a
// reply of a form that names other commands only and that the head does
// not take: what is left of an exchange that went before (a reply that
// came after its command was given up, the lines of a scan given up).
// Taken for the head's reply, it would shift every reply after it by one.
// A line that begins with "-" but has no such form is left to the head.
bool replyOfAnotherCommand(const QString& line, const serialCommand& head) {
  if (!line.startsWith(QLatin1Char('-'))) return true;
  if (answersHead(line, head)) return false;
  for (const TagReplies& other : kReplyFamilies)
    if (namedFormOf(other.answers, line)) return true;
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

bool LateScanLines::arrive(Clock::time_point at, std::chrono::milliseconds quiet) {
  if (heardAt_ && at - *heardAt_ >= quiet) heardAt_.reset();
  if (heardAt_) heardAt_ = at;
  return due();
}

qsizetype leadingRepliesOfOthers(const QByteArray& bytes, const serialCommand& head, LateScanLines& late) {
  const QList<Line> lines = linesOf(bytes);
  // Every command but the scans is answered in one line, and the adapter
  // answers in order: a line that could answer the head but is followed by
  // one that answers it too is what is left of an earlier exchange (the
  // reply of a command given up, come late, with the head's own behind it).
  // A scan's answer may take several lines.
  const bool oneLine = head.cmdEnum != st::scanI2CEntireBus && head.cmdEnum != st::scanI2CTargetAddress;
  // A new whole-bus scan cannot tell the lines of one given up from its
  // own: it takes them, as it always has (a scan that stopped halfway may
  // never send its end).
  bool lateScan = late.due() && head.cmdEnum != st::scanI2CEntireBus;
  qsizetype end = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& text = lines[i].text;
    const auto answeredLater = [&] {
      return std::any_of(lines.begin() + i + 1, lines.end(), [&](const Line& l) { return answersHead(l.text, head); });
    };
    if (lateScan && isWholeBusScanLine(text)) {
      // Its closing line: what follows is no longer the scan's.
      if (holds(text, QStringLiteral("SCAN OK"))) lateScan = false;
    } else if (!replyOfAnotherCommand(text, head) && !(oneLine && answeredLater())) {
      break;
    }
    end = lines[i].end;
  }
  // A reply taken, or the scan's end: the adapter has done with the scan.
  if (!lateScan || end < bytes.size()) late.forget();
  return end;
}
