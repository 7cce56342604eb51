// The UART page's handlers: mode button, settings, the bridge and its
// traffic view.
#include <QScrollBar>

#include "app/App.h"
#include "mainwindow/HeldSetting.h"
#include "mainwindow/MainWindow.h"
#include "panels/LogExport.h"
#include "platform/KeyCodes.h"
#include "protocol/ReplyText.h"

namespace st = tavriSerialCommManagerState;

using replytext::equals;

namespace {
constexpr qint64 minBaud = 300;
constexpr qint64 maxBaud = 1000000;

// A setting goes out as the list shows it, but only a value the list offers:
// a typed text that names no row is not sent, and gives way to the chosen
// row's text once it is entered, which is sent then.
void sendUartSetting(tavriHostAdapter* adapter, QComboBox* setting, const QString& command, int state) {
  const QString text = setting->currentText();
  if (adapter && setting->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
    heldsetting::settle(setting, adapter->sendSerial(command + text, state) != nullptr);
}
}  // namespace

guiUtilities& MainWindow::numericHelper() {
  if (!guiHelper) openCreateNumericHelper();
  return *guiHelper;
}

QList<QWidget*> MainWindow::uartSettings() {
  return {txtUartBaudRate(), cboUARTDataBits(), cboUARTParity(), cboUARTStopBits()};
}

void MainWindow::setUartSettingsEnabled(bool enabled) {
  for (QWidget* setting : uartSettings()) setPageEnabled(setting, enabled);
}

void MainWindow::btnActivateUART_Action(QPushButton* sender) {
  if (!tavri_) return;
  const QString caption = sender ? sender->text() : btnActivateUART()->text();
  if (equals(caption, "Activate UART Mode")) {
    tavri_->switchOperationMode(QStringLiteral("UART"));
  } else if (equals(caption, "Deactivate UART Mode")) {
    if (!bridgeStopsFirstThenSwitchMode(QStringLiteral("IO"))) tavri_->switchOperationMode(QStringLiteral("IO"));
  }
}

void MainWindow::txtUartBaudRate_ApplyValue(enhanceTextField* sender) {
  enhanceTextField* field = sender ? sender : txtUartBaudRate();
  guiUtilities& helper = numericHelper();
  field->setText(helper.applyMinMaxLimits(field->text(), quint32(minBaud), quint32(maxBaud)));
  if (!tavri_) return;
  // The clamped entry is in range whatever base it was typed in; an entry
  // that is no number reads 0 and sends nothing.
  const qint64 rate = qint64(helper.convertMixedBaseStrToInt(field->text()));
  if (rate < minBaud || rate > maxBaud) return;
  if (rate != tavri_->uart0BaudRate) heldsetting::settle(field, tavri_->setUartBaudRate(rate));
}

void MainWindow::cboUARTDataBits_Change(QComboBox* sender) {
  sendUartSetting(tavri_.get(), sender, QStringLiteral("UART0 DATABITS "), st::setUARTDataBits);
}

void MainWindow::cboUARTParity_Change(QComboBox* sender) {
  sendUartSetting(tavri_.get(), sender, QStringLiteral("UART0 PARITY "), st::setUARTParity);
}

void MainWindow::cboUARTStopBits_Change(QComboBox* sender) {
  sendUartSetting(tavri_.get(), sender, QStringLiteral("UART0 STOPBITS "), st::setUARTStopBits);
}

// The caption shows the adapter's bridge as its UartBridge has it, and the
// press goes to that bridge: the bridge, not the page, decides what goes
// out.
void MainWindow::btnUARTStartStop_Action(QPushButton*) {
  if (!tavri_) return;
  if (tavri_->bridge().shownRunning())
    tavri_->bridge().stopPressed();
  else
    tavri_->bridge().startPressed();
}

// Typing never edits the traffic; Tab still moves the focus on.
bool MainWindow::txtUartTraffic_KeyDown(QPlainTextEdit*, QString key) { return key != QString(QChar(keys::Tab)); }

void MainWindow::appendUartTraffic(const QString& text) {
  TextArea* view = txtUartTraffic();
  // The text grows at its end only: replacing it whole on every append
  // would cost more the longer the traffic ran.
  view->appendText(text);
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

void MainWindow::btnUARTSend_Action(QPushButton*) {
  if (!tavri_) return;
  const QString typed = txtUartTransmit()->text();
  // The line ending goes out as its escape text, which the adapter turns
  // into the control characters on its UART.
  QString ending;
  if (rdoUartLineEndingN()->isChecked())
    ending = QStringLiteral("\\n");
  else if (rdoUartLineEndingR()->isChecked())
    ending = QStringLiteral("\\r");
  else if (rdoUartLineEndingRN()->isChecked())
    ending = QStringLiteral("\\r\\n");
  // Text that was not sent is neither shown as sent nor taken from the field.
  if (!tavri_->sendSerial(typed + ending, st::uartSendRaw)) return;
  appendUartTraffic(ending.isEmpty() ? typed : typed + QLatin1Char('\n'));
  txtUartTransmit()->clear();
}

void MainWindow::btnUARTClearLog_Action(QPushButton*) { txtUartTraffic()->clear(); }

void MainWindow::btnUARTSaveLog_Action(QPushButton*) {
  logexport::saveAs(QStringLiteral("Save UART Transaction Log As..."), QStringLiteral("UartLog"),
                    txtUartTraffic()->text());
}
