// Adapter replies of every family: any text, one reply per line, delivered
// to the dispatcher with a command of a chosen kind at the head of the queue
// and another queued behind it.
//
// Input: the head's tag, the tag behind it, the head's command text up to a
// NUL byte, then the replies separated by line feeds.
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
  while (!in.empty()) adapter->receiveSerial(QString::fromUtf8(in.until('\n')), window);
  window.queue.removeAll(true);
  boxes.shown.clear();
  return 0;
}
