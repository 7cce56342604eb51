#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "protocol/SerialCommand.h"

class serialQueue;

// The UART bridge of one adapter, as the adapter runs it: the one record of
// it. Everything else asks this object: the bridge button's caption and the
// page around it, what the sender writes while the bridge runs (and to whom
// it goes), what the receive framing holds back, which action waits for the
// bridge's stop, and whether Disconnect may close the port now.
//
// The adapter answers "UART0 BEGIN" and then passes every byte to its
// target, answering nothing but "+++UART0"; the target's text comes back
// meanwhile. So what the bridge is depends on answers, and every event that
// changes it comes through here. What each event does in each state:
//
// state \ event     Start      Stop      stopThen(a)           BEGIN -OK   BEGIN refused  stop -OK     stop -NG    stop given up  late -OK
// closed            opening    -         act now               open        -              -            -           -              -
// opening           -          opening   openingThenStop       open        closed         -            -           -              -
//                              ThenStop
// openingThenStop   opening;   -         (a kept)              stopping    closed, a      -            -           -              -
//                   with a: -
// open              -          stopping  stopping              -           -              closed, a    stopFailed  -              -
// stopping          stopping   -         (a kept)              -           -              closed, a    stopFailed  stopFailed     -
//                   ThenOpen;
//                   with a: -
// stoppingThenOpen  -          stopping  stopping              -           -              opening      stopFailed  stopFailed     -
// stopFailed        -          stopping  stopping; Exit and    -           -              closed, a    stopFailed  -              closed, a
//                                        Disconnect act now
//                                        when their own stop
//                                        failed
// and from every state, the session's end (the port closed, an unplug,
// Disconnect, Connect) leads to closed with nothing pending. A late -OK is
// taken for lateAnswerLimit after its stop was given up.
//
// A stop's "-OK" found behind text the target sent after the stop went out
// may be the target's own, the adapter's answer still to come: the bridge
// closes, but nothing is written until that answer has come (it is set
// aside) or the stop's time is up (ReplyWait::bridgeStopWaitMs from its
// queueing, at least ReplyWait::replyBeginWaitMs from the "-OK"), and then
// at once. A command written sooner would take the adapter's answer to the
// stop for its own reply, and every command after it the reply of the one
// before.
//
// "closed, a" runs the pending action a once the bridge has closed;
// "(a kept)" keeps a to run then, as this table says: the action first
// asked for stands until its stop is answered, and an Exit is never lost
// but follows it (the action is done, then the application quits). After
// a stop that failed, a new action takes the place of the old one.
//
// asked \ pending   none   Exit                          a (not Exit)
// Exit              Exit   Exit                          a, then Exit
// b (not Exit)      b      Exit; after a failed stop:    a; after a failed stop: b,
//                          b, then Exit                  then Exit if one followed a
//
// "with a: -" is a Start pressed while a waits for the stop, which changes
// nothing: a is done on the stop's answer and takes the adapter elsewhere.
// A Start changes nothing either, in every state, while a mode switch is
// under way: from the moment it is asked for (pending, but for a time its
// stop has failed; then the adapter's record of the switch it sent, until
// the adapter reports its mode: SentModeSwitch). Nothing of the bridge may
// follow a switch away from UART.
// "BEGIN refused" is any answer but "-OK", or none. A stop answered "-NG",
// or not at all, leaves the adapter bridging as far as anyone knows: the
// page shows the bridge running again and the action stays pending for the
// next stop that succeeds; Exit or Disconnect pressed again after its own
// stop failed goes ahead at once, so a stop that keeps failing never keeps
// the user in. A stop that could not be sent at all (the port did not
// open; the queue always has room for it) counts as one that failed: where
// the table goes to stopping, it then goes to stopFailed. A Start or Stop
// pressed while the other's answer is awaited is done once it has come
// (the ...Then... states), never stacked behind it in the queue: a queued
// command would meet an adapter in the other state.
class UartBridge {
 public:
  using Clock = std::chrono::steady_clock;

  enum class State { closed, opening, openingThenStop, open, stopping, stoppingThenOpen, stopFailed };

  using Passage = CommandPassage;

  // What waits for the bridge's stop, as the bridge reads it.
  enum class AfterStop { none, modeSwitch, disconnect, exit, reset, bootloader, firmware };

  // The action that waits for the stop's answer: its kind, the mode a mode
  // switch switches to, the code its caller gave (none for a mode switch),
  // and an Exit asked after it, which follows it. Stored and cleared
  // together.
  struct Pending {
    AfterStop kind = AfterStop::none;
    QString mode;
    std::function<void()> action;
    std::function<void()> thenExit;
  };

