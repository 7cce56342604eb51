#include "protocol/UartBridge.h"

#include <QScopeGuard>

#include "app/App.h"
#include "protocol/ReplyText.h"
#include "protocol/ReplyWait.h"
#include "protocol/SerialQueue.h"

namespace st = tavriSerialCommManagerState;

namespace {

void log(const QString& text) { App::DebugLog(QStringLiteral("uartBridge: ") + text); }

using AfterStop = UartBridge::AfterStop;

// The adapter goes (the port closes, or it restarts), or the application
// ends: nothing the window asked of it meanwhile applies any more. Not so
// after the firmware action ("BTLDR"): that is the update check, which may
// find no update, or one the user declines, and the adapter stays.
bool adapterLeaves(AfterStop kind) {
  return kind == AfterStop::disconnect || kind == AfterStop::exit || kind == AfterStop::reset ||
         kind == AfterStop::bootloader;
}
}  // namespace

UartBridge::UartBridge(Host& host) : host_(host) {
  holdEnd_.setSingleShot(true);
  holdEnd_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&holdEnd_, &QTimer::timeout, [this] { ownAnswerHoldEnded(); });
}

void UartBridge::ownAnswerHoldEnded() {
  // Ended already (the adapter's own answer set aside, the session over).
  if (policy_ != Policy::awaitingOwnAnswer) return;
  // Not yet on the bridge's clock: at its end, then.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(ownAnswerUntil_.load() - now());
  if (left.count() > 0) return holdEnd_.start(left);
  // What waited goes now, not at the sender's next idle look.
  setPolicy(Policy::answering);
}

const char* UartBridge::name(State state) {
  switch (state) {
    case State::closed: return "closed";
    case State::opening: return "opening";
    case State::openingThenStop: return "openingThenStop";
    case State::open: return "open";
    case State::stopping: return "stopping";
    case State::stoppingThenOpen: return "stoppingThenOpen";
    case State::stopFailed: return "stopFailed";
  }
  return "?";
}

bool UartBridge::adapterBridging() const {
  return state_ == State::open || state_ == State::stopping || state_ == State::stoppingThenOpen ||
         state_ == State::stopFailed;
}

bool UartBridge::shownRunning() const {
  return state_ == State::opening || state_ == State::open || state_ == State::stoppingThenOpen ||
         state_ == State::stopFailed;
}

QString UartBridge::caption(bool shownRunning) {
  return shownRunning ? QStringLiteral("Stop UART Bridge") : QStringLiteral("Start UART Bridge");
}

QString UartBridge::word(AfterStop kind, const QString& mode) {
  switch (kind) {
    case AfterStop::none: return QStringLiteral("NONE");
    case AfterStop::modeSwitch: return mode;
    case AfterStop::disconnect: return QStringLiteral("DISCONNECT");
    case AfterStop::exit: return QStringLiteral("EXIT");
    case AfterStop::reset: return QStringLiteral("+RESET");
    case AfterStop::bootloader: return QStringLiteral("+BTLDR");
    case AfterStop::firmware: return QStringLiteral("BTLDR");
  }
  return QStringLiteral("NONE");
}

bool UartBridge::actionAwaitsStop() const {
  return pending_.kind != AfterStop::none && (state_ == State::stopping || state_ == State::openingThenStop);
}

bool UartBridge::modeSwitching() const {
  // A switch that waits for a stop that failed waits for the user's next
  // stop: until then nothing of it is under way.
  return host_.modeSwitchUnderway() || (pending_.kind == AfterStop::modeSwitch && state_ != State::stopFailed);
}

void UartBridge::enter(State state) {
  if (state_ == state) return;
  state_ = state;
  host_.bridgeChanged();
}

void UartBridge::setPolicy(Policy policy) {
  policy_ = policy;
  // A command the old policy held may go now.
  if (serialQueue* queue = host_.bridgeQueue()) queue->wakeSender();
}

