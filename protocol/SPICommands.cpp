// SPI settings, chip select, transfers and the adapter's byte buffer: the
// commands and the handlers of their replies.
#include <QDateTime>

#include "app/App.h"
#include "platform/Seams.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReplyHandlers.h"
#include "protocol/ReplyText.h"
#include "protocol/SPIClock.h"
#include "protocol/TavriHostAdapter.h"

namespace st = tavriSerialCommManagerState;
using replytext::NG;
using replytext::OK;
using replytext::equals;

namespace {



// The value of a numeric query reply, none for a reply of another form.
std::optional<int> queryNumber(const QString& text, const serialCommand& c, int valueAt) {
  if (!replytext::isValueReply(text, c.cmd)) return std::nullopt;
  return replytext::parsedIntFrom(text, valueAt);
}

// One SPI log record: four lines and an empty one, each ended, so records
// are separated by one empty line. The log export reads them back by these
// prefixes. The TX line holds the transfer text as typed, on one line: a
// text typed over several lines must not break the record apart.
void appendSPILogRecord(AdapterWindow& w, const QString& received) {
  const QString eol = QStringLiteral("\n");
  const QString sent = replytext::onOneLine(w.spiTransferText());
  const QString record =
      QStringLiteral("Time: ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + eol +
      QStringLiteral("CS: ") + w.spiChipSelectText() + eol + QStringLiteral("TX (MOSI): ") + sent +
      eol + QStringLiteral("RX (MISO): ") + received + eol + eol;
  w.appendSPITransactionLog(record);
  // Show the newest record from its "Time: " line on.
  const int n = w.spiTransactionLogEndLine();
  w.setSPITransactionLogFirstVisibleLine(n > 5 ? n - 5 : 0);
}

// A transfer's reply: anything but "-NG" is what came back, from
// `dataAt` on, whatever the layout the adapter gives it ("-SPI0 RXD ..."
// and "-BUF0 ..." usually); "-OK" is a transfer with nothing read back.
void transferReply(const QString& text, AdapterWindow& w, int dataAt, const char* failure) {
  if (equals(text, NG)) return logLine(failure);
  appendSPILogRecord(w, replytext::from(text, dataAt));
}

void writeBufferReply(tavriHostAdapter&, const QString& text, AdapterWindow&, const serialCommand&) {
  if (equals(text, NG)) return logLine("receiveSerial: Failed to writeBuffer");
  logLine("receivedSerial: Success writeBuffer");
}

void bitOrderSetReply(tavriHostAdapter& a, const QString& text, AdapterWindow&, const serialCommand& c) {
  if (equals(text, NG)) return logLine("receiveSerial: Failed to setSPIBitOrder");
  if (!equals(text, OK)) return logUnexpectedReply(c, text);
  a.getSPIBitOrder();
}

void bitOrderReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (equals(text, NG)) {
    logLine("receiveSerial: Failed to getSPIBitOrder");
    return w.updateSPIPanel(QStringLiteral("BITORDER"), 0);
  }
  if (equals(text, QStringLiteral("-SPI0 ORDER MSBFIRST")))
    a.spi0LSBFirst = 0;
  else if (equals(text, QStringLiteral("-SPI0 ORDER LSBFIRST")))
    a.spi0LSBFirst = 1;
  else
    return logUnexpectedReply(c, text);
  w.updateSPIPanel(QStringLiteral("BITORDER"), 1);
}

void spiClockReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (equals(text, NG)) return logLine("receiveSerial: Failed to GetSPIFrequency");
  const std::optional<int> hz = queryNumber(text, c, 11);
  if (!hz) return logUnexpectedReply(c, text);
  a.spi0FreqKHz = *hz / 1000;
  const int row = spiclock::rowOfKHz(a.spi0FreqKHz);
  if (row >= 0) w.selectSPIClockRow(row);
}

void spiClockSetReply(tavriHostAdapter& a, const QString& text, AdapterWindow&, const serialCommand&) {
  if (!equals(text, NG)) return;
  logLine("receiveSerial: Failed to setSPIFrequency");
  seams::MsgBox(QStringLiteral("Failed to set SPI clock frequency."));
  // Its reply puts the clock choice back to the adapter's clock.
  a.getSPIFrequencyKHz();
}

void bitsReply(tavriHostAdapter&, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (equals(text, NG)) return logLine("receiveSerial: Failed to getSPITXBits");
  const std::optional<int> bits = queryNumber(text, c, 13);
  if (!bits) return logUnexpectedReply(c, text);
  w.updateSPIPanel(QStringLiteral("BITSPERTRANSFER"), *bits);
}

