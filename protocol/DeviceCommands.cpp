// Device, operating-mode and IO-pin commands and the handlers of their replies.
#include "app/App.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReplyHandlers.h"
#include "protocol/ReplyText.h"
#include "protocol/TavriHostAdapter.h"

namespace st = tavriSerialCommManagerState;
using replytext::NG;
using replytext::OK;
using replytext::equals;

namespace {


bool isPin(qint64 pin) { return pin >= 0 && pin <= 4; }

// A pin outside 0 to 4 still produces its command, tagged 0.
int pinState(int first, qint64 pin) { return isPin(pin) ? first + static_cast<int>(pin) : 0; }

QString pinText(qint64 pin) { return QStringLiteral("IO") + QString::number(pin); }

// The one way the LED is set: `levels` are the red, green and blue levels
// as the command writes them.
bool sendLED(tavriHostAdapter& a, const QString& levels) {
  return a.sendSerial(QStringLiteral("+LED ") + levels, st::setLED) != nullptr;
}

bool expectedValueReply(const QString& text, const serialCommand& c, int valueAt) {
  return replytext::isFailureOrValueReply(text, c.cmd, valueAt);
}

void modeReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (!expectedValueReply(text, c, 9)) return logUnexpectedReply(c, text);
  // A failed query gives the empty word, which leaves the tabs as they are.
  const QString mode = replytext::from(text, 9);
  w.updateTabsBasedOnMode(mode);
  a.operationMode = mode;
  w.setModeFooterText(QStringLiteral("Mode: ") + a.operationMode);
}

void modeSetReply(tavriHostAdapter& a, const QString& text, AdapterWindow&, const serialCommand&) {
  if (equals(text, NG))
    App::DebugLog(QStringLiteral("receiveSerial: Failed to setOperationMode"));
  else if (equals(text, OK))
    App::DebugLog(QStringLiteral("receiveSerial: Successful setOperationMode"));
  a.modeSwitchAnswered(a.getOperationMode());
}

void pinModeSetReply(tavriHostAdapter& a, const QString& text, AdapterWindow&, const serialCommand& c) {
  const int pin = c.cmdEnum - st::setIOPinMode0;
  if (equals(text, NG)) {
    App::DebugLog(QStringLiteral("receiveSerial: Failed to SetIOPinMode") + QString::number(pin));
    // The row shows the refused pick, and a report of the mode the adapter
    // holds may have gone unshown while this pick waited: the adapter's
    // answer puts the row back to what it holds.
    a.getIOpinOpMode(pin);
  } else if (equals(text, OK)) {
    a.getIOpinOpMode(pin);
  }
  else
    App::DebugLog(QStringLiteral("receiveSerial: Got an unexpected response to SetIOPinMode") +
                  QString::number(pin));
}

void pinModeReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  const int pin = c.cmdEnum - st::getIOPinMode0;
  if (!expectedValueReply(text, c, 11)) return logUnexpectedReply(c, text);
  QString mode;
  if (equals(text, NG)) {
    mode = QStringLiteral("Unassigned");
    *a.pinOpModeIO(pin) = tavriHostAdapter::unassigned;
  } else {
    mode = replytext::from(text, 11);
  }
  // The SPI chip-select pin keeps what the SPI settings made of it.
  if (pin <= 1 && equals(a.operationMode, QStringLiteral("SPI")) && w.spiChipSelectRow() == pin) return;
  // A mode the user picked since is on its way, and its own query will
  // report it: the row stays on that pick rather than going back to this
  // one for a while.
  const int setting = st::setIOPinMode0 + pin;
  if (w.commandQueue().holds([setting](const serialCommand& queued) { return queued.cmdEnum == setting; })) {
    App::DebugLog(QStringLiteral("receiveSerial: IO%1 mode %2 not shown, a newer one waits").arg(pin).arg(mode));
    return;
  }
  w.updateIOpinMode(pin, mode);
}

