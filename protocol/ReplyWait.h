#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

// How long a sent command waits for its reply, in one place: its bounds,
// the record of what the wait depends on, and replyDeadline, which gives
// the moment the command is given up. Everything is by the clock, whatever
// arrives meanwhile: the adapter's write time-out
// (tavriHostAdapter::writeTimeout) keeps the record of the sent head up to
// date, arms its timer at the deadline, and gives the command up once the
// clock has reached it.
struct ReplyWait {
  using Clock = std::chrono::steady_clock;

  // ---- the bounds ----
  // A reply that has not begun this long after its command was written, or
  // after text set aside as no reply of it, is given up.
  static constexpr int replyBeginWaitMs = 500;
  // However much text comes that is not its reply (a target talking through
  // an adapter left bridging, say), and however slowly a reply that has
  // begun trickles in, a command whose reply is not whole this long after it
  // was written is given up.
  static constexpr int replyWaitLimitMs = 10 * replyBeginWaitMs;
  // Past that bound, bytes the system has received for the port but its
  // reader thread has not yet read (a busy machine keeps it waiting) are
  // waited for until this much later.
  static constexpr int unframedTextWaitMs = 1000;
  // A whole-bus scan probes up to 128 addresses between two of its lines.
  // At the slowest clock the page sets (100 kHz) a probe takes a tenth of a
  // millisecond; a target stretching the clock, or lines that rise slowly
  // without pull-ups, make it longer. 250 ms for each address is far beyond
  // what a working bus takes, so a begun scan is given up only when no line
  // has come for 128 x 250 ms after the one before. Its first line it waits
  // for as any reply (to begin within replyBeginWaitMs, whole within
  // replyWaitLimitMs): an adapter that does not answer at all holds no later
  // command back.
  static constexpr int scanStallMs = 128 * 250;
  // The answer to "UART0 BEGIN" is waited for this long after it was
  // written, even while nothing comes: a start given up that the adapter
  // then carries out would leave it passing every later command to its
  // target, unseen.
  static constexpr int bridgeStartWaitMs = 1500;
  // The answer to the bridge's stop ("+++UART0") is given up this long after
  // the stop was queued, whether or not text comes meanwhile (the target
  // talks on until the adapter leaves the bridge): an adapter busy with its
  // target may take that long, and a stop given up early shows the bridge
  // running while the adapter is about to leave it. Never sooner than
  // replyBeginWaitMs after its write.
  static constexpr int bridgeStopWaitMs = 1500;

  // ---- what the wait depends on ----
  // The kind of command, as far as its wait goes: the bridge's start and
  // stop have bounds of their own. (A whole-bus scan is an ordinary command
  // until its first line has come: see lastLineAt.)
  enum class Kind { ordinary, bridgeStart, bridgeStop };
  static Kind kindOf(int tag);

  Kind kind = Kind::ordinary;
  // False: it could not be written, so nothing can answer it.
  bool written = true;
  // When it was taken to be written (serialCommand::writtenTime).
  Clock::time_point writtenTime{};
  // Since when its reply is waited for to begin: the end of its write, or
  // the end of the last text set aside as no reply of it; and the port's
  // received-byte count then, after which any byte begins that reply.
  Clock::time_point waitsSince{};
  quint64 receivedMark = 0;
  // As last looked at (look): bytes had come since receivedMark; the system
  // held bytes of the port that its reader had not yet read.
  Clock::time_point lookedAt{};
  bool textSince = false;
  bool unreadHeld = false;
  // A reply that comes in parts (a whole-bus scan's lines): when the last
  // part came, and how long the next one is waited for (both set by
  // lineCame).
  std::optional<Clock::time_point> lastLineAt;
  std::chrono::milliseconds lineWait{};
  // When the port closed under it (or was first seen closed).
  std::optional<Clock::time_point> portClosedAt;
  // For the bridge's stop: when it was queued.
  Clock::time_point stopQueuedAt{};

  // Its reply has begun, as last looked at.
  bool replyBegun() const { return textSince || unreadHeld; }

  // ---- what happens to it ----
  // A look at the port at `at`: `receivedTotal` bytes received so far,
  // whether the system holds bytes not yet read, whether it is open.
  void look(Clock::time_point at, quint64 receivedTotal, bool systemHoldsUnread, bool portOpen);
  // Text that is no reply of it ended at `end` (in everything the port
  // received), set aside at `at`: its reply is waited for to begin from
  // then, within the bound from its write. A reply in parts and the
  // bridge's stop keep their own wait.
  void textSetAside(Clock::time_point at, quint64 end);
  // A part of its reply (a scan's line) came at `at`; the next is waited
  // for `wait`.
  void lineCame(Clock::time_point at, std::chrono::milliseconds wait);
  // The port closed at `at`: nothing more can come through it.
  void portClosed(Clock::time_point at);

  // Which bound the deadline is.
  enum class Bound {
    notWritten,   // at once
    portClosed,   // replyBeginWaitMs after the port closed
    replyBegin,   // replyBeginWaitMs since waitsSince
    bridgeStart,  // bridgeStartWaitMs after the start's write
    bridgeStop,   // bridgeStopWaitMs after the stop was queued
    nextLine,     // lineWait after the last line
    wholeReply,   // replyWaitLimitMs after the write
    unreadText,   // unframedTextWaitMs past that, bytes unread
  };
  struct Deadline {
    Clock::time_point at;
    Bound bound;
  };
};

// The moment the command is given up (at it or after it), and which bound
// that is. Pure: it reads nothing but `wait`.
ReplyWait::Deadline replyDeadline(const ReplyWait& wait);
