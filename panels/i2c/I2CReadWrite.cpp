// The Read, Write Hex Data and Read Register groups of the I2C page.
#include <limits>

#include "app/App.h"
#include "mainwindow/MainWindow.h"
#include "platform/Seams.h"
#include "protocol/ReplyText.h"
#include "protocol/WriteBytesI2CSequence.h"

namespace {

using Filter = guiUtilities::keystrokeFIlters;
using Base = guiUtilities::numericBases;

// Adds no padding: 0xA0 gives "0xA0" and 5 gives "0x5".
QString hexAddressText(quint64 address) { return QStringLiteral("0x") + QString::number(address, 16).toUpper(); }

// A value as the numeric helper reads it, a number too large to hold taken
// as the largest value rather than as the 0 it reads.
quint64 saturatedValue(const QString& text, const guiUtilities& helper) {
  const guiUtilities::NumberReading reading = helper.readMixedBaseNumber(text);
  return reading.tooLarge ? std::numeric_limits<quint64>::max() : reading.value;
}

}  // namespace

bool MainWindow::txtI2CBytesToRead_KeyDown(enhanceTextField*, QString key) {
  return numericHelper().FilterKeyDown(key, Filter::hexDigits);
}

void MainWindow::txtI2CBytesToRead_ApplyValue(enhanceTextField*) {
  App::DebugLog(QStringLiteral("ApplyValue Event!"));
  enhanceTextField* field = txtI2CBytesToRead();
  // The count is clamped to 1 to 255 before the caption is set, and the caption uses the text as
  // shown: 1 reads "Read 1 Byte" and 0x10 reads "Read 0x10 Bytes". A value the helper converts to
  // something outside 1 to 255 leaves the caption unchanged.
  field->setText(numericHelper().applyMinMaxLimits(field->text(), 1, 255));
  const quint64 count = numericHelper().convertMixedBaseStrToInt(field->text());
  App::DebugLog(QStringLiteral("txtI2CReadBytes: value = ") + QString::number(count));
  if (count == 1) btnI2CReadBytes()->setText(QStringLiteral("Read ") + field->text() + QStringLiteral(" Byte"));
  else if (count >= 2 && count <= 255)
    btnI2CReadBytes()->setText(QStringLiteral("Read ") + field->text() + QStringLiteral(" Bytes"));
}

void MainWindow::btnI2CReadBytes_Action(QPushButton*) {
  if (!tavri_ || txtI2CTargetDeviceAddress()->text().isEmpty()) return;
  const qint64 count = qint64(numericHelper().convertMixedBaseStrToInt(txtI2CBytesToRead()->text()));
  // A count read as 0 sends nothing. The address goes out in hex after the 7-bit shift that
  // i2cTargetAddress applies.
  if (count <= 0) return;
  tavri_->requestBytesI2C(hexAddressText(i2cTargetAddress()), count);
}

bool MainWindow::txtI2CWriteBytes_KeyDown(QPlainTextEdit*, QString key) {
  return numericHelper().FilterKeyDown(key, Filter::hexByteList);
}

void MainWindow::txtI2CWriteBytes_TextChange(QPlainTextEdit*) {
  const quint64 n = numericHelper().determineByteCountFromStr(txtI2CWriteBytes()->toPlainText());
  // Counts of 0 and 1 both take the singular.
  btnI2CWriteBytes()->setText(QStringLiteral("Write ") + QString::number(n) +
                              (n > 1 ? QStringLiteral(" Bytes") : QStringLiteral(" Byte")));
}

void MainWindow::btnI2CWriteBytes_Action(QPushButton*) {
  const QString text = txtI2CWriteBytes()->toPlainText();
  if (txtI2CTargetDeviceAddress()->text().isEmpty() || text.isEmpty() || !tavri_) return;
  // The bytes sent are the bytes the caption counts: white space around and
  // between the items adds none. A list of no byte is no write.
  const QStringList items = replytext::byteItems(text);
  if (items.isEmpty()) return;
  const quint64 address = i2cTargetAddress();
  const bool repeatedStart = chkI2CSendRepeatedStart()->isChecked();
  // With a command version of 0 or less, the raw text, not the checked items, goes to
  // writeBytesI2CSequence; the prefix and range checks below apply only to the single WHR command.
  if (tavri_->cmdVersionNumber() <= 0) {
    writeBytesI2CSequence::start(*tavri_, qint64(address), text, repeatedStart);
    return;
  }
  QString data;
  for (QString item : items) {
    // Each item without 0x is read as hex, so A5 becomes 0xA5 (165). Any item above FF stops the
    // whole write with a message before anything is sent.
    if (!item.contains(QLatin1String("0x"), Qt::CaseInsensitive)) item.prepend(QStringLiteral("0x"));
    const quint64 value = saturatedValue(item, numericHelper());
    if (value > 255) {
      seams::MsgBox(QStringLiteral("Out of byte range (0-FF): ") + item + QStringLiteral(" (") +
                    QString::number(value) + QStringLiteral(")"));
      return;
    }
    // The Hex8 forms are concatenated with no separator.
    data += Hex8(qint64(value));
  }
  // After the address come the start flag (0 when a repeated start is checked, else 1), the number
  // of bytes to read (0 here) and the number written. The register read below sends its count and
  // 1 or 2 in the same places.
  tavri_->sendSerial(QStringLiteral("I2C0 WHR ") + hexAddressText(address) +
                         (repeatedStart ? QStringLiteral(" 0") : QStringLiteral(" 1")) + QStringLiteral(" 0 ") +
                         QString::number(items.size()) + QLatin1Char(' ') + data,
                     tavriSerialCommManagerState::writeHexReadI2C);
}

