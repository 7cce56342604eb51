#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "protocol/SerialCommand.h"

class QTimer;

// The command queue shared by the GUI thread and the sender thread. One lock
// guards the commands and the `sent` flag of every queued command; the
// compound steps (the sender taking the head, the dispatcher completing it,
// the write time-out giving up on it, an add that replaces a moot setting)
// each run under it in one piece. A sent head is the one record of a
// command in flight: the sender waits on it, and `waitForResponse` reads
// it. A condition variable wakes the sender as soon as the queue changes
// (a command added, answered, given up or taken out) or something else
// decides what may go (wakeSender: the bridge's policy changes, the hold
// after a stop answered behind the target's text ends on its timer, the
// sender stops), so no such change waits for a poll. The sender still
// looks again at the end of a period in which nothing woke it
// (serialThread::idlePoll while nothing may go, replyPoll while a reply is
// awaited), so that a wake-up missed would cost that period at most.
//
// The one owner of the queue's room: maxSize places for the window's
// ordinary commands, and keptPlaces besides for what must always get
// through (QueueRoom::kept), which nothing else may take. Each kind of
// those (the bridge's start, its stop, a disconnect's final command, the
// next command of the one running sequence) waits at most once at a time,
// so they never find their places taken. A command the adapter passes on
// now (the bridge's text, the LED while bridging) finds room beside those
// the bridge holds: they wait until it has stopped, and must not keep out
// what goes at once. Held ones never take more than the ordinary room, so
// the queue stays bounded.
class serialQueue {
 public:
  // The places of the window's ordinary commands (QueueRoom::ordinary),
  // not the whole queue: keptPlaces come besides, and what the adapter
  // passes on now does not count those the bridge holds.
  static constexpr int maxSize = 64;
  static constexpr int keptPlaces = 4;

  serialQueue();
  ~serialQueue();
  serialQueue(const serialQueue&) = delete;
  serialQueue& operator=(const serialQueue&) = delete;

  // What the adapter does with a command written now; without one, it
  // answers every command but the bridge's text.
  using PassageOf = std::function<CommandPassage(const serialCommand&)>;
  static CommandPassage plainPassage(const serialCommand& command);

  // Why add refused.
  enum class Refusal {
    none,
    // No room now: it comes as the adapter answers what waits.
    full,
    // The room is taken by commands the UART bridge holds: waiting makes
    // none until the bridge has stopped.
    heldByBridge,
  };

  // Appends at the tail, in the room the command takes, so that commands
  // go out in the order they were made; refused, with a debug line, when
  // that room is full. `passage` is the sender's rule (it runs under the
  // lock): what it holds waits until the bridge has stopped. A setting
  // (isReplaceableSetting: never a pin's level) always replaces an older
  // one of the same tag still waiting unsent, neither of a sequence: that
  // one gives up its place, and to nothing else. The newer one goes to the
  // tail, so at most one value of each setting waits behind the one in
  // flight, and the adapter ends at the latest. A pin's levels are never
  // replaced: each goes in the order made, or is refused.
  // A query alone that repeats one held unsent is moot: not queued again,
  // and not refused. Returns whether the command was queued (or moot);
  // *refusal tells why not.
  bool add(const SerialCommandPtr& command, const PassageOf& passage = plainPassage, Refusal* refusal = nullptr);
  // The commands of one action: all of them, in their order, or none.
  bool add(const QList<SerialCommandPtr>& commands, const PassageOf& passage = plainPassage,
           Refusal* refusal = nullptr);
  SerialCommandPtr peek() const;
  SerialCommandPtr remove();
  // Empties the queue (a connection ends): nothing waits for a reply then.
  void removeAll();
  int size() const;

  // A written command awaits its reply: the head has been sent.
  bool waitForResponse() const;

  // Whether a queued command has been taken by the sender.
  bool isSent(const SerialCommandPtr& command) const;
  // Whether the command is still in the queue: waiting, or sent and
  // awaiting its reply (not answered, dropped, given up or flushed).
  bool contains(const SerialCommandPtr& command) const;
  // Whether any command in the queue, waiting or awaiting its reply, is one
  // `which` picks (it runs under the lock).
  bool holds(const std::function<bool(const serialCommand&)>& which) const;

  // Sender step: takes the first command that may be written now, in
  // order, passing over those `passage` holds (they keep their places) and,
  // while a sequence's bus transaction is open, every command not of a
  // sequence (they go once it has ended), and marks it sent. A command that
  // opensTransaction opens that transaction as it is taken. A command the
  // adapter answers moves to the head and stays there for its reply; one
  // it passes on is taken off.
  // Returns null when nothing may go: the queue is empty, its head awaits
  // its reply, or every command is held. *seen gets the queue's change
  // count as looked at (for waitForChange). *awaitsReply tells whether the
  // command stays for its reply. `receivedMark` (the port's received-byte
  // count before the write) becomes its writtenAt. `passage` runs under the
  // queue's lock, where the dispatcher changes what it answers as it
  // completes the answer that opens or closes the bridge.
  SerialCommandPtr takeForSending(quint64 receivedMark = 0, const PassageOf& passage = plainPassage,
                                  bool* awaitsReply = nullptr, quint64* seen = nullptr);

