// Adapter replies of every family: any text, one reply per line, delivered
// to the dispatcher with a command of a chosen kind at the head of the queue
// and another queued behind it. Each is also read as the framing reads a
// delivery before the dispatcher: how much of it cannot be the head's reply.
//
// Input: the head's tag, the tag behind it, the head's command text up to a
// NUL byte, then the replies separated by line feeds.
#include <cstdlib>

#include "FakeAdapterWindow.h"
#include "FakeSeams.h"
#include "fuzzsupport.h"

namespace st = tavriSerialCommManagerState;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::ensureApp();
  static testsupport::RecordingMessageBoxes boxes;
  fuzzsupport::Input in(data, size);
  const int headTag = in.byte() % (st::last + 1);
  const int behindTag = in.byte() % (st::last + 1);
  const QString command = QString::fromUtf8(in.until('\0'));

  testsupport::FakeAdapterWindow window;
  const auto adapter = tavriHostAdapter::create(QStringLiteral("ttyACM0"), QStringLiteral("S"), 0xED34, false);
  window.adapter = adapter;
  window.queue.add(makeCommand(command, headTag));
  window.queue.add(makeCommand(QStringLiteral("IO4 VALUE ?"), behindTag));
  window.queue.takeForSending();
  while (!in.empty()) {
    const QByteArray reply = in.until('\n');
    const qsizetype setAside = adapter->unclaimedLead(reply, 0, window);
    if (setAside < 0 || setAside > reply.size()) std::abort();
    adapter->receiveSerial(QString::fromUtf8(reply), window);
  }
  window.queue.removeAll();
  boxes.shown.clear();
  return 0;
}
