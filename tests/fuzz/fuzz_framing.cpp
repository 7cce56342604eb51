// Receive framing: any bytes, in pieces, with the framing's looks and timer
// ticks in any order and more text arriving during its pauses, read as
// replies or as bridge traffic. Whatever comes, the framing must end with
// everything read and delivered once the line goes quiet: at once when the
// text ends with a line ending, and once the held tail's wait is over when
// it does not (the waits are shortened to nothing here, so that each look
// after a pause is past them); only a character of bridge traffic that
// has not had all its bytes may still wait for them.
//
// Input: a list of steps, each a control byte (low two bits: 0 a piece of
// text arrives now, 1 a piece arrives during the next pause, 2 the port
// reports data, after the bridge opens or closes when bit 2 is set, 3 the
// poll timer fires, or, when bit 2 is set, a command's wait reaches a bound
// and the framing catches up; the upper six bits give a piece's length less
// one) followed by the piece's bytes.
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>

#include "BridgeSteps.h"
#include "EmulatorRig.h"
#include "fuzzsupport.h"

namespace {

struct Rig : testsupport::EmulatorRig {
  quint64 sent = 0;
  QByteArray duringPause;

  Rig() {
    // The steps drive the framing, not the event loop.
    QObject::disconnect(&window.port, &SerialPort::DataAvailable, nullptr, nullptr);
    if (!adapter->connect(window.port)) std::abort();
    window.adapter = adapter;
    window.framing.heldTailWaitMs = 0;
    window.framing.replyTailWaitMs = 0;
    window.framing.sleep = [this](int) {
      send(duringPause);
      duringPause.clear();
    };
  }
  void send(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    emulator.send(bytes);
    sent += quint64(bytes.size());
    QElapsedTimer t;
    t.start();
    while (window.port.receivedTotal() < sent) {
      if (t.elapsed() > 10000) std::abort();  // the port lost bytes
      QThread::yieldCurrentThread();
    }
  }
  // Opens or closes the bridge as the adapter's answers do; whatever the
  // queue held goes, as when the bridge's command was sent.
  void toggleBridge() {
    if (adapter->uart0BridgeOpen())
      testsupport::answerBridgeClosed(*adapter, window);
    else
      testsupport::answerBridgeOpen(*adapter, window);
  }
  bool quiet() const {
    const QByteArray held = window.framing.resp();
    const bool nothingButACharacterBegun =
        held.isEmpty() || (adapter->uart0BridgeOpen() && ReceiveFraming::unfinishedCharacter(held) == held.size());
    return window.port.bytesAvailable() == 0 && nothingButACharacterBegun &&
           window.framing.lookAheadLength() == held.size();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::ensureApp();
  static Rig* rig = new Rig;
  ReceiveFraming& framing = rig->window.framing;
  fuzzsupport::Input in(data, size);
  while (!in.empty()) {
    const quint8 step = in.byte();
    switch (step & 3) {
      case 0: rig->send(in.take((step >> 2) + 1)); break;
      case 1: rig->duringPause += in.take((step >> 2) + 1); break;
      case 2:
        if (step & 4) rig->toggleBridge();
        framing.COMPort_DataAvailable();
        break;
      case 3:
        if (step & 4)
          framing.catchUp();
        else
          framing.pollTimer_Action();
        break;
    }
  }
  // Inputs of even length end with a line ending, the others as they are.
  rig->send(rig->duringPause + (size % 2 == 0 ? QByteArray("\n") : QByteArray()));
  rig->duringPause.clear();
  // The line is quiet now: a look and a tick or two deliver what is left.
  for (int i = 0; i < 4 && !rig->quiet(); ++i) {
    framing.COMPort_DataAvailable();
    framing.pollTimer_Action();
  }
  if (!rig->quiet()) std::abort();
  rig->window.queue.removeAll();
  rig->window.framing.reset();
  rig->window.calls.clear();
  rig->adapter->sessionEnded();
  return 0;
}
