// Discovery as the main window runs it, and the device list's own controls.
#include <QThread>

#include "app/App.h"
#include "devices/WindowsDiscovery.h"
#include "mainwindow/MainWindow.h"
#include "platform/HidDeviceList.h"
#include "platform/KeyCodes.h"
#include "platform/ProcessRunner.h"
#include "platform/Seams.h"
#include "platform/SerialPortList.h"

void MainWindow::hidDiscoverAdaptersLinux() {
  if (!usbHidAdapters_) usbHidAdapters_.emplace();
  const LinuxDiscovery discovery{SerialPortList::instance(), ProcessRunner::instance(), HidDeviceList::instance()};
  discovery.pass(*usbHidAdapters_);
}

void MainWindow::hidDiscoverAdapters() {
  WindowsDevicePlatform* platform = WindowsDevicePlatform::instance();
  if (!platform) {
    App::DebugLog(QStringLiteral("hidDiscoverAdapters: no Windows device lists on this host"));
    return;
  }
  if (!usbHidAdapters_) usbHidAdapters_.emplace();
  usbHidDeviceCollection& records = *usbHidAdapters_;
  windowsDiscoveryThread discovery(*platform, [&records](const usbHidDevice& record, const std::string& serial) {
    records.add(record, QString::fromStdString(serial));
  });
  discovery.start();
  // The GUI thread waits for the pass and shows what it reports meanwhile.
  bool finished = false;
  do {
    finished = discovery.waitFinished(10);
    for (const std::string& text : discovery.takeMessages()) seams::MsgBox(QString::fromStdString(text));
  } while (!finished);
}

qint64 MainWindow::indexOfHidAdapters(const QString& serial) const {
  return usbHidAdapters_ ? usbHidAdapters_->indexOf(serial) + 1 : 0;
}

void MainWindow::sleepGuiThread(int ms) {
  if (guiSleep) guiSleep(ms);
  else QThread::msleep(static_cast<unsigned long>(ms));
}

void MainWindow::btnRefresh_Action(QPushButton*) {
  btnConnDisconn()->setEnabled(false);
  btnRefresh()->setEnabled(false);
  deviceCountBeforeReset = listedDeviceCount();
  updateDeviceList();
  btnRefresh()->setEnabled(true);
  btnConnDisconn()->setEnabled(true);
}

// Rows only ever come from discovery: every key is consumed but Tab, which
// moves the focus on (and Shift+Tab back), so the keyboard is never caught in
// the list.
bool MainWindow::cboHostAdapterList_KeyDown(QComboBox*, QString key) { return key != QChar(keys::Tab); }
