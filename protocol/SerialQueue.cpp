#include "protocol/SerialQueue.h"

#include <QTimer>

#include <algorithm>
#include <iterator>

#include "app/App.h"
#include "platform/PostedCall.h"

serialQueue::serialQueue() : drained_(std::make_unique<QTimer>()) {
  drained_->setSingleShot(true);
  drained_->setInterval(0);
  QObject::connect(drained_.get(), &QTimer::timeout, [this] { runDrainWaiters(); });
}

serialQueue::~serialQueue() = default;

bool serialQueue::add(const SerialCommandPtr& command, const PassageOf& passage, Refusal* refusal) {
  return add(QList<SerialCommandPtr>{command}, passage, refusal);
}

namespace {
using Queue = std::deque<SerialCommandPtr>;

// Whether `newer` makes `older` moot: the same replaceable setting (a pin's
// level is none), neither of a sequence, `older` not yet taken by the
// sender.
bool makesMoot(const serialCommand& newer, const serialCommand& older) {
  return !newer.sequence && isReplaceableSetting(newer) && isReplaceableSetting(older) && !older.sent &&
         !older.sequence && older.cmdEnum == newer.cmdEnum;
}

bool isHeld(const serialCommand& c, const serialQueue::PassageOf& passage) {
  return !c.sent && passage(c) == CommandPassage::held;
}

// Whether `command` finds a place of its room in `queue`. One the adapter
// passes on now does not count those the bridge holds.
bool roomFor(const Queue& queue, const serialCommand& command, const serialQueue::PassageOf& passage) {
  if (command.room == QueueRoom::kept)
    return std::count_if(queue.begin(), queue.end(), [](const SerialCommandPtr& c) {
             return c->room == QueueRoom::kept;
           }) < serialQueue::keptPlaces;
  const bool passedOn = passage(command) == CommandPassage::passedOn;
  return std::count_if(queue.begin(), queue.end(), [&](const SerialCommandPtr& c) {
           return c->room == QueueRoom::ordinary && !(passedOn && isHeld(*c, passage));
         }) < serialQueue::maxSize;
}
}  // namespace

bool serialQueue::place(Queue& queue, const QList<SerialCommandPtr>& commands, const PassageOf& passage,
                        Replaced* replaced, QList<SerialCommandPtr>* moot) {
  for (const SerialCommandPtr& c : commands) {
    const bool held = passage(*c) == CommandPassage::held;
    // The same question, held with the one already waiting, gets the same
    // answer once the bridge has stopped. (Within an action its place
    // matters: it is asked after what the action changes.)
    if (held && commands.size() == 1 && isQuery(c->cmdEnum) && !c->sequence &&
        std::any_of(queue.begin(), queue.end(), [&](const SerialCommandPtr& e) {
          return !e->sequence && e->cmdEnum == c->cmdEnum && e->cmd == c->cmd && isHeld(*e, passage);
        })) {
      moot->append(c);
      continue;
    }
    // A value still waiting is overtaken by a newer one of the same setting:
    // only the latest goes out. So a drag sends what the adapter can take
    // and ends where the control stands, and what is pressed next waits
    // behind one value of it at most, not behind every step of the drag.
    for (auto at = queue.begin(); at != queue.end();) {
      if (makesMoot(*c, **at)) {
        replaced->append({*at, c});
        at = queue.erase(at);
      } else {
        ++at;
      }
    }
    if (!roomFor(queue, *c, passage)) return false;
    queue.push_back(c);
  }
  return true;
}

