#pragma once

#include "protocol/AdapterWindow.h"
#include "protocol/SerialQueue.h"
#include "protocol/TavriHostAdapter.h"

namespace testsupport {

// The adapter's answer to a bridge command, with no sender at work: the
// command goes at the head of an empty queue, is taken as written and
// answered through the dispatcher, as the adapter's reply would be.
inline void answerBridgeCommand(tavriHostAdapter& adapter, AdapterWindow& window, const char* command, int tag,
                                const char* reply = "-OK") {
  window.commandQueue().removeAll();
  window.commandQueue().add(makeCommand(QString::fromLatin1(command), tag));
  window.commandQueue().takeForSending();
  adapter.receiveSerial(QString::fromLatin1(reply), window);
}

// The bridge opened, as by the adapter's "-OK" to "UART0 BEGIN".
inline void answerBridgeOpen(tavriHostAdapter& adapter, AdapterWindow& window) {
  answerBridgeCommand(adapter, window, "UART0 BEGIN", tavriSerialCommManagerState::uartStart);
}

// The bridge closed, as by the adapter's "-OK" to "+++UART0".
inline void answerBridgeClosed(tavriHostAdapter& adapter, AdapterWindow& window) {
  answerBridgeCommand(adapter, window, "+++UART0", tavriSerialCommManagerState::uartStop);
}

}  // namespace testsupport
