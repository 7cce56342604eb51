// The Device page's firmware results.
#include "app/App.h"
#include "app/Pictures.h"
#include "mainwindow/MainWindow.h"
#include "windows/AuxWindow.h"

void MainWindow::updateDeviceFirmware(bool silent, bool switchRequest, bool toDap) {
  App::DebugLog(QStringLiteral("updateDeviceFirmware: silent = %1, switch = %2, toDap = %3")
                    .arg(silent).arg(switchRequest).arg(toDap));
}

void MainWindow::DevicePinout_Paint(Canvas* sender, QPainter* g) {
  drawPictureStretched(g, imgTavriPinoutDeviceTab(), sender->width(), sender->height());
}