bool serialQueue::add(const QList<SerialCommandPtr>& commands, const PassageOf& passage, Refusal* refusal) {
  if (refusal) *refusal = Refusal::none;
  if (commands.isEmpty() || std::any_of(commands.begin(), commands.end(), [](const auto& c) { return !c; }))
    return false;
  Replaced replaced;
  QList<SerialCommandPtr> moot;
  bool queued = false;
  bool heldFill = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Queue next = commandArray_;
    if (place(next, commands, passage, &replaced, &moot)) {
      commandArray_.swap(next);
      changed();
      queued = true;
    } else {
      // Would they fit once everything not held had gone? If not, waiting
      // cannot make room: the bridge holds what takes it.
      Queue held;
      std::copy_if(commandArray_.begin(), commandArray_.end(), std::back_inserter(held),
                   [&](const SerialCommandPtr& c) { return isHeld(*c, passage); });
      Replaced unused;
      QList<SerialCommandPtr> unusedMoot;
      heldFill = !held.empty() && !place(held, commands, passage, &unused, &unusedMoot);
    }
  }
  for (const auto& [old, newer] : replaced)
    App::DebugLog(QStringLiteral("serialQueue.add: ") + old->cmd + QStringLiteral(" replaced by ") + newer->cmd);
  for (const SerialCommandPtr& c : moot)
    App::DebugLog(QStringLiteral("serialQueue.add: ") + c->cmd + QStringLiteral(" already waits"));
  if (queued) return true;
  if (refusal) *refusal = heldFill ? Refusal::heldByBridge : Refusal::full;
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
  left();
  return head;
}

void serialQueue::removeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  commandArray_.clear();
  transactionOpen_ = false;
  changed();
  left();
}

int serialQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(commandArray_.size());
}

bool serialQueue::waitForResponse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !commandArray_.empty() && commandArray_.front()->sent;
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
  for (; at != commandArray_.end(); ++at) {
    // Between the steps of an open transaction the bus is its own.
    if (transactionOpen_ && !(*at)->sequence) continue;
    if ((how = passage(**at)) != CommandPassage::held) break;
  }
  if (at == commandArray_.end()) return nullptr;
  const SerialCommandPtr command = *at;
  commandArray_.erase(at);
  command->sent = true;
  if (command->opensTransaction) transactionOpen_ = true;
  command->writtenAt = receivedMark;
  command->writtenTime = std::chrono::steady_clock::now();
  const bool answered = how == CommandPassage::answered;
  // The one awaiting its reply is the head, which the reply completes.
  if (answered) commandArray_.push_front(command);
  else left();
  if (awaitsReply) *awaitsReply = answered;
  return command;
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
    changed();
    left();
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
  // A sequence whose next step never goes holds the bus no longer.
  if (command->sequence) transactionOpen_ = false;
  changed();
  left();
  return true;
}

QList<SerialCommandPtr> serialQueue::withdrawIf(const std::function<bool(const serialCommand&)>& which) {
  std::lock_guard<std::mutex> lock(mutex_);
  QList<SerialCommandPtr> taken;
  for (auto at = commandArray_.begin(); at != commandArray_.end();) {
    if (!(*at)->sent && which(**at)) {
      if ((*at)->sequence) transactionOpen_ = false;
      taken.append(*at);
      at = commandArray_.erase(at);
    } else {
      ++at;
    }
  }
  if (!taken.isEmpty()) {
    changed();
    left();
  }
  return taken;
}

void serialQueue::endTransaction() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!transactionOpen_) return;
  transactionOpen_ = false;
  changed();
}

bool serialQueue::giveUp(const SerialCommandPtr& command) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!command || commandArray_.empty() || commandArray_.front() != command || !command->sent)
    return false;
  commandArray_.pop_front();
  changed();
  left();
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
  // Woken when the head leaves (answered, given up, flushed): the sent head
  // itself is the record of a command in flight, so nothing else can
  // disagree with it.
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

void serialQueue::left() {
  // Posted, never run here: the sender thread may be the one that emptied
  // the queue, and the waiters act on the window.
  if (commandArray_.empty() && !drainWaiters_.empty()) postCall(drained_.get(), "start");
}

void serialQueue::whenDrained(std::function<void()> then) {
  if (!then) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!commandArray_.empty()) {
      drainWaiters_.push_back(std::move(then));
      return;
    }
  }
  then();
}

void serialQueue::runDrainWaiters() {
  // One at a time, in the order they came: one may queue a command, and
  // the rest then wait for the queue to empty again.
  for (;;) {
    std::function<void()> then;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!commandArray_.empty() || drainWaiters_.empty()) return;
      then = std::move(drainWaiters_.front());
      drainWaiters_.erase(drainWaiters_.begin());
    }
    then();
  }
}
