#pragma once

#include <QString>

#include <chrono>
#include <memory>

// The operation a queued command performs. Replies carry no identifiers, so
// this tag is what tells the dispatcher whose reply has just arrived. The
// five-member runs are the IO pins 0 to 4 (first value plus pin number).
namespace tavriSerialCommManagerState {
enum Value : int {
  getFWVersion = 0,
  getHWVersion = 1,
  getCMDVersion = 2,
  getOperationMode = 3,
  setOperationMode = 4,
  setLED = 5,
  setIOPinMode0 = 6,
  setIOPinMode4 = 10,
  getIOPinMode0 = 11,
  getIOPinMode4 = 15,
  disconnectCommand = 16,
  setIOPinValue0 = 17,
  setIOPinValue4 = 21,
  getIOPinValue0 = 22,
  getIOPinValue4 = 26,
  setIOPinPWMFreq0 = 27,
  setIOPinPWMFreq4 = 31,
  getI2CFrequency = 32,
  setI2CFrequency = 33,
  getI2CPullUps = 34,
  setI2CPullUps = 35,
  scanI2CTargetAddress = 36,
  scanI2CEntireBus = 37,
  none = 38,
  requestBytesI2C = 39,
  startI2C = 40,
  writeI2C = 41,
  endI2C = 42,
  writeHexReadI2C = 43,
  clearBuffer = 44,
  writeBuffer = 45,
  setSPIBitOrder = 46,
  getSPIBitOrder = 47,
  setSPITXBits = 48,
  setSPIMode = 49,
  getSPIFrequency = 50,
  setSPIFrequency = 51,
  getSPITXBits = 52,
  getSPIMode = 53,
  transferSPIBuffer = 54,
  writeReadSPI = 55,
  setChipSelectLow = 56,
  setChipSelectHigh = 57,
  beginSPI = 58,
  endSPI = 59,
  readBuffer = 60,
  setUARTBaudRate = 61,
  getUARTBaudRate = 62,
  setUARTDataBits = 63,
  getUARTDataBits = 64,
  setUARTParity = 65,
  getUARTParity = 66,
  setUARTStopBits = 67,
  getUARTStopBits = 68,
  uartStart = 69,
  uartStop = 70,
  uartSendRaw = 71,
  setChipSelectWHRCS = 72,
  // One past the last tag: keep it the enumeration's last member, so that a
  // tag added before it moves it, and the reply-handler table
  // (protocol/ReplyTable.cpp) fails the build until the tag has its entry.
  afterLast
};
constexpr int first = 0;
constexpr int last = afterLast - 1;
}  // namespace tavriSerialCommManagerState

// The tags of a setting whose newer value makes one still waiting in the
// queue moot: an IO pin's mode, its value (the PWM duty and the analog
// output too) and its PWM frequency, and the LED colour. The IO tags carry
// the pin, so one tag is one setting. A pin's level shares the value's tag
// but is no such setting: see isReplaceableSetting(const serialCommand&).
inline bool isReplaceableSetting(int state) {
  namespace st = tavriSerialCommManagerState;
  return state == st::setLED || (state >= st::setIOPinMode0 && state <= st::setIOPinMode4) ||
         (state >= st::setIOPinValue0 && state <= st::setIOPinValue4) ||
         (state >= st::setIOPinPWMFreq0 && state <= st::setIOPinPWMFreq4);
}

// A query: it changes nothing on the adapter, so one asked again while the
// same waits unsent asks nothing new.
inline bool isQuery(int state) {
  namespace st = tavriSerialCommManagerState;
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

// The final commands of a disconnect (disconnectCommand): the adapter
// restarts, or restarts into its bootloader, where it leaves USB and comes
// back as another device.
namespace finalcommand {
inline const QString reset = QStringLiteral("+RESET");
inline const QString intoBootloader = QStringLiteral("+BTLDR");
}  // namespace finalcommand

// Which places of the queue a command may take (serialQueue).
enum class QueueRoom {
  // The window's commands: refused once the queue's ordinary places are
  // all taken.
  ordinary,
  // What must always get through, whatever waits: the bridge's start and
  // stop, the final command of a disconnect and the next command of a
  // running sequence. Places are kept for these alone.
  kept,
};

// One queued command. Shared between the queue, the sender thread, the
// dispatcher and a command sequence, which all hold the same object. `sent`
// and `writtenAt` belong to the queue's lock: read or write them only
// through serialQueue.
class serialCommand : public std::enable_shared_from_this<serialCommand> {
 public:
  serialCommand() = default;
  serialCommand(const QString& text, int state, bool inSequence, QueueRoom takes = QueueRoom::ordinary)
      : cmd(text), cmdEnum(state), sequence(inSequence), room(takes) {}

  QString cmd = QStringLiteral("None");
  int cmdEnum = tavriSerialCommManagerState::none;
  bool sent = false;
  bool sequence = false;
  // Set by whoever builds the command, before it is queued.
  QueueRoom room = QueueRoom::ordinary;
  // Written, it opens the transaction of its sequence on the adapter (the
  // buffered write, from its first step): from then until the sequence
  // ends, nothing else goes between its steps.
  bool opensTransaction = false;
  // The port's received-byte count just before the command was written (0:
  // not known): whatever had arrived by then cannot be its reply.
  quint64 writtenAt = 0;
  // When it was taken to be written.
  std::chrono::steady_clock::time_point writtenTime{};
};

// What the adapter does with a command written now (the UART bridge
// decides; see UartBridge::passage).
enum class CommandPassage {
  answered,  // it carries the command out and answers it
  passedOn,  // it passes it to the target: nothing answers it
  held,      // not written now: it waits in the queue until the bridge has closed
};

// Whether `command` sets a pin's level ("IO2 VALUE HIGH", "IO2 VALUE LOW").
inline bool isPinLevel(const serialCommand& command) {
  namespace st = tavriSerialCommManagerState;
  if (command.cmdEnum < st::setIOPinValue0 || command.cmdEnum > st::setIOPinValue4) return false;
  const QString value = command.cmd.section(QLatin1Char(' '), -1);
  return value.compare(QLatin1String("HIGH"), Qt::CaseInsensitive) == 0 ||
         value.compare(QLatin1String("LOW"), Qt::CaseInsensitive) == 0;
}

// Whether a newer command of the same tag makes `command`, still waiting,
// moot, so that the queue always drops it for the newer one: a setting
// where only the last value matters (a slider's value, a list's choice). A
// pin's level is not one: Set High then Set Low is a pulse, and each press
// is what the user asked for.
inline bool isReplaceableSetting(const serialCommand& command) {
  return isReplaceableSetting(command.cmdEnum) && !isPinLevel(command);
}

using SerialCommandPtr = std::shared_ptr<serialCommand>;

inline SerialCommandPtr makeCommand(const QString& text, int state, bool inSequence = false,
                                    QueueRoom room = QueueRoom::ordinary) {
  return std::make_shared<serialCommand>(text, state, inSequence, room);
}
