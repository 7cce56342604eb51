#include "protocol/TavriHostAdapter.h"

#include <QScopeGuard>
#include <QThread>

#include <chrono>

#include "app/App.h"
#include "platform/Seams.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortList.h"
#include "protocol/AdapterWindow.h"
#include "protocol/CommandSequence.h"
#include "protocol/ReceiveFraming.h"
#include "protocol/ReplyHandlers.h"
#include "protocol/ReplyMatching.h"
#include "protocol/ReplyText.h"
#include "protocol/SerialQueue.h"
#include "protocol/ReplyWaitTimer.h"

namespace st = tavriSerialCommManagerState;

std::shared_ptr<tavriHostAdapter> tavriHostAdapter::create(const QString& port, const QString& serial,
                                                           qint64 pid, bool isHid) {
  return std::shared_ptr<tavriHostAdapter>(new tavriHostAdapter(port, serial, pid, isHid));
}

tavriHostAdapter::tavriHostAdapter(const QString& port_, const QString& serial, qint64 pid_, bool isHid_)
    : sleep([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }),
      isHid(isHid_),
      pid(pid_),
      port(port_),
      guid(serial) {
  // The time-out's action holds no strong reference: an adapter dropped by
  // a device-list rebuild takes its pending time-out with it.
  replyWaitTimer_ =
      std::make_unique<ReplyWaitTimer>([this](const SerialCommandPtr& command) { writeTimeout(command); });
}

tavriHostAdapter::~tavriHostAdapter() = default;

namespace {
const QString openFailure = QStringLiteral("Unable to open serial port, please check connection");
const QString noAnswer = QStringLiteral("The adapter did not answer, please check connection");

// Tells the user `what` went wrong and why, in the system's words where it
// gave them (a missing device reads apart from one the user may not open),
// and notes it in the debug log under `where`.
void reportFailure(const QString& where, const QString& what, const QString& reason) {
  App::DebugLog(QStringLiteral("%1: ERROR = %2 (%3)").arg(where, what, reason));
  seams::MsgBox(what + QStringLiteral("\n\n") + reason);
}

void reportOpenFailure(const QString& where, const QString& reason) { reportFailure(where, openFailure, reason); }
}  // namespace

bool tavriHostAdapter::connect(SerialPort& control) {
  usb = &control;
  const QStringList ports = SerialPortList::instance().ports();
  for (qsizetype i = ports.size() - 1; i >= 0; --i) {
    if (!replytext::equals(ports[i], port)) continue;
    // Switching to another port closes the one that was open.
    if (control.isOpen() && control.portName() != ports[i]) control.close();
    control.setPortName(ports[i]);
    if (control.open()) return true;
    reportOpenFailure(QStringLiteral("tavri.connect"), control.openError());
    return false;
  }
  // The port the control had before may be another adapter's: callers take
  // true to mean this adapter's own port is open.
  reportOpenFailure(QStringLiteral("tavri.connect"), port + QStringLiteral(" is not listed"));
  return false;
}

void tavriHostAdapter::noAnswerAfterConnect(AdapterWindow& window) {
  if (!usb || !usb->isOpen()) return;
  const std::shared_ptr<tavriHostAdapter> self = shared_from_this();
  const QString reason = usb->portName() + QStringLiteral(": no answer from the adapter");
  // The connection ends before the user is told: an unplug while the
  // message is read is no second story.
  disconnect(QString(), window);
  reportFailure(QStringLiteral("tavri.connect"), noAnswer, reason);
}

