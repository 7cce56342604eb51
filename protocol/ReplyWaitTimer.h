#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <mutex>
#include <optional>

#include "protocol/ReplyWait.h"
#include "protocol/SerialCommand.h"

// The timer of one adapter's wait for a reply, which runs its write
// time-out (tavriHostAdapter::writeTimeout) when the wait is due: the
// record of the sent command's wait for its reply (ReplyWait) and the
// timer armed at its deadline (replyDeadline). The sender thread starts it after writing a command; the
// adapter brings the record up to date as things happen to the command,
// which arms the timer anew, and cancels it once the command has left the
// queue. It runs on the thread the object lives in (the GUI thread). The
// record carries the command it was made for, so a time-out that fires late
// can only ever give up on that command. The deadline is kept here rather
// than in the timer, because the GUI thread may be asleep when the wait
// starts.
class ReplyWaitTimer : public QObject {
  Q_OBJECT
 public:
  using Clock = ReplyWait::Clock;
  // Called on the GUI thread once the clock has reached the deadline of the
  // wait of `command`. The wait is kept until it is cancelled or moved on.
  using Action = std::function<void(const SerialCommandPtr& command)>;

  explicit ReplyWaitTimer(Action action, QObject* parent = nullptr);

  // The wait of `command` begins; it replaces any other. Safe from any
  // thread.
  void start(const SerialCommandPtr& command, const ReplyWait& wait);
  // Changes the wait of `command`, when it is the one kept, and arms the
  // timer at its deadline; returns the wait as changed, nothing when
  // another's (or none) is kept. GUI thread only.
  std::optional<ReplyWait> update(const SerialCommandPtr& command, const std::function<void(ReplyWait&)>& change);
  // The wait of `command`, when it is the one kept. Safe from any thread.
  std::optional<ReplyWait> waitOf(const SerialCommandPtr& command) const;
  // Given a command, only the wait made for it: a command answered must not
  // cancel the wait of the next one, which the sender may have written
  // meanwhile. Safe from any thread.
  void cancel(const SerialCommandPtr& command = nullptr);

 private:
  void arm(quint64 generation);
  // arm() for whatever wait is kept now, posted from another thread
  // (postCall). A post that finds a newer wait arms that one, at its own
  // deadline.
  Q_INVOKABLE void armPending();
  void fire();

  struct Pending {
    SerialCommandPtr command;
    ReplyWait wait;
    quint64 generation = 0;
  };
  Action action_;
  mutable std::mutex mutex_;
  std::optional<Pending> pending_;
  quint64 generation_ = 0;
  QTimer timer_;
};
