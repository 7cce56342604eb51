#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <mutex>
#include <optional>

#include "protocol/ReplyWait.h"
#include "protocol/SerialCommand.h"

// One adapter's wait for the reply to the command it has sent: the record
// of that wait (ReplyWait: when the command went out, what has come through
// the port since, what bounds the wait) and one timer, armed at the wait's
// deadline (replyDeadline), that calls the adapter back
// (tavriHostAdapter::writeTimeout) once the clock has reached it. The sender
// thread starts the wait after writing a command (startReplyWait), and a
// new wait replaces the one kept; the adapter changes it as parts of the
// reply come, which arms the timer anew, and ends it once the command has
// left the queue (answered or given up) or the connection ends
// (endReplyWait). It runs on the thread the object lives in (the GUI
// thread). The record carries the command it was
// made for, so a deadline that comes late can only ever give up on that
// command. The deadline is kept in the record rather than in the timer,
// because the GUI thread may be asleep when the wait starts.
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
