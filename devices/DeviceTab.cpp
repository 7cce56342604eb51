// The Device page's firmware results.
#include "app/App.h"
#include "mainwindow/MainWindow.h"

void MainWindow::updateDeviceFirmware(bool silent, bool switchRequest, bool toDap) {
  App::DebugLog(QStringLiteral("updateDeviceFirmware: silent = %1, switch = %2, toDap = %3")
                    .arg(silent).arg(switchRequest).arg(toDap));
}