bool MainWindow::txtI2CReadRegisterAddress_KeyDown(enhanceTextField*, QString key) {
  return numericHelper().FilterKeyDown(key, Filter::hexDigits);
}

void MainWindow::txtI2CReadRegisterAddress_ApplyValue(enhanceTextField*) {
  enhanceTextField* field = txtI2CReadRegisterAddress();
  // Register addresses are clamped to 16 bits, and the caption shows the field text as it stands
  // after the clamp.
  field->setText(numericHelper().applyMinMaxLimits(field->text(), 0, 65535));
  App::DebugLog(QStringLiteral("txtI2CReadRegisterAddress: value = ") +
                QString::number(numericHelper().convertMixedBaseStrToInt(field->text())));
  btnI2CReadRegister()->setText(QStringLiteral("Read Register ") + field->text());
}

bool MainWindow::txtI2CReadRegBytesToRead_KeyDown(enhanceTextField*, QString key) {
  return numericHelper().FilterKeyDown(key, Filter::hexDigits);
}

void MainWindow::txtI2CReadRegBytesToRead_ApplyValue(enhanceTextField*) {
  enhanceTextField* field = txtI2CReadRegBytesToRead();
  // Unlike the plain read, this clamp lets a count of 0 through.
  field->setText(numericHelper().applyMinMaxLimits(field->text(), 0, 255));
}

void MainWindow::btnI2CReadRegister_Action(QPushButton*) {
  if (!tavri_) return;
  const guiUtilities& helper = numericHelper();
  const QString reg = txtI2CReadRegisterAddress()->text().trimmed();
  const QString count = txtI2CReadRegBytesToRead()->text();
  // A register the field's clamp has not seen yet is held to 16 bits, as
  // applying it would; its high byte must still fit one byte.
  const quint64 value = qMin<quint64>(saturatedValue(reg, helper), 0xFFFF);
  const Base base = helper.determineNumericBaseFromStr(reg);
  // Wide means two register bytes. That is hex text longer than 4 characters (0x100 but not 0xFF),
  // binary longer than 10 (0b plus eight digits), or decimal above 255. Decimal 300 is wide and
  // sends high byte 1, then low byte 44.
  const bool wide = (base == Base::hexadecimal && reg.size() > 4) || (base == Base::binary && reg.size() > 10) ||
                    (base == Base::decimal && value > 255);
  const QString address = hexAddressText(i2cTargetAddress());
  if (tavri_->cmdVersionNumber() > 0) {
    // Without a count the command would be malformed; the single-step form
    // below sends nothing then either.
    if (count.isEmpty()) return;
    const QString data = wide ? Hex8(qint64(value >> 8)) + Hex8(qint64(value & 255)) : Hex8(qint64(value));
    tavri_->sendSerial(QStringLiteral("I2C0 WHR ") + address + QStringLiteral(" 0 ") + count +
                           (wide ? QStringLiteral(" 2 ") : QStringLiteral(" 1 ")) + data,
                       tavriSerialCommManagerState::writeHexReadI2C);
    return;
  }
  // The older form passes the two halves as text padded to 8 in the base the register was typed
  // in. A narrow register instead passes 0 and the typed text, and the last argument tells which
  // form was used.
  if (wide)
    tavri_->readRegisterI2C(address, helper.generatePaddedNumericString(value >> 8, base, 8),
                            helper.generatePaddedNumericString(value & 255, base, 8), count, true);
  else
    tavri_->readRegisterI2C(address, QStringLiteral("0"), reg, count, false);
}
