/*
 * Keeps the process's main AdapterWindow in an atomic pointer. It shows an adapter's bridge state
 * and under-way set, or a stopped bridge and nothing under way when there is no adapter.
 */
#include "protocol/AdapterWindow.h"

#include <atomic>

#include "protocol/TavriHostAdapter.h"

namespace {
std::atomic<AdapterWindow*> theWindow{nullptr};
}

AdapterWindow* AdapterWindow::mainWindow() { return theWindow.load(); }

void AdapterWindow::setMainWindow(AdapterWindow* window) { theWindow.store(window); }

void AdapterWindow::showAdapter(const tavriHostAdapter* adapter) {
  showUartBridge(adapter && adapter->bridge().shownRunning());
  showUnderway(adapter ? adapter->underway() : UnderwaySet{});
}