  // How arriving text is read.
  enum class Reading {
    reply,   // the adapter's replies
    bridge,  // the target's text
    // The target's text, in which the answer to the stop may yet come:
    // "-OK" and "-NG" lines at its end wait until the line goes quiet.
    bridgeAwaitingAnswer,
  };

  // What a stop's answer looks like at the end of some bytes.
  struct AnswerMatch {
    enum Kind { none, begun, ok, ng } kind = none;
    qsizetype length = 0;  // bytes of it at the end, its line ending included
  };

  // What the bridge needs of the adapter and the window.
  class Host {
   public:
    virtual ~Host() = default;
    // The command queue the bridge's commands go through; null without one.
    virtual serialQueue* bridgeQueue() = 0;
    // Queues a command of the bridge; null when it was not queued (the port
    // does not open, or the queue is full).
    virtual SerialCommandPtr queueBridgeCommand(const QString& text, int tag) = 0;
    // The bridge changed: the page shows it as it now stands.
    virtual void bridgeChanged() = 0;
    // A mode switch has been sent and the adapter has not yet reported its
    // mode (SentModeSwitch).
    virtual bool modeSwitchUnderway() const = 0;
    // The action that waited for the bridge to stop (never of the kind
    // none), and then the Exit asked after it, if any.
    virtual void performAfterStop(const Pending& pending) = 0;
  };

  // The answer to a stop given up is still taken this long after it was
  // given up: later, a target's "-OK" before a pause would close a bridge
  // the adapter still runs.
  static constexpr std::chrono::milliseconds lateAnswerLimit{1500};

  explicit UartBridge(Host& host);
  UartBridge(const UartBridge&) = delete;
  UartBridge& operator=(const UartBridge&) = delete;

  State state() const { return state_; }
  static const char* name(State state);
  // The word of the action that runs once the bridge has stopped: the mode
  // of a mode switch, else "DISCONNECT", "EXIT", "+RESET", "+BTLDR" or
  // "BTLDR"; "NONE" when none.
  QString pendingWord() const { return word(pending_.kind, pending_.mode); }
  static QString word(AfterStop kind, const QString& mode = {});
  // The adapter passes everything to the target, as far as is known.
  bool adapterBridging() const;
  // The bridge runs or is on its way, or its stop has not been answered:
  // any other work on the adapter has to stop it first.
  bool running() const { return state_ != State::closed; }
  // The page shows the bridge running: its button offers the stop.
  bool shownRunning() const;
  // The bridge button's caption, wherever the page shows it: the stop's
  // while the bridge is shown running, else the start's.
  QString caption() const { return caption(shownRunning()); }
  static QString caption(bool shownRunning);
  // An action waits for the answer to a stop on its way.
  bool actionAwaitsStop() const;
  // A mode switch is under way: from the moment it is asked for until the
  // adapter reports its mode, a stop it waits for that failed aside. Asked
  // for, it waits for the stop here; sent, the adapter keeps its record.
  bool modeSwitching() const;

  // ---- events ----
  // The bridge button, as its caption says.
  void startPressed();
  void stopPressed();
  // The bridge must stop before the action of `kind` (any but none and
  // modeSwitch) is done: false when it may be done now; otherwise the
  // bridge is being stopped and `action` is done once the adapter confirms
  // the stop.
  bool stopThen(AfterStop kind, std::function<void()> action);
  // The same for the switch to `mode`, which the adapter then switches to.
  bool stopThenSwitchMode(const QString& mode);
  // `command` is answered by `reply`, as the dispatcher takes the command
  // off the queue. Runs under the queue's lock, so that the sender takes
  // the next command knowing what the adapter does with it: it changes
  // nothing but this object. settle() then does what follows.
  void answered(const serialCommand& command, const QString& reply);
  // After a dispatch: what the last answer set going (outside the lock).
  void settle();
  // `command` was given up unanswered; `writtenAt` is where it was written
  // in everything the port received.
  void givenUp(const serialCommand& command, quint64 writtenAt);
  // `text` is the late answer to a stop given up (found as answerIn says):
  // the adapter has left the bridge. Or it is the adapter's own answer to a
  // stop closed on a "-OK" that may have been the target's: it is set
  // aside, and what waited for it goes. False, changing nothing, when it is
  // neither.
  bool lateAnswer(const QString& text);
  // The connection has ended or begins: nothing of the old one applies.
  void sessionEnded();

