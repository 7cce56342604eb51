// The main window's device list: rebuilt from discovery after every change.
#include "app/App.h"
#include "mainwindow/MainWindow.h"

void MainWindow::updateDeviceList() {
  connectedAdapter_ = 0;
  QComboBox* list = cboHostAdapterList();
  list->clear();
  list->setEditText(QString());
  // The previous adapter objects go with the old list.
  tavriHostAdapters_ = QList<AdapterPtr>();
  setConnectedAdapter(nullptr, 0);
  if (usbHidAdapters_) usbHidAdapters_->removeAll();
  else usbHidAdapters_.emplace();

  runDiscoveryPasses(
      deviceCountBeforeReset, *usbHidAdapters_, [this] { hidDiscoverAdaptersLinux(); },
      [this](int ms) { sleepGuiThread(ms); });

  for (int i = 0; i < usbHidAdapters_->count(); ++i) {
    const usbHidDevice record = usbHidAdapters_->at(i);
    AdapterPtr adapter = tavriHostAdapter::create(record.port(), record.serial(), record.productID, record.hasHid);
    bool inBootloader = false;
    const QString rowName = deviceRowName(record, &inBootloader);
    if (inBootloader) adapter->inBootloader = true;
    // Its wait after a final command is a wait of this window's GUI thread.
    adapter->sleep = [this](int ms) { sleepGuiThread(ms); };
    tavriHostAdapters_.append(adapter);
    setPageEnabled(btnConnDisconn(), true);
    list->addItem(rowName + QStringLiteral(" on ") + record.port());
    list->setEnabled(true);
  }
  App::DebugLog(QStringLiteral("updateDeviceList: devices listed = %1").arg(list->count()));
  if (list->count() > 0) {
    list->setCurrentIndex(0);
    setPageEnabled(btnConnDisconn(), true);
    checkSoftwareUpdate(true);
  }
}
