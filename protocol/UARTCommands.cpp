// UART settings and the UART bridge: the commands, the handlers of their
// replies and the action that waits for the bridge to stop.
#include "app/App.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReplyHandlers.h"
#include "protocol/ReplyText.h"
#include "protocol/SerialQueue.h"
#include "protocol/TavriHostAdapter.h"

namespace st = tavriSerialCommManagerState;
using replytext::NG;
using replytext::OK;
using replytext::equals;

namespace {



// Each setting and its query: the setting's "-OK" is followed by the query,
// whose reply tells the panel what the adapter now uses.
struct UartSetting {
  int setState;
  const char* setFailure;
  void (tavriHostAdapter::*query)();
  int getState;
  const char* getFailure;
  const char* kind;
  int valueAt;  // 0: the panel is told 1, not a value
};

const UartSetting settings[] = {
    {st::setUARTBaudRate, "setUARTBaudRate", &tavriHostAdapter::getUartBaudRate, st::getUARTBaudRate,
     "getUartBaudRate", "BAUD", 13},
    {st::setUARTDataBits, "setUARTDataBits", &tavriHostAdapter::getUARTDataBits, st::getUARTDataBits,
     "getUartDataBits", "DATABITS", 16},
    {st::setUARTParity, "setUARTParity", &tavriHostAdapter::getUARTParity, st::getUARTParity, "getUartParity",
     "PARITY", 0},
    {st::setUARTStopBits, "setUARTStopBits", &tavriHostAdapter::getUartStopBits, st::getUARTStopBits,
     "getUartStopBits", "STOPBITS", 0},
};

const UartSetting& settingOf(int state) {
  for (const UartSetting& s : settings)
    if (s.setState == state || s.getState == state) return s;
  return settings[0];
}

QString failedTo(const char* operation) {
  return QStringLiteral("receiveSerial: Failed to ") + QString::fromLatin1(operation);
}

void settingSetReply(tavriHostAdapter& a, const QString& text, AdapterWindow&, const serialCommand& c) {
  const UartSetting& s = settingOf(c.cmdEnum);
  if (equals(text, NG)) return logLine(failedTo(s.setFailure));
  if (!equals(text, OK)) return logUnexpectedReply(c, text);
  (a.*s.query)();
}

void settingReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  const UartSetting& s = settingOf(c.cmdEnum);
  if (equals(text, NG)) return logLine(failedTo(s.getFailure));
  int value = 1;
  if (s.valueAt > 0) {
    // A reply without a readable number reads 0, which the panel reports as
    // a failed reading rather than taking anything of it as the value.
    const std::optional<int> number =
        replytext::isValueReply(text, c.cmd) ? replytext::parsedIntFrom(text, s.valueAt) : std::nullopt;
    if (!number) logUnexpectedReply(c, text);
    // The rate the adapter runs at: the baud field sends a rate only when
    // it differs from this one.
    if (number && s.getState == st::getUARTBaudRate) a.uart0BaudRate = *number;
    value = number.value_or(0);
  } else if (!replytext::isValueReply(text, c.cmd)) {
    return logUnexpectedReply(c, text);
  }
  w.updateUARTPanel(QString::fromLatin1(s.kind), value, QString());
}

// The bridge itself took the answer as the command left the queue
// (UartBridge::answered); here it does what follows.
void startReply(tavriHostAdapter& a, const QString& text, AdapterWindow&, const serialCommand& c) {
  if (equals(text, NG)) logLine(failedTo("uartStart"));
  else if (!equals(text, OK)) logUnexpectedReply(c, text);
  a.bridge().settle();
}

void stopReply(tavriHostAdapter& a, const QString&, AdapterWindow&, const serialCommand&) { a.bridge().settle(); }

}  // namespace

ReplyHandler uartReplyHandler(int state) {
  switch (state) {
    case st::setUARTBaudRate:
    case st::setUARTDataBits:
    case st::setUARTParity:
    case st::setUARTStopBits: return settingSetReply;
    case st::getUARTBaudRate:
    case st::getUARTDataBits:
    case st::getUARTParity:
    case st::getUARTStopBits: return settingReply;
    case st::uartStart: return startReply;
    case st::uartStop: return stopReply;
    default: return nullptr;
  }
}

void tavriHostAdapter::getUartBaudRate() { sendSerial(QStringLiteral("UART0 BAUD ?"), st::getUARTBaudRate); }

void tavriHostAdapter::getUARTDataBits() { sendSerial(QStringLiteral("UART0 DATABITS ?"), st::getUARTDataBits); }

void tavriHostAdapter::getUARTParity() { sendSerial(QStringLiteral("UART0 PARITY ?"), st::getUARTParity); }

void tavriHostAdapter::getUartStopBits() { sendSerial(QStringLiteral("UART0 STOPBITS ?"), st::getUARTStopBits); }

bool tavriHostAdapter::setUartBaudRate(qint64 rate) {
  if (!sendSerial(QStringLiteral("UART0 BAUD ") + QString::number(rate), st::setUARTBaudRate)) return false;
  // Unknown until the adapter reports it again: a rate typed meanwhile,
  // the old one too, goes out.
  uart0BaudRate = 0;
  return true;
}

serialQueue* tavriHostAdapter::bridgeQueue() {
  AdapterWindow* window = AdapterWindow::mainWindow();
  return window ? &window->commandQueue() : nullptr;
}

SerialCommandPtr tavriHostAdapter::queueBridgeCommand(const QString& text, int tag) {
  // The bridge's start and stop are never refused for room: a stop held
  // back by the commands that wait for it would leave the adapter bridging.
  return sendSerial(text, tag, QueueRoom::kept);
}

void tavriHostAdapter::bridgeChanged() {
  // Only the connected adapter's bridge is on the page.
  AdapterWindow* window = AdapterWindow::mainWindow();
  if (!window || window->tavri().get() != this) return;
  window->showAdapter(this);
}

void tavriHostAdapter::performAfterStop(const UartBridge::Pending& pending) {
  // What its caller does without the bridge (a disconnect may drop this
  // object from the device list meanwhile).
  const std::shared_ptr<tavriHostAdapter> self = shared_from_this();
  if (pending.kind == UartBridge::AfterStop::modeSwitch) switchOperationMode(pending.mode);
  else if (pending.action) pending.action();
  // The Exit asked after it quits once what the action sent is done: an
  // adapter left halfway into another mode would answer nothing next time.
  if (pending.thenExit) exitOnceIdle(pending.thenExit);
}
