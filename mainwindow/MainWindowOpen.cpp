// The main window's opening and shut-down steps that reach into the protocol
// and the device list. They are virtual so that tests can watch the order.
#include "app/App.h"
#include "mainwindow/MainWindow.h"

void MainWindow::openCreateNumericHelper() { guiHelper = std::make_unique<guiUtilities>(); }

void MainWindow::openShowDisconnectedTabs() { updateTabsBasedOnMode(QStringLiteral("DISCONNECT")); }

void MainWindow::openCreateCommandQueue() {
  if (!commandQueue_) commandQueue_ = std::make_unique<serialQueue>();
}

// The sender is made stopped; connect starts it. (Its priority is the
// system's default: the thread only writes short lines and waits.)
void MainWindow::openCreateSenderThread() {
  if (!commandThread_) commandThread_ = std::make_unique<serialThread>(commandQueue());
}

void MainWindow::openBuildDeviceList() { updateDeviceList(); }

void MainWindow::joinSenderThread() {
  if (commandThread_) commandThread_->stop();
}
