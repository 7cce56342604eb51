#pragma once

#include "AdapterEmulator.h"
#include "BridgeSteps.h"
#include "FakeAdapterWindow.h"
#include "FakeSeams.h"
#include "mainwindow/MainWindow.h"

namespace testsupport {

// The real main window (design only, no Open) with an adapter connected on
// an emulator's pseudo-terminal. The sender is not started, so commands stay
// queued for the test to read with takeQueued().
struct ConnectedWindow {
  AdapterEmulator emulator;
  FixedSerialPortList ports{QStringList{emulator.portPath()}};
  RecordingMessageBoxes boxes;
  MainWindow window{false};
  std::shared_ptr<tavriHostAdapter> adapter;

  ConnectedWindow() {
    adapter = tavriHostAdapter::create(emulator.portPath(), QStringLiteral("ZR1"), 0xED33, false);
    adapter->operationMode = QStringLiteral("IO");
    if (adapter->connect(window.COMPort())) window.setConnectedAdapter(adapter, 1);
  }
  ~ConnectedWindow() {
    window.commandQueue().removeAll();
    window.COMPort().close();
  }
  bool connected() { return window.COMPort().isOpen(); }
  // The UART bridge opened, as by the adapter's "-OK" to its start; the
  // page shows it running.
  void bridgeOpened() { answerBridgeOpen(*adapter, window); }
  // Texts of the queued commands, oldest first; empties the queue.
  QStringList takeQueued() {
    QStringList texts;
    while (auto c = window.commandQueue().remove()) texts << c->cmd;
    return texts;
  }
};

}  // namespace testsupport
