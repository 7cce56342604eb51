// UART settings and the UART bridge: the commands, the handlers of their
// replies and the action that waits for the bridge to stop.
#include "app/App.h"
#include "platform/SerialPort.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReplyHandlers.h"
#include "protocol/ReplyText.h"
#include "protocol/SerialQueue.h"
#include "protocol/TavriHostAdapter.h"

namespace st = tavriSerialCommManagerState;
using replytext::equals;

namespace {

const QString NG = QStringLiteral("-NG");
const QString OK = QStringLiteral("-OK");

void logLine(const QString& text) { App::DebugLog(text); }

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

void settingReply(tavriHostAdapter&, const QString& text, AdapterWindow& w, const serialCommand& c) {
  const UartSetting& s = settingOf(c.cmdEnum);
  if (equals(text, NG)) return logLine(failedTo(s.getFailure));
  int value = 1;
  if (s.valueAt > 0) {
    // A reply without a readable number reads 0, which the panel reports as
    // a failed reading rather than taking anything of it as the value.
    const std::optional<int> number =
        replytext::isValueReply(text, c.cmd) ? replytext::parsedIntFrom(text, s.valueAt) : std::nullopt;
    if (!number) logUnexpectedReply(c, text);
    value = number.value_or(0);
  } else if (!replytext::isValueReply(text, c.cmd)) {
    return logUnexpectedReply(c, text);
  }
  w.updateUARTPanel(QString::fromLatin1(s.kind), value, QString());
}

// The bridge opened with the answer (bridgeAnswered), as the command left
// the queue.
void startReply(tavriHostAdapter&, const QString& text, AdapterWindow&, const serialCommand& c) {
  if (equals(text, NG)) return logLine(failedTo("uartStart"));
  if (!equals(text, OK)) return logUnexpectedReply(c, text);
}

// Any reply but "-NG" is the stop, bridge text that arrives while the stop
// awaits its reply included.
void stopReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand&) {
  if (!equals(text, NG)) return a.uartBridgeStopped(w);
  logLine(failedTo("uartStop"));
  a.uartBridgeStopFailed(w, std::nullopt);
}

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

void tavriHostAdapter::setUartBaudRate(qint64 rate) {
  sendSerial(QStringLiteral("UART0 BAUD ") + QString::number(rate), st::setUARTBaudRate);
}

void tavriHostAdapter::stopUARTBridgeThen(const QString& word) {
  ActivateModeAfterUARTBridgeStop = word;
  // A second stop would reach an adapter that has left the bridge already.
  if (bridgeStopOnItsWay()) return;
  sendSerial(QStringLiteral("+++UART0"), st::uartStop);
}

bool tavriHostAdapter::lateStopAnswer(const QString& text, AdapterWindow& window) {
  const serialQueue::Head head = window.commandQueue().head();
  if (!lateStopAwaited() || !equals(text, OK) || (head.sent && head.command && head.command->cmdEnum == st::uartStop))
    return false;
  logLine(QStringLiteral("receiveSerial: late answer to +++UART0, the UART bridge is closed"));
  uart0BridgeOpen = false;
  stopGivenUpAt_.reset();
  window.updateUARTPanel(QStringLiteral("BRIDGE"), 0, QString());
  return true;
}

void tavriHostAdapter::bridgeAnswered(const serialCommand& command, const QString& reply) {
  if (command.cmdEnum == st::uartStart && equals(reply, OK)) uart0BridgeOpen = true;
  if (command.cmdEnum == st::uartStop && !equals(reply, NG)) uart0BridgeOpen = false;
}

void tavriHostAdapter::uartBridgeStopFailed(AdapterWindow& window, std::optional<quint64> givenUpAt) {
  if (!uart0BridgeOpen) return uartBridgeStopped(window);
  // Its answer may yet come: the stop given up is the last one sent. One
  // answered "-NG" was heard, and none follows it.
  stopGivenUpAt_ = givenUpAt;
  window.updateUARTPanel(QStringLiteral("BRIDGE"), 1, QString());
  const QString word = ActivateModeAfterUARTBridgeStop;
  ActivateModeAfterUARTBridgeStop = QStringLiteral("NONE");
  if (equals(word, QStringLiteral("DISCONNECT"))) return disconnect(QString(), window);
  if (equals(word, QStringLiteral("EXIT"))) return window.quitApplication();
  // Disconnect switched the unplug watch off while its stop was pending.
  if (usb && usb->isOpen()) window.COMPort().setLineChangeNotification({SerialPort::unplugLine});
  if (!equals(word, QStringLiteral("NONE")))
    logLine(QStringLiteral("receiveSerial: the UART bridge still runs, ") + word + QStringLiteral(" dropped"));
}

void tavriHostAdapter::uartBridgeStopped(AdapterWindow& window) {
  uart0BridgeOpen = false;
  stopGivenUpAt_.reset();
  const QString word = ActivateModeAfterUARTBridgeStop;
  if (equals(word, QStringLiteral("NONE"))) return;
  // Cleared before the action runs: a disconnect or a firmware dialog that
  // processes events must not find the word still pending.
  ActivateModeAfterUARTBridgeStop = QStringLiteral("NONE");
  if (equals(word, QStringLiteral("DISCONNECT"))) {
    disconnect(QString(), window);
  } else if (equals(word, QStringLiteral("+RESET")) || equals(word, QStringLiteral("+BTLDR"))) {
    disconnect(word.toUpper(), window);
  } else if (equals(word, QStringLiteral("EXIT"))) {
    window.quitApplication();
  } else if (equals(word, QStringLiteral("BTLDR"))) {
    window.updateDeviceFirmware(false, false, false);
  } else {
    setOperationMode(word);
    if (equals(word, QStringLiteral("SPI"))) {
      getSPIFrequencyKHz();
      getSPIBitOrder();
      getSPIMode();
      getSPITXBits();
      setSPIChipSelectPin();
    }
  }
}
