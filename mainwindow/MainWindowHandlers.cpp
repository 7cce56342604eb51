#include "mainwindow/MainWindow.h"

// Handlers whose behaviour belongs to the protocol, device, I2C, SPI, UART
// and IO-pin work. Each is bound already and only reports its call until its
// own implementation replaces it here. KeyDown handlers let every key through
// meanwhile.

std::function<void(const QString& handler, QObject* sender)> MainWindow::pendingHandlerProbe;

void MainWindow::notePending(const char* handler, QObject* sender) {
  if (pendingHandlerProbe) pendingHandlerProbe(QString::fromLatin1(handler), sender);
}

void MainWindow::btnActivateI2C_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::rdoI2CPullUpsDisabled_Action(QRadioButton* sender) { notePending(__func__, sender); }
void MainWindow::rdoI2CPullUpsEnabled_Action(QRadioButton* sender) { notePending(__func__, sender); }
bool MainWindow::txtI2CClockFreqKHz_KeyDown(enhanceTextField* sender, QString) { notePending(__func__, sender); return false; }
void MainWindow::txtI2CClockFreqKHz_ApplyValue(enhanceTextField* sender) { notePending(__func__, sender); }
bool MainWindow::txtI2CTargetDeviceAddress_KeyDown(enhanceTextField* sender, QString) { notePending(__func__, sender); return false; }
void MainWindow::txtI2CTargetDeviceAddress_ApplyValue(enhanceTextField* sender) { notePending(__func__, sender); }
void MainWindow::btnI2CScan_Action(QPushButton* sender) { notePending(__func__, sender); }
bool MainWindow::txtI2CBytesToRead_KeyDown(enhanceTextField* sender, QString) { notePending(__func__, sender); return false; }
void MainWindow::txtI2CBytesToRead_ApplyValue(enhanceTextField* sender) { notePending(__func__, sender); }
void MainWindow::btnI2CReadBytes_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnI2CWriteBytes_Action(QPushButton* sender) { notePending(__func__, sender); }
bool MainWindow::txtI2CWriteBytes_KeyDown(QPlainTextEdit* sender, QString) { notePending(__func__, sender); return false; }
void MainWindow::txtI2CWriteBytes_TextChange(QPlainTextEdit* sender) { notePending(__func__, sender); }
bool MainWindow::txtI2CReadRegisterAddress_KeyDown(enhanceTextField* sender, QString) { notePending(__func__, sender); return false; }
void MainWindow::txtI2CReadRegisterAddress_ApplyValue(enhanceTextField* sender) { notePending(__func__, sender); }
void MainWindow::btnI2CReadRegister_Action(QPushButton* sender) { notePending(__func__, sender); }
bool MainWindow::txtI2CReadRegBytesToRead_KeyDown(enhanceTextField* sender, QString) { notePending(__func__, sender); return false; }
void MainWindow::txtI2CReadRegBytesToRead_ApplyValue(enhanceTextField* sender) { notePending(__func__, sender); }
void MainWindow::btnI2CClearLog_Action(QPushButton* sender) { notePending(__func__, sender); }
void MainWindow::btnI2CSaveLog_Action(QPushButton* sender) { notePending(__func__, sender); }
