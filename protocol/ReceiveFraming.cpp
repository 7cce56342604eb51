#include "protocol/ReceiveFraming.h"

#include <QThread>

#include <algorithm>

#include "app/App.h"
#include "platform/SerialPort.h"
#include "protocol/AdapterWindow.h"
#include "protocol/SerialQueue.h"
#include "protocol/TavriHostAdapter.h"

namespace {

// Bytes at the end of `bytes` (its first `end`) that start a UTF-8
// character whose other bytes have not come yet: a lead byte and the
// continuation bytes that may follow it, each in its range (no overlong
// form, no surrogate, nothing past U+10FFFF). Bytes that can never become
// a character (a stray continuation byte, C0, F5 and above, a sequence a
// byte has broken) are not waited for: they are decoded as they stand.
qsizetype incompleteCharacter(const QByteArray& bytes, qsizetype end) {
  for (qsizetype back = 1; back <= 3 && back <= end; ++back) {
    const auto lead = static_cast<unsigned char>(bytes[end - back]);
    if ((lead & 0xC0) == 0x80) continue;  // a continuation byte
    const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
    if (length <= back) return 0;
    if (back >= 2) {
      const auto second = static_cast<unsigned char>(bytes[end - back + 1]);
      const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
      if (second < low || second > high) return 0;
    }
    return back;
  }
  return 0;
}

// The same as heldTail, for the first `end` bytes.
qsizetype heldTailOf(const QByteArray& bytes, qsizetype end, ReceiveFraming::Reading reading) {
  using Reading = ReceiveFraming::Reading;
  if (reading == Reading::reply) {
    qsizetype keep = end;
    while (keep > 0 && bytes[keep - 1] != '\n' && bytes[keep - 1] != '\r') --keep;
    return end - keep;
  }
  qsizetype keep = end;
  for (;;) {
    keep -= incompleteCharacter(bytes, keep);
    if (keep == 0) break;
    const char last = bytes[keep - 1];
    if (last == '\r' || last == '\\') {
      --keep;
    } else if (keep >= 2 && bytes[keep - 2] == '\\' && (last == 'n' || last == 'N')) {
      keep -= 2;  // "\n" may be the start of "\n\r"
    } else if (const qsizetype answer = reading == Reading::bridgeAwaitingAnswer
                                            ? UartBridge::stopAnswerAt(bytes, keep).length
                                            : 0) {
      keep -= answer;  // the stop's answer, or its start, only if nothing follows it
    } else {
      break;
    }
  }
  return end - keep;
}

}  // namespace

ReceiveFraming::ReceiveFraming(AdapterWindow& window)
    : sleep([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }), window_(window) {}

