#include <algorithm>
#include <iterator>

#include "app/App.h"
#include "platform/SerialPort.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReplyHandlers.h"
#include "protocol/ReplyText.h"
#include "protocol/SerialQueue.h"
#include "protocol/TavriHostAdapter.h"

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

namespace {

// A whole-bus scan stays at the head until it fails or reports its end; any
// other command is completed by whatever text comes first.
bool completesHead(const serialCommand& head, const QString& text) {
  if (head.cmdEnum != st::scanI2CEntireBus) return true;
  return replytext::equals(text, QStringLiteral("-NG")) ||
         text.indexOf(QStringLiteral("SCAN OK"), 1, Qt::CaseInsensitive) >= 1;
}

// Length of the whole-bus scan lines that `bytes` starts with, each with the
// line endings before and after it.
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

}  // namespace

qsizetype tavriHostAdapter::unclaimedLead(const QByteArray& bytes, quint64 start, AdapterWindow& window) {
  const serialQueue::Head head = window.commandQueue().head();
  if (!head.command) return 0;
  qsizetype lead = head.bytesBefore(start, bytes.size());
  const int state = head.command->cmdEnum;
  if (state != st::scanI2CEntireBus && state != st::scanI2CTargetAddress)
    lead += leadingScanLines(bytes.mid(lead));
  return lead;
}

void tavriHostAdapter::receiveUnclaimed(const QString& text, quint64 end, AdapterWindow& window) {
  const serialQueue::Head head = window.commandQueue().head();
  App::DebugLog(QStringLiteral("tavri.receiveSerial: not the reply to ") +
                (head.command ? head.command->cmd : QStringLiteral("None")) + QStringLiteral(": ") + text);
  // The framing took this text's arrival for the start of the head's reply.
  // What came after it may be that reply, still held for its line ending.
  if (head.command && head.sent) scheduleWriteTimeout(head.command, end);
}

void tavriHostAdapter::receiveSerial(const QString& text, AdapterWindow& window) {
  // A handler may rebuild the device list and drop every adapter object;
  // this one must outlive the dispatch all the same.
  const std::shared_ptr<tavriHostAdapter> self = shared_from_this();

  cancelWriteTimeout();
  if (lateStopAnswer(text, window)) return;

  // The head as looked at is the command this text belongs to, whether or
  // not it is taken off; the handler gets that one, not a later head.
  bool completed = false;
  const SerialCommandPtr head = window.commandQueue().completeHead(
      [&](const serialCommand& h) {
        if (!completesHead(h, text)) return false;
        bridgeAnswered(h, text);
        return true;
      },
      &completed);
  // Part of a reply that goes on (a whole-bus scan): wait for the rest, but
  // not for ever.
  if (head && !completed && window.commandQueue().isSent(head)) awaitRestOfReply(head);

  App::DebugLog(QStringLiteral("tavri.receiveSerial: rxData = ") + text);
  if (text.isEmpty()) return;

  if (activeSequence && head && head->sequence) {
    const std::shared_ptr<commandSequence> sequence = activeSequence;
    sequence->handleResponse(text);
    if (sequence->isComplete() && activeSequence == sequence) activeSequence.reset();
    return;
  }

  if (!head) {
    if (uart0BridgeOpen) window.updateUARTPanel(QStringLiteral("RXDATA"), 1, text);
    return;
  }

  if (ReplyHandler handler = replyHandlerFor(head->cmdEnum)) handler(*this, text, window, *head);
}