void pinValueReply(tavriHostAdapter&, const QString& text, AdapterWindow& w, const serialCommand& c) {
  const int pin = c.cmdEnum - st::getIOPinValue0;
  if (!expectedValueReply(text, c, 12)) return logUnexpectedReply(c, text);
  if (equals(text, NG))
    App::DebugLog(QStringLiteral("receiveSerial: Failed to GetIOPinValue") + QString::number(pin));
  else
    w.updateIOPinValue(pin, replytext::from(text, 12));
}

}  // namespace

ReplyHandler deviceReplyHandler(int state) {
  if (state == st::getOperationMode) return modeReply;
  if (state == st::setOperationMode) return modeSetReply;
  if (state >= st::setIOPinMode0 && state <= st::setIOPinMode4) return pinModeSetReply;
  if (state >= st::getIOPinMode0 && state <= st::getIOPinMode4) return pinModeReply;
  if (state >= st::getIOPinValue0 && state <= st::getIOPinValue4) return pinValueReply;
  return nullptr;
}

qint64* tavriHostAdapter::pinOpModeIO(qint64 pin) {
  qint64* fields[] = {&pinOpModeIO0, &pinOpModeIO1, &pinOpModeIO2, &pinOpModeIO3, &pinOpModeIO4};
  return isPin(pin) ? fields[pin] : nullptr;
}

void tavriHostAdapter::setOperationMode(const QString& mode) {
  sendSerial(QStringLiteral("+MODE 0 ") + mode, st::setOperationMode);
}

bool tavriHostAdapter::switchOperationMode(const QString& mode) {
  // The SPI page shows what the adapter uses once it is in SPI mode, and
  // its chip select is set up at once: a switch without them would leave
  // the page on settings the adapter does not have.
  const bool queued = queueTogether(QStringLiteral("the switch to %1 mode").arg(mode), [&] {
    setOperationMode(mode);
    if (!equals(mode, QStringLiteral("SPI"))) return;
    getSPIFrequencyKHz();
    getSPIBitOrder();
    getSPIMode();
    getSPITXBits();
    setSPIChipSelectPin();
  });
  if (queued && modeSwitch_.queued()) bridgeChanged();
  return queued;
}

SerialCommandPtr tavriHostAdapter::getOperationMode() {
  return sendSerial(QStringLiteral("+MODE 0 ?"), st::getOperationMode);
}

void tavriHostAdapter::modeSwitchAnswered(const SerialCommandPtr& query) {
  if (modeSwitch_.answered(query)) bridgeChanged();
}

void tavriHostAdapter::sessionEnded() {
  const bool switchEnded = modeSwitch_.end();
  bridge_.sessionEnded();
  lateScanLines_.forget();
  if (switchEnded) bridgeChanged();
}

bool tavriHostAdapter::setLEDRGB(qint64 red, qint64 green, qint64 blue) {
  return sendLED(*this, QStringLiteral("%1 %2 %3").arg(red).arg(green).arg(blue));
}

bool tavriHostAdapter::setLED(const QString& text) {
  sendLED(*this, text);
  return false;
}

bool tavriHostAdapter::setIOpinOpMode(qint64 pin, const QString& mode) {
  return sendSerial(pinText(pin) + QStringLiteral(" MODE ") + mode, pinState(st::setIOPinMode0, pin)) != nullptr;
}

void tavriHostAdapter::getIOpinOpMode(qint64 pin) {
  sendSerial(pinText(pin) + QStringLiteral(" MODE ?"), pinState(st::getIOPinMode0, pin));
}

bool tavriHostAdapter::setIOpinValue(qint64 pin, const QString& value) {
  return sendSerial(pinText(pin) + QStringLiteral(" VALUE ") + value, pinState(st::setIOPinValue0, pin)) != nullptr;
}

void tavriHostAdapter::getIOpinValue(qint64 pin) {
  sendSerial(pinText(pin) + QStringLiteral(" VALUE ?"), pinState(st::getIOPinValue0, pin));
}

bool tavriHostAdapter::setIOpinPWMFreq(qint64 pin, qint64 frequency) {
  return sendSerial(pinText(pin) + QStringLiteral(" PWMFREQ ") + QString::number(frequency),
             pinState(st::setIOPinPWMFreq0, pin)) != nullptr;
}
