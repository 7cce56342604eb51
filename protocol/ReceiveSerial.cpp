#include <algorithm>

#include "app/App.h"
#include "platform/SerialPort.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReplyHandlers.h"
#include "protocol/ReplyText.h"
#include "protocol/SerialQueue.h"
#include "protocol/TavriHostAdapter.h"

namespace st = tavriSerialCommManagerState;

ReplyHandler replyHandlerFor(int state) {
  if (state >= st::getFWVersion && state <= st::setIOPinPWMFreq4) return deviceReplyHandler(state);
  if (state >= st::getI2CFrequency && state <= st::scanI2CEntireBus) return i2cSettingsReplyHandler(state);
  if (state >= st::requestBytesI2C && state <= st::writeHexReadI2C) return i2cTransferReplyHandler(state);
  if ((state >= st::clearBuffer && state <= st::readBuffer) || state == st::setChipSelectWHRCS)
    return spiReplyHandler(state);
  if (state >= st::setUARTBaudRate && state <= st::uartSendRaw) return uartReplyHandler(state);
  return nullptr;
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

  // The head as looked at is the command this text belongs to, whether or
  // not it is taken off; the handler gets that one, not a later head.
  bool completed = false;
  const SerialCommandPtr head = window.commandQueue().completeHead(
      [&](const serialCommand& h) { return completesHead(h, text); }, &completed);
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