bool UartBridge::queueBegin() {
  if (!host_.queueBridgeCommand(QStringLiteral("UART0 BEGIN"), st::uartStart)) return false;
  // The target's text typed meanwhile waits for the bridge to open.
  setPolicy(Policy::opening);
  return true;
}

bool UartBridge::queueStop() {
  lateAnswerAfter_.reset();
  answerAfterTargetText_ = false;
  // Before it is queued: the sender may write it at once.
  stopQueuedAt_ = Clock::now();
  if (!host_.queueBridgeCommand(QStringLiteral("+++UART0"), st::uartStop)) {
    // Never taken for a closed bridge: the adapter bridges on as far as
    // anyone knows, as after a stop that failed.
    log(QStringLiteral("+++UART0 could not be sent, the adapter bridges on as far as is known"));
    return false;
  }
  return true;
}

void UartBridge::stopOrFail() { enter(queueStop() ? State::stopping : State::stopFailed); }

void UartBridge::startPressed() {
  if (modeSwitching()) {
    log(QStringLiteral("Start changes nothing, the adapter's mode is being switched"));
    return;
  }
  switch (state_) {
    case State::closed:
      // Nothing was sent when the port did not open: the page stays as it is.
      if (queueBegin()) enter(State::opening);
      return;
    case State::openingThenStop:
    case State::stopping:
      // An action waits for this stop (Exit, Disconnect, a mode, a
      // firmware update): it takes the adapter elsewhere once the stop is
      // answered, so the bridge does not open again meanwhile.
      if (pending_.kind != AfterStop::none) {
        log(QStringLiteral("Start changes nothing, ") + pendingWord() + QStringLiteral(" waits for the stop"));
        return;
      }
      // Started again after a plain Stop: it runs again once the answer is in.
      enter(state_ == State::stopping ? State::stoppingThenOpen : State::opening);
      return;
    default: return;
  }
}

void UartBridge::stopPressed() {
  switch (state_) {
    case State::opening: return enter(State::openingThenStop);
    case State::stoppingThenOpen: return enter(State::stopping);
    case State::open:
    case State::stopFailed: return stopOrFail();
    default: return;
  }
}

bool UartBridge::stopThen(AfterStop kind, std::function<void()> action) {
  // A mode switch comes with its mode (stopThenSwitchMode); no action is no
  // kind of action.
  Q_ASSERT(kind != AfterStop::none && kind != AfterStop::modeSwitch);
  if (kind == AfterStop::none || kind == AfterStop::modeSwitch) return false;
  return stopFor({kind, QString(), std::move(action), {}});
}

bool UartBridge::stopThenSwitchMode(const QString& mode) { return stopFor({AfterStop::modeSwitch, mode, {}, {}}); }

bool UartBridge::stopFor(Pending asked) {
  switch (state_) {
    case State::closed: return false;
    case State::stopFailed: {
      // The stop of this very Exit or Disconnect failed last: asked again,
      // leaving waits on no other.
      const bool exitAgain =
          asked.kind == AfterStop::exit && (pending_.kind == AfterStop::exit || pending_.thenExit);
      if (exitAgain || (asked.kind == AfterStop::disconnect && pending_.kind == AfterStop::disconnect)) {
        log(QStringLiteral("the last stop failed, ") + word(asked.kind) + QStringLiteral(" goes ahead"));
        return false;
      }
      take(std::move(asked));
      stopOrFail();
      return true;
    }
    case State::open:
      take(std::move(asked));
      stopOrFail();
      return true;
    case State::opening:
    case State::openingThenStop:
      take(std::move(asked));
      state_ = State::openingThenStop;
      host_.bridgeChanged();  // the action too may change the window
      return true;
    case State::stopping:
    case State::stoppingThenOpen:
      take(std::move(asked));
      state_ = State::stopping;
      host_.bridgeChanged();
      return true;
  }
  return false;
}

