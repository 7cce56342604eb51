// Discovery as the main window runs it, and the device list's own controls.
#include <QThread>

#include "mainwindow/MainWindow.h"
#include "platform/HidDeviceList.h"
#include "platform/KeyCodes.h"
#include "platform/ProcessRunner.h"
#include "platform/SerialPortList.h"

void MainWindow::hidDiscoverAdaptersLinux() {
  if (!usbHidAdapters_) usbHidAdapters_.emplace();
  const LinuxDiscovery discovery{SerialPortList::instance(), ProcessRunner::instance(), HidDeviceList::instance()};
  discovery.pass(*usbHidAdapters_);
}

qint64 MainWindow::indexOfHidAdapters(const QString& serial) const {
  return usbHidAdapters_ ? usbHidAdapters_->indexOf(serial) + 1 : 0;
}

void MainWindow::sleepGuiThread(int ms) {
  if (guiSleep) guiSleep(ms);
  else QThread::msleep(static_cast<unsigned long>(ms));
}

void MainWindow::btnRefresh_Action(QPushButton*) {
  setPageEnabled(btnConnDisconn(), false);
  btnRefresh()->setEnabled(false);
  deviceCountBeforeReset = listedDeviceCount();
  updateDeviceList();
  btnRefresh()->setEnabled(true);
  setPageEnabled(btnConnDisconn(), true);
}

// Rows only ever come from discovery: every key is consumed but Tab, which
// moves the focus on (and Shift+Tab back), so the keyboard is never caught in
// the list.
bool MainWindow::cboHostAdapterList_KeyDown(QComboBox*, QString key) { return key != QChar(keys::Tab); }
