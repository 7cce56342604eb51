// The Device page's firmware results.
#include "app/App.h"
#include "app/Pictures.h"
#include "mainwindow/MainWindow.h"
#include "windows/AuxWindow.h"

// Draws the Device page's pinout picture over the canvas's full current width and height.
void MainWindow::DevicePinout_Paint(Canvas* sender, QPainter* g) {
  drawPictureStretched(g, imgTavriPinoutDeviceTab(), sender->width(), sender->height());
}
