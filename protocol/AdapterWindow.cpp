#include "protocol/AdapterWindow.h"

#include <atomic>

#include "protocol/UartBridge.h"

namespace {
std::atomic<AdapterWindow*> theWindow{nullptr};
}

AdapterWindow* AdapterWindow::mainWindow() { return theWindow.load(); }

void AdapterWindow::setMainWindow(AdapterWindow* window) { theWindow.store(window); }

void AdapterWindow::showBridge(const UartBridge* bridge) {
  showUartBridge(bridge && bridge->shownRunning());
  showUnderway(Underway::stopAwaited, bridge && bridge->actionAwaitsStop());
  showUnderway(Underway::modeChange, bridge && bridge->modeSwitching());
}
