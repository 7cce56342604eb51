// The UART bridge's states and events, through the bridge alone: a real
// command queue, a wire that writes what the bridge lets go (to the adapter
// when it answers it, to the target when it passes it on), a fake clock.
#include "testmain.h"

#include <QThread>

#include "protocol/ReplyWait.h"
#include "protocol/SentModeSwitch.h"
#include "protocol/SerialQueue.h"
#include "protocol/UartBridge.h"

namespace st = tavriSerialCommManagerState;
using State = UartBridge::State;
using AfterStop = UartBridge::AfterStop;

namespace {

struct Rig : UartBridge::Host {
  serialQueue queue;
  // Declared after queue, so the queue is built before the bridge; the bridge gets the rig itself
  // as its Host, and every callback below lands here.
  UartBridge bridge{*this};
  SentModeSwitch modeSwitch;
  // The fake clock starts at the clock's epoch and moves only when a test adds to it, for example
  // the "later" event, which adds lateAnswerLimit.
  UartBridge::Clock::time_point clock{};
  // What wire() wrote: bytes of commands that await an answer go to toAdapter, all others go to
  // toTarget.
  QByteArray toAdapter, toTarget;
  // The words performAfterStop recorded in order, joined with commas by the table, e.g.
  // "DISCONNECT,EXIT".
  QStringList performed;
  bool actNow = false;  // what the last stopThen said
  bool portFails = false;  // nothing of the bridge's can be sent

  Rig() {
    // The bridge's time-based decisions (the late-answer limit, the hold after a found answer)
    // read this fake clock rather than the real one.
    bridge.now = [this] { return clock; };
  }
  serialQueue* bridgeQueue() override { return &queue; }
  // Each bridge command is made with QueueRoom::kept and not awaited-by-default. It returns
  // nullptr when portFails is set or the queue refuses it, and the bridge reads that as the
  // command not sent, which leads, for example, to the rows ending in stopFailed or staying
  // closed.
  SerialCommandPtr queueBridgeCommand(const QString& text, int tag) override {
    const SerialCommandPtr c = makeCommand(text, tag, false, QueueRoom::kept);
    return !portFails && queue.add(c) ? c : nullptr;
  }
  // Left empty: the tests read state, caption and reading from the bridge directly after each
  // event.
  void bridgeChanged() override {}
  bool modeSwitchUnderway() const override { return modeSwitch.underway(); }
  // Records the pending kind's word (a mode such as "I2C", or "EXIT", "DISCONNECT", "+RESET"),
  // then either queues the mode command or runs the stored action. A following Exit is recorded
  // after it, so a mode then Exit gives "IO,EXIT".
  void performAfterStop(const UartBridge::Pending& pending) override {
    performed << UartBridge::word(pending.kind, pending.mode);
    // A mode kind runs no action of its own; its "+MODE 0 <mode>" command appears on the adapter's
    // bytes, e.g. "+MODE 0 I2C\n" after the stop's -OK.
    if (pending.kind == AfterStop::modeSwitch) switchMode(pending.mode);
    else if (pending.action) pending.action();
    if (pending.thenExit) {
      performed << "EXIT";
      pending.thenExit();
    }
  }
  // The switch of the mode buttons: the mode command, under way from then on.
  void switchMode(const QString& mode) {
    // The switch counts as under way only if the queue took the command; a refused add leaves
    // modeSwitch untouched.
    if (queue.add(makeCommand("+MODE 0 " + mode, st::setOperationMode))) modeSwitch.queued();
  }

