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

namespace {

// The connected adapter as the Exit button's bridge stop sees it.
class AdapterBridgeStop : public UartBridgeStopTarget {
 public:
  explicit AdapterBridgeStop(std::shared_ptr<tavriHostAdapter> adapter) : adapter_(std::move(adapter)) {}
  void setActivateModeAfterUARTBridgeStop(const QString& action) override {
    adapter_->ActivateModeAfterUARTBridgeStop = action;
  }
  void sendSerial(const QString& command, int stateTag) override {
    adapter_->sendSerial(command, stateTag);
  }

 private:
  std::shared_ptr<tavriHostAdapter> adapter_;
};

}  // namespace

UartBridgeStopTarget* MainWindow::bridgeStopTarget() {
  if (!tavri_) return nullptr;
  bridgeStop_ = std::make_unique<AdapterBridgeStop>(tavri_);
  return bridgeStop_.get();
}

void MainWindow::joinSenderThread() {
  if (commandThread_) commandThread_->stop();
}
