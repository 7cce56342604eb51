#include "protocol/SerialQueue.h"

#include <algorithm>

#include "app/App.h"

bool serialQueue::add(const SerialCommandPtr& command) {
  if (!command) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (static_cast<int>(commandArray_.size()) < maxSize) {
      commandArray_.push_back(command);
      changed_.notify_all();
      return true;
    }
  }
  App::DebugLog(QStringLiteral("serialQueue.add: queue full, command dropped = ") + command->cmd);
  return false;
}

SerialCommandPtr serialQueue::peek() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commandArray_.empty() ? nullptr : commandArray_.front();
}

SerialCommandPtr serialQueue::remove() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (commandArray_.empty()) return nullptr;
  SerialCommandPtr head = commandArray_.front();
  commandArray_.pop_front();
  return head;
}

void serialQueue::removeAll(bool all) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(commandArray_, [all](const SerialCommandPtr& c) { return all || !c->sent; });
  waitForResponse_ = false;
  changed_.notify_all();
}

int serialQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(commandArray_.size());
}

bool serialQueue::waitForResponse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waitForResponse_;
}

void serialQueue::setWaitForResponse(bool value) {
  std::lock_guard<std::mutex> lock(mutex_);
  waitForResponse_ = value;
  changed_.notify_all();
}

bool serialQueue::isSent(const SerialCommandPtr& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return command && command->sent;
}

bool serialQueue::contains(const SerialCommandPtr& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return command && std::find(commandArray_.begin(), commandArray_.end(), command) != commandArray_.end();
}

SerialCommandPtr serialQueue::takeForSending(quint64 receivedMark, const std::atomic<bool>* bridgeOpen,
                                             bool* awaitsReply) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (awaitsReply) *awaitsReply = false;
  if (commandArray_.empty()) return nullptr;
  SerialCommandPtr head = commandArray_.front();
  if (head->sent) return nullptr;
  head->sent = true;
  head->writtenAt = receivedMark;
  const bool answered = adapterAnswers(*head, bridgeOpen && bridgeOpen->load());
  waitForResponse_ = answered;
  if (!answered) commandArray_.pop_front();
  if (awaitsReply) *awaitsReply = answered;
  return head;
}

bool serialQueue::holds(int state) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(commandArray_.begin(), commandArray_.end(),
                     [state](const SerialCommandPtr& c) { return c->cmdEnum == state; });
}

serialQueue::Head serialQueue::head() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (commandArray_.empty()) return {};
  const SerialCommandPtr& front = commandArray_.front();
  return {front, front->sent, front->writtenAt};
}

SerialCommandPtr serialQueue::completeHead(const std::function<bool(const serialCommand&)>& completes,
                                           bool* completed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (completed) *completed = false;
  if (commandArray_.empty()) return nullptr;
  SerialCommandPtr head = commandArray_.front();
  if (head->sent && completes(*head)) {
    commandArray_.pop_front();
    waitForResponse_ = false;
    changed_.notify_all();
    if (completed) *completed = true;
  }
  return head;
}

bool serialQueue::withdraw(const SerialCommandPtr& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!command || command->sent) return false;
  const auto at = std::find(commandArray_.begin(), commandArray_.end(), command);
  if (at == commandArray_.end()) return false;
  commandArray_.erase(at);
  changed_.notify_all();
  return true;
}

bool serialQueue::giveUp(const SerialCommandPtr& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!command || commandArray_.empty() || commandArray_.front() != command || !command->sent)
    return false;
  commandArray_.pop_front();
  waitForResponse_ = false;
  changed_.notify_all();
  return true;
}

void serialQueue::waitForCommand(std::chrono::milliseconds period, const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, period, [&] { return stop.load() || !commandArray_.empty(); });
  ++wakeups_;
}

void serialQueue::waitWhileAwaitingReply(std::chrono::milliseconds period,
                                         const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Woken when the head leaves (answered, given up, flushed) rather than by
  // the flag alone: a sent head left behind with the flag clear must not
  // make the sender spin.
  changed_.wait_for(lock, period, [&] {
    return stop.load() || commandArray_.empty() || !commandArray_.front()->sent;
  });
  ++wakeups_;
}

void serialQueue::wakeSender() {
  std::lock_guard<std::mutex> lock(mutex_);
  changed_.notify_all();
}