  // The sender: writes, in order, whatever may go now.
  void wire() {
    // The bridge decides, per command, whether it may go now and where; the queue asks it for each
    // candidate.
    const auto passage = [this](const serialCommand& c) { return bridge.passage(c); };
    // Set by takeForSending when the command it hands out awaits an answer, which is what routes
    // it to the adapter.
    bool awaits = false;
    while (const SerialCommandPtr c = queue.takeForSending(0, passage, &awaits)) {
      // Raw user text is written as it stands, so "text" reaches the target as "hi"; every other
      // command gets a trailing newline, e.g. "+LED 9 0 0\n".
      const QByteArray bytes = c->cmdEnum == st::uartSendRaw ? c->cmd.toUtf8() : c->cmd.toUtf8() + '\n';
      (awaits ? toAdapter : toTarget) += bytes;
      // Only one awaited command is written at a time; the next waits until answer() or giveUp()
      // completes the head and the next event calls wire() again.
      if (awaits) break;
    }
  }
  // The dispatcher's part: the head, sent, answered with `reply`. The
  // answer to a mode switch asks which mode the adapter is in, as its
  // handler does.
  void answer(const QString& reply) {
    // completeHead hands the head and the reply to the bridge through the callback, and reports
    // through completed whether a sent head was there to answer.
    bool completed = false;
    const SerialCommandPtr head = queue.completeHead(
        [&](const serialCommand& head) {
          bridge.answered(head, reply);
          return true;
        },
        &completed);
    // An answer with no sent head fails the test here, since the row's events do not match the
    // queue.
    QVERIFY2(completed, "nothing awaited an answer");
    // A switch's answer queues the "+MODE 0 ?" query and gives modeSwitch that exact command, or
    // nullptr if the queue refused it. The underway rows show that an identical query queued
    // earlier for another reason does not end the switch; only this one does.
    if (head->cmdEnum == st::setOperationMode) {
      const SerialCommandPtr query = makeCommand("+MODE 0 ?", st::getOperationMode);
      modeSwitch.answered(queue.add(query) ? query : nullptr);
    }
    // Every completed head is shown to the mode switch, so answering the switch's own query (or
    // giving up its command) ends it.
    modeSwitch.left(*head);
    // settle comes after modeSwitch.left, so the bridge settles with the switch's state already
    // updated for this answer; Start is accepted on the event after the query's answer.
    bridge.settle();
  }
  // The dispatcher's timeout: the head must have been written and the queue must give it up. The
  // bridge gets the write position of the given-up command, which the late-answer rows rely on.
  void giveUp() {
    const serialQueue::Head head = queue.head();
    QVERIFY2(head.sent && queue.giveUp(head.command), "nothing awaited an answer");
    bridge.givenUp(*head.command, head.writtenAt);
    // A given-up mode command or query ends the switch too ("its switch given up").
    modeSwitch.left(*head.command);
  }
  // Each word stands for a button press, an adapter reply, a timeout, a late reply, a clock jump,
  // the session's end, a queued command or a port failure. Any other word is an action's prelude.
  // wire() runs after every event, so whatever it released goes out at once.
  void event(const QString& e) {
    if (e == "start") bridge.startPressed();
    else if (e == "stop") bridge.stopPressed();
    else if (e == "ok") answer("-OK");
    else if (e == "ng") answer("-NG");
    else if (e == "junk") answer("junk");
    else if (e == "timeout") giveUp();
    else if (e == "late") bridge.lateAnswer("-OK");
    else if (e == "later") clock += UartBridge::lateAnswerLimit;
    else if (e == "end") {
      // The session's end empties the queue first, then ends the mode switch, then tells the
      // bridge; after it, a query goes straight to the adapter ("stopFailed: the session ends").
      queue.removeAll();
      modeSwitch.end();
      bridge.sessionEnded();
    } else if (e == "led") queue.add(makeCommand("+LED 9 0 0", st::setLED));
    else if (e == "query") queue.add(makeCommand("UART0 BAUD ?", st::getUARTBaudRate));
    else if (e == "text") queue.add(makeCommand("hi", st::uartSendRaw));
    else if (e == "portfails") portFails = true;
    // The same question asked for another reason (Connect's version
    // exchange).
    else if (e == "version") queue.add(makeCommand("+MODE 0 ?", st::getOperationMode));
    else prelude(e);
    wire();
  }
  // The bridge-stop prelude of an action: "exit", "disconnect", "reset",
  // "btldr" (the reboot into the bootloader), "firmware", or a mode ("io",
  // "spi", "i2c"), switched to at once when the bridge lets it.
  void prelude(const QString& e) {
    // Words not in this map are taken as mode names and uppercased, so "io" becomes "IO".
    const QMap<QString, AfterStop> kinds{{"exit", AfterStop::exit},   {"disconnect", AfterStop::disconnect},
                                         {"reset", AfterStop::reset}, {"btldr", AfterStop::bootloader},
                                         {"firmware", AfterStop::firmware}};
    if (kinds.contains(e)) {
      // stopThen returns false when there is no bridge to stop first, and the caller acts now. The
      // action here is empty, so only performAfterStop records anything; an action done at once
      // records nothing (e.g. "closed: Exit acts now").
      actNow = !bridge.stopThen(kinds.value(e), [] {});
    } else {
      // A mode the bridge does not hold is switched to at once. This is how "spi" from closed
      // writes "+MODE 0 SPI\n" and sets actNow.
      actNow = !bridge.stopThenSwitchMode(e.toUpper());
      if (actNow) switchMode(e.toUpper());
    }
  }
  void events(const QString& list) {
    // Empty parts are skipped, so an empty "before" replays nothing and the rig stays closed.
    for (const QString& e : list.split(' ', Qt::SkipEmptyParts)) event(e);
  }
};

// Maps the bridge's framing mode to the short names the table uses; "?" only for a value outside
// the three enumerators.
QString readingName(UartBridge::Reading r) {
  switch (r) {
    case UartBridge::Reading::reply: return "reply";
    case UartBridge::Reading::bridge: return "bridge";
    case UartBridge::Reading::bridgeAwaitingAnswer: return "answer";
  }
  return "?";
}

}  // namespace

