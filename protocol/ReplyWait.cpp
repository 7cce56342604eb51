#include "protocol/ReplyWait.h"

#include "protocol/SerialCommand.h"

namespace {
using ms = std::chrono::milliseconds;
using Deadline = ReplyWait::Deadline;
using Bound = ReplyWait::Bound;

Deadline later(const Deadline& a, const Deadline& b) { return b.at > a.at ? b : a; }
Deadline sooner(const Deadline& a, const Deadline& b) { return b.at < a.at ? b : a; }
}  // namespace

ReplyWait::Kind ReplyWait::kindOf(int tag) {
  namespace st = tavriSerialCommManagerState;
  if (tag == st::uartStart) return Kind::bridgeStart;
  if (tag == st::uartStop) return Kind::bridgeStop;
  return Kind::ordinary;
}

void ReplyWait::look(Clock::time_point at, quint64 receivedTotal, bool systemHoldsUnread, bool portOpen) {
  lookedAt = at;
  textSince = receivedTotal > receivedMark;
  unreadHeld = systemHoldsUnread;
  if (!portOpen) portClosed(at);
}

void ReplyWait::textSetAside(Clock::time_point at, quint64 end) {
  // Past the bound from its write, text set aside moves nothing: the
  // command's time is up however much more comes. Nor for the bridge's
  // stop: the target talks on until the adapter leaves the bridge, and the
  // stop's bound runs from its queueing, text or none.
  if (lastLineAt || kind == Kind::bridgeStop || at >= writtenTime + ms(replyWaitLimitMs)) return;
  waitsSince = at;
  receivedMark = end;
  textSince = false;
  unreadHeld = false;
}

void ReplyWait::lineCame(Clock::time_point at, std::chrono::milliseconds wait) {
  lastLineAt = at;
  lineWait = wait;
}

void ReplyWait::portClosed(Clock::time_point at) {
  if (!portClosedAt) portClosedAt = at;
}

ReplyWait::Deadline replyDeadline(const ReplyWait& wait) {
  using RW = ReplyWait;
  if (!wait.written) return {wait.writtenTime, Bound::notWritten};
  // No command is given up sooner than this after its write, after text
  // set aside, or after its port closed (the text that began its reply
  // may have gone with the port).
  const Deadline begin = wait.portClosedAt ? Deadline{*wait.portClosedAt + ms(RW::replyBeginWaitMs), Bound::portClosed}
                                           : Deadline{wait.waitsSince + ms(RW::replyBeginWaitMs), Bound::replyBegin};
  // The target talks on while the stop waits: what arrives is mostly its
  // text, so the stop's wait goes by the clock alone.
  if (wait.kind == RW::Kind::bridgeStop)
    return later(begin, {wait.stopQueuedAt + ms(RW::bridgeStopWaitMs), Bound::bridgeStop});
  // Nothing more comes through a closed port.
  if (wait.portClosedAt) return begin;
  if (wait.lastLineAt) return {*wait.lastLineAt + wait.lineWait, Bound::nextLine};
  const Deadline whole{wait.writtenTime + ms(RW::replyWaitLimitMs), Bound::wholeReply};
  if (wait.replyBegun()) {
    // Seen at the bound: bytes the system still holds for a reader that a
    // busy machine keeps waiting.
    if (wait.unreadHeld && wait.lookedAt >= whole.at) return {whole.at + ms(RW::unframedTextWaitMs), Bound::unreadText};
    return whole;
  }
  const Deadline notBegun = sooner(begin, whole);
  if (wait.kind == RW::Kind::bridgeStart)
    return later(notBegun, {wait.writtenTime + ms(RW::bridgeStartWaitMs), Bound::bridgeStart});
  return notBegun;
}