void spiModeReply(tavriHostAdapter&, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (equals(text, NG)) return logLine("receiveSerial: Failed to getSPIMode");
  const std::optional<int> mode = queryNumber(text, c, 11);
  if (!mode) return logUnexpectedReply(c, text);
  w.updateSPIPanel(QStringLiteral("MODE"), *mode);
}

void spiWriteReadReply(tavriHostAdapter&, const QString& text, AdapterWindow& w, const serialCommand&) {
  transferReply(text, w, 11, "receiveSerial: Failed to write and read SPI");
}

void readBufferReply(tavriHostAdapter&, const QString& text, AdapterWindow& w, const serialCommand&) {
  transferReply(text, w, 7, "receiveSerial: Failed to readBuffer");
}

void chipSelectReply(tavriHostAdapter&, const QString& text, AdapterWindow&, const serialCommand&) {
  if (equals(text, NG)) logLine("receiveSerial: Failed to set Chip Select for WHRCS");
}

}  // namespace

void spiTransferNeverAnswered(AdapterWindow&, const serialCommand& c) {
  if (c.cmdEnum != st::writeReadSPI && c.cmdEnum != st::readBuffer) return;
  App::DebugLog(QStringLiteral("receiveSerial: no reply to ") + c.cmd + QStringLiteral(", the transfer failed"));
  seams::MsgBox(QStringLiteral("The SPI transfer failed: the adapter did not answer."));
}

ReplyHandler spiReplyHandler(int state) {
  switch (state) {
    case st::writeBuffer: return writeBufferReply;
    case st::setSPIBitOrder: return bitOrderSetReply;
    case st::getSPIBitOrder: return bitOrderReply;
    case st::getSPIFrequency: return spiClockReply;
    case st::setSPIFrequency: return spiClockSetReply;
    case st::getSPITXBits: return bitsReply;
    case st::getSPIMode: return spiModeReply;
    case st::writeReadSPI: return spiWriteReadReply;
    case st::readBuffer: return readBufferReply;
    case st::setChipSelectWHRCS: return chipSelectReply;
    default: return nullptr;
  }
}

void tavriHostAdapter::getSPIBitOrder() { sendSerial(QStringLiteral("SPI0 ORDER ?"), st::getSPIBitOrder); }

void tavriHostAdapter::getSPIFrequencyKHz() { sendSerial(QStringLiteral("SPI0 CLK ?"), st::getSPIFrequency); }

void tavriHostAdapter::getSPIMode() { sendSerial(QStringLiteral("SPI0 MODE ?"), st::getSPIMode); }

void tavriHostAdapter::getSPITXBits() { sendSerial(QStringLiteral("SPI0 TXBITS ?"), st::getSPITXBits); }

bool tavriHostAdapter::setSPIBitOrder(const QString& order) {
  return sendSerial(QStringLiteral("SPI0 ORDER ") + order, st::setSPIBitOrder) != nullptr;
}

bool tavriHostAdapter::setSPIFrequencyKHz(qint64 kHz) {
  return sendSerial(QStringLiteral("SPI0 CLK ") + QString::number(kHz) + QStringLiteral("000"),
                    st::setSPIFrequency) != nullptr;
}

bool tavriHostAdapter::setSPIChipSelectPin() {
  AdapterWindow* w = AdapterWindow::mainWindow();
  if (!w) return false;
  if (w->spiChipSelectRow() < 0) w->setSPIChipSelectRow(0);
  const int pin = w->spiChipSelectRow();
  const bool activeLow = equals(w->spiChipSelectPolarityText(), QStringLiteral("Active Low"));
  const std::shared_ptr<tavriHostAdapter> connected = w->tavri();
  const double version = (connected ? *connected : *this).cmdVersionNumber();
  if (version < 5) {
    // No "SPI0 WHRCS": the pin is a plain output held at its idle level,
    // its mode and its level together or neither.
    queueTogether(QStringLiteral("the chip select setting"), [&] {
      setIOpinOpMode(pin, QStringLiteral("DOUT"));
      setIOpinValue(pin, activeLow ? QStringLiteral("HIGH") : QStringLiteral("LOW"));
    });
  } else {
    sendSerial(QStringLiteral("SPI0 WHRCS %1 %2 %3 %4")
                   .arg(pin)
                   .arg(activeLow ? 0 : 1)
                   .arg(w->spiChipSelectDelayPreText(), w->spiChipSelectDelayPostText()),
               st::setChipSelectWHRCS);
  }
  // The IO page shows the pin taken once its setting is on its way: a
  // setting not sent leaves the page as the adapter has it.
  return onQueued([pin] {
    if (AdapterWindow* window = AdapterWindow::mainWindow()) window->updateIOPinChipSelect(pin);
  });
}