SerialCommandPtr tavriHostAdapter::sendSerial(const QString& text, int state, QueueRoom room) {
  // What must always get through never waits on an action's room.
  const bool joins = together_ && room == QueueRoom::ordinary;
  if (!joins) lastQueued_ = false;
  // Decided here, not at the control: a control added later is held too.
  if (!admits(state)) {
    App::DebugLog(QStringLiteral("tavri.sendSerial: not sent while %1 is under way: %2")
                      .arg(underway().names(), state == st::uartSendRaw ? QStringLiteral("bridge text") : text));
    if (joins) together_->failed = true;
    return nullptr;
  }
  if (!usb) {
    App::DebugLog(QStringLiteral("tavri.sendSerial: ERROR = usb is Nil"));
    if (joins) together_->failed = true;
    return nullptr;
  }
  // The action is not sent: the user is told once why.
  if (joins && together_->failed) return nullptr;
  if (!usb->open()) {
    if (!joins) {
      reportOpenFailure(QStringLiteral("tavri.sendSerial"), usb->openError());
      return nullptr;
    }
    // Marked before anything is told: what is sent while the user reads
    // why must not join an action that is given up.
    together_->failed = true;
    together_->openError = usb->openError();
    return nullptr;
  }
  const SerialCommandPtr command = makeCommand(text, state, false, room);
  if (joins) {
    // Not queued until the action is whole.
    together_->commands.append(command);
    return nullptr;
  }
  const QString what = state == st::uartSendRaw ? QStringLiteral("the text for the UART bridge")
                                                : QStringLiteral("the command \"%1\"").arg(text);
  lastQueued_ = queueOrTell({command}, what);
  return lastQueued_ ? command : nullptr;
}

bool tavriHostAdapter::queueTogether(const QString& what, const std::function<void()>& build) {
  if (together_) {
    build();
    return false;
  }
  lastQueued_ = false;
  together_ = Together{};
  build();
  // Closed before the user may be told: what runs while a box is read
  // sends on its own.
  const Together action = *std::exchange(together_, std::nullopt);
  if (action.openError) reportOpenFailure(QStringLiteral("tavri.sendSerial"), *action.openError);
  if (action.failed) return false;
  if (!action.commands.isEmpty() && !queueOrTell(action.commands, what)) return false;
  lastQueued_ = true;
  for (const std::function<void()>& then : action.thens) then();
  return true;
}

bool tavriHostAdapter::onQueued(std::function<void()> then) {
  if (together_) {
    together_->thens.push_back(std::move(then));
    return false;
  }
  // What `then` sends has a say of its own.
  const bool queued = lastQueued_;
  if (queued) then();
  return queued;
}

bool tavriHostAdapter::queueOrTell(const QList<SerialCommandPtr>& commands, const QString& what) {
  AdapterWindow* window = AdapterWindow::mainWindow();
  if (!window) return false;
  serialQueue::Refusal refusal = serialQueue::Refusal::none;
  if (window->commandQueue().add(commands, passageOf(window->tavri().get()), &refusal)) return true;
  App::DebugLog(QStringLiteral("tavri.sendSerial: not queued, too many commands wait: ") + what);
  // Waiting makes no room while the bridge holds what takes it.
  const QString helps = refusal == serialQueue::Refusal::heldByBridge
                            ? QStringLiteral(" They go out once the UART bridge has stopped.")
                            : QStringLiteral(" Please try again in a moment.");
  const QString told = QStringLiteral("Too many commands are waiting for the adapter: ") + what +
                       QStringLiteral(" was not sent.") + helps;
  // A key held down on a button repeats while the box is open: the same
  // refusal is then only logged, not told once more over it.
  static QStringList open;
  if (open.contains(told)) return false;
  open.append(told);
  const auto closed = qScopeGuard([&] { open.removeOne(told); });
  seams::MsgBox(told);
  return false;
}

serialQueue::PassageOf tavriHostAdapter::passageOf(const tavriHostAdapter* adapter) {
  if (!adapter) return serialQueue::plainPassage;
  return [adapter](const serialCommand& c) { return adapter->bridge().passage(c); };
}

void tavriHostAdapter::setCMDVersion(const QString& v) {
  cmdVersion = replytext::equals(v, QStringLiteral("-NG")) ? QStringLiteral("0") : v;
}

double tavriHostAdapter::cmdVersionNumber() const { return replytext::versionNumber(cmdVersion); }

