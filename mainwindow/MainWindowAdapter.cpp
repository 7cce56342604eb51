// The main window as the protocol sees it: the command queue, the sender
// thread, the receive framing and the update methods the replies call.
#include "app/App.h"
#include "mainwindow/HeldSetting.h"
#include "mainwindow/MainWindow.h"

#include <QDateTime>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

serialQueue& MainWindow::commandQueue() {
  // Open makes the queue; anything that needs it earlier gets it made now
  // rather than a dangling reference.
  if (!commandQueue_) openCreateCommandQueue();
  return *commandQueue_;
}

void MainWindow::COMPort_DataAvailable(SerialPort*) { framing_.COMPort_DataAvailable(); }

void MainWindow::pollTimer_Action(Timer*) { framing_.pollTimer_Action(); }

void MainWindow::pollTimerOff() {
  if (Timer* t = pollTimer()) t->setMode(Timer::ModeOff);
}

void MainWindow::pollTimerStartSingleShot() {
  if (Timer* t = pollTimer()) {
    t->setTimerType(Qt::PreciseTimer);
    t->setMode(Timer::ModeSingle);
  }
}

void MainWindow::setModeFooterText(QString text) {
  if (QLabel* l = lblModeFooter()) l->setText(text);
}

int MainWindow::spiChipSelectRow() {
  QComboBox* c = cboSPITargetDevicePin();
  return c ? c->currentIndex() : -1;
}

void MainWindow::disableI2CTargetGroups() {
  for (QGroupBox* g : {gpbI2CRead(), gpbI2CReadRegister(), gpbI2CWrite()})
    if (g) g->setEnabled(false);
}

void MainWindow::disconnect(QString finalCommand) {
  if (QPushButton* b = btnConnDisconn()) {
    b->setText(QStringLiteral("Connect"));
    setPageEnabled(b, false);
  }
  btnRefresh()->setEnabled(true);
  tabMain()->setEnabled(true);
  for (QLabel* l : {txtFWVersion(), txtHWVersion(), txtCMDVersion()}) l->setText(QString());
  if (commandThread_) commandThread_->stop();
  if (tavri_ && tavri_->activeSequence) tavri_->activeSequence->endSequence();
  commandQueue().removeAll();
  // Whatever path ends the connection, the port is let go with it (once the
  // sender no longer writes to it): another program may open it next.
  closeCOMPort();
  lblModeFooter()->setText(QStringLiteral("Mode: Disconnected"));
  for (QPushButton* b : {btnCheckForFWUpdate(), btnReset(), btnBtldr(), btnSwitchDap()}) setPageEnabled(b, false);
  // Nothing of the connection is under way any more: the window shows so,
  // whatever the adapter still holds.
  if (tavri_) tavri_->userEndingDisconnected();
  showUnderway(UnderwaySet{});
  // After a reboot into the bootloader its caller rebuilds the list, once
  // the bootloader has had time to show up.
  if (finalCommand.compare(finalcommand::intoBootloader, Qt::CaseInsensitive) != 0) updateDeviceList();
}

void MainWindow::setVersionLabels(QString fw, QString hw, QString cmd) {
  txtFWVersion()->setText(fw);
  txtHWVersion()->setText(hw);
  txtCMDVersion()->setText(cmd);
}

void MainWindow::resetLEDSliders() {
  for (QSlider* s : {sldrRed(), sldrGreen(), sldrBlue()}) s->setValue(0);
}

void MainWindow::enableDeviceButtons() {
  for (QPushButton* b : {btnCheckForFWUpdate(), btnReset(), btnBtldr()}) setPageEnabled(b, true);
}

void MainWindow::enableSwitchDapButton(QString caption) {
  btnSwitchDap()->setText(caption);
  setPageEnabled(btnSwitchDap(), true);
}

