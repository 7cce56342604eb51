#include "protocol/SerialQueue.h"

#include <algorithm>

#include "app/App.h"

bool serialQueue::add(const SerialCommandPtr& command) { return add(QList<SerialCommandPtr>{command}); }

namespace {
// Whether `newer` makes `older` moot: the same setting, neither of a
// sequence, `older` not yet taken by the sender.
bool makesMoot(const serialCommand& newer, const serialCommand& older) {
  return !newer.sequence && isReplaceableSetting(newer.cmdEnum) && !older.sent && !older.sequence &&
         older.cmdEnum == newer.cmdEnum;
}
}  // namespace

std::deque<SerialCommandPtr>::iterator serialQueue::mootBy(const serialCommand& command) {
  return std::find_if(commandArray_.begin(), commandArray_.end(),
                      [&](const SerialCommandPtr& c) { return makesMoot(command, *c); });
}

bool serialQueue::add(const QList<SerialCommandPtr>& commands) {
  if (commands.isEmpty() || std::any_of(commands.begin(), commands.end(), [](const auto& c) { return !c; }))
    return false;
  QList<std::pair<SerialCommandPtr, SerialCommandPtr>> replaced;
  bool queued = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    int ordinary = 0, kept = 0;
    const auto count = [&](const serialCommand& c) { ++(c.room == QueueRoom::kept ? kept : ordinary); };
    for (const SerialCommandPtr& c : commandArray_) count(*c);
    // Room for all of them, a setting that replaces one waiting (or one
    // earlier in the same action) taking that one's place.
    for (qsizetype i = 0; i < commands.size(); ++i) {
      const serialCommand& c = *commands[i];
      const bool replaces =
          mootBy(c) != commandArray_.end() ||
          std::any_of(commands.begin(), commands.begin() + i,
                      [&](const SerialCommandPtr& e) { return makesMoot(c, *e); });
      if (!replaces) count(c);
    }
    if (ordinary <= maxSize && kept <= keptPlaces) {
      for (const SerialCommandPtr& c : commands) {
        if (const auto moot = mootBy(*c); moot != commandArray_.end()) {
          replaced.append({*moot, c});
          commandArray_.erase(moot);
        }
        commandArray_.push_back(c);
      }
      changed();
      queued = true;
    }
  }
  for (const auto& [old, newer] : replaced)
    App::DebugLog(QStringLiteral("serialQueue.add: ") + old->cmd + QStringLiteral(" replaced by ") + newer->cmd);
  if (queued) return true;
  if (commands.size() == 1)
    App::DebugLog(QStringLiteral("serialQueue.add: queue full, command dropped = ") + commands.first()->cmd);
  else
    App::DebugLog(QStringLiteral("serialQueue.add: queue full, %1 commands dropped, the first = %2")
                      .arg(commands.size())
                      .arg(commands.first()->cmd));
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

void serialQueue::removeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  commandArray_.clear();
  waitForResponse_ = false;
  changed();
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
  changed();
}

bool serialQueue::isSent(const SerialCommandPtr& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return command && command->sent;
}

bool serialQueue::contains(const SerialCommandPtr& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return command && std::find(commandArray_.begin(), commandArray_.end(), command) != commandArray_.end();
}

bool serialQueue::holds(const std::function<bool(const serialCommand&)>& which) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(commandArray_.begin(), commandArray_.end(), [&](const SerialCommandPtr& c) { return which(*c); });
}

CommandPassage serialQueue::plainPassage(const serialCommand& command) {
  return command.cmdEnum == tavriSerialCommManagerState::uartSendRaw ? CommandPassage::passedOn
                                                                     : CommandPassage::answered;
}

SerialCommandPtr serialQueue::takeForSending(quint64 receivedMark, const PassageOf& passage, bool* awaitsReply,
                                             quint64* seen) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (awaitsReply) *awaitsReply = false;
  if (seen) *seen = changes_;
  if (commandArray_.empty() || commandArray_.front()->sent) return nullptr;
  CommandPassage how = CommandPassage::held;
  auto at = commandArray_.begin();
  for (; at != commandArray_.end(); ++at)
    if ((how = passage(**at)) != CommandPassage::held) break;
  if (at == commandArray_.end()) return nullptr;
  const SerialCommandPtr command = *at;
  commandArray_.erase(at);
  command->sent = true;
  command->writtenAt = receivedMark;
  command->writtenTime = std::chrono::steady_clock::now();
  const bool answered = how == CommandPassage::answered;
  // The one awaiting its reply is the head, which the reply completes.
  if (answered) commandArray_.push_front(command);
  waitForResponse_ = answered;
  if (awaitsReply) *awaitsReply = answered;
  return command;
}

serialQueue::Head serialQueue::head() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (commandArray_.empty()) return {};
  const SerialCommandPtr& front = commandArray_.front();
  return {front, front->sent, front->writtenAt, front->writtenTime};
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
    changed();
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
  changed();
  return true;
}

QList<SerialCommandPtr> serialQueue::withdrawIf(const std::function<bool(const serialCommand&)>& which) {
  std::lock_guard<std::mutex> lock(mutex_);
  QList<SerialCommandPtr> taken;
  for (auto at = commandArray_.begin(); at != commandArray_.end();) {
    if (!(*at)->sent && which(**at)) {
      taken.append(*at);
      at = commandArray_.erase(at);
    } else {
      ++at;
    }
  }
  if (!taken.isEmpty()) changed();
  return taken;
}

bool serialQueue::giveUp(const SerialCommandPtr& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!command || commandArray_.empty() || commandArray_.front() != command || !command->sent)
    return false;
  commandArray_.pop_front();
  waitForResponse_ = false;
  changed();
  return true;
}

void serialQueue::waitForChange(quint64 seen, std::chrono::milliseconds period, const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, period, [&] { return stop.load() || changes_ != seen; });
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
  changed();
}

void serialQueue::changed() {
  ++changes_;
  changed_.notify_all();
}