QString ReceiveFraming::frame(const QByteArray& bytes) {
  QString text = QString::fromUtf8(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  const qsizetype first = text.indexOf(QStringLiteral("\r\n"));
  if (first >= 0) text.remove(first, 2);
  return text;
}

qsizetype ReceiveFraming::unfinishedCharacter(const QByteArray& bytes) {
  return incompleteCharacter(bytes, bytes.size());
}

qsizetype ReceiveFraming::heldTail(const QByteArray& bytes, Reading reading) {
  return heldTailOf(bytes, bytes.size(), reading);
}

qsizetype ReceiveFraming::forcedCut(const QByteArray& bytes, qsizetype limit, Reading reading) {
  const qsizetype end = limit < 0 ? bytes.size() : std::min(limit, bytes.size());
  // While the stop awaits its answer, any of the "-OK" or "-NG" lines
  // that end what has come may be the answer, the last of them surely so
  // if the line goes quiet after it: a delivery cut before a pause ends
  // before all of them, so that the pause finds them together.
  const auto answerBefore = [&](qsizetype cut) {
    if (reading != Reading::bridgeAwaitingAnswer) return cut;
    for (;;) {
      const UartBridge::AnswerMatch answer = UartBridge::stopAnswerAt(bytes, cut);
      if (answer.kind != UartBridge::AnswerMatch::ok && answer.kind != UartBridge::AnswerMatch::ng) return cut;
      cut -= answer.length;
    }
  };
  for (qsizetype i = end - 1; i >= 0; --i) {
    if (bytes[i] == '\n') return answerBefore(i + 1);
    // A CR ends a line where what follows it is known and is no LF.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] != '\n') return answerBefore(i + 1);
  }
  return end - heldTailOf(bytes, end, reading);
}

ReceiveFraming::OwedRest ReceiveFraming::owedAfter(const QByteArray& bytes, quint64 start) {
  if (bytes.endsWith('\n')) return {};
  return OwedRest{start + quint64(bytes.size()), bytes.endsWith('\r') ? Owed::lineFeed : Owed::restOfLine};
}

qsizetype ReceiveFraming::restOfReply(const QByteArray& bytes, Owed what, bool bridge) {
  if (what == Owed::nothing) return 0;
  if (what == Owed::lineFeed) return bytes.startsWith('\n') ? 1 : 0;
  qsizetype at = 0;
  if (!bridge && !bytes.startsWith('-'))
    while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n') ++at;
  if (at < bytes.size() && bytes[at] == '\r') ++at;
  if (at < bytes.size() && bytes[at] == '\n') ++at;
  return at;
}

qsizetype ReceiveFraming::lineEnd(const QByteArray& bytes, qsizetype from) {
  for (qsizetype i = std::max<qsizetype>(0, from); i < bytes.size(); ++i) {
    if (bytes[i] == '\n') return i + 1;
    if (bytes[i] == '\r') {
      if (i + 1 == bytes.size()) return -1;
      return bytes[i + 1] == '\n' ? i + 2 : i + 1;
    }
  }
  return -1;
}

ReceiveFraming::Reading ReceiveFraming::reading() const {
  const auto adapter = window_.tavri();
  return adapter ? adapter->bridge().reading() : Reading::reply;
}

void ReceiveFraming::grew(qint64 length) {
  lookAheadLength_ = length;
  tailSince_.reset();
}

bool ReceiveFraming::deliverBridgeOpeningReply() {
  const serialQueue::Head head = window_.commandQueue().head();
  if (!head.sent || !head.command || head.command->cmdEnum != tavriSerialCommManagerState::uartStart) return false;
  take(window_.COMPort().bytesAvailable());
  // Text from before the command was written is no part of its reply.
  const qsizetype end = lineEnd(resp_, head.bytesBefore(respStart_, resp_.size()));
  if (end < 0) return false;
  quint64 at = 0;
  const QByteArray bytes = cutFront(end, &at);
  growingSince_ = resp_.isEmpty() ? std::nullopt : std::optional(Clock::now());
  tailSince_.reset();
  // What follows is looked at afresh, as the bridge's if the reply opened it.
  if (!resp_.isEmpty() || window_.COMPort().bytesAvailable() > 0) window_.pollTimerStartSingleShot();
  dispatch(bytes, at, false);
  return true;
}

bool ReceiveFraming::actOnGrowth(qint64 length) {
  if (!bridgeTraffic()) {
    if (deliverBridgeOpeningReply()) return true;
    if (length <= replyLimitBytes) return false;
    dropRunawayText();
    return true;
  }
  // Another look would make the text wait past the longest wait.
  const bool due = length >= forceAtBytes ||
                   (growingSince_ && Clock::now() - *growingSince_ + std::chrono::milliseconds(stepMs) >
                                         std::chrono::milliseconds(trafficWaitMs));
  if (due) forceDelivery();
  return due;
}

void ReceiveFraming::take(qint64 maxBytes) {
  quint64 at = 0;
  const QByteArray bytes = window_.COMPort().read(maxBytes, &at);
  if (bytes.isEmpty()) return;
  if (resp_.isEmpty()) respStart_ = at;
  resp_.append(bytes);
}

void ReceiveFraming::COMPort_DataAvailable() {
  SerialPort& port = window_.COMPort();
  window_.pollTimerOff();
  // Looks again after each pause instead of polling the port, so a long
  // stretch of reception does not nest this handler; and not for longer
  // than eventSleepLimitMs in one event, so the window stays alive meanwhile.
  const Clock::time_point start = Clock::now();
  for (;;) {
    const qint64 length = resp_.size() + port.bytesAvailable();
    if (length == 0) return;  // a late notice for text already taken
    if (!growingSince_) growingSince_ = Clock::now();
    if (length != lookAheadLength_) {
      grew(length);
      if (actOnGrowth(length)) return;
      // Bridge traffic is looked at again from the timer rather than after a
      // sleep: a target that talks without end must not hold the window.
      if (bridgeTraffic() ||
          Clock::now() - start + std::chrono::milliseconds(stepMs) > std::chrono::milliseconds(eventSleepLimitMs))
        return window_.pollTimerStartSingleShot();  // looks again from there
      sleep(stepMs);
      continue;
    }
    take(port.bytesAvailable());
    window_.pollTimerStartSingleShot();
    return;
  }
}

void ReceiveFraming::pollTimer_Action() {
  SerialPort& port = window_.COMPort();
  const qint64 waiting = port.bytesAvailable();
  const qint64 length = resp_.size() + waiting;
  // Nothing came since the last look, which may have left what it counted
  // in the port (bridge traffic is looked at again from here): a pause.
  if (length == lookAheadLength_) {
    take(waiting);
    return deliverAtPause();
  }
  // More came in after the last look: keep what was read and wait for the
  // line to go quiet again, unless it has been growing too long already.
  grew(length);
  if (actOnGrowth(length)) return;
  port.poll();
  window_.pollTimerStartSingleShot();
}

QByteArray ReceiveFraming::cutFront(qsizetype n, quint64* at) {
  const QByteArray bytes = resp_.left(n);
  *at = respStart_;
  resp_.remove(0, n);
  respStart_ += quint64(n);
  lookAheadLength_ = resp_.size();
  return bytes;
}

void ReceiveFraming::deliverAtPause() {
  if (resp_.isEmpty()) {
    lookAheadLength_ = 0;
    growingSince_.reset();
    return;
  }
  const Reading now = reading();
  // A character the target has begun waits for the rest of it however long
  // the pause: only what it held back before that waits for a while.
  const qsizetype unfinished = now == Reading::reply ? 0 : unfinishedCharacter(resp_);
  qsizetype cut = resp_.size() - heldTail(resp_, now);
  if (cut < resp_.size() - unfinished) {
    if (!tailSince_) tailSince_ = Clock::now();
    const int waitMs = now == Reading::reply ? replyTailWaitMs : heldTailWaitMs;
    if (Clock::now() - *tailSince_ >= std::chrono::milliseconds(waitMs)) cut = resp_.size() - unfinished;
  }
  // The state is settled before the dispatch, which may open a modal window
  // and let further deliveries run through here.
  quint64 at = 0;
  const QByteArray bytes = cutFront(cut, &at);
  // Only a delivery that leaves nothing behind, not even a character the
  // target has begun, ends where the line went quiet.
  const bool endsAtQuiet = resp_.isEmpty() && window_.COMPort().bytesAvailable() == 0;
  // After the pause, what follows grows afresh.
  growingSince_.reset();
  if (resp_.size() > unfinished)
    window_.pollTimerStartSingleShot();  // the held tail: looks again
  else
    tailSince_.reset();  // nothing, or a character that only its next byte ends
  if (cut > 0) dispatch(bytes, at, endsAtQuiet);
}

void ReceiveFraming::catchUp() {
  if (reading() != Reading::reply) return;
  if (deliverBridgeOpeningReply()) return;
  SerialPort& port = window_.COMPort();
  // The same bounds as every other delivery: text past the longest reply,
  // without a pause, is no reply; and one delivery takes no more than
  // deliveryLimitBytes, the rest following from the event loop.
  if (resp_.size() + port.bytesAvailable() > replyLimitBytes) return dropRunawayText();
  if (resp_.size() < deliveryLimitBytes) take(deliveryLimitBytes - resp_.size());
  const qsizetype limit = std::min(resp_.size(), deliveryLimitBytes);
  const qsizetype cut = limit - heldTailOf(resp_, limit, Reading::reply);
  if (cut == 0) {
    // No line ends in what was taken: it waits, looked at again from the
    // timer, as text that arrives does.
    if (!resp_.isEmpty()) window_.pollTimerStartSingleShot();
    return;
  }
  quint64 at = 0;
  const QByteArray bytes = cutFront(cut, &at);
  // What is left waits for the rest of its line as before.
  if (resp_.isEmpty() && port.bytesAvailable() == 0) {
    growingSince_.reset();
    tailSince_.reset();
  } else {
    window_.pollTimerStartSingleShot();
  }
  dispatch(bytes, at, false);
}

void ReceiveFraming::forceDelivery() {
  SerialPort& port = window_.COMPort();
  if (resp_.size() < deliveryLimitBytes) take(deliveryLimitBytes - resp_.size());
  const qsizetype limit = std::min(resp_.size(), deliveryLimitBytes);
  qsizetype cut = forcedCut(resp_, limit, reading());
  // A whole delivery's worth with nowhere to cut (backslashes only): it goes
  // as it is, with no character cut in two.
  if (cut == 0 && limit == deliveryLimitBytes) cut = limit - incompleteCharacter(resp_, limit);
  quint64 at = 0;
  const QByteArray bytes = cutFront(cut, &at);
  const bool more = port.bytesAvailable() > 0;
  growingSince_ = resp_.isEmpty() && !more ? std::nullopt : std::optional(Clock::now());
  if (more)
    port.poll();  // the rest on the next turn of the event loop
  else if (!resp_.isEmpty())
    window_.pollTimerStartSingleShot();  // the rest with what follows, or at the pause
  else
    window_.pollTimerOff();
  if (cut > 0) dispatch(bytes, at, false);
}

void ReceiveFraming::dropRunawayText() {
  SerialPort& port = window_.COMPort();
  const qint64 dropped = resp_.size() + port.readAll().size();
  reset();
  App::DebugLog(QStringLiteral("tavri.receiveSerial: %1 bytes came without a pause, more than any reply; dropped")
                    .arg(dropped));
  const auto adapter = window_.tavri();
  if (!adapter) return;
  const serialQueue::Head head = window_.commandQueue().head();
  if (head.sent) adapter->giveUp(head.command);
}

void ReceiveFraming::reset() {
  window_.pollTimerOff();
  resp_.clear();
  lookAheadLength_ = 0;
  growingSince_.reset();
  tailSince_.reset();
  owed_ = {};
}

void ReceiveFraming::dispatch(const QByteArray& bytes, quint64 start, bool endsAtQuiet) {
  const auto adapter = window_.tavri();
  if (!adapter) return;
  // The state is settled before any call out, which may let further
  // deliveries run through here.
  const Owed owed = owed_.at == start ? owed_.what : Owed::nothing;
  owed_ = {};
  if (adapter->uart0BridgeOpen()) {
    // The line ending of the reply that opened the bridge, come after a
    // pause: the reply's, not the target's.
    if (const qsizetype rest = restOfReply(bytes, owed, true)) {
      if (rest < bytes.size()) dispatch(bytes.mid(rest), start + quint64(rest), endsAtQuiet);
      return;
    }
    // The target's own text: every line ending stays as it came, and every
    // byte is delivered as it was received. A command's reply may stand in
    // it; what follows that reply is read as the bridge's state then says
    // (a stop closes it).
    const UartBridge::FoundAnswer found = adapter->bridge().answerIn(bytes, start, endsAtQuiet);
    const auto [from, to] = std::pair{found.from, found.to};
    if (from < 0) return adapter->receiveTraffic(QString::fromUtf8(bytes), window_);
    adapter->bridge().answerTaken(found);
    if (from > 0) adapter->receiveTraffic(QString::fromUtf8(bytes.left(from)), window_);
    if (to == bytes.size()) owed_ = owedAfter(bytes, start);
    adapter->receiveSerial(frame(bytes.mid(from, to - from)), window_);
    if (to < bytes.size()) dispatch(bytes.mid(to), start + quint64(to), endsAtQuiet);
    return;
  }
  owed_ = owedAfter(bytes, start);
  // The rest of the reply before is set aside only where a command could
  // take it for its own; with none queued the dispatcher drops any text.
  qsizetype lead = window_.commandQueue().head().command ? restOfReply(bytes, owed, false) : 0;
  if (lead < bytes.size()) lead += adapter->unclaimedLead(bytes.mid(lead), start + quint64(lead), window_);
  if (lead > 0) {
    adapter->receiveUnclaimed(QString::fromUtf8(bytes.left(lead)), start + quint64(lead), window_);
    if (lead == bytes.size()) return;
  }
  adapter->receiveSerial(frame(bytes.mid(lead)), window_);
}