bool tavriHostAdapter::disconnect(const QString& finalCommand, AdapterWindow& window) {
  // The window's disconnect may rebuild the device list and drop this object.
  const std::shared_ptr<tavriHostAdapter> self = shared_from_this();
  if (isHid) {
    window.disconnect(finalCommand);
    return true;
  }
  // From here on, what it cuts short ends untold, and nothing but its final
  // command reaches the adapter.
  userEndingBegins();
  if (!finalCommand.isEmpty()) {
    // A reset or reboot makes the port go away: that is no unplug.
    window.COMPort().setLineChangeNotification({});
    // It always gets through, whatever waits: the adapter must not be left
    // behind connected while the window lets it go. Queued first, before
    // anything is given up, so that nothing a give-up shows can hold it
    // back.
    const SerialCommandPtr last = sendSerial(finalCommand, st::disconnectCommand, QueueRoom::kept);
    if (!last) {
      // The port did not open (the user has been told): the adapter is as
      // it was, and so is what waits for it.
      userEndingOver();
      window.COMPort().setLineChangeNotification({SerialPort::unplugLine});
      App::DebugLog(QStringLiteral("tavri.disconnect: ") + finalCommand + QStringLiteral(" was not sent"));
      return false;
    }
    // The final command goes next. The reply a sent command awaits could not
    // be read while this thread sleeps below (a scan's would go on for
    // seconds besides), so the sender would hold the final command behind
    // it until it is withdrawn unsent; and what waits unwritten no longer
    // applies to an adapter that restarts. The unsent go first: with the
    // head given up first, the sender could write the next one before it
    // was withdrawn, and the final command would wait behind that one.
    const auto dropped =
        window.commandQueue().withdrawIf([&](const serialCommand& c) { return &c != last.get(); });
    for (const SerialCommandPtr& c : dropped)
      App::DebugLog(QStringLiteral("tavri.disconnect: %1 dropped, the adapter restarts")
                        .arg(c->cmdEnum == st::uartSendRaw ? QStringLiteral("bridge text") : c->cmd));
    // A running sequence, whose next step was among them or is the command
    // given up next, waits for nothing now, even should the adapter stay
    // (its final command not written); nor does it close what it opened on
    // the bus: the adapter restarts.
    if (const std::shared_ptr<commandSequence> sequence = activeSequence) {
      if (!sequence->isComplete()) sequence->endedOnPurpose();
      if (activeSequence == sequence) activeSequence.reset();
    }
    const serialQueue::Head head = window.commandQueue().head();
    if (head.sent && head.command != last) giveUp(head.command);
    window.pollTimerOff();
    endReplyWait();
    // The sender thread writes the command meanwhile.
    if (sleep) sleep(finalCommandWaitMs);
    if (window.commandQueue().withdraw(last)) {
      userEndingOver();
      window.COMPort().setLineChangeNotification({SerialPort::unplugLine});
      App::DebugLog(QStringLiteral("tavri.disconnect: ") + finalCommand + QStringLiteral(" was not sent"));
      seams::MsgBox(QStringLiteral("The adapter could not be sent ") + finalCommand +
                    QStringLiteral(". It is still connected."));
      return false;
    }
  }
  window.updateTabsBasedOnMode(QStringLiteral("DISCONNECT"));
  window.disconnect(finalCommand);
  return true;
}

void tavriHostAdapter::startReplyWait(const SerialCommandPtr& command, quint64 receivedMark) {
  // Its reply is waited for to begin from the end of the write. A scan too
  // gets no longer than any command for its first line: an adapter that
  // does not answer at all must not hold every later command back. Its
  // long wait is only between lines (awaitRestOfReply).
  const ReplyWait::Clock::time_point now = ReplyWait::Clock::now();
  ReplyWait wait;
  wait.kind = ReplyWait::kindOf(command->cmdEnum);
  // Set by this thread as it took the command.
  wait.writtenTime = command->writtenTime;
  wait.waitsSince = now;
  wait.receivedMark = receivedMark;
  wait.lookedAt = now;
  wait.stopQueuedAt = bridge_.stopQueuedAt();
  replyWaitTimer_->start(command, wait);
}