void UartBridge::take(Pending asked) {
  if (pending_.kind == AfterStop::none) {
    pending_ = std::move(asked);
    return;
  }
  if (asked.kind == AfterStop::exit) {
    // Never lost: it follows the action asked for first.
    if (pending_.kind != AfterStop::exit && !pending_.thenExit) pending_.thenExit = std::move(asked.action);
    return;
  }
  if (state_ == State::stopFailed) {
    // Asked anew after the stop failed: it takes the place of the old one,
    // and an Exit asked meanwhile still follows.
    std::function<void()> thenExit =
        pending_.kind == AfterStop::exit ? std::move(pending_.action) : std::move(pending_.thenExit);
    pending_ = std::move(asked);
    pending_.thenExit = std::move(thenExit);
    return;
  }
  log(word(asked.kind, asked.mode) + QStringLiteral(" changes nothing, ") + pendingWord() +
      QStringLiteral(" waits for the stop"));
}

void UartBridge::answered(const serialCommand& command, const QString& reply) {
  const AnswerMatch match = stopAnswerAt(reply.toUtf8());
  const bool whole = match.length == reply.toUtf8().size();
  if (command.cmdEnum == st::uartStart) {
    // Once it runs, another start changes nothing.
    if (adapterBridging()) return;
    if (whole && match.kind == AnswerMatch::ok) {
      // Bridging from the next write on.
      policy_ = Policy::bridging;
      outcome_ = Outcome::opened;
    } else {
      policy_ = Policy::settling;
      outcome_ = Outcome::refused;
    }
  } else if (command.cmdEnum == st::uartStop) {
    if (whole && match.kind == AnswerMatch::ng) {
      outcome_ = Outcome::stopRefused;
    } else {
      // Nothing is written before what no longer applies has gone.
      policy_ = Policy::settling;
      outcome_ = Outcome::stopped;
    }
  }
}

void UartBridge::settle() {
  const Outcome outcome = std::exchange(outcome_, Outcome::none);
  switch (outcome) {
    case Outcome::none: return;
    case Outcome::opened:
      // Stopped meanwhile: the stop goes now, what waits for it kept.
      if (state_ == State::openingThenStop) return stopOrFail();
      return enter(State::open);
    case Outcome::refused:
      log(QStringLiteral("the adapter did not open the bridge"));
      return closedThen();
    case Outcome::stopped: return closedThen(std::exchange(answerAfterTargetText_, false));
    case Outcome::stopRefused:
      App::DebugLog(QStringLiteral("receiveSerial: Failed to uartStop"));
      // An adapter that was not bridging stays as it was.
      if (!adapterBridging()) return;
      log(QStringLiteral("the adapter bridges on"));
      return enter(State::stopFailed);
  }
}

void UartBridge::givenUp(const serialCommand& command, quint64 writtenAt) {
  if (command.cmdEnum == st::uartStart && (state_ == State::opening || state_ == State::openingThenStop)) {
    // No answer: it did not open, as far as anyone can tell.
    log(QStringLiteral("UART0 BEGIN unanswered, the bridge counts as closed"));
    closedThen();
  } else if (command.cmdEnum == st::uartStop && (state_ == State::stopping || state_ == State::stoppingThenOpen)) {
    // Its answer may still come, after what was received before it went
    // out; but not for ever: later, a "-OK" at a quiet line is the target's.
    lateAnswerAfter_ = writtenAt;
    lateAnswerUntil_ = now() + lateAnswerLimit;
    log(QStringLiteral("+++UART0 unanswered, the adapter bridges on as far as is known"));
    enter(State::stopFailed);
  }
}

