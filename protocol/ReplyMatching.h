#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

#include "protocol/SerialCommand.h"

// Which command a delivery belongs to. Replies carry no identifiers and the
// adapter answers in order, yet not every line that comes answers the head
// of the queue: a whole-bus scan answers in many lines, and a reply may come
// after its command was given up. Such text taken for the head's reply would
// shift every later reply by one.

// A whole-bus scan stays at the head until it fails or reports its end; any
// other command is completed by whatever text comes first.
bool completesHead(const serialCommand& head, const QString& text);

// The lines a whole-bus scan given up may still send. The adapter answers
// in order, so they come ahead of the answer to anything sent after the
// scan: they are due from the give-up until the scan's closing line ("SCAN
// OK"), a reply taken by a later command, or a quiet spell as long as the
// scan's own wait between two lines. Only while they are due is a line of a
// whole-bus scan's form ("-I2C0 SCAN 0xA0 OK") shown to be no answer to a
// one-address scan: the adapter answers a one-address scan in words of its
// own choosing, which may be that form. A new whole-bus scan takes such
// lines for its own, and they are no longer due.
class LateScanLines {
 public:
  using Clock = std::chrono::steady_clock;
  void scanGivenUp(Clock::time_point at) { heardAt_ = at; }
  void forget() { heardAt_.reset(); }
  // Text arrives at `at`: whether the lines are still due. A quiet spell of
  // `quiet` since the give-up or the last text ends them.
  bool arrive(Clock::time_point at, std::chrono::milliseconds quiet);
  bool due() const { return heardAt_.has_value(); }

 private:
  std::optional<Clock::time_point> heardAt_;
};

// Length of the lines that `bytes` starts with, each with its line ending,
// that cannot be the reply of `head`: text that begins no reply (every reply
// begins with "-"), a reply of a form that names other commands only and
// that `head` does not take ("-OK" to a query or a read, a query's value to
// a setting that takes "-OK" alone, a scan's lines to any command but a
// scan), the lines still due of a whole-bus scan given up (`late`, which
// ends with their closing line or a reply taken), or a line followed by
// another that answers `head` (one line answers each command but the
// scans). Which forms each state tag takes is the table of ReplyTable.cpp
// (kReplyFamilies): a query takes only its own words, many settings any
// reply, as their handlers act on any; "-NG" answers every command, and a
// line of no known form is left to the head.
qsizetype leadingRepliesOfOthers(const QByteArray& bytes, const serialCommand& head, LateScanLines& late);
