#pragma once

#include "AdapterEmulator.h"
#include "FakeAdapterWindow.h"

namespace testsupport {

// An adapter on the emulator's pseudo-terminal, the only port listed, and
// the window as the protocol sees it. Not connected yet: a test may set the
// emulator up first, or connect in its own way.
struct EmulatorRig {
  explicit EmulatorRig(qint64 pid = 0xED34)
      : adapter(tavriHostAdapter::create(emulator.portPath(), QStringLiteral("SER1"), pid, false)) {}

  // As Connect does: the port opened and the sender started.
  bool connect() { return window.connectAdapter(adapter); }

  AdapterEmulator emulator;
  FixedSerialPortList ports{{emulator.portPath()}};
  FakeAdapterWindow window;
  AdapterPtr adapter;
};

}  // namespace testsupport
