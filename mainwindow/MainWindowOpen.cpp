// Calls from the main window's opening, Exit and close into work that lives
// in other subsystems (numeric entry, protocol, discovery, mode switch). Each
// is a seam that the merge wires to the real thing; until then it only says
// that it ran.
#include "app/App.h"
#include "mainwindow/MainWindow.h"

// Wire: guiHelper = new guiUtilities.
void MainWindow::openCreateNumericHelper() { App::DebugLog(QStringLiteral("Event_Open: guiHelper not wired")); }

// Wire: updateTabsBasedOnMode("DISCONNECT") (it logs this same line itself).
void MainWindow::openShowDisconnectedTabs() {
  App::DebugLog(QStringLiteral("updateTabsBasedOnMode param: DISCONNECT"));
}

// Wire: commandQueue = new serialQueue.
void MainWindow::openCreateCommandQueue() { App::DebugLog(QStringLiteral("Event_Open: commandQueue not wired")); }

// Wire: commandThread = new serialThread, priority 1, not started.
void MainWindow::openCreateSenderThread() { App::DebugLog(QStringLiteral("Event_Open: commandThread not wired")); }

// Wire: updateDeviceList().
void MainWindow::openBuildDeviceList() { App::DebugLog(QStringLiteral("Event_Open: updateDeviceList not wired")); }

// Wire: the connected adapter `tavri` behind UartBridgeStopTarget; nullptr while none is connected.
UartBridgeStopTarget* MainWindow::bridgeStopTarget() { return nullptr; }

// Wire: stop and join commandThread (it ends its loop once App::isExit is set).
void MainWindow::joinSenderThread() {}

// Wire: the software update check of the discovery and update work.
bool MainWindow::checkSoftwareUpdate(bool silent) {
  App::DebugLog(QStringLiteral("checkSoftwareUpdate: not wired, silent = ") + (silent ? "True" : "False"));
  return true;
}
