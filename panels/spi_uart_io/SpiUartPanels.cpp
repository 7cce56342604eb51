// The SPI and UART pages' reply results.
#include "app/App.h"
#include "mainwindow/MainWindow.h"

void MainWindow::updateSPIPanel(QString kind, int status) {
  App::DebugLog(QStringLiteral("updateSPIPanel: kind = %1, status = %2").arg(kind).arg(status));
}

void MainWindow::updateUARTPanel(QString kind, int status, QString text) {
  App::DebugLog(QStringLiteral("updateUARTPanel: kind = %1, status = %2, text = %3").arg(kind).arg(status).arg(text));
}
