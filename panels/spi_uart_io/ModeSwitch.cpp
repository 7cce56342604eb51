// The operating-mode switch: the tabs follow the mode the adapter reports,
// and each IO pin row shows whether a bus holds its pin.
#include <QScopedValueRollback>

#include "app/App.h"
#include "mainwindow/HeldSetting.h"
#include "mainwindow/MainWindow.h"

namespace {

const QString kUnassigned = QStringLiteral("[This channel is currently unassigned.]");

QString assignedText(const char* busAndSignal) {
  return QStringLiteral("[This channel is currently assigned to %1.]").arg(QLatin1String(busAndSignal));
}

bool sameWord(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// What a pin row shows for the mode its list reads: the status alone for no
// mode ("----", or the "---" of no adapter), as when the window opens; a
// value line with Update for an input; a value line with Set High and Set
// Low for a digital output; the frequency and duty lines for PWM; a value
// line with the output slider for an analog output.
enum class RowView { noMode, input, digitalOut, pwm, analogOut };

// The one place a row's mode widgets are shown or hidden, whatever set its
// list: a mode the adapter reported, or the disconnect.
void showRowView(MainWindow& w, int pin, RowView view) {
  const QList<QWidget*> valueLine{w.lblValueTitleIO(pin), w.txtValueIO(pin), w.lblValueUnitsIO(pin)};
  QList<QWidget*> shown;
  switch (view) {
    case RowView::noMode:
      shown = {w.lblIOCtrlStatus(pin)};
      break;
    case RowView::input:
      shown = valueLine + QList<QWidget*>{w.btnUpdateValueIO(pin)};
      break;
    case RowView::digitalOut:
      shown = valueLine + QList<QWidget*>{w.btnSetHighIO(pin), w.btnSetLowIO(pin)};
      break;
    case RowView::pwm:
      shown = {w.lblFreqTitleIO(pin), w.sldPWMFreqIO(pin), w.txtPWMFreqIO(pin), w.lblPWMFreqUnitsIO(pin),
               w.lblDutyTitleIO(pin), w.sldPWMDutyIO(pin), w.txtPWMDutyIO(pin), w.lblPWMDutyUnitsIO(pin)};
      break;
    case RowView::analogOut:
      shown = valueLine + QList<QWidget*>{w.sldOutValueIO(pin)};
      break;
  }
  // Every mode widget inside the row's group.
  const QList<QWidget*> all{
      w.lblIOCtrlStatus(pin),  w.lblValueTitleIO(pin), w.btnSetHighIO(pin),  w.btnSetLowIO(pin),
      w.btnUpdateValueIO(pin), w.sldOutValueIO(pin),   w.txtValueIO(pin),    w.lblValueUnitsIO(pin),
      w.lblFreqTitleIO(pin),   w.sldPWMFreqIO(pin),    w.txtPWMFreqIO(pin),  w.lblPWMFreqUnitsIO(pin),
      w.lblDutyTitleIO(pin),   w.sldPWMDutyIO(pin),    w.txtPWMDutyIO(pin),  w.lblPWMDutyUnitsIO(pin)};
  for (QWidget* widget : all) widget->setVisible(shown.contains(widget));
}

}  // namespace

// Row marks. Taken: the bus holds the pin; free: the user may pick a mode;
// disconnected: no adapter.
void MainWindow::markPinTaken(int pin, const QString& statusText) {
  gpbIOCtrl(pin)->setEnabled(false);
  // Only a row the pin leaves is a change; the "---" of a fresh connection
  // stays, so no mode goes out for a pin the bus already holds.
  if (cboModeIO(pin)->currentIndex() != 0) cboModeIO(pin)->setCurrentIndex(0);
  setPageEnabled(cboModeIO(pin), false);
  lblIOCtrlStatus(pin)->setText(statusText);
  lblNameIO(pin)->setEnabled(false);
}

void MainWindow::markPinFree(int pin) {
  gpbIOCtrl(pin)->setEnabled(true);
  setPageEnabled(cboModeIO(pin), true);
  lblIOCtrlStatus(pin)->setText(kUnassigned);
  lblNameIO(pin)->setEnabled(true);
}

void MainWindow::markPinDisconnected(int pin) {
  gpbIOCtrl(pin)->setEnabled(false);
  setPageEnabled(cboModeIO(pin), false);
  cboModeIO(pin)->setEditText(QStringLiteral("---"));
  lblIOCtrlStatus(pin)->setText(kUnassigned);
  // The list reads no mode now: the row no longer shows the controls of
  // the adapter's mode, which the next adapter may not have.
  showRowView(*this, pin, RowView::noMode);
  lblNameIO(pin)->setEnabled(false);
}

void MainWindow::updateTabsBasedOnMode(QString mode) {
  App::DebugLog(QStringLiteral("updateTabsBasedOnMode param: ") + mode);
  const QList<QGroupBox*> i2cGroups{gpbI2CSettings(), gpbI2CTarget(), gpbI2CRead(), gpbI2CReadRegister(),
                                    gpbI2CWrite()};
  const QList<QGroupBox*> spiGroups{gpbSPISettings(), gpbSPITargetDevice(), gpbSPITransfer()};
  auto enable = [](const QList<QGroupBox*>& groups, bool on) {
    for (QGroupBox* g : groups) g->setEnabled(on);
  };
  auto captions = [this](const char* i2c, const char* spi, const char* uart) {
    btnActivateI2C()->setText(QLatin1String(i2c));
    btnActivateSPI()->setText(QLatin1String(spi));
    btnActivateUART()->setText(QLatin1String(uart));
  };
  const std::shared_ptr<tavriHostAdapter> adapter = tavri_;  // queries only with an adapter

  if (sameWord(mode, "DISCONNECT")) {
    for (QPushButton* b : {btnReset(), btnBtldr(), btnCheckForFWUpdate(), btnSwitchDap()}) setPageEnabled(b, false);
    captions("Activate I2C Mode", "Activate SPI Mode", "Activate UART Mode");
    enable(i2cGroups, false);
    enable(spiGroups, false);
    gpbUARTSettings()->setEnabled(false);
    gpbUartBridge()->setEnabled(false);
    for (int pin = 0; pin < 5; ++pin) markPinDisconnected(pin);
  } else if (sameWord(mode, "IO")) {
    captions("Activate I2C Mode", "Activate SPI Mode", "Activate UART Mode");
    enable(i2cGroups, false);
    enable(spiGroups, false);
    gpbUARTSettings()->setEnabled(false);
    gpbUartBridge()->setEnabled(false);
    for (int pin = 0; pin < 5; ++pin) markPinFree(pin);
    if (adapter) adapter->getIOpinOpMode(0);
  } else if (sameWord(mode, "SPI")) {
    captions("Activate I2C Mode", "Deactivate SPI Mode", "Activate UART Mode");
    enable(spiGroups, true);
    enable(i2cGroups, false);
    gpbUARTSettings()->setEnabled(false);
    gpbUartBridge()->setEnabled(false);
    updateIOPinChipSelect(cboSPITargetDevicePin()->currentIndex());
    const std::pair<int, const char*> busPins[] = {{2, "SPI (MISO)"}, {3, "SPI (SCK)"}, {4, "SPI (MOSI)"}};
    for (const auto& [pin, signal] : busPins) {
      updateIOpinMode(pin, QStringLiteral("Unassigned"));
      markPinTaken(pin, assignedText(signal));
    }
    if (adapter) {
      adapter->getSPIFrequencyKHz();
      adapter->getSPIBitOrder();
      adapter->getSPIMode();
      adapter->getSPITXBits();
      applySPIChipSelect();
    }
  } else if (sameWord(mode, "I2C")) {
    captions("Deactivate I2C Mode", "Activate SPI Mode", "Activate UART Mode");
    enable(spiGroups, false);
    gpbUARTSettings()->setEnabled(false);
    gpbUartBridge()->setEnabled(false);
    gpbI2CSettings()->setEnabled(true);
    gpbI2CTarget()->setEnabled(true);
    for (QGroupBox* g : {gpbI2CRead(), gpbI2CReadRegister(), gpbI2CWrite()}) g->setEnabled(false);
    markPinTaken(0, assignedText("I2C (SDA)"));
    markPinTaken(2, assignedText("I2C (SCL)"));
    markPinFree(3);
    markPinFree(4);
    if (adapter) adapter->getI2CFrequencyKHz();
  } else if (sameWord(mode, "UART")) {
    captions("Activate I2C Mode", "Activate SPI Mode", "Deactivate UART Mode");
    gpbUARTSettings()->setEnabled(true);
    enable(spiGroups, false);
    enable(i2cGroups, false);
    markPinTaken(3, assignedText("UART (RX)"));
    markPinTaken(4, assignedText("UART (TX)"));
    markPinFree(0);
    markPinFree(2);
    if (adapter) adapter->getUartBaudRate();
  }
}

void MainWindow::updateIOPinChipSelect(int pinNumber) {
  App::DebugLog(QStringLiteral("updateIOPinChipSelect"));
  const int chipSelect = pinNumber >= 1 ? pinNumber : 0;
  const int other = pinNumber >= 1 ? 0 : 1;
  updateIOpinMode(chipSelect, QStringLiteral("Unassigned"));
  gpbIOCtrl(chipSelect)->setEnabled(false);
  setPageEnabled(cboModeIO(chipSelect), false);
  lblIOCtrlStatus(chipSelect)->setText(assignedText("SPI (CS)"));
  lblNameIO(chipSelect)->setEnabled(false);
  updateIOpinMode(other, QStringLiteral("Unassigned"));
  markPinFree(other);
}

void MainWindow::updateIOpinMode(int pinNumber, QString mode) {
  App::DebugLog(QStringLiteral("updateIOpinMode: pinNumber = %1, mode = %2").arg(pinNumber).arg(mode));
  if (pinNumber < 0 || pinNumber > 4) return;
  static const char* const words[] = {"Unassigned", "DIN", "DOUT", "PWM", "AIN", "AOUT"};
  int word = -1;
  for (int i = 0; i < 6 && word < 0; ++i)
    if (sameWord(mode, words[i])) word = i;
  if (word < 0) return;

  const int pin = pinNumber;
  QComboBox* combo = cboModeIO(pin);
  const int row = combo->currentIndex();
  // The list shows a reported mode: its row, and the row's text where it
  // still reads "---" from the last disconnect. Either change runs the
  // combo's change handling, which sends nothing back: the adapter has
  // that mode, and sending it again would undo a pick made since.
  auto selectRow = [this, combo](int r) {
    heldsetting::holdRow(combo, r);
    if (combo->currentIndex() == r && combo->currentText() == combo->itemText(r)) return;
    const QScopedValueRollback<bool> reported(showingReportedMode_, true);
    combo->setCurrentIndex(r);
  };
  // The two input views: a value line with Update, pressed once to read it.
  auto showInput = [&](int inputRow) {
    selectRow(inputRow);
    lblValueTitleIO(pin)->setText(QStringLiteral("Value"));
    showRowView(*this, pin, RowView::input);
    btnUpdateValueIO(pin)->click();
  };

  switch (word) {
    case 0: {  // Unassigned
      // No mode to show: only a row the pin leaves is a change, as for a
      // pin a bus takes.
      heldsetting::holdRow(combo, 0);
      if (row != 0) combo->setCurrentIndex(0);
      QLabel* status = lblIOCtrlStatus(pin);
      status->setText(kUnassigned);
      QFont f = status->font();
      f.setItalic(true);
      status->setFont(f);
      showRowView(*this, pin, RowView::noMode);
      break;
    }
    case 1:  // DIN
      if (row == 0) {
        // The list stays on no mode, and so does the row.
        heldsetting::holdRow(combo, 0);
        showRowView(*this, pin, RowView::noMode);
        lblValueTitleIO(pin)->setText(QStringLiteral("Value"));
        break;
      }
      showInput(1);
      break;
    case 2:  // DOUT
      selectRow(2);
      lblValueTitleIO(pin)->setText(QStringLiteral("Output"));
      showRowView(*this, pin, RowView::digitalOut);
      if (tavri_) tavri_->getIOpinValue(pin);
      break;
    case 3:  // PWM
      selectRow(3);
      txtPWMFreqIO(pin)->setText(QString::number(sldPWMFreqIO(pin)->value()));
      txtPWMDutyIO(pin)->setText(QString::number(sldPWMDutyIO(pin)->value()));
      showRowView(*this, pin, RowView::pwm);
      break;
    case 4:  // AIN
      showInput(4);
      break;
    case 5:  // AOUT
      selectRow(3);
      lblValueTitleIO(pin)->setText(QStringLiteral("Value"));
      txtValueIO(pin)->setText(QString::number(sldOutValueIO(pin)->value()));
      showRowView(*this, pin, RowView::analogOut);
      break;
  }
}

void MainWindow::updateIOPinValue(int pinNumber, QString value) {
  App::DebugLog(QStringLiteral("MainWindow.updateIOPinValue: pinNumber = %1, value = %2").arg(pinNumber).arg(value));
  if (pinNumber < 0 || pinNumber > 4) return;
  const QStringList parts = value.split(QLatin1Char(' '));
  txtValueIO(pinNumber)->setText(parts.size() >= 2 ? parts[1] : value);
}