bool UartBridge::lateAnswer(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const AnswerMatch match = stopAnswerAt(bytes);
  if (ownAnswerAwaited()) {
    if (match.kind != AnswerMatch::ok || match.length != bytes.size()) return false;
    log(QStringLiteral("the adapter's own answer to +++UART0, after a -OK of the target's taken for it: set aside"));
    setPolicy(Policy::answering);
    return true;
  }
  if (state_ != State::stopFailed || !lateAnswerAwaited() || match.kind != AnswerMatch::ok ||
      match.length != bytes.size())
    return false;
  log(QStringLiteral("late answer to +++UART0, the bridge is closed"));
  lateAnswerAfter_.reset();
  setPolicy(Policy::settling);
  closedThen();
  return true;
}

void UartBridge::sessionEnded() {
  // What waited for the bridge to close belongs to the connection that ends.
  if (policy_ == Policy::bridging || policy_ == Policy::settling) dropWaiting(true, "the connection ended");
  lateAnswerAfter_.reset();
  answerAfterTargetText_ = false;
  outcome_ = Outcome::none;
  if (pending_.kind != AfterStop::none) log(QStringLiteral("the connection ended, ") + pendingWord() + " dropped");
  pending_ = {};
  // The connection's queue is being emptied: what waited there goes with it.
  policy_ = Policy::answering;
  const bool changed = state_ != State::closed;
  state_ = State::closed;
  if (changed) host_.bridgeChanged();
}

void UartBridge::dropWaiting(bool all, const char* why) {
  serialQueue* queue = host_.bridgeQueue();
  if (!queue) return;
  const auto dropped =
      queue->withdrawIf([all](const serialCommand& c) { return all || c.cmdEnum == st::uartSendRaw; });
  for (const SerialCommandPtr& c : dropped)
    log(QStringLiteral("%1 dropped, %2").arg(c->cmdEnum == st::uartSendRaw ? QStringLiteral("bridge text") : c->cmd,
                                             QLatin1String(why)));
}

void UartBridge::closedThen(bool awaitOwnAnswer) {
  const bool reopen = state_ == State::stoppingThenOpen;
  state_ = State::closed;
  // Started again meanwhile: what the user typed for the target waits for
  // the bridge to open again (queueBegin lets it wait).
  if (reopen && queueBegin()) return enter(State::opening);
  const bool leaving = adapterLeaves(pending_.kind) || pending_.thenExit;
  // The target's text has no one to go to now; and what the window asked
  // of an adapter that is about to go no longer applies.
  dropWaiting(leaving, leaving ? "the adapter leaves" : "the bridge has closed");
  if (awaitOwnAnswer) {
    // The "-OK" taken may have been the target's: the adapter's own answer
    // may still come, and must not be left to the next command. It is
    // waited for as long as the stop's answer is, and no less than any
    // reply is waited for to begin.
    using ms = std::chrono::milliseconds;
    const ms stopLeft = std::chrono::ceil<ms>(stopQueuedAt_.load() + ms(ReplyWait::bridgeStopWaitMs) - Clock::now());
    const ms hold = std::max(stopLeft, ms(ReplyWait::replyBeginWaitMs));
    ownAnswerUntil_ = now() + hold;
    // Its end lets the held commands go at once.
    holdEnd_.start(hold);
    log(QStringLiteral("+++UART0 answered behind the target's text; commands wait for the adapter's own answer"));
  }
  setPolicy(awaitOwnAnswer ? Policy::awaitingOwnAnswer : Policy::answering);
  host_.bridgeChanged();
  runPending();
}

void UartBridge::runPending() {
  const Pending pending = std::exchange(pending_, {});
  if (pending.kind == AfterStop::none) return;
  // Cleared before it runs: a disconnect or a dialog that lets events run
  // must not find it still pending.
  host_.bridgeChanged();
  host_.performAfterStop(pending);
}

