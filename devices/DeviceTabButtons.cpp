// The Device page's LED sliders and its Reset, Bootloader and Switch buttons.
#include "app/App.h"
#include "mainwindow/HeldSetting.h"
#include "mainwindow/MainWindow.h"

namespace {
// After the reboot into the bootloader, the time its USB device needs to
// show up before the list is rebuilt.
constexpr int bootloaderSettleMs = 1500;
}  // namespace

void MainWindow::sldrRed_ValueChanged(QSlider* sender) {
  if (!tavri_) return;
  heldsetting::settle(sender ? sender : sldrRed(),
                      tavri_->setLEDRGB(sldrRed()->value(), sldrGreen()->value(), sldrBlue()->value()));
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
  if (tavri_) restartAdapter(finalcommand::reset);
}

void MainWindow::btnBtldr_Action(QPushButton*) {
  if (!tavri_) return;
  if (serialAdapterConnected() &&
      bridgeStopsFirst(UartBridge::AfterStop::bootloader, [this] { rebootIntoBootloader(); }))
    return;
  rebootIntoBootloader();
}

void MainWindow::rebootIntoBootloader() {
  if (!tavri_ || !restartAdapter(finalcommand::intoBootloader)) return;
  sleepGuiThread(bootloaderSettleMs);
  updateDeviceList();
}

bool MainWindow::restartAdapter(const QString& finalCommand) {
  // The adapter leaves USB while it restarts: the rebuilt list waits for it.
  const qint64 countBefore = deviceCountBeforeReset;
  deviceCountBeforeReset = listedDeviceCount();
  const AdapterPtr adapter = tavri_;
  if (adapter->disconnect(finalCommand, *this)) return true;
  // Not sent (the user has been told): the adapter stays as it is, listed,
  // and no rebuild waits for it to come back from a restart.
  deviceCountBeforeReset = countBefore;
  return false;
}

void MainWindow::btnSwitchDap_Action(QPushButton* sender) {
  const QString caption = (sender ? sender : btnSwitchDap())->text();
  const bool toDap = caption.compare(QLatin1String("Switch to DAPLink"), Qt::CaseInsensitive) == 0;
  // The switch is asked for once the bridge has stopped, not a plain check.
  const auto switchFirmware = [this, toDap] { updateDeviceFirmware(false, true, toDap); };
  if (bridgeStopsFirst(UartBridge::AfterStop::firmware, switchFirmware)) return;
  switchFirmware();
}