  // The head as it stands: the command (null for an empty queue), whether it
  // has been sent, and its writtenAt.
  struct Head {
    SerialCommandPtr command;
    bool sent = false;
    quint64 writtenAt = 0;
    // How many of `size` bytes, the first at `start` in everything the port
    // received, came before the command was written: none of its reply.
    qsizetype bytesBefore(quint64 start, qsizetype size) const {
      return sent && writtenAt > start ? qsizetype(std::min<quint64>(writtenAt - start, quint64(size))) : 0;
    }
  };
  Head head() const;

  // Dispatcher step: looks at the head and, when it has been sent and
  // `completes(head)` agrees, takes it off.
  // `completes` runs under the queue's lock, so what it changes is settled
  // before the sender takes the next command. Returns
  // the head as it was looked at (null for an empty queue), so the caller
  // works on the command the text belongs to. *completed tells whether it
  // was taken off.
  SerialCommandPtr completeHead(const std::function<bool(const serialCommand&)>& completes,
                                bool* completed = nullptr);

  // Takes `command` out of the queue if the sender has not taken it yet;
  // returns whether it did (the command will never be written).
  bool withdraw(const SerialCommandPtr& command);
  // Takes out every command not yet taken by the sender that `which`
  // picks; returns them, oldest first.
  QList<SerialCommandPtr> withdrawIf(const std::function<bool(const serialCommand&)>& which);

  // The running sequence has ended, however it ended: the bus transaction
  // it opened, if any, is over and the other commands go again. Withdrawing
  // a sequence's command ends it too (the sequence cannot go on), and so
  // does removeAll.
  void endTransaction();

  // Write time-out step: gives up on `command` only if it is still the sent
  // head. A stale time-out (the command was answered, flushed or replaced)
  // changes nothing. Returns whether it gave up.
  bool giveUp(const SerialCommandPtr& command);

  // Sender waits. Each returns after at most `period`, or at once when the
  // condition it waits for holds or `stop` is set. Counts a wake-up.
  // Waits until the queue has changed since the change count `seen`: a
  // command added, answered, given up or taken out, or the sender woken.
  void waitForChange(quint64 seen, std::chrono::milliseconds period, const std::atomic<bool>& stop);
  // Waits while the head is out and unanswered.
  void waitWhileAwaitingReply(std::chrono::milliseconds period, const std::atomic<bool>& stop);
  // Wakes a sender that waits, so that it looks at `stop` and at what it
  // may write again.
  void wakeSender();

  // Runs `then` on this thread once the queue is empty: at once when it is
  // now, else after the change that empties it (a command answered, given
  // up, withdrawn or passed on, or everything removed), whichever thread
  // made that change. A waiter that finds the queue filled again by then
  // waits on for the next time. The one wait for an empty queue: Exit
  // after an action and the deferred disconnect. Call it from the thread
  // that made the queue (the GUI thread), whose event loop runs the waiters.
  void whenDrained(std::function<void()> then);

  // Times the sender has woken up (for measuring that it does not spin).
  quint64 senderWakeups() const { return wakeups_.load(); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<SerialCommandPtr> commandArray_;
  // A sequence's bus transaction is open: only sequence commands go.
  bool transactionOpen_ = false;
  // Counts the changes a waiting sender looks again for.
  quint64 changes_ = 0;
  std::atomic<quint64> wakeups_{0};
  // Under the lock: a change the sender may be waiting for.
  void changed();
  // Under the lock: a command has left; an empty queue now lets the
  // waiters of whenDrained run (posted to their thread).
  void left();
  void runDrainWaiters();
  std::vector<std::function<void()>> drainWaiters_;
  // Started from any thread, it runs the waiters on the thread that made
  // the queue.
  std::unique_ptr<QTimer> drained_;
  // Under the lock: `commands` added to `queue` by add's rules; false when
  // they do not all fit. What was replaced, as (older, newer), and the
  // queries found moot go to the lists given.
  using Replaced = QList<std::pair<SerialCommandPtr, SerialCommandPtr>>;
  static bool place(std::deque<SerialCommandPtr>& queue, const QList<SerialCommandPtr>& commands,
                    const PassageOf& passage, Replaced* replaced, QList<SerialCommandPtr>* moot);
};