void MainWindow::setSPIChipSelectRow(int row) { cboSPITargetDevicePin()->setCurrentIndex(row); }
QString MainWindow::spiChipSelectText() { return cboSPITargetDevicePin()->currentText(); }
QString MainWindow::spiChipSelectPolarityText() { return cboSPITargetDevicePolarity()->currentText(); }
QString MainWindow::spiChipSelectDelayPreText() { return csDelayPre()->text(); }
QString MainWindow::spiChipSelectDelayPostText() { return csDelayPost()->text(); }
void MainWindow::selectSPIClockRow(int row) {
  // The adapter's clock, whatever becomes of the setting the change sends.
  heldsetting::holdRow(cboSPIClockFreq(), row);
  cboSPIClockFreq()->setCurrentIndex(row);
}
QString MainWindow::spiTransferText() { return txtSPITransfer()->toPlainText(); }

void MainWindow::appendSPITransactionLog(QString text) {
  QPlainTextEdit* log = txtSPITransactionLog();
  QTextCursor end(log->document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
}

int MainWindow::spiTransactionLogEndLine() {
  QPlainTextEdit* log = txtSPITransactionLog();
  return log->document()->findBlock(log->document()->characterCount() - 1).blockNumber();
}

void MainWindow::setSPITransactionLogFirstVisibleLine(int line) {
  QPlainTextEdit* log = txtSPITransactionLog();
  QTextDocument* doc = log->document();
  QScrollBar* bar = log->verticalScrollBar();
  // The view's scroll bar counts screen lines, which wrapping makes more
  // than the text's lines: the text line goes to the top by its first
  // screen line.
  const QTextBlock top = doc->findBlockByNumber(line);
  bar->setValue(top.isValid() ? top.firstLineNumber() : 0);
  // A newest record taller than the view is scrolled on until its last line
  // of text is in view.
  QTextBlock last = doc->lastBlock();
  while (last.previous().isValid() && last.text().isEmpty()) last = last.previous();
  QTextCursor end(last);
  end.movePosition(QTextCursor::EndOfBlock);
  while (log->cursorRect(end).bottom() >= log->viewport()->height() && bar->value() < bar->maximum())
    bar->setValue(bar->value() + 1);
}

void MainWindow::addI2CTransactionLogRow(QString address, QString readWrite, QString length, QString data) {
  Listbox* log = lstI2CTransactionLog();
  const int row = log->AddRow({QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), address,
                               readWrite, length, data});
  log->setSelectedRowIndex(row);
}

bool MainWindow::i2cAddress7bitSelected() { return rdoAddress7bit()->isChecked(); }
void MainWindow::showUartBridge(bool running) {
  btnUARTStartStop()->setText(UartBridge::caption(running));
  gpbUartBridge()->setEnabled(running);
  setUartSettingsEnabled(!running);
}

void MainWindow::setConnectedAdapter(std::shared_ptr<tavriHostAdapter> adapter, qint64 position) {
  tavri_ = std::move(adapter);
  connectedAdapter_ = tavri_ ? position : 0;
  // The page shows this adapter's bridge; with none connected, none runs.
  showAdapter(tavri_.get());
  if (tavri_) holdSettingsShown();
}

void MainWindow::holdSettingsShown() {
  QList<QWidget*> settings{sldrRed(),
                           sldrGreen(),
                           sldrBlue(),
                           cboSPIClockFreq(),
                           rdoSPIMSBFirst(),
                           cboSPIBitsPerTransfer(),
                           cboSPIMode(),
                           cboSPITargetDevicePin(),
                           cboSPITargetDevicePolarity(),
                           csDelayPre(),
                           csDelayPost(),
                           txtI2CClockFreqKHz(),
                           rdoI2CPullUpsDisabled()};
  settings << uartSettings();
  for (int pin = 0; pin < 5; ++pin)
    settings << cboModeIO(pin) << sldOutValueIO(pin) << sldPWMDutyIO(pin) << sldPWMFreqIO(pin);
  for (QWidget* control : settings) heldsetting::hold(control);
}