  // ---- what follows from the state ----
  // Safe from any thread (the sender asks it under the queue's lock).
  Passage passage(const serialCommand& command) const;
  Reading reading() const;
  // Where the stop's answer stands in a delivery of the target's text:
  // [first, end) with its line ending, or {-1, -1}. Only the stop is
  // answered while the bridge runs; the target may print "-OK" or "-NG"
  // too, but once the adapter has left the bridge nothing of the target's
  // comes any more: the answer is the last "-OK" or "-NG" before the line
  // went quiet (`endsAtQuiet`: the delivery was made because it did, and no
  // byte follows it), received after the stop was written. `start` is the
  // delivery's place in everything the port received. It only looks:
  // `afterTargetText` tells whether the target's text came between the
  // stop's write and the answer found, for answerTaken to record.
  struct FoundAnswer {
    qsizetype from = -1, to = -1;
    bool afterTargetText = false;
  };
  FoundAnswer answerIn(const QByteArray& bytes, quint64 start, bool endsAtQuiet) const;
  // The answer found by answerIn is delivered as the stop's: whether the
  // target's text came before it decides, when it closes the bridge,
  // whether what follows waits for the adapter's own answer.
  void answerTaken(const FoundAnswer& found) { answerAfterTargetText_ = found.afterTargetText; }
  // When the last stop was queued, on the clock of a command's wait (the
  // steady clock, whatever `now` is): its answer is waited for from then
  // (ReplyWait::bridgeStopWaitMs). Safe from any thread: the sender reads
  // it as it starts the stop's wait.
  Clock::time_point stopQueuedAt() const { return stopQueuedAt_.load(); }

  // The stop's answer at the end of the first `end` bytes (all by
  // default): "-OK" or "-NG" in any case, alone or with what has come of
  // its line ending (CR, LF or CR LF), is `ok` or `ng`, its length taking in
  // that ending; "-OK" and a CR is `ok` too, since the framing holds a
  // trailing CR anyway until it knows whether an LF follows. The first
  // characters of one and nothing after them ("-", "-O", "-N") are `begun`.
  // The one place that knows what the answer looks like.
  static AnswerMatch stopAnswerAt(const QByteArray& bytes, qsizetype end = -1);

  // The clock of the late answer (tests set their own).
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

 private:
  // awaitingOwnAnswer: closed, every command held until the adapter's own
  // answer to the stop has come or ownAnswerUntil_ has passed.
  enum class Policy { answering, opening, bridging, settling, awaitingOwnAnswer };
  enum class Outcome { none, opened, refused, stopped, stopRefused };

  void enter(State state);
  void setPolicy(Policy policy);
  bool queueStop();
  // The stop goes: stopping, or stopFailed when it could not be sent.
  void stopOrFail();
  bool queueBegin();
  // A stop is written and awaits its answer at the queue's head (this
  // object's or any other); where it was written in *at.
  bool stopWritten(quint64* at = nullptr) const;
  // Takes out of the queue what was waiting for the bridge and no longer
  // applies: `all` every command not yet written, else the target's text.
  void dropWaiting(bool all, const char* why);
  // The bridge has closed: what waited for it goes out, and the action runs.
  // With `awaitOwnAnswer`, what waits goes once the adapter's own answer to
  // the stop has come or its time is up.
  void closedThen(bool awaitOwnAnswer = false);
  void runPending();
  bool stopFor(Pending asked);
  // Takes `asked` as the pending action, or keeps the one before it.
  void take(Pending asked);

  Host& host_;
  State state_ = State::closed;
  std::atomic<Policy> policy_{Policy::answering};
  Pending pending_;
  Outcome outcome_ = Outcome::none;
  std::atomic<Clock::time_point> stopQueuedAt_{};
  // Where the last stop given up was written, and until when its answer
  // may still come.
  std::optional<quint64> lateAnswerAfter_;
  Clock::time_point lateAnswerUntil_{};
  bool lateAnswerAwaited() const;
  // The stop's answer last found came behind the target's text, sent after
  // the stop went out.
  bool answerAfterTargetText_ = false;
  // Until when the adapter's own answer to a stop closed so is waited for
  // (on the clock `now`). Safe from any thread: the sender reads it.
  std::atomic<Clock::time_point> ownAnswerUntil_{};
  bool ownAnswerAwaited() const;
  // Runs at the end of that wait (on the GUI thread): the commands it held
  // go, the sender woken for them.
  QTimer holdEnd_;
  void ownAnswerHoldEnded();
};
