// The I2C page's reply results.
#include "app/App.h"
#include "mainwindow/MainWindow.h"

void MainWindow::updateI2CPanel(QString kind, int status) {
  // The I2C workbench shows these results; until it does, they are logged.
  App::DebugLog(QStringLiteral("updateI2CPanel: kind = %1, status = %2").arg(kind).arg(status));
}