// A data-driven table walks every state through its events; the remaining tests cover the pending
// action, the stop's timestamp, what is reported as under way, and how the stop's answer is found
// in received bytes.
class TestUartBridge : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each row: the events that lead to a state (checked), then the events
  // under test, and what they did: the state, what the page shows, how the
  // framing reads what arrives, what reached the adapter and the target,
  // the action run, whether the last prelude let its action go ahead now.
  void table_data() {
    // "before" and "state0" set up and check the starting state; the remaining columns are checked
    // after "events" only.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("state0");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QByteArray>("adapter");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("performed");
    QTest::addColumn<bool>("actNow");
    // By the rows, "Stop UART Bridge" shows in opening, open, stoppingThenOpen and stopFailed, and
    // "Start UART Bridge" shows in closed, openingThenStop and stopping.
    const QString start = "Start UART Bridge", stop = "Stop UART Bridge";
    // Returns the new row by reference so its columns can be streamed onto it.
    const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
    // closed
    row("closed: Start") << "" << "closed" << "start" << "opening" << stop << "reply" << QByteArray("UART0 BEGIN\n")
                         << QByteArray() << "" << false;
    // portfails before the press: "UART0 BEGIN" cannot be queued, so nothing is written and the
    // state stays closed.
    row("closed: Start, the start not sent") << "" << "closed" << "portfails start" << "closed" << start << "reply"
                                             << QByteArray() << QByteArray() << "" << false;
    // Closed, there is nothing to stop: stopThen declines to hold, actNow is true and the rig
    // performs nothing itself.
    row("closed: Exit acts now") << "" << "closed" << "exit" << "closed" << start << "reply" << QByteArray()
                                 << QByteArray() << "" << true;
    row("closed: a query is answered") << "" << "closed" << "query" << "closed" << start << "reply"
                                       << QByteArray("UART0 BAUD ?\n") << QByteArray() << "" << false;
    // "spi" from closed sends its mode command at once; the Start that follows is refused while
    // that switch is under way.
    row("closed: a mode switch refuses Start") << "" << "closed" << "spi start" << "closed" << start << "reply"
                                               << QByteArray("+MODE 0 SPI\n") << QByteArray() << "" << true;
    // Before: "io ok" leaves the bridge closed with "+MODE 0 IO" sent. Then: start refused; ok
    // answers the switch and writes "+MODE 0 ?"; start refused again; ok answers the query and
    // ends the switch; the last start writes BEGIN. Adapter bytes: "+MODE 0 ?\nUART0 BEGIN\n".
    row("closed: Start once the mode is reported")
        << "start ok io ok" << "closed" << "start ok start ok start" << "opening" << stop << "reply"
        << QByteArray("+MODE 0 ?\nUART0 BEGIN\n") << QByteArray() << "" << false;
    // Giving up the switch's query ends the switch as its answer does, so the next Start is
    // accepted.
    row("closed: Start once the mode query is given up")
        << "start ok io ok" << "closed" << "ok timeout start" << "opening" << stop << "reply"
        << QByteArray("+MODE 0 ?\nUART0 BEGIN\n") << QByteArray() << "" << false;
    // "version" queues a query behind the mode command; "ok" sends it, with the switch's own query
    // queued behind it; the second "ok" answers the version query, which is not the switch's, so
    // the switch's query goes out and Start stays refused.
    row("closed: a query not of the switch leaves Start refused")
        << "spi" << "closed" << "version ok ok start" << "closed" << start << "reply"
        << QByteArray("+MODE 0 ?\n+MODE 0 ?\n") << QByteArray() << "" << false;
    // Ending the session ends the switch too, so Start goes through.
    row("closed: Start once the session has ended") << "spi" << "closed" << "end start" << "opening" << stop
                                                    << "reply" << QByteArray("UART0 BEGIN\n") << QByteArray() << ""
                                                    << false;
    // opening
    row("opening: -OK") << "start" << "opening" << "ok" << "open" << stop << "bridge" << QByteArray() << QByteArray()
                        << "" << false;
    // The adapter refusing BEGIN leaves the bridge closed.
    row("opening: -NG") << "start" << "opening" << "ng" << "closed" << start << "reply" << QByteArray() << QByteArray()
                        << "" << false;
    // Any reply other than -OK is taken as a failure to open.
    row("opening: another answer") << "start" << "opening" << "junk" << "closed" << start << "reply" << QByteArray()
                                   << QByteArray() << "" << false;
    // A given-up BEGIN also closes the bridge.
    row("opening: no answer") << "start" << "opening" << "timeout" << "closed" << start << "reply" << QByteArray()
                              << QByteArray() << "" << false;
    // User text queued while the bridge is opening is held and reaches the target without a
    // newline once BEGIN's -OK arrives.
    row("opening: text waits for the bridge") << "start" << "opening" << "text ok" << "open" << stop << "bridge"
                                              << QByteArray() << QByteArray("hi") << "" << false;
    // Held text is dropped when the open fails; the query after it goes to the adapter.
    row("opening: text dropped when refused") << "start" << "opening" << "text ng query" << "closed" << start
                                              << "reply" << QByteArray("UART0 BAUD ?\n") << QByteArray() << "" << false;
    // A stop cannot be sent while BEGIN awaits its answer, so it is recorded and the caption
    // offers Start.
    row("opening: Stop waits for the answer") << "start" << "opening" << "stop" << "openingThenStop" << start
                                              << "reply" << QByteArray() << QByteArray() << "" << false;
    row("opening: Exit waits for the answer") << "start" << "opening" << "exit" << "openingThenStop" << start
                                              << "reply" << QByteArray() << QByteArray() << "" << false;
    // openingThenStop
    row("openingThenStop: -OK sends the stop") << "start stop" << "openingThenStop" << "ok" << "stopping" << start
                                               << "answer" << QByteArray("+++UART0\n") << QByteArray() << "" << false;
    // The open fails with Exit pending: there is no bridge left to stop, so Exit runs at once.
    row("openingThenStop: -NG runs the action") << "start exit" << "openingThenStop" << "ng" << "closed" << start
                                                << "reply" << QByteArray() << QByteArray() << "EXIT" << false;
    // Start in openingThenStop cancels the stop, and BEGIN's -OK opens the bridge.
    row("openingThenStop: Start again") << "start stop" << "openingThenStop" << "start ok" << "open" << stop
                                        << "bridge" << QByteArray() << QByteArray() << "" << false;
    // Start cancels the plain stop but not Exit: -OK opens, the stop goes out, and its -OK runs
    // Exit.
    row("openingThenStop: Start keeps the pending Exit")
        << "start exit" << "openingThenStop" << "start ok ok" << "closed" << start << "reply"
        << QByteArray("+++UART0\n") << QByteArray() << "EXIT" << false;
    // A Disconnect after Exit does not replace it; only EXIT is performed.
    row("openingThenStop: Disconnect after Exit keeps the Exit")
        << "start exit" << "openingThenStop" << "disconnect ok ok" << "closed" << start << "reply"
        << QByteArray("+++UART0\n") << QByteArray() << "EXIT" << false;
    // An Exit after Disconnect is kept as the one that follows, so both run: "DISCONNECT,EXIT".
    row("openingThenStop: Exit after Disconnect follows it")
        << "start disconnect" << "openingThenStop" << "exit ok ok" << "closed" << start << "reply"
        << QByteArray("+++UART0\n") << QByteArray() << "DISCONNECT,EXIT" << false;
    // BEGIN's -OK comes while the stop cannot be queued, so the bridge ends up open with its stop
    // failed; text stays framed as the target's.
    row("openingThenStop: -OK, the stop not sent") << "start exit" << "openingThenStop" << "portfails ok"
                                                   << "stopFailed" << stop << "bridge" << QByteArray() << QByteArray()
                                                   << "" << false;
    // open
    row("open: Stop") << "start ok" << "open" << "stop" << "stopping" << start << "answer"
                      << QByteArray("+++UART0\n") << QByteArray() << "" << false;
    // Open, commands that need no answer pass through to the target, newline included.
    row("open: an LED level goes to the target") << "start ok" << "open" << "led" << "open" << stop << "bridge"
                                                 << QByteArray() << QByteArray("+LED 9 0 0\n") << "" << false;
    row("open: the user's text goes to the target") << "start ok" << "open" << "text" << "open" << stop << "bridge"
                                                    << QByteArray() << QByteArray("hi") << "" << false;
    // A query needing the adapter's answer is held while the bridge is open; only the stop reaches
    // the adapter.
    row("open: a query waits for the bridge to close")
        << "start ok" << "open" << "query stop" << "stopping" << start << "answer" << QByteArray("+++UART0\n")
        << QByteArray() << "" << false;
    row("open: Exit") << "start ok" << "open" << "exit" << "stopping" << start << "answer"
                      << QByteArray("+++UART0\n") << QByteArray() << "" << false;
    // Exit's stop cannot be queued: the state is stopFailed and no action runs.
    row("open: Exit, the stop not sent") << "start ok" << "open" << "portfails exit" << "stopFailed" << stop
                                         << "bridge" << QByteArray() << QByteArray() << "" << false;
    row("open: Stop, the stop not sent") << "start ok" << "open" << "portfails stop" << "stopFailed" << stop
                                         << "bridge" << QByteArray() << QByteArray() << "" << false;
    // stopping
    row("stopping: -OK") << "start ok stop" << "stopping" << "ok" << "closed" << start << "reply" << QByteArray()
                         << QByteArray() << "" << false;
    // The pending mode runs after the stop's -OK: its command goes to the adapter and "I2C" is
    // recorded.
    row("stopping: -OK runs the action") << "start ok i2c" << "stopping" << "ok" << "closed" << start << "reply"
                                         << QByteArray("+MODE 0 I2C\n") << QByteArray() << "I2C" << false;
    row("stopping: Disconnect after Exit keeps the Exit") << "start ok exit" << "stopping" << "disconnect ok"
                                                          << "closed" << start << "reply" << QByteArray()
                                                          << QByteArray() << "EXIT" << false;
    // A mode pressed after Disconnect is pending changes nothing; only DISCONNECT runs.
    row("stopping: a mode after Disconnect changes nothing") << "start ok disconnect" << "stopping" << "spi ok"
                                                             << "closed" << start << "reply" << QByteArray()
                                                             << QByteArray() << "DISCONNECT" << false;
    row("stopping: Exit after Disconnect follows it") << "start ok disconnect" << "stopping" << "exit ok"
                                                      << "closed" << start << "reply" << QByteArray() << QByteArray()
                                                      << "DISCONNECT,EXIT" << false;
    // The Exit following a mode runs after it: "IO,EXIT", with the mode command sent.
    row("stopping: Exit after a mode follows it") << "start ok io" << "stopping" << "exit ok" << "closed" << start
                                                  << "reply" << QByteArray("+MODE 0 IO\n") << QByteArray()
                                                  << "IO,EXIT" << false;
    // Start is ignored while a mode's stop is on its way, and after its -OK the mode switch under
    // way refuses Start again.
    row("stopping: no Start after a mode's stop is answered") << "start ok io" << "stopping" << "start start ok start"
                                                              << "closed" << start << "reply"
                                                              << QByteArray("+MODE 0 IO\n") << QByteArray() << "IO"
                                                              << false;
    // The query held while the bridge was open goes to the adapter once the stop's -OK closes it.
    row("stopping: -OK lets the held query go") << "start ok query stop" << "stopping" << "ok" << "closed" << start
                                                << "reply" << QByteArray("UART0 BAUD ?\n") << QByteArray() << ""
                                                << false;
    // Leaving (Disconnect) drops the held query instead of sending it.
    row("stopping: leaving drops the held query") << "start ok query disconnect" << "stopping" << "ok" << "closed"
                                                  << start << "reply" << QByteArray() << QByteArray() << "DISCONNECT"
                                                  << false;
    // The adapter refusing the stop keeps the bridge up, caption Stop and framing as the target's.
    row("stopping: -NG") << "start ok stop" << "stopping" << "ng" << "stopFailed" << stop << "bridge" << QByteArray()
                         << QByteArray() << "" << false;
    // The pending Exit is kept but does not run while the stop has failed.
    row("stopping: -NG keeps the action") << "start ok exit" << "stopping" << "ng" << "stopFailed" << stop
                                          << "bridge" << QByteArray() << QByteArray() << "" << false;
    // A given-up stop still reads incoming bytes as possibly the adapter's answer, since a late
    // -OK may yet come.
    row("stopping: given up") << "start ok stop" << "stopping" << "timeout" << "stopFailed" << stop << "answer"
                              << QByteArray() << QByteArray() << "" << false;
    // Start during a stop is recorded to reopen once the stop is answered.
    row("stopping: Start waits for the answer") << "start ok stop" << "stopping" << "start" << "stoppingThenOpen"
                                                << stop << "answer" << QByteArray() << QByteArray() << "" << false;
    // With Exit pending, Start does not reopen: the -OK closes and Exit runs.
    row("stopping: Start keeps the pending Exit") << "start ok exit" << "stopping" << "start ok" << "closed" << start
                                                  << "reply" << QByteArray() << QByteArray() << "EXIT" << false;
    // With a mode pending, Start changes nothing: the state stays stopping.
    row("stopping: Start keeps a pending mode") << "start ok spi" << "stopping" << "start" << "stopping" << start
                                                << "answer" << QByteArray() << QByteArray() << "" << false;
    // The refused stop after Start writes nothing: no BEGIN goes out, and the held query stays
    // held.
    row("stopping: the query held, no BEGIN to the target")
        << "start ok stop" << "stopping" << "query start ng" << "stopFailed" << stop << "bridge" << QByteArray()
        << QByteArray() << "" << false;
    // stoppingThenOpen
    row("stoppingThenOpen: -OK opens again") << "start ok stop start" << "stoppingThenOpen" << "ok" << "opening"
                                             << stop << "reply" << QByteArray("UART0 BEGIN\n") << QByteArray() << ""
                                             << false;
    // Text queued before the reopening is held through it: the first ok sends BEGIN, the second
    // opens, and "hi" reaches the target.
    row("stoppingThenOpen: the user's text waits for the bridge again")
        << "start ok stop start" << "stoppingThenOpen" << "text ok ok" << "open" << stop << "bridge"
        << QByteArray("UART0 BEGIN\n") << QByteArray("hi") << "" << false;
    // A refused stop drops the reopening; the bridge stays up with its stop failed.
    row("stoppingThenOpen: -NG") << "start ok stop start" << "stoppingThenOpen" << "ng" << "stopFailed" << stop
                                 << "bridge" << QByteArray() << QByteArray() << "" << false;
    row("stoppingThenOpen: given up") << "start ok stop start" << "stoppingThenOpen" << "timeout" << "stopFailed"
                                      << stop << "answer" << QByteArray() << QByteArray() << "" << false;
    // Stop during stoppingThenOpen only cancels the reopening; the stop already sent is still
    // awaited.
    row("stoppingThenOpen: Stop") << "start ok stop start" << "stoppingThenOpen" << "stop" << "stopping" << start
                                  << "answer" << QByteArray() << QByteArray() << "" << false;
    // Exit replaces the reopening: the stop's -OK closes and Exit runs.
    row("stoppingThenOpen: Exit") << "start ok stop start" << "stoppingThenOpen" << "exit ok" << "closed" << start
                                  << "reply" << QByteArray() << QByteArray() << "EXIT" << false;
    // stopFailed
    row("stopFailed: Exit acts now") << "start ok exit ng" << "stopFailed" << "exit" << "stopFailed" << stop
                                     << "bridge" << QByteArray() << QByteArray() << "" << true;
    // Exit pressed again after its stop failed acts now; the bridge stays in stopFailed.
    row("stopFailed: Exit acts now after a stop not sent") << "start ok portfails exit" << "stopFailed" << "exit"
                                                           << "stopFailed" << stop << "bridge" << QByteArray()
                                                           << QByteArray() << "" << true;
    // Same for Disconnect after a given-up stop; the framing still awaits a late answer.
    row("stopFailed: Disconnect again acts now") << "start ok disconnect timeout" << "stopFailed" << "disconnect"
                                                 << "stopFailed" << stop << "answer" << QByteArray() << QByteArray()
                                                 << "" << true;
    // After a mode's stop failed, a first Exit sends a new stop rather than acting now.
    row("stopFailed: a first Exit stops again") << "start ok i2c ng" << "stopFailed" << "exit" << "stopping" << start
                                                << "answer" << QByteArray("+++UART0\n") << QByteArray() << "" << false;
    // A mode pressed after a plain stop failed sends the stop again.
    row("stopFailed: a mode stops again") << "start ok stop ng" << "stopFailed" << "spi" << "stopping" << start
                                          << "answer" << QByteArray("+++UART0\n") << QByteArray() << "" << false;
    // The failed stop was Disconnect's with Exit following; Reset takes Disconnect's place, Exit
    // still follows, and the new stop's -OK runs "+RESET,EXIT".
    row("stopFailed: a new action takes the place, Exit following")
        << "start ok disconnect exit ng" << "stopFailed" << "reset ok" << "closed" << start << "reply"
        << QByteArray("+++UART0\n") << QByteArray() << "+RESET,EXIT" << false;
    // Exit already following an action counts as pressed before, so pressing it again acts now.
    row("stopFailed: Exit again after following an action acts now")
        << "start ok disconnect exit ng" << "stopFailed" << "exit" << "stopFailed" << stop << "bridge" << QByteArray()
        << QByteArray() << "" << true;
    // A plain Stop resends the stop, and its -OK runs the kept Exit.
    row("stopFailed: Stop, then the kept action") << "start ok exit ng" << "stopFailed" << "stop ok" << "closed"
                                                  << start << "reply" << QByteArray("+++UART0\n") << QByteArray()
                                                  << "EXIT" << false;
    // A -OK that comes after the stop was given up, within lateAnswerLimit on the fake clock,
    // closes the bridge.
    row("stopFailed: a late -OK closes") << "start ok stop timeout" << "stopFailed" << "late" << "closed" << start
                                         << "reply" << QByteArray() << QByteArray() << "" << false;
    // Past lateAnswerLimit, the same -OK no longer closes, and the bytes stay framed as the
    // target's.
    row("stopFailed: a late -OK past its time is the target's")
        << "start ok stop timeout" << "stopFailed" << "later late" << "stopFailed" << stop << "bridge" << QByteArray()
        << QByteArray() << "" << false;
    // A stop refused with -NG awaits no late answer, so a -OK then changes nothing.
    row("stopFailed: no late answer after -NG") << "start ok stop ng" << "stopFailed" << "late" << "stopFailed"
                                                << stop << "bridge" << QByteArray() << QByteArray() << "" << false;
    // the end of a session, from wherever it stands
    row("stopping: the session ends") << "start ok exit" << "stopping" << "end" << "closed" << start << "reply"
                                      << QByteArray() << QByteArray() << "" << false;
    // After the session ends from stopFailed, the bridge is closed and a query goes straight to
    // the adapter.
    row("stopFailed: the session ends") << "start ok stop ng" << "stopFailed" << "end query" << "closed" << start
                                        << "reply" << QByteArray("UART0 BAUD ?\n") << QByteArray() << "" << false;
  }
  void table() {
    QFETCH(QString, before);
    QFETCH(QString, events);
    Rig rig;
    // The setup events run through the same dispatcher, wire() included, and must land in state0.
    rig.events(before);
    QTEST(QString::fromLatin1(UartBridge::name(rig.bridge.state())), "state0");
    // Everything recorded during setup is cleared, so the columns check only what the events under
    // test did.
    rig.toAdapter.clear();
    rig.toTarget.clear();
    rig.performed.clear();
    // Reset too, since a setup prelude may have set it.
    rig.actNow = false;
    rig.events(events);
    QTEST(QString::fromLatin1(UartBridge::name(rig.bridge.state())), "state");
    QTEST(rig.bridge.caption(), "caption");
    QTEST(readingName(rig.bridge.reading()), "reading");
    QTEST(rig.toAdapter, "adapter");
    QTEST(rig.toTarget, "target");
    QTEST(rig.performed.join(','), "performed");
    QTEST(rig.actNow, "actNow");
  }

  // The action given with its kind waits for the stop to succeed, however
  // many fail first, and runs once; it awaits the stop only while a stop is
  // on its way.
  void actionWaitsForTheStopThatSucceeds() {
    Rig rig;
    int ran = 0;
    rig.events("start ok");
    QVERIFY(rig.bridge.stopThen(AfterStop::exit, [&] { ++ran; }));
    // The stop is queued by stopThen; wire() writes it, and only then is it on its way.
    rig.wire();
    QVERIFY(rig.bridge.actionAwaitsStop());
    QCOMPARE(rig.bridge.pendingWord(), QStringLiteral("EXIT"));
    rig.events("ng");
    // After -NG the stop is no longer on its way, but the action stays pending.
    QVERIFY(!rig.bridge.actionAwaitsStop());
    QCOMPARE(rig.bridge.pendingWord(), QStringLiteral("EXIT"));
    // A second stop, given up, then a late -OK within the limit closes the bridge and runs the
    // action once.
    rig.events("stop timeout late");
    QCOMPARE(rig.performed, QStringList{"EXIT"});
    QCOMPARE(ran, 1);
    QCOMPARE(rig.bridge.pendingWord(), QStringLiteral("NONE"));
  }

  // Its answer is waited for from the stop's queuing (ReplyWait): each stop
  // is stamped as it is queued, on the clock of a command's wait, whatever
  // the bridge's own clock says.
  void stopIsStampedAsItIsQueued() {
    using Clock = UartBridge::Clock;
    Rig rig;
    rig.events("start ok");
    // stopQueuedAt is compared with the real steady clock, not the rig's fake one, which stays at
    // its epoch throughout.
    const Clock::time_point before = Clock::now();
    rig.events("stop");
    const Clock::time_point first = rig.bridge.stopQueuedAt();
    QVERIFY(first >= before && first <= Clock::now());
    rig.events("ng");
    // The next stop goes out later than the first.
    while (Clock::now() == first) {
    }
    const Clock::time_point again = Clock::now();
    rig.events("stop");
    QVERIFY(rig.bridge.stopQueuedAt() >= again);
  }

  // What the bridge tells the window is under way: an action awaiting the
  // stop on its way, and a mode switch from the moment it is asked for
  // until the adapter reports its mode (but while its stop has failed).
  void underway_data() {
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("stopAwaited");
    QTest::addColumn<bool>("modeChange");
    // A plain stop carries no action, so nothing awaits it.
    QTest::newRow("a plain stop") << "start ok stop" << false << false;
    QTest::newRow("Exit's stop") << "start ok exit" << true << false;
    // Exit pressed while opening counts as awaiting the stop already, before the stop has been
    // written.
    QTest::newRow("Exit's stop after the start") << "start exit" << true << false;
    QTest::newRow("Exit's stop failed") << "start ok exit ng" << false << false;
    QTest::newRow("Exit's stop given up") << "start ok exit timeout" << false << false;
    QTest::newRow("Exit done") << "start ok exit ok" << false << false;
    QTest::newRow("a mode's stop") << "start ok io" << true << true;
    QTest::newRow("a mode's stop failed") << "start ok io ng" << false << false;
    // Stopping again after a mode's stop failed makes both the stop and the mode change under way
    // again.
    QTest::newRow("a mode's stop again") << "start ok io ng stop" << true << true;
    QTest::newRow("a mode's switch sent") << "start ok io ok" << false << true;
    QTest::newRow("a mode's switch answered") << "start ok io ok ok" << false << true;
    QTest::newRow("a mode reported") << "start ok io ok ok ok" << false << false;
    // The version query, answered first, is not the switch's own, so the switch is still under
    // way.
    QTest::newRow("the same query answered for another") << "spi version ok ok" << false << true;
    QTest::newRow("the switch's own query answered after it") << "spi version ok ok ok" << false << false;
    QTest::newRow("a mode switched without a bridge") << "spi" << false << true;
    // Giving up the mode command itself ends the switch.
    QTest::newRow("its switch given up") << "spi timeout" << false << false;
    QTest::newRow("the session ended") << "start ok io end" << false << false;
  }
  void underway() {
    QFETCH(QString, events);
    Rig rig;
    rig.events(events);
    QTEST(rig.bridge.actionAwaitsStop(), "stopAwaited");
    QTEST(rig.bridge.modeSwitching(), "modeChange");
  }

  // The stop's "-OK" found behind the target's text (read with it or
  // before it) may be the target's: nothing more is written until the
  // adapter's own answer has come or the stop's time is up, and then no
  // sooner than a reply's wait to begin from the answer found, however
  // late in the stop's time that came. The own answer ends the hold at
  // once. A "-OK" that is the first byte after the stop holds nothing. The
  // delivery holding the answer, where it starts (the stop went out at
  // byte 50), the real time from the stop's queueing to the answer, and
  // whether the adapter's own answer comes.
  void stopAnsweredBehindTheTargetsText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("start");
    QTest::addColumn<int>("answeredAfterMs");
    QTest::addColumn<bool>("ownAnswer");
    QTest::addColumn<bool>("held");
    // The target's line followed by -OK, in one delivery; the stop goes out at byte 50.
    const QByteArray behind = "T1 target line\r\n-OK\r\n";
    QTest::newRow("behind the target's line, in one read") << behind << quint64(50) << 0 << false << true;
    // This delivery starts at byte 80, so -OK is not the first byte after the stop at 50, and is
    // held.
    QTest::newRow("behind the target's line, read before") << QByteArray("-OK\r\n") << quint64(80) << 0 << false
                                                           << true;
    QTest::newRow("the own answer ends the hold") << behind << quint64(50) << 0 << true << true;
    // Real sleep of 1100 ms before the answer is found; the hold still lasts a reply's wait from
    // that moment.
    QTest::newRow("found late in the stop's time") << behind << quint64(50) << 1100 << false << true;
    // -OK starting exactly at byte 50, where the stop went out, is taken as the adapter's own and
    // holds nothing.
    QTest::newRow("the first byte after the stop") << QByteArray("-OK\r\n") << quint64(50) << 0 << false << false;
  }
  void stopAnsweredBehindTheTargetsText() {
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, start);
    QFETCH(int, answeredAfterMs);
    QFETCH(bool, ownAnswer);
    QFETCH(bool, held);
    using ms = std::chrono::milliseconds;
    Rig rig;
    rig.event("start");
    rig.event("ok");
    rig.bridge.stopPressed();
    rig.wire();
    // The stop's write position in all bytes received, the value that answerIn's start offsets are
    // compared against.
    rig.queue.head().command->writtenAt = 50;
    // Real time: the stop's time is counted from its queueing on the
    // steady clock. A busy machine only makes it longer.
    QThread::msleep(static_cast<unsigned long>(answeredAfterMs));
    // quiet is true here; the match's end is always the delivery's end, as answerIn's rows also
    // show.
    const UartBridge::FoundAnswer found = rig.bridge.answerIn(bytes, start, true);
    QCOMPARE(found.to, bytes.size());
    // The found answer is taken, then completes the stop through the dispatcher path, closing the
    // bridge.
    rig.bridge.answerTaken(found);
    rig.answer("-OK");
    QCOMPARE(rig.bridge.state(), State::closed);
    // Writes whatever may go and reports whether the held query reached the adapter.
    const auto written = [&] {
      rig.wire();
      return rig.toAdapter.contains("UART0 BAUD ?");
    };
    rig.event("query");
    QCOMPARE(written(), !held);
    if (!held) return;
    if (ownAnswer) {
      // The adapter's own -OK arriving late is accepted and releases the query at once.
      QVERIFY(rig.bridge.lateAnswer("-OK"));
      QVERIFY(written());
      return;
    }
    // One millisecond short of a reply's wait on the fake clock: still held.
    rig.clock += ms(ReplyWait::replyBeginWaitMs - 1);
    QVERIFY(!written());
    // Adding the stop's full wait takes the clock past both limits, and the query goes out.
    rig.clock += ms(ReplyWait::bridgeStopWaitMs);
    QVERIFY(written());
  }

  // Each row: bytes, the kind of stop answer at their end (ok, ng, begun, none), and its length
  // counted from the "-".
  void stopAnswerAt_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("length");
    using M = UartBridge::AnswerMatch;
    QTest::newRow("-OK") << QByteArray("-OK") << int(M::ok) << 3;
    // Case does not matter: "-ok\r\n" after the target's line matches, with length 5.
    QTest::newRow("-ok CR LF") << QByteArray("T1\r\n-ok\r\n") << int(M::ok) << 5;
    // A bare LF ends it too: "-NG\n" is 4 bytes.
    QTest::newRow("-NG LF after text") << QByteArray("abc-NG\n") << int(M::ng) << 4;
    // Whole, its LF yet to come: the framing holds the CR for it.
    QTest::newRow("-OK CR") << QByteArray("-OK\r") << int(M::ok) << 4;
    // A partial answer at the end, "-O", reads as begun with length 2, so more bytes may complete
    // it.
    QTest::newRow("-O begun") << QByteArray("x-O") << int(M::begun) << 2;
    QTest::newRow("- begun") << QByteArray("x-") << int(M::begun) << 1;
    // Anything but a line ending after the answer rules it out.
    QTest::newRow("-OK followed") << QByteArray("-OKx") << int(M::none) << 0;
    // A second line ending after it rules it out as well.
    QTest::newRow("two line endings") << QByteArray("-OK\r\n\r\n") << int(M::none) << 0;
    QTest::newRow("nothing") << QByteArray() << int(M::none) << 0;
  }
  void stopAnswerAt() {
    QFETCH(QByteArray, bytes);
    const UartBridge::AnswerMatch m = UartBridge::stopAnswerAt(bytes);
    QTEST(int(m.kind), "kind");
    QTEST(int(m.length), "length");
  }

  // Only at a quiet line, only after the stop went out, and late only a -OK.
  void answerIn_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("start");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<int>("from");
    // The -OK after "T1\r\n" starts at 4.
    QTest::newRow("after the target's line") << "start ok stop" << QByteArray("T1\r\n-OK\r\n") << quint64(100) << true
                                             << 4;
    QTest::newRow("-NG") << "start ok stop" << QByteArray("-NG\r\n") << quint64(100) << true << 0;
    QTest::newRow("not at a quiet line") << "start ok stop" << QByteArray("-OK\r\n") << quint64(100) << false << -1;
    // Bytes 10 to 15 all came before the stop's byte 50, so nothing in them answers it.
    QTest::newRow("received before the stop") << "start ok stop" << QByteArray("-OK\r\n") << quint64(10) << true
                                              << -1;
    // With no stop sent, a -OK belongs to the target.
    QTest::newRow("no stop sent") << "start ok led" << QByteArray("-OK\r\n") << quint64(100) << true << -1;
    // Late, a -OK counts even right after other text: "x-OK\r\n" gives 1.
    QTest::newRow("late -OK") << "start ok stop timeout" << QByteArray("x-OK\r\n") << quint64(100) << true << 1;
    QTest::newRow("late -OK received before the stop went out")
        << "start ok stop timeout" << QByteArray("-OK\r\n") << quint64(10) << true << -1;
    // After the stop is given up, only a -OK is looked for; -NG finds nothing.
    QTest::newRow("late -NG tells nothing") << "start ok stop timeout" << QByteArray("-NG\r\n") << quint64(100)
                                            << true << -1;
  }
  void answerIn() {
    QFETCH(QString, before);
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, start);
    QFETCH(bool, quiet);
    Rig rig;
    // Where the stop went out in everything received: byte 50.
    rig.bridge.now = [&] { return rig.clock; };
    // "stop" is done by hand so the stop's write position can be set to 50 right after it is
    // written; every other word goes through the rig's dispatcher.
    const QStringList list = before.split(' ');
    for (const QString& e : list) {
      if (e == "stop") {
        rig.bridge.stopPressed();
        rig.wire();
        rig.queue.head().command->writtenAt = 50;
      } else {
        rig.event(e);
      }
    }
    const auto [from, to, afterText] = rig.bridge.answerIn(bytes, start, quiet);
    QTEST(int(from), "from");
    // The answer always runs to the end of the delivery; with none found, both ends are -1.
    QCOMPARE(int(to), from < 0 ? -1 : int(bytes.size()));
  }
};

LUMAREX_TEST_MAIN(TestUartBridge)
#include "tst_uartbridge.moc"
