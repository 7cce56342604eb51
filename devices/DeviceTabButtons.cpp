// The Device page's LED sliders and its Reset, Bootloader and Switch buttons.
#include "app/App.h"
#include "mainwindow/MainWindow.h"

namespace {
// After the reboot into the bootloader, the time its USB device needs to
// show up before the list is rebuilt.
constexpr int bootloaderSettleMs = 1500;
}  // namespace

void MainWindow::sldrRed_ValueChanged(QSlider*) {
  if (!tavri_) return;
  tavri_->setLEDRGB(sldrRed()->value(), sldrGreen()->value(), sldrBlue()->value());
}

void MainWindow::sldrGreen_ValueChanged(QSlider* sender) { sldrRed_ValueChanged(sender); }
void MainWindow::sldrBlue_ValueChanged(QSlider* sender) { sldrRed_ValueChanged(sender); }

void MainWindow::btnReset_Action(QPushButton*) {
  if (!tavri_) return;
  if (tavri_->pid == productids::zeru && bridgeStopsFirst(UartBridge::AfterStop::reset, [this] { resetAdapter(); }))
    return;
  resetAdapter();
}

void MainWindow::resetAdapter() {
  if (!tavri_) return;
  // The adapter leaves USB while it restarts: the rebuilt list waits for it.
  deviceCountBeforeReset = listedDeviceCount();
  const AdapterPtr adapter = tavri_;
  adapter->disconnect(QStringLiteral("+RESET"), *this);
}

void MainWindow::btnBtldr_Action(QPushButton*) {
  if (!tavri_) return;
  if (serialAdapterConnected() &&
      bridgeStopsFirst(UartBridge::AfterStop::bootloader, [this] { rebootIntoBootloader(); }))
    return;
  rebootIntoBootloader();
}

void MainWindow::rebootIntoBootloader() {
  if (!tavri_) return;
  deviceCountBeforeReset = listedDeviceCount();
  const AdapterPtr adapter = tavri_;
  // Not sent (the user has been told): the adapter stays as it is, listed.
  if (!adapter->disconnect(QStringLiteral("+BTLDR"), *this)) return;
  sleepGuiThread(bootloaderSettleMs);
  updateDeviceList();
}

void MainWindow::btnSwitchDap_Action(QPushButton* sender) {
  const QString caption = (sender ? sender : btnSwitchDap())->text();
  const bool toDap = caption.compare(QLatin1String("Switch to DAPLink"), Qt::CaseInsensitive) == 0;
  // The switch is asked for once the bridge has stopped, not a plain check.
  const auto switchFirmware = [this, toDap] { updateDeviceFirmware(false, true, toDap); };
  if (bridgeStopsFirst(UartBridge::AfterStop::firmware, switchFirmware)) return;
  switchFirmware();
}