UartBridge::Passage UartBridge::passage(const serialCommand& command) const {
  const int tag = command.cmdEnum;
  switch (policy_.load()) {
    case Policy::answering: return tag == st::uartSendRaw ? Passage::passedOn : Passage::answered;
    case Policy::opening: return tag == st::uartSendRaw ? Passage::held : Passage::answered;
    case Policy::bridging:
      if (tag == st::uartStop) return Passage::answered;
      // The user's text, and the LED levels the device page passes on by design.
      if (tag == st::uartSendRaw || tag == st::setLED) return Passage::passedOn;
      // The window's own queries and settings never reach the target.
      return Passage::held;
    case Policy::settling: return Passage::held;
    case Policy::awaitingOwnAnswer:
      if (now() < ownAnswerUntil_.load()) return Passage::held;
      return tag == st::uartSendRaw ? Passage::passedOn : Passage::answered;
  }
  return Passage::held;
}

bool UartBridge::lateAnswerAwaited() const { return lateAnswerAfter_ && now() < lateAnswerUntil_; }

bool UartBridge::ownAnswerAwaited() const {
  return policy_ == Policy::awaitingOwnAnswer && now() < ownAnswerUntil_.load();
}

bool UartBridge::stopWritten(quint64* at) const {
  serialQueue* queue = host_.bridgeQueue();
  if (!queue) return false;
  const serialQueue::Head head = queue->head();
  if (!head.sent || head.command->cmdEnum != st::uartStop) return false;
  if (at) *at = head.writtenAt;
  return true;
}

UartBridge::Reading UartBridge::reading() const {
  switch (state_) {
    case State::open: return Reading::bridge;
    case State::stopping:
    case State::stoppingThenOpen: return stopWritten() ? Reading::bridgeAwaitingAnswer : Reading::bridge;
    case State::stopFailed: return lateAnswerAwaited() ? Reading::bridgeAwaitingAnswer : Reading::bridge;
    default: return Reading::reply;
  }
}

UartBridge::FoundAnswer UartBridge::answerIn(const QByteArray& bytes, quint64 start, bool endsAtQuiet) const {
  if (!endsAtQuiet || reading() != Reading::bridgeAwaitingAnswer) return {};
  const AnswerMatch match = stopAnswerAt(bytes);
  if (match.kind != AnswerMatch::ok && match.kind != AnswerMatch::ng) return {};
  const qsizetype at = bytes.size() - match.length;
  quint64 writtenAt = 0;
  if (stopWritten(&writtenAt)) {
    // Nothing that came before the stop went out can answer it.
    if (writtenAt > start + quint64(at)) return {};
    // The adapter answers nothing but the stop while it bridges: what came
    // before the answer since the stop's write is the target's, which may
    // have printed this "-OK" too.
    return {at, bytes.size(), start + quint64(at) > writtenAt};
  }
  // Late, only the answer that closes the bridge tells anything.
  if (match.kind != AnswerMatch::ok || !lateAnswerAwaited() || start + quint64(at) < *lateAnswerAfter_) return {};
  return {at, bytes.size()};
}

UartBridge::AnswerMatch UartBridge::stopAnswerAt(const QByteArray& bytes, qsizetype end) {
  if (end < 0 || end > bytes.size()) end = bytes.size();
  qsizetype at = end;
  if (at >= 1 && bytes[at - 1] == '\n') --at;
  if (at >= 1 && bytes[at - 1] == '\r') --at;
  static const char* const words[] = {"-OK", "-NG"};
  // Whole, its line ending after it or none.
  if (at >= 3)
    for (int w = 0; w < 2; ++w)
      if (qstrnicmp(bytes.constData() + at - 3, words[w], 3) == 0)
        return {w == 0 ? AnswerMatch::ok : AnswerMatch::ng, end - (at - 3)};
  // Begun: what its first characters would be, nothing after them.
  for (qsizetype n = std::min<qsizetype>(2, end); n > 0; --n)
    for (const char* word : words)
      if (qstrnicmp(bytes.constData() + end - n, word, n) == 0) return {AnswerMatch::begun, n};
  return {};
}
