/*
 * Holds at most one pending time-out under a mutex and drives a single-shot timer on the object's
 * thread toward its deadline. schedule() may run on any thread; off the object's thread it posts
 * armPending() rather than touch the timer. fire() takes the entry out under the lock before it
 * calls the action.
 */
#include "protocol/WriteTimeout.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>

WriteTimeout::WriteTimeout(Action action, QObject* parent) : QObject(parent), action_(std::move(action)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
}

void WriteTimeout::schedule(const SerialCommandPtr& command, std::chrono::milliseconds delay,
                            quint64 receivedMark) {
  quint64 generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each schedule gets a fresh generation, so an arm meant for an earlier schedule sees a
    // mismatch and returns.
    generation = ++generation_;
    pending_ = Pending{command, Clock::now() + delay, receivedMark, generation};
  }
  if (QThread::currentThread() == thread())
    arm(generation);
  else
    QMetaObject::invokeMethod(this, "armPending", Qt::QueuedConnection);
}

void WriteTimeout::cancel(const SerialCommandPtr& command) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null command cancels whatever is pending; another command's schedule is left alone.
    if (!pending_ || (command && pending_->command != command)) return;
    pending_.reset();
  }
  // The timer belongs to the GUI thread; elsewhere it is left to find
  // nothing pending when it fires.
  if (QThread::currentThread() == thread()) timer_.stop();
}

bool WriteTimeout::isPendingFor(const SerialCommandPtr& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_ && pending_->command == command;
}

bool WriteTimeout::isPending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.has_value();
}

void WriteTimeout::bringForward(std::chrono::milliseconds delay) {
  quint64 generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return;
    // Only ever earlier: a deadline 50 ms away with a delay of 200 ms stays at 50 ms.
    pending_->deadline = std::min(pending_->deadline, Clock::now() + delay);
    generation = pending_->generation;
  }
  arm(generation);
}

void WriteTimeout::armPending() {
  quint64 generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return;
    generation = pending_->generation;
  }
  arm(generation);
}

void WriteTimeout::arm(quint64 generation) {
  Clock::time_point deadline;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_ || pending_->generation != generation) return;
    deadline = pending_->deadline;
  }
  // Rounded up so the timer never fires before the deadline; a deadline already past gives 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  timer_.start(std::max<int>(0, static_cast<int>(left.count())));
}

void WriteTimeout::fire() {
  Pending due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return;
    const auto now = Clock::now();
    // A timer still set for a replaced, earlier deadline can fire first; it restarts for the time
    // left.
    if (now < pending_->deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(pending_->deadline - now);
      timer_.start(static_cast<int>(left.count()));
      return;
    }
    due = *pending_;
    pending_.reset();
  }
  // Called outside the lock, so the action may schedule or cancel without deadlocking.
  action_(due.command, due.receivedMark);
}