void tavriHostAdapter::notWritten(const SerialCommandPtr& command) {
  ReplyWait wait;
  wait.written = false;
  wait.writtenTime = command->writtenTime;
  replyWaitTimer_->start(command, wait);
}

void tavriHostAdapter::endReplyWait() { replyWaitTimer_->cancel(); }

void tavriHostAdapter::awaitRestOfReply(const SerialCommandPtr& command) {
  const ReplyWait::Clock::time_point now = ReplyWait::Clock::now();
  const bool open = usb && usb->isOpen();
  replyWaitTimer_->update(command, [&](ReplyWait& wait) {
    wait.lineCame(now, std::chrono::milliseconds(stallLimitMs.load()));
    if (!open) wait.portClosed(now);
  });
}

void tavriHostAdapter::portClosed() {
  AdapterWindow* window = AdapterWindow::mainWindow();
  const serialQueue::Head head = window ? window->commandQueue().head() : serialQueue::Head{};
  if (!head.sent) return;
  const ReplyWait::Clock::time_point now = ReplyWait::Clock::now();
  replyWaitTimer_->update(head.command, [&](ReplyWait& wait) { wait.portClosed(now); });
}

qsizetype tavriHostAdapter::unclaimedLead(const QByteArray& bytes, quint64 start, AdapterWindow& window) {
  // Quiet for as long as a scan waits between its lines, the scan given up
  // has no more to send.
  lateScanLines_.arrive(ReplyWait::Clock::now(), std::chrono::milliseconds(stallLimitMs.load()));
  const serialQueue::Head head = window.commandQueue().head();
  if (!head.command) return 0;
  const qsizetype lead = head.bytesBefore(start, bytes.size());
  return lead + leadingRepliesOfOthers(bytes.mid(lead), *head.command, lateScanLines_);
}

void tavriHostAdapter::receiveUnclaimed(const QString& text, quint64 end, AdapterWindow& window) {
  const serialQueue::Head head = window.commandQueue().head();
  App::DebugLog(QStringLiteral("tavri.receiveSerial: not the reply to ") +
                (head.command ? head.command->cmd : QStringLiteral("None")) + QStringLiteral(": ") + text);
  if (!head.command || !head.sent) return;
  const ReplyWait::Clock::time_point now = ReplyWait::Clock::now();
  replyWaitTimer_->update(head.command, [&](ReplyWait& wait) { wait.textSetAside(now, end); });
}

void tavriHostAdapter::receiveSerial(const QString& text, AdapterWindow& window) {
  // A handler may rebuild the device list and drop every adapter object;
  // this one must outlive the dispatch all the same.
  const std::shared_ptr<tavriHostAdapter> self = shared_from_this();

  if (bridge_.lateAnswer(text)) return;

  // The head as looked at is the command this text belongs to, whether or
  // not it is taken off; the handler gets that one, not a later head.
  bool completed = false;
  const SerialCommandPtr head = window.commandQueue().completeHead(
      [&](const serialCommand& h) {
        if (!completesHead(h, text)) return false;
        bridge_.answered(h, text);
        return true;
      },
      &completed);
  // Whatever path the dispatch takes, what an answer to the bridge set
  // going is done (the bridge's handlers do it at once); and a mode switch
  // whose query this answers has ended, once its handler has shown the mode.
  const auto settleBridge = qScopeGuard([this, &head, completed] {
    if (completed && modeSwitch_.left(*head)) bridgeChanged();
    bridge_.settle();
  });
  // Its wait ends with it.
  if (completed) replyWaitTimer_->cancel(head);
  // Part of a reply that goes on (a whole-bus scan): wait for the rest, but
  // not for ever.
  if (head && !completed && window.commandQueue().isSent(head)) awaitRestOfReply(head);

  App::DebugLog(QStringLiteral("tavri.receiveSerial: rxData = ") + text);
  if (text.isEmpty()) return;

  if (activeSequence && head && head->sequence) {
    const std::shared_ptr<commandSequence> sequence = activeSequence;
    sequence->handleResponse(text);
    if (sequence->isComplete() && activeSequence == sequence) activeSequence.reset();
    return;
  }

  // With nothing queued the text answers nothing. (The target's text while
  // the bridge runs never comes here: the framing hands it to
  // receiveTraffic.)
  if (!head) return;

  if (ReplyHandler handler = replyHandlerFor(head->cmdEnum)) handler(*this, text, window, *head);
}

