// The SPI page's handlers: mode button, settings, chip select, hex transfer
// and the transaction log.
#include <limits>

#include "app/App.h"
#include "mainwindow/HeldSetting.h"
#include "mainwindow/MainWindow.h"
#include "panels/LogExport.h"
#include "platform/Seams.h"
#include "protocol/ReplyText.h"
#include "protocol/SPIClock.h"

namespace st = tavriSerialCommManagerState;

using replytext::equals;

namespace {


// A transfer token's value: the hexadecimal digits after its first "0x", up
// to the first other character; none gives 0. Saturates instead of wrapping,
// so an over-long number is still reported as out of range.
quint64 tokenValue(const QString& token) {
  const qsizetype at = token.indexOf(QLatin1String("0x"), 0, Qt::CaseInsensitive);
  quint64 value = 0;
  for (qsizetype i = at + 2; i < token.size(); ++i) {
    const char16_t c = token[i].unicode();
    const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                      : c >= u'a' && c <= u'f' ? c - u'a' + 10
                      : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                               : -1;
    if (digit < 0) break;
    value = value > (std::numeric_limits<quint64>::max() >> 4) ? std::numeric_limits<quint64>::max()
                                                               : (value << 4) | quint64(digit);
  }
  return value;
}

// The bytes of a transfer text: the items of the byte list, or the one
// item split at its commas; empty parts dropped; "0x" put in front where
// missing.
QStringList transferTokens(const QString& text) {
  QStringList parts = replytext::byteItems(text);
  if (parts.size() == 1) parts = parts.first().split(QLatin1Char(','));
  QStringList tokens;
  for (const QString& p : parts) {
    if (p.isEmpty()) continue;
    tokens << (p.contains(QLatin1String("0x"), Qt::CaseInsensitive) ? p : QStringLiteral("0x") + p);
  }
  return tokens;
}

constexpr int bufferLimit = 256;  // bytes the buffered transfer of the oldest firmware takes
constexpr int chunkTokens = 32;

}  // namespace

void MainWindow::btnActivateSPI_Action(QPushButton* sender) {
  if (!tavri_) return;
  const QString caption = sender ? sender->text() : btnActivateSPI()->text();
  if (equals(caption, "Activate SPI Mode")) {
    // The same switch runs once the bridge has stopped.
    if (!bridgeStopsFirstThenSwitchMode(QStringLiteral("SPI"))) tavri_->switchOperationMode(QStringLiteral("SPI"));
  } else if (equals(caption, "Deactivate SPI Mode")) {
    tavri_->switchOperationMode(QStringLiteral("IO"));
  }
}

// The bit-order buttons compare with the order the adapter last reported,
// so a button selected from its report sends nothing back.
void MainWindow::rdoSPIMSBFirst_Action(QRadioButton* sender) {
  if (tavri_ && tavri_->spi0LSBFirst == 1)
    heldsetting::settle(sender ? sender : rdoSPIMSBFirst(), tavri_->setSPIBitOrder(QStringLiteral("MSB")));
}

void MainWindow::rdoSPILSBFirst_Action(QRadioButton* sender) {
  if (tavri_ && tavri_->spi0LSBFirst == 0)
    heldsetting::settle(sender ? sender : rdoSPILSBFirst(), tavri_->setSPIBitOrder(QStringLiteral("LSB")));
}

void MainWindow::cboSPIBitsPerTransfer_Change(QComboBox* sender) {
  if (!tavri_) return;
  QComboBox* list = sender ? sender : cboSPIBitsPerTransfer();
  const QString bits = list->currentText();
  if (bits == QLatin1String("8") || bits == QLatin1String("16"))
    heldsetting::settle(list, tavri_->sendSerial(QStringLiteral("SPI0 TXBITS ") + bits, st::setSPITXBits) != nullptr);
}

void MainWindow::cboSPIMode_Change(QComboBox* sender) {
  if (!tavri_) return;
  QComboBox* list = sender ? sender : cboSPIMode();
  heldsetting::settle(
      list, tavri_->sendSerial(QStringLiteral("SPI0 MODE ") + QString::number(list->currentIndex()), st::setSPIMode) !=
                nullptr);
}

void MainWindow::cboSPIClockFreq_Change(QComboBox* sender) {
  if (!tavri_) return;
  QComboBox* list = sender ? sender : cboSPIClockFreq();
  heldsetting::settle(list, tavri_->setSPIFrequencyKHz(spiclock::kHzOfRow(list->currentIndex())));
}

// The four chip-select controls go to the adapter as one setting, and come
// back together when it is not sent.
void MainWindow::applySPIChipSelect() {
  if (!tavri_) return;
  const bool queued = tavri_->setSPIChipSelectPin();
  const QList<QWidget*> chipSelect{cboSPITargetDevicePin(), cboSPITargetDevicePolarity(), csDelayPre(), csDelayPost()};
  for (QWidget* control : chipSelect) heldsetting::settle(control, queued);
}

void MainWindow::cboSPITargetDevicePin_Change(QComboBox*) { applySPIChipSelect(); }
void MainWindow::cboSPITargetDevicePolarity_Change(QComboBox*) { applySPIChipSelect(); }
void MainWindow::csDelayPre_ApplyValue(enhanceTextField*) { applySPIChipSelect(); }
void MainWindow::csDelayPost_ApplyValue(enhanceTextField*) { applySPIChipSelect(); }

