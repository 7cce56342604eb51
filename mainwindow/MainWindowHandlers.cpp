/*
 * Every handler below passes its own name, as __func__ gives it, and the control that raised it to
 * notePending, and drops every other argument. notePending forwards that pair to the static
 * pendingHandlerProbe when one is installed and does nothing otherwise. The probe therefore sees
 * each call in the order the events arrive, and can tell apart handlers that share a sender type.
 */
#include "mainwindow/MainWindow.h"

// Handlers whose behaviour belongs to the protocol, device, I2C, SPI, UART
// and IO-pin work. Each is bound already and only reports its call until its
// own implementation replaces it here. KeyDown handlers let every key through
// meanwhile.

std::function<void(const QString& handler, QObject* sender)> MainWindow::pendingHandlerProbe;

// Converting with fromLatin1 is enough because __func__ holds a plain ASCII identifier here, such
// as btnReset_Action; a null sender is passed through unchanged.
void MainWindow::notePending(const char* handler, QObject* sender) {
  // An empty std::function tests false, so with no probe installed the call is a no-op rather than
  // a bad_function_call.
  if (pendingHandlerProbe) pendingHandlerProbe(QString::fromLatin1(handler), sender);
}

// The list of line states is unnamed and never read; only the port that reported the change
// reaches the probe.
void MainWindow::COMPort_LineStateChanged(SerialPort* sender, QList<int>) { notePending(__func__, sender); }
void MainWindow::btnConnDisconn_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnRefresh_Action(QPushButton* sender) { notePending(__func__, sender); }
// The key text goes unused, so a probe can count key presses on the list but cannot tell which key
// was pressed.
bool MainWindow::cboHostAdapterList_KeyDown(QComboBox* sender, QString) { notePending(__func__, sender); return false; }
void MainWindow::sldrRed_ValueChanged(QSlider* sender) { notePending(__func__, sender); }
void MainWindow::sldrGreen_ValueChanged(QSlider* sender) { notePending(__func__, sender); }
void MainWindow::sldrBlue_ValueChanged(QSlider* sender) { notePending(__func__, sender); }
void MainWindow::btnCheckForFWUpdate_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnReset_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnBtldr_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnSwitchDap_Action(QPushButton* sender) { notePending(__func__, sender); }
// The three trailing arguments of the download result are dropped; the probe gets only the
// connection object.
void MainWindow::tavriCDN_FileReceived(URLConnection* sender, QString, int, QString) { notePending(__func__, sender); }
void MainWindow::disconnectTimer_Action(Timer* sender) { notePending(__func__, sender); }
void MainWindow::btnActivateSPI_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::rdoSPILSBFirst_Action(QRadioButton* sender) { notePending(__func__, sender); }
void MainWindow::rdoSPIMSBFirst_Action(QRadioButton* sender) { notePending(__func__, sender); }
void MainWindow::cboSPIBitsPerTransfer_Change(QComboBox* sender) { notePending(__func__, sender); }
void MainWindow::cboSPIMode_Change(QComboBox* sender) { notePending(__func__, sender); }
void MainWindow::cboSPIClockFreq_Change(QComboBox* sender) { notePending(__func__, sender); }
void MainWindow::cboSPITargetDevicePin_Change(QComboBox* sender) { notePending(__func__, sender); }
void MainWindow::cboSPITargetDevicePolarity_Change(QComboBox* sender) { notePending(__func__, sender); }
// Typing and applying are separate handlers: a probe sees a TextChange for each edit and an
// ApplyValue only when the field applies its value, both with the same field as sender.
void MainWindow::csDelayPre_TextChange(enhanceTextField* sender) { notePending(__func__, sender); }
void MainWindow::csDelayPre_ApplyValue(enhanceTextField* sender) { notePending(__func__, sender); }
void MainWindow::csDelayPost_TextChange(enhanceTextField* sender) { notePending(__func__, sender); }
void MainWindow::csDelayPost_ApplyValue(enhanceTextField* sender) { notePending(__func__, sender); }
bool MainWindow::txtSPITransfer_KeyDown(QPlainTextEdit* sender, QString) { notePending(__func__, sender); return false; }
void MainWindow::btnSPITransfer_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnSPITransferClear_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnSPISaveLog_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnSPIClearLog_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnActivateUART_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::txtUartBaudRate_ApplyValue(enhanceTextField* sender) { notePending(__func__, sender); }
void MainWindow::cboUARTDataBits_Change(QComboBox* sender) { notePending(__func__, sender); }
void MainWindow::cboUARTParity_Change(QComboBox* sender) { notePending(__func__, sender); }
void MainWindow::cboUARTStopBits_Change(QComboBox* sender) { notePending(__func__, sender); }
void MainWindow::btnUARTStartStop_Action(QPushButton* sender) { notePending(__func__, sender); }
bool MainWindow::txtUartTraffic_KeyDown(QPlainTextEdit* sender, QString) { notePending(__func__, sender); return false; }
void MainWindow::btnUARTSend_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnUARTClearLog_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnUARTSaveLog_Action(QPushButton* sender) { notePending(__func__, sender); }