void tavriHostAdapter::receiveTraffic(const QString& text, AdapterWindow& window) {
  App::DebugLog(QStringLiteral("tavri.receiveSerial: rxData = ") + text);
  if (!text.isEmpty()) window.updateUARTPanel(QStringLiteral("RXDATA"), 1, text);
}

void tavriHostAdapter::writeTimeout(const SerialCommandPtr& command) {
  AdapterWindow* window = AdapterWindow::mainWindow();
  const auto waiting = [&] {
    const serialQueue::Head head = window ? window->commandQueue().head() : serialQueue::Head{};
    return command && head.command == command && head.sent;
  };
  // A time-out of a command no longer waiting changes nothing.
  if (!waiting()) return replyWaitTimer_->cancel(command);
  const std::optional<ReplyWait> before = replyWaitTimer_->waitOf(command);
  if (!before) return;
  // What the catching up runs may end the connection and drop this object.
  const std::shared_ptr<tavriHostAdapter> self = shared_from_this();
  if (before->written) {
    // A reply that came while the window was busy (asleep past the bound,
    // say) is read first and answers its command; what else came moves the
    // wait on (text set aside, a scan's next line).
    window->receiveFraming().catchUp();
    if (!waiting()) return;
  }
  const ReplyWait::Clock::time_point now = ReplyWait::Clock::now();
  const quint64 received = usb ? usb->receivedTotal() : 0;
  const bool unread = usb && usb->systemHolds() > 0;
  const bool open = usb && usb->isOpen();
  const std::optional<ReplyWait> wait =
      replyWaitTimer_->update(command, [&](ReplyWait& w) { w.look(now, received, unread, open); });
  if (!wait) return;
  const ReplyWait::Deadline deadline = replyDeadline(*wait);
  // Armed again there.
  if (now < deadline.at) return;
  // The bound applied, counted from the write: the unread text's is the
  // later one.
  if (deadline.bound == ReplyWait::Bound::wholeReply || deadline.bound == ReplyWait::Bound::unreadText)
    App::DebugLog(QStringLiteral("tavri.writeTimeout: no whole reply to ") + command->cmd +
                  QStringLiteral(" %1 ms after it was written, given up")
                      .arg(std::chrono::duration_cast<std::chrono::milliseconds>(deadline.at - wait->writtenTime)
                               .count()));
  giveUp(command);
}

void tavriHostAdapter::giveUp(const SerialCommandPtr& command) {
  AdapterWindow* window = AdapterWindow::mainWindow();
  if (!window) return;
  // What the sequence does about it may end the connection and drop this
  // object.
  const std::shared_ptr<tavriHostAdapter> self = shared_from_this();
  // A reply in parts that had begun (a scan's lines) stopped halfway.
  const std::optional<ReplyWait> wait = replyWaitTimer_->waitOf(command);
  const bool begun = wait && wait->lastLineAt;
  replyWaitTimer_->cancel(command);
  const serialQueue::Head head = window->commandQueue().head();
  const quint64 writtenAt = head.command == command ? head.writtenAt : 0;
  if (!window->commandQueue().giveUp(command)) return;
  ++repliesGivenUp_;
  if (command->cmdEnum == st::scanI2CEntireBus) lateScanLines_.scanGivenUp(ReplyWait::Clock::now());
  // The user ended it (Disconnect, Reset, Exit), or has been told why it
  // ended (an unplug): nobody needs telling.
  const bool tell = !endsOnPurpose();
  // The sequence waiting for this reply would wait for ever and hold back
  // every later exchange: it ends here, or goes on only to close what it
  // opened on the bus.
  const std::shared_ptr<commandSequence> sequence = activeSequence;
  if (command->sequence && sequence && sequence->outstandingCommand() == command) {
    // Ended on purpose, it is no failure: nothing is told or logged of it.
    // While the port is open, what it opened on the bus is still closed.
    if (tell)
      sequence->commandGivenUp();
    else if (usb && usb->isOpen())
      sequence->endedByUser();
    else
      sequence->endedOnPurpose();
    if (activeSequence == sequence && sequence->isComplete()) activeSequence.reset();
  }
  bridge_.givenUp(*command, writtenAt);
  if (modeSwitch_.left(*command)) bridgeChanged();
  if (begun && tell) return replyStoppedHalfway(*this, *window, *command);
  if (begun) return window->forgetI2CScanProgressWindow();
  // A sequence tells of its own commands.
  if (tell && !command->sequence) replyNeverCame(*window, *command);
}

