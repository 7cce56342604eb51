#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "protocol/SerialCommand.h"

// The deferred write time-out of one adapter: the clock of a sent command's
// wait for its reply. The sender thread schedules it after writing a
// command; the adapter moves it while the command waits and cancels it once
// the command has left the queue; it runs on the thread the object lives in
// (the GUI thread). Each schedule carries the command it was made for, so a
// time-out that fires late can only ever give up on that command. The
// deadline is kept here rather than in the timer, because the GUI thread may
// be asleep when the schedule is made.
class WriteTimeout : public QObject {
  Q_OBJECT
 public:
  using Clock = std::chrono::steady_clock;
  // Called on the GUI thread when a schedule expires uncancelled.
  using Action = std::function<void(const SerialCommandPtr& command, quint64 receivedMark)>;

  explicit WriteTimeout(Action action, QObject* parent = nullptr);

  // Both safe from any thread. A new schedule replaces the pending one.
  // `receivedMark` is handed back to the action (the port's received-byte
  // count when the command was written).
  void schedule(const SerialCommandPtr& command, std::chrono::milliseconds delay,
                quint64 receivedMark);
  // Given a command, only a time-out made for it: a command answered must
  // not cancel the time-out of the next one, which the sender may have
  // written meanwhile.
  void cancel(const SerialCommandPtr& command = nullptr);
  bool isPending() const;
  bool isPendingFor(const SerialCommandPtr& command) const;
  // A pending time-out due later than `delay` from now falls due then
  // instead. GUI thread only.
  void bringForward(std::chrono::milliseconds delay);

 private:
  void arm(quint64 generation);
  // arm() for whatever write is pending now, posted from another thread: by
  // name and without arguments, so the hand-over is Qt's alone (see
  // SerialPort::postDataAvailable). A post that finds a newer write pending
  // arms that one, at its own deadline.
  Q_INVOKABLE void armPending();
  void fire();

  struct Pending {
    SerialCommandPtr command;
    Clock::time_point deadline;
    quint64 receivedMark = 0;
    quint64 generation = 0;
  };
  Action action_;
  mutable std::mutex mutex_;
  std::optional<Pending> pending_;
  quint64 generation_ = 0;
  QTimer timer_;
};
