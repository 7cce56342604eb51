#include "protocol/AdapterWindow.h"

#include <atomic>

namespace {
std::atomic<AdapterWindow*> theWindow{nullptr};
}

AdapterWindow* AdapterWindow::mainWindow() { return theWindow.load(); }

void AdapterWindow::setMainWindow(AdapterWindow* window) { theWindow.store(window); }