UnderwaySet tavriHostAdapter::underway() const {
  UnderwaySet now;
  now.set(Underway::stopAwaited, bridge_.actionAwaitsStop());
  now.set(Underway::modeChange, bridge_.modeSwitching());
  if (activeSequence && !activeSequence->isComplete())
    if (const std::optional<Underway> its = activeSequence->underwayWhileRunning()) now.set(*its, true);
  now.set(Underway::disconnect, userEnding_);
  now.set(Underway::exitFollows, exitFollows_);
  return now;
}

void tavriHostAdapter::underwayChanged() {
  // Only the connected adapter's state is on the page.
  AdapterWindow* window = AdapterWindow::mainWindow();
  if (window && window->tavri().get() == this) window->showUnderway(underway());
}

void tavriHostAdapter::userEndingBegins() {
  if (std::exchange(userEnding_, true)) return;
  underwayChanged();
}

void tavriHostAdapter::userEndingOver() {
  if (!std::exchange(userEnding_, false)) return;
  underwayChanged();
}

bool tavriHostAdapter::closesBusTransactionFirst() {
  AdapterWindow* window = AdapterWindow::mainWindow();
  const std::shared_ptr<commandSequence> sequence = activeSequence;
  if (!window || !sequence || sequence->isComplete() || !usb || !usb->isOpen()) return false;
  if (!sequence->endedByUser()) {
    if (activeSequence == sequence) activeSequence.reset();
    return false;
  }
  // Behind the transaction's END, nothing more goes to an adapter the user
  // lets go of.
  const auto dropped = window->commandQueue().withdrawIf([](const serialCommand& c) { return !c.sequence; });
  for (const SerialCommandPtr& c : dropped)
    App::DebugLog(QStringLiteral("tavri.disconnect: %1 dropped, the bus transaction is closed first")
                      .arg(c->cmdEnum == st::uartSendRaw ? QStringLiteral("bridge text") : c->cmd));
  return true;
}

void tavriHostAdapter::userEndingDisconnected() { userEnding_ = false; }

bool tavriHostAdapter::endsOnPurpose() const { return userEnding_ || exitFollows_ || !usb || !usb->isOpen(); }

bool tavriHostAdapter::admits(int state) const {
  if (userEnding_) return state == st::disconnectCommand;
  if (bridge_.actionAwaitsStop()) return state == st::uartStop;
  return true;
}

void tavriHostAdapter::exitOnceIdle(std::function<void()> quit) {
  // Asked again while it waits, it changes nothing: the wait stands.
  if (std::exchange(exitFollows_, true)) return;
  underwayChanged();
  // What the action sent is answered or given up within the bounds of a
  // command's wait, and what it sends on (a sequence's next step, the query
  // an answer asks) is queued before that answer's dispatch returns: the
  // queue empties once the action has ended. A disconnect empties it too.
  AdapterWindow* window = AdapterWindow::mainWindow();
  if (!window) return quit();
  window->commandQueue().whenDrained(std::move(quit));
}