// The delay is checked as typed but kept as typed: it goes to the adapter
// unchanged the next time the chip select is applied.
void MainWindow::checkSPIDelayText(enhanceTextField* field) {
  if (!field) return;
  if (field->text().isEmpty()) {
    field->setText(QStringLiteral("0"));
    return;  // the change to "0" checks itself
  }
  const QString text = field->text().trimmed();
  qsizetype digits = 0;
  while (digits < text.size() && text[digits].isDigit()) ++digits;
  bool ok = false;
  const qulonglong value = text.left(digits).toULongLong(&ok);
  if (ok && value > 65535) seams::MsgBox(QStringLiteral("Out of range: Enter delay from 0->65535"));
}

void MainWindow::csDelayPre_TextChange(enhanceTextField* sender) { checkSPIDelayText(sender ? sender : csDelayPre()); }
void MainWindow::csDelayPost_TextChange(enhanceTextField* sender) {
  checkSPIDelayText(sender ? sender : csDelayPost());
}

bool MainWindow::txtSPITransfer_KeyDown(QPlainTextEdit*, QString key) {
  return numericHelper().FilterKeyDown(key, guiUtilities::keystrokeFIlters::hexByteList);
}

void MainWindow::btnSPITransfer_Action(QPushButton*) {
  if (!tavri_) return;
  const QString text = txtSPITransfer()->toPlainText();
  if (text.isEmpty()) return;
  const QStringList tokens = transferTokens(text);
  for (const QString& token : tokens) {
    const quint64 value = tokenValue(token);
    if (value > 255) {
      seams::MsgBox(QStringLiteral("Out of byte range (0-FF): %1 (%2)").arg(token).arg(value));
      return;
    }
  }
  const qsizetype n = tokens.size();
  const double version = tavri_->cmdVersionNumber();
  const bool hostDrivesChipSelect = version < 5;
  const bool writeRead = version > 0;
  // Checked before anything is queued: refusing after "SPI0 BEGIN" and the
  // chip-select assert would leave the target selected with the transaction
  // open.
  if (!writeRead && n > bufferLimit) {
    seams::MsgBox(QStringLiteral("Total bytes to send %1 is over the limit, max is 256 bytes. Update your Zeru "
                                 "Firmware to increase byte limit to 1024.")
                      .arg(n));
    return;
  }
  const int pin = qMax(0, cboSPITargetDevicePin()->currentIndex());
  const QString io = QStringLiteral("IO%1 VALUE ").arg(pin);
  auto activeLow = [this] { return cboSPITargetDevicePolarity()->currentText() == QLatin1String("Active Low"); };
  auto send = [this](const QString& command, int state) { tavri_->sendSerial(command, state); };

  // All of it or nothing: a transfer cut off halfway would leave the target
  // selected with the transaction open. Its record is logged on its reply.
  tavri_->queueTogether(QStringLiteral("the SPI transfer"), [&] {
    send(QStringLiteral("SPI0 BEGIN"), st::beginSPI);
    if (hostDrivesChipSelect) {
      if (activeLow())
        send(io + QStringLiteral("LOW"), st::setChipSelectLow);
      else
        send(io + QStringLiteral("HIGH"), st::setChipSelectHigh);
    }
    if (writeRead) {
      QString hex;
      for (const QString& token : tokens) hex += Hex8(qint64(tokenValue(token)));
      send(QStringLiteral("SPI0 WHR 0 %1 ").arg(n) + hex, st::writeReadSPI);
    } else {
      send(QStringLiteral("BUF0 CLEAR"), st::clearBuffer);
      // Whole chunks, then the rest; the rest goes out even when empty.
      const qsizetype full = n / chunkTokens;
      for (qsizetype k = 0; k <= full; ++k) {
        const QStringList chunk = tokens.mid(k * chunkTokens, k < full ? chunkTokens : -1);
        QString command = QStringLiteral("BUF0 WRITE %1").arg(k * chunkTokens);
        for (const QString& token : chunk) command += QLatin1Char(' ') + token;
        send(command, st::writeBuffer);
      }
      send(QStringLiteral("SPI0 TXRX BUF0 %1").arg(n), st::transferSPIBuffer);
    }
    if (hostDrivesChipSelect) {
      if (activeLow())
        send(io + QStringLiteral("HIGH"), st::setChipSelectHigh);
      else
        send(io + QStringLiteral("LOW"), st::setChipSelectLow);
    }
    send(QStringLiteral("SPI0 END"), st::endSPI);
    if (version < 1) send(QStringLiteral("BUF0 READ %1").arg(writeRead ? 0 : n), st::readBuffer);
  });
}

void MainWindow::btnSPITransferClear_Action(QPushButton*) { txtSPITransfer()->clear(); }

void MainWindow::btnSPIClearLog_Action(QPushButton*) { txtSPITransactionLog()->clear(); }

void MainWindow::btnSPISaveLog_Action(QPushButton*) {
  const QStringList lines = logexport::spiLogCsvLines(txtSPITransactionLog()->toPlainText());
  logexport::saveAs(QStringLiteral("Save SPI Transaction Log As..."), QStringLiteral("SPILog"),
                    lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}
