/*
 * Keeps the reply wait of one sent command and runs a single-shot precise timer to the moment
 * replyDeadline gives, then passes that command to the action. start replaces the pending command
 * and raises a generation count under the mutex. arm acts only for the current generation, so an
 * arm meant for a replaced command does nothing. update changes the wait and re-arms, cancel drops
 * it, and fire checks the deadline again before acting.
 */
#include "protocol/ReplyWaitTimer.h"

#include <QThread>

#include <algorithm>

#include "platform/PostedCall.h"

ReplyWaitTimer::ReplyWaitTimer(Action action, QObject* parent) : QObject(parent), action_(std::move(action)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
}

void ReplyWaitTimer::start(const SerialCommandPtr& command, const ReplyWait& wait) {
  quint64 generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    generation = ++generation_;
    pending_ = Pending{command, wait, generation};
  }
  // Off the timer's own thread, arming is left to armPending, which arms whatever is pending by
  // then.
  if (QThread::currentThread() == thread())
    arm(generation);
  else
    postCall(this, "armPending");
}

std::optional<ReplyWait> ReplyWaitTimer::update(const SerialCommandPtr& command,
                                              const std::function<void(ReplyWait&)>& change) {
  quint64 generation;
  ReplyWait changed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_ || !command || pending_->command != command) return std::nullopt;
    change(pending_->wait);
    changed = pending_->wait;
    generation = pending_->generation;
  }
  arm(generation);
  return changed;
}

std::optional<ReplyWait> ReplyWaitTimer::waitOf(const SerialCommandPtr& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pending_ || !command || pending_->command != command) return std::nullopt;
  return pending_->wait;
}

void ReplyWaitTimer::cancel(const SerialCommandPtr& command) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null command cancels whatever is pending.
    if (!pending_ || (command && pending_->command != command)) return;
    pending_.reset();
  }
  // The timer belongs to the GUI thread; elsewhere it is left to find
  // nothing pending when it fires.
  if (QThread::currentThread() == thread()) timer_.stop();
}

void ReplyWaitTimer::armPending() {
  quint64 generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return;
    generation = pending_->generation;
  }
  arm(generation);
}

void ReplyWaitTimer::arm(quint64 generation) {
  Clock::time_point deadline;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_ || pending_->generation != generation) return;
    deadline = replyDeadline(pending_->wait).at;
  }
  // Rounded up so the timer never fires before the deadline; for example, 2.3 ms left starts a 3
  // ms timer. A deadline already past gives 0, which fires at once.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  timer_.start(std::max<int>(0, static_cast<int>(left.count())));
}

void ReplyWaitTimer::fire() {
  SerialCommandPtr due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(replyDeadline(pending_->wait).at - Clock::now());
    // The wait may have moved later since it was armed (a scan line came, or text was set aside),
    // so an early fire re-arms instead of giving the command up.
    if (left.count() > 0) {
      timer_.start(static_cast<int>(left.count()));
      return;
    }
    due = pending_->command;
  }
  // Called outside the lock, so the action may call start or cancel again.
  action_(due);
}
