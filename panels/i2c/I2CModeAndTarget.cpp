// The top of the I2C page: the mode button, the bus clock and pull-ups, the
// target address with its check, and the bus scan.
#include <limits>

#include "app/App.h"
#include "mainwindow/HeldSetting.h"
#include "mainwindow/MainWindow.h"
#include "panels/i2c/I2CScanResultsWindow.h"
#include "protocol/ReplyText.h"

using replytext::equals;

namespace {

using Filter = guiUtilities::keystrokeFIlters;


// The target field's value. Text that starts with "0x" is hexadecimal; any
// other text is decimal, read up to where a "0x" stands (so "50x" reads 5).
// "0b" is no prefix here: its 0 is a digit and the b ends the number. Only a
// decimal text with a minus sign is below 0; a number too large to hold, or
// one beyond the signed range, reads as the largest value, so the clamps
// take it as too large rather than as the address 0.
qint64 addressFieldValue(const QString& text, const guiUtilities& helper) {
  qsizetype start = 0;
  while (start < text.size() && text[start] == u' ') ++start;
  const qsizetype hexAt = text.indexOf(QLatin1String("0x"), 0, Qt::CaseInsensitive);
  const bool hex = hexAt >= 0 && hexAt == start;
  QString number = text;
  if (!hex) {
    number = hexAt >= 0 ? text.left(hexAt) : text;
    const qsizetype binaryAt = number.indexOf(QLatin1String("0b"), 0, Qt::CaseInsensitive);
    if (binaryAt >= 0) number = number.left(binaryAt + 1);
  }
  const guiUtilities::NumberReading reading = helper.readMixedBaseNumber(number);
  constexpr qint64 largest = std::numeric_limits<qint64>::max();
  if (reading.tooLarge) return largest;
  const bool negative = !hex && start < number.size() && number[start] == u'-';
  if (negative) return qint64(reading.value);
  return reading.value > quint64(largest) ? largest : qint64(reading.value);
}

}  // namespace

quint64 MainWindow::i2cTargetAddress() {
  // Values outside 0 to 255 can only come from pasted text never applied;
  // they go out as the field's check would clamp them, never as a wrapped
  // number or as the general-call address for a number too large to hold.
  const qint64 value =
      qBound(qint64(0), addressFieldValue(txtI2CTargetDeviceAddress()->text(), numericHelper()), qint64(255));
  return rdoAddress7bit()->isChecked() ? quint64(value) << 1 : quint64(value);
}

void MainWindow::btnActivateI2C_Action(QPushButton*) {
  if (!tavri_) return;
  const QString caption = btnActivateI2C()->text();
  if (equals(caption, "Activate I2C Mode")) {
    // The mode command follows once the adapter has confirmed the stop.
    if (!bridgeStopsFirstThenSwitchMode(QStringLiteral("I2C"))) tavri_->switchOperationMode(QStringLiteral("I2C"));
  } else if (equals(caption, "Deactivate I2C Mode")) {
    // Shown once the switch is on its way: a switch not sent leaves the
    // pull-ups as the adapter has them.
    if (!tavri_->switchOperationMode(QStringLiteral("IO"))) return;
    rdoI2CPullUpsDisabled()->setChecked(true);
    heldsetting::hold(rdoI2CPullUpsDisabled());
  }
}

// Each radio asks for its state only when the adapter last reported the other.
void MainWindow::rdoI2CPullUpsDisabled_Action(QRadioButton*) {
  if (tavri_ && tavri_->i2c0PullEnabled == 1)
    heldsetting::settle(rdoI2CPullUpsDisabled(), tavri_->setI2CPullUps(QStringLiteral("DIS")));
}

void MainWindow::rdoI2CPullUpsEnabled_Action(QRadioButton*) {
  if (tavri_ && tavri_->i2c0PullEnabled == 0)
    heldsetting::settle(rdoI2CPullUpsEnabled(), tavri_->setI2CPullUps(QStringLiteral("EN")));
}

bool MainWindow::txtI2CClockFreqKHz_KeyDown(enhanceTextField*, QString key) {
  return numericHelper().FilterKeyDown(key, Filter::decimalDigits);
}

void MainWindow::txtI2CClockFreqKHz_ApplyValue(enhanceTextField*) {
  enhanceTextField* field = txtI2CClockFreqKHz();
  field->setText(numericHelper().applyMinMaxLimits(field->text(), 100, 3400));
  if (field->text().isEmpty()) {
    // An emptied field is no clock: asking the adapter for 0 Hz would stop
    // the bus. The field shows the clock in use again instead.
    if (tavri_) field->setText(QString::number(tavri_->i2c0FreqKHz));
    return;
  }
  const qint64 kHz = qint64(numericHelper().convertMixedBaseStrToInt(field->text()));
  if (tavri_ && kHz != tavri_->i2c0FreqKHz) heldsetting::settle(field, tavri_->setI2CFrequencyKHz(kHz));
}

bool MainWindow::txtI2CTargetDeviceAddress_KeyDown(enhanceTextField*, QString key) {
  return numericHelper().FilterKeyDown(key, Filter::hexDigits);
}

void MainWindow::txtI2CTargetDeviceAddress_ApplyValue(enhanceTextField*) { isEnabledI2CReadWriteFuncs(); }

void MainWindow::isEnabledI2CReadWriteFuncs() {
  enhanceTextField* field = txtI2CTargetDeviceAddress();
  const bool hex = field->text().contains(QLatin1String("0x"), Qt::CaseInsensitive);
  qint64 value = addressFieldValue(field->text(), numericHelper());
  if (value < 0) {
    field->setText(hex ? QStringLiteral("0x00") : QStringLiteral("0"));
    value = 0;
  } else if (value > 255) {
    field->setText(hex ? QStringLiteral("0xFF") : QStringLiteral("255"));
    value = 255;
  }
  App::DebugLog(QStringLiteral("txtI2CTargetDeviceAddress: value = ") + QString::number(value));
  if (value >= 1) btnI2CScan()->setText(QStringLiteral("Scan Bus For Device at ") + field->text());
  if (field->text().isEmpty()) {
    btnI2CScan()->setText(QStringLiteral("Scan Entire Bus..."));
    disableI2CTargetGroups();
  }
}

void MainWindow::btnI2CScan_Action(QPushButton*) {
  if (!tavri_) return;
  if (txtI2CTargetDeviceAddress()->text().isEmpty()) {
    App::DebugLog(QStringLiteral("btnI2CScan entire bus"));
    tavri_->scanI2C(QString());
    return;
  }
  const QString address = QString::number(i2cTargetAddress());
  App::DebugLog(QStringLiteral("btnI2CScan: value = ") + address);
  tavri_->scanI2C(address);
}
