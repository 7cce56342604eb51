// The device list and the software update check of the main window.
#include "app/App.h"
#include "mainwindow/MainWindow.h"

void MainWindow::updateDeviceList() {
  // Start from scratch: no connected adapter, no rows.
  setConnectedAdapter(nullptr, 0);
  if (QComboBox* list = cboHostAdapterList()) list->clear();
  App::DebugLog(QStringLiteral("updateDeviceList: no adapter discovery on this build"));
}
