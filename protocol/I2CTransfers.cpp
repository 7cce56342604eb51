// I2C reads, write transactions and write-then-read: the commands and the
// handlers of their replies.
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

// The head of a read reply: readReply looks for it anywhere in the reply, in any case, and
// writeReadReply skips past its length to reach the read data.
const QString rxdHead = QStringLiteral("-I2C0 RXD ");


// NG only logs. Otherwise the text after the head goes through replytext::byteItems into
// receivedBytesI2C, and the panel gets 1 only if at least one item came, else 0.
void readReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (equals(text, NG)) return logLine("receiveSerial: Failed to requestBytesI2C");
  const qsizetype at = text.indexOf(rxdHead, 0, Qt::CaseInsensitive);
  // A reply without the head leaves receivedBytesI2C as it was.
  if (at < 0) return logUnexpectedReply(c, text);
  a.receivedBytesI2C = replytext::byteItems(text.mid(at + rxdHead.size()));
  w.updateI2CPanel(QStringLiteral("RXDBytes"), a.receivedBytesI2C->isEmpty() ? 0 : 1);
}

void writeReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (equals(text, NG)) {
    logLine("receiveSerial: Failed to writeI2C");
    return w.updateI2CPanel(QStringLiteral("TXDBytes"), 0);
  }
  if (!equals(text, OK)) return logUnexpectedReply(c, text);
  // The written bytes are taken from the command's own text, not from the reply: every word from
  // the third on becomes sentBytesI2C.
  const QStringList words = c.cmd.split(QLatin1Char(' '));
  // A command of fewer than three words records nothing and leaves the panel as it is.
  if (words.size() < 3) return;
  a.sentBytesI2C = words.mid(2);
  w.updateI2CPanel(QStringLiteral("TXDBytes"), 1);
  logLine("Logging WriteI2C");
}

// "I2C0 WHR <address> <stop> <read count> <write count> <bytes>".
void writeReadReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (equals(text, NG)) {
    logLine("receiveSerial: Failed to writeHexReadI2C");
    return w.updateI2CPanel(QStringLiteral("TXDBytes"), 0);
  }
  const QStringList words = c.cmd.split(QLatin1Char(' '));
  // Fewer than seven words cannot hold the write count and bytes, so neither side is shown, not
  // even on OK.
  if (words.size() < 7) return;
  // The write count and the word after it stand for the write side until read data replaces them.
  a.sentBytesI2C = QStringList{words[5], words[6]};
  w.updateI2CPanel(QStringLiteral("TXDWHRBytes"), 1);
  logLine("Logging WriteHexReadI2C");
  // A plain OK carries no read data. Anything else replaces sentBytesI2C with the read count and
  // the reply's text after its head.
  if (equals(text, OK)) return;
  // Anything else is the read data, after its head ("-I2C0 RXD " usually),
  // whatever the layout the adapter gives it.
  a.sentBytesI2C = QStringList{words[4], replytext::from(text, rxdHead.size() + 1)};
  w.updateI2CPanel(QStringLiteral("RXDWHRBytes"), 1);
  logLine("Logging WriteHexReadI2C");
}

}  // namespace

// A write or read that got no answer sets its panel entry to 0, just as an NG reply would. Other
// commands leave the panel unchanged.
void i2cTransferNeverAnswered(AdapterWindow& w, const serialCommand& c) {
  switch (c.cmdEnum) {
    case st::requestBytesI2C: return w.updateI2CPanel(QStringLiteral("RXDBytes"), 0);
    case st::writeI2C:
    case st::writeHexReadI2C: return w.updateI2CPanel(QStringLiteral("TXDBytes"), 0);
    default: return;
  }
}

// Returns null for any state that is not one of these three transfers.
ReplyHandler i2cTransferReplyHandler(int state) {
  switch (state) {
    case st::requestBytesI2C: return readReply;
    case st::writeI2C: return writeReply;
    case st::writeHexReadI2C: return writeReadReply;
    default: return nullptr;
  }
}

// An empty address or a count of zero or less sends nothing.
void tavriHostAdapter::requestBytesI2C(const QString& address, qint64 count) {
  if (address.isEmpty() || count <= 0) return;
  sendSerial(QStringLiteral("I2C0 REQ ") + address + QLatin1Char(' ') + QString::number(count), st::requestBytesI2C);
}

void tavriHostAdapter::readRegisterI2C(const QString& address, const QString& regHigh, const QString& regLow,
                                       const QString& count, bool use16) {
  // The count is passed on as text, so only its emptiness is checked.
  if (address.isEmpty() || count.isEmpty()) return;
  App::DebugLog(QStringLiteral("targetAddres: ") + address);
  App::DebugLog(QStringLiteral("regHigh: ") + regHigh);
  App::DebugLog(QStringLiteral("regLow: ") + regLow);
  App::DebugLog(QStringLiteral("numBYte: ") + count);
  App::DebugLog(use16 ? QStringLiteral("use16? = True") : QStringLiteral("use16? = False"));
  // Half a transaction would leave the bus started with nobody to end it.
  queueTogether(QStringLiteral("the register read"), [&] {
    // Five steps: address the target, write the register (high byte first when use16), end with R,
    // then request count bytes from the same address.
    sendSerial(QStringLiteral("I2C0 START ") + address, st::startI2C);
    if (use16) sendSerial(QStringLiteral("I2C0 WRITE ") + regHigh, st::writeI2C);
    sendSerial(QStringLiteral("I2C0 WRITE ") + regLow, st::writeI2C);
    sendSerial(QStringLiteral("I2C0 END R "), st::endI2C);
    sendSerial(QStringLiteral("I2C0 REQ ") + address + QLatin1Char(' ') + count, st::requestBytesI2C);
  });
}

void tavriHostAdapter::writeBytesI2C(const QString& address, const QString& bytes, bool repeatedStart) {
  // The count written to the bus is the number of bytes loaded: doubled or
  // trailing blanks must not make the target receive extra bytes.
  const QStringList items = replytext::byteItems(bytes);
  if (address.isEmpty() || items.isEmpty()) return;
  queueTogether(QStringLiteral("the I2C write"), [&] {
    // BUF0 is cleared first, so only this call's bytes are in it when the bus write takes
    // items.size() of them.
    sendSerial(QStringLiteral("BUF0 CLEAR"), st::clearBuffer);
    sendSerial(QStringLiteral("BUF0 WRITE ") + items.join(QLatin1Char(' ')), st::writeBuffer);
    sendSerial(QStringLiteral("I2C0 START ") + address, st::startI2C);
    sendSerial(QStringLiteral("I2C0 WRITE BUF0 ") + QString::number(items.size()), st::writeI2C);
    // With repeatedStart the write ends with R, the same ending readRegisterI2C uses before its
    // read.
    sendSerial(repeatedStart ? QStringLiteral("I2C0 END R") : QStringLiteral("I2C0 END"), st::endI2C);
  });
}
