#include <QRegularExpression>

#include <thread>

#include "testmain.h"

#include "protocol/SerialQueue.h"

namespace st = tavriSerialCommManagerState;

namespace {

// A command written "text #tag", with " sent" (the sender has taken it),
// " seq" (one of a sequence) or " kept" (it takes a kept place) after it.
SerialCommandPtr command(const QString& entry) {
  const QStringList words = entry.split(" #");
  const QStringList tail = words.value(1).split(' ');
  return makeCommand(words[0], tail[0].toInt(), tail.contains("seq"),
                     tail.contains("kept") ? QueueRoom::kept : QueueRoom::ordinary);
}

// A queue holding `waiting` (oldest first): the one marked sent, if any,
// taken by the sender; `filler` ordinary queries before them.
void fill(serialQueue& q, const QStringList& waiting, int filler = 0) {
  for (const QString& entry : waiting)
    if (entry.endsWith(" sent")) {
      QVERIFY(q.add(command(entry)));
      QVERIFY(q.takeForSending());
    }
  for (int i = 0; i < filler; ++i) QVERIFY(q.add(makeCommand(QString("IO0 VALUE ? %1").arg(i), st::getIOPinValue0)));
  for (const QString& entry : waiting)
    if (!entry.endsWith(" sent")) QVERIFY(q.add(command(entry)));
}

QStringList texts(serialQueue& q) {
  QStringList out;
  while (const auto c = q.remove()) out << c->cmd;
  return out;
}

// The adapter bridging: it answers the bridge's stop, passes the user's text
// and the LED levels on to the target, and everything else is held until
// the bridge has stopped.
CommandPassage bridging(const serialCommand& c) {
  if (c.cmdEnum == st::uartStop) return CommandPassage::answered;
  if (c.cmdEnum == st::uartSendRaw || c.cmdEnum == st::setLED) return CommandPassage::passedOn;
  return CommandPassage::held;
}

QString refusalName(serialQueue::Refusal refusal) {
  switch (refusal) {
    case serialQueue::Refusal::none: return "";
    case serialQueue::Refusal::full: return "full";
    case serialQueue::Refusal::heldByBridge: return "held by the bridge";
  }
  return "?";
}

}  // namespace

class TestSerialQueue : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void newCommandIsUnsent() {
    const auto c = makeCommand("+FWVER", st::getFWVersion);
    QCOMPARE(c->cmd, QStringLiteral("+FWVER"));
    QCOMPARE(c->cmdEnum, 0);
    QVERIFY(!c->sent);
    QVERIFY(!c->sequence);
    QCOMPARE(serialCommand().cmdEnum, int(st::none));
  }

  void fullQueueDropsThe65thWithADebugLine() {
    testsupport::LogCapture log;
    serialQueue q;
    for (int i = 0; i < 63; ++i) QVERIFY(q.add(makeCommand(QString::number(i), st::getIOPinValue0)));
    QVERIFY(q.add(makeCommand("63", st::getIOPinValue0)));
    QCOMPARE(q.size(), 64);
    QVERIFY(!q.add(makeCommand("dropped", st::getIOPinValue0)));
    QCOMPARE(q.size(), 64);
    QCOMPARE(q.peek()->cmd, QStringLiteral("0"));
    QVERIFY(log.contains("[TAVRI] serialQueue.add: queue full, command dropped = dropped"));
  }

  // Room: the window's ordinary commands find at most maxSize places, what
  // must always get through its kept places besides, which nothing else
  // takes; the commands of one action go in together or not at all, and a
  // setting that replaces one waiting needs no room of its own. While the
  // bridge runs, what it passes on finds room beside what it holds; a
  // refusal says whether waiting makes room or only the bridge's stop.
  void room_data() {
    QTest::addColumn<int>("ordinary");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("bridge");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("refusal");
    const QStringList stop{"+++UART0 #70 kept"};
    const QStringList fourKept{"UART0 BEGIN #69 kept", "+++UART0 #70 kept", "+RESET #16 kept", "+CMDVER #2 seq kept"};
    QStringList transfer;
    for (int i = 0; i < 16; ++i) transfer << QString("BUF0 WRITE %1 #45").arg(i);
    const QStringList none;
    const QStringList query{"+MODE 0 ? #3"};
    QTest::newRow("a full queue: the stop is queued") << 64 << none << false << stop << true << 65 << "";
    QTest::newRow("a full queue: an ordinary one refused") << 64 << none << false << query << false << 64 << "full";
    QTest::newRow("a full queue whose head awaits its reply: an ordinary one refused")
        << 63 << QStringList{"+MODE 0 ? #3 sent"} << false << query << false << 64 << "full";
    QTest::newRow("kept places taken: an ordinary one queued") << 0 << fourKept << false << query << true << 5 << "";
    QTest::newRow("kept places taken: a kept one refused") << 64 << fourKept << false << stop << false << 68
                                                           << "full";
    QTest::newRow("an action with room for all of it") << 48 << none << false << transfer << true << 64 << "";
    QTest::newRow("an action without room for all of it") << 49 << none << false << transfer << false << 49
                                                          << "full";
    QTest::newRow("a full queue: a setting replacing one waiting")
        << 63 << QStringList{"IO1 VALUE 5 #18"} << false << QStringList{"IO1 VALUE 6 #18"} << true << 64 << "";
    QTest::newRow("a full queue but one: an action setting the same twice")
        << 63 << none << false << QStringList{"IO1 VALUE 5 #18", "IO1 VALUE 6 #18"} << true << 64 << "";
    QTest::newRow("bridging, every place held: the bridge's text queued")
        << 64 << none << true << QStringList{"hello #71"} << true << 65 << "";
    QTest::newRow("bridging, every place held: an LED level queued")
        << 64 << none << true << QStringList{"+LED 1 2 3 #5"} << true << 65 << "";
    QTest::newRow("bridging, every place held: one held refused until the bridge stops")
        << 64 << none << true << query << false << 64 << "held by the bridge";
    QTest::newRow("bridging, every place held but one taken by text: one held refused for a moment")
        << 63 << QStringList{"hello #71"} << true << query << false << 64 << "full";
    QStringList text;
    for (int i = 0; i < 64; ++i) text << QString("text %1 #71").arg(i);
    QTest::newRow("bridging, every place taken by text not yet written: more text refused for a moment")
        << 0 << text << true << QStringList{"again #71"} << false << 64 << "full";
  }
  void room() {
    QFETCH(int, ordinary);
    QFETCH(QStringList, kept);
    QFETCH(bool, bridge);
    QFETCH(QStringList, added);
    serialQueue q;
    fill(q, kept, ordinary);
    QList<SerialCommandPtr> commands;
    for (const QString& entry : added) commands << command(entry);
    serialQueue::Refusal refusal = serialQueue::Refusal::none;
    QTEST(q.add(commands, bridge ? bridging : serialQueue::plainPassage, &refusal), "queued");
    QTEST(q.size(), "size");
    QTEST(refusalName(refusal), "refusal");
  }

  // Commands go out in the order made. A setting waiting unsent always
  // gives its place to a newer one of the same setting, and to nothing
  // else; the newer one goes to the tail, so at most one value of each
  // setting waits behind the one in flight. A pin's level (Set High, Set
  // Low) is never replaced, nor replaces: a pulse goes whole or its later
  // level is refused. A query the bridge holds, asked again alone, is moot.
  // A sequence's settings, waiting or newer, replace and are replaced by
  // none, and one already sent stays. Each row: the waiting commands, how
  // many ordinary queries wait besides (before them), whether the adapter
  // is bridging, what is added, whether it was queued, the queue without
  // those queries and the debug line written.
  void waitingValueGivesItsPlaceToItsNewer_data() {
    QTest::addColumn<QStringList>("waiting");
    QTest::addColumn<int>("filler");
    QTest::addColumn<bool>("bridge");
    QTest::addColumn<QString>("added");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QString>("logged");
    const QStringList pulse{"IO2 VALUE HIGH #19", "IO3 VALUE HIGH #20"};
    QTest::newRow("room: a pin's pulse goes whole, in order")
        << pulse << 0 << false << "IO2 VALUE LOW #19" << true
        << QStringList{"IO2 VALUE HIGH", "IO3 VALUE HIGH", "IO2 VALUE LOW"} << "";
    QTest::newRow("room: a value after a mode made since")
        << QStringList{"IO1 VALUE 517 #18", "IO1 MODE DOUT #7"} << 0 << false << "IO1 VALUE HIGH #18" << true
        << QStringList{"IO1 VALUE 517", "IO1 MODE DOUT", "IO1 VALUE HIGH"} << "";
    QTest::newRow("room: a query asked again") << QStringList{"IO1 VALUE ? #23"} << 0 << false << "IO1 VALUE ? #23"
                                               << true << QStringList{"IO1 VALUE ?", "IO1 VALUE ?"} << "";
    QTest::newRow("room: a value, the newer at the tail")
        << QStringList{"IO1 VALUE 517 #18", "IO3 VALUE ? #25"} << 0 << false << "IO1 VALUE 600 #18" << true
        << QStringList{"IO3 VALUE ?", "IO1 VALUE 600"} << "IO1 VALUE 517 replaced by IO1 VALUE 600";
    QTest::newRow("room: a mode") << QStringList{"IO3 MODE PWM #9"} << 0 << false << "IO3 MODE DIN #9" << true
                                  << QStringList{"IO3 MODE DIN"} << "IO3 MODE PWM replaced by IO3 MODE DIN";
    QTest::newRow("room: the LED colour") << QStringList{"+LED 1 2 3 #5"} << 0 << false << "+LED 4 5 6 #5" << true
                                          << QStringList{"+LED 4 5 6"} << "+LED 1 2 3 replaced by +LED 4 5 6";
    QTest::newRow("room: a value already sent stays")
        << QStringList{"IO1 VALUE 5 #18 sent"} << 0 << false << "IO1 VALUE 6 #18" << true
        << QStringList{"IO1 VALUE 5", "IO1 VALUE 6"} << "";
    QTest::newRow("room: a level waiting is not replaced by a slider's value")
        << QStringList{"IO2 VALUE HIGH #19"} << 0 << false << "IO2 VALUE 300 #19" << true
        << QStringList{"IO2 VALUE HIGH", "IO2 VALUE 300"} << "";
    QTest::newRow("room: one of a sequence") << QStringList{"IO1 VALUE 5 #18 seq"} << 0 << false
                                             << "IO1 VALUE 6 #18" << true
                                             << QStringList{"IO1 VALUE 5", "IO1 VALUE 6"} << "";
    QTest::newRow("full: a value, the newer at the tail")
        << QStringList{"IO1 VALUE 517 #18", "IO1 MODE DOUT #7"} << 62 << false << "IO1 VALUE 600 #18" << true
        << QStringList{"IO1 MODE DOUT", "IO1 VALUE 600"} << "IO1 VALUE 517 replaced by IO1 VALUE 600";
    QTest::newRow("full: a level refused, a slider's value waiting")
        << QStringList{"IO1 VALUE 517 #18"} << 63 << false << "IO1 VALUE HIGH #18" << false
        << QStringList{"IO1 VALUE 517"} << "";
    QTest::newRow("full: a slider's value refused, a level waiting")
        << QStringList{"IO1 VALUE HIGH #18"} << 63 << false << "IO1 VALUE 517 #18" << false
        << QStringList{"IO1 VALUE HIGH"} << "";
    QTest::newRow("full: a pulse's later level refused")
        << QStringList{"IO2 VALUE HIGH #19"} << 63 << false << "io2 value low #19" << false
        << QStringList{"IO2 VALUE HIGH"} << "";
    QTest::newRow("full: a mode") << QStringList{"IO3 MODE PWM #9", "IO3 PWMFREQ 1000 #30"} << 62 << false
                                  << "IO3 MODE DIN #9" << true << QStringList{"IO3 PWMFREQ 1000", "IO3 MODE DIN"}
                                  << "IO3 MODE PWM replaced by IO3 MODE DIN";
    QTest::newRow("full: a PWM frequency") << QStringList{"IO0 PWMFREQ 10 #27"} << 63 << false
                                           << "IO0 PWMFREQ 20 #27" << true << QStringList{"IO0 PWMFREQ 20"}
                                           << "IO0 PWMFREQ 10 replaced by IO0 PWMFREQ 20";
    QTest::newRow("full: IO4's value") << QStringList{"IO4 VALUE 5 #21"} << 63 << false << "IO4 VALUE 6 #21" << true
                                     << QStringList{"IO4 VALUE 6"} << "IO4 VALUE 5 replaced by IO4 VALUE 6";
    QTest::newRow("full: the LED colour") << QStringList{"+LED 1 2 3 #5", "+MODE 0 ? #3"} << 62 << false
                                          << "+LED 4 5 6 #5" << true << QStringList{"+MODE 0 ?", "+LED 4 5 6"}
                                          << "+LED 1 2 3 replaced by +LED 4 5 6";
    // Made one after another, the second took the first one's place.
    const QStringList twoValues{"IO1 VALUE 5 #18", "IO2 VALUE HIGH #19", "IO1 VALUE 6 #18"};
    QTest::newRow("full: a value waiting gives no place to another pin")
        << twoValues << 62 << false << "IO3 VALUE HIGH #20" << false << QStringList{"IO2 VALUE HIGH", "IO1 VALUE 6"}
        << "IO1 VALUE 5 replaced by IO1 VALUE 6";
    QTest::newRow("full: a value waiting gives no place to a pulse's later level")
        << twoValues << 62 << false << "IO2 VALUE LOW #19" << false << QStringList{"IO2 VALUE HIGH", "IO1 VALUE 6"}
        << "IO1 VALUE 5 replaced by IO1 VALUE 6";
    QTest::newRow("full: a value waiting gives no place to a query")
        << twoValues << 62 << false << "IO2 VALUE ? #24" << false << QStringList{"IO2 VALUE HIGH", "IO1 VALUE 6"}
        << "IO1 VALUE 5 replaced by IO1 VALUE 6";
    QTest::newRow("full: a third value takes the place of the one waiting")
        << twoValues << 62 << false << "IO1 VALUE 7 #18" << true << QStringList{"IO2 VALUE HIGH", "IO1 VALUE 7"}
        << "IO1 VALUE 6 replaced by IO1 VALUE 7";
    QTest::newRow("full: another pin's value refused") << QStringList{"IO1 VALUE 5 #18"} << 63 << false
                                                       << "IO2 VALUE 5 #19" << false << QStringList{"IO1 VALUE 5"}
                                                       << "";
    QTest::newRow("full: one already sent") << QStringList{"IO1 VALUE 5 #18 sent"} << 63 << false
                                            << "IO1 VALUE 6 #18" << false << QStringList{"IO1 VALUE 5"} << "";
    QTest::newRow("full: one of a sequence") << QStringList{"IO1 VALUE 5 #18 seq"} << 63 << false
                                             << "IO1 VALUE 6 #18" << false << QStringList{"IO1 VALUE 5"} << "";
    QTest::newRow("full: a newer one of a sequence") << QStringList{"IO1 VALUE 5 #18"} << 63 << false
                                                     << "IO1 VALUE 6 #18 seq" << false << QStringList{"IO1 VALUE 5"}
                                                     << "";
    QTest::newRow("full: a query") << QStringList{"IO1 VALUE ? #23"} << 63 << false << "IO1 VALUE ? #23" << false
                                   << QStringList{"IO1 VALUE ?"} << "";
    QTest::newRow("bridging: a held value") << QStringList{"IO1 VALUE 5 #18", "IO2 VALUE HIGH #19"} << 0 << true
                                            << "IO1 VALUE 6 #18" << true
                                            << QStringList{"IO2 VALUE HIGH", "IO1 VALUE 6"}
                                            << "IO1 VALUE 5 replaced by IO1 VALUE 6";
    QTest::newRow("bridging: a held level is never replaced")
        << QStringList{"IO2 VALUE HIGH #19"} << 0 << true << "IO2 VALUE LOW #19" << true
        << QStringList{"IO2 VALUE HIGH", "IO2 VALUE LOW"} << "";
    QTest::newRow("bridging: a held level is not replaced by a slider's value")
        << QStringList{"IO2 VALUE HIGH #19"} << 0 << true << "IO2 VALUE 300 #19" << true
        << QStringList{"IO2 VALUE HIGH", "IO2 VALUE 300"} << "";
    QTest::newRow("bridging: a value already sent") << QStringList{"IO1 VALUE 5 #18 sent"} << 0 << true
                                                    << "IO1 VALUE 6 #18" << true
                                                    << QStringList{"IO1 VALUE 5", "IO1 VALUE 6"} << "";
    QTest::newRow("bridging: a held query asked again")
        << QStringList{"IO1 VALUE ? #23", "IO2 VALUE ? #24"} << 0 << true << "IO1 VALUE ? #23" << true
        << QStringList{"IO1 VALUE ?", "IO2 VALUE ?"} << "IO1 VALUE ? already waits";
    QTest::newRow("bridging: another query") << QStringList{"IO1 VALUE ? #23"} << 0 << true << "IO1 MODE ? #12"
                                             << true << QStringList{"IO1 VALUE ?", "IO1 MODE ?"} << "";
    QTest::newRow("bridging: a query asked again once the first was sent")
        << QStringList{"IO1 VALUE ? #23 sent"} << 0 << true << "IO1 VALUE ? #23" << true
        << QStringList{"IO1 VALUE ?", "IO1 VALUE ?"} << "";
    QTest::newRow("bridging: a setting that replaces none, made again")
        << QStringList{"UART0 BAUD 19200 #61"} << 0 << true << "UART0 BAUD 19200 #61" << true
        << QStringList{"UART0 BAUD 19200", "UART0 BAUD 19200"} << "";
  }
  void waitingValueGivesItsPlaceToItsNewer() {
    QFETCH(QStringList, waiting);
    QFETCH(int, filler);
    QFETCH(bool, bridge);
    QFETCH(QString, added);
    QFETCH(QString, logged);
    testsupport::LogCapture log;
    serialQueue q;
    fill(q, waiting, filler);
    QTEST(q.add(command(added), bridge ? bridging : serialQueue::plainPassage), "queued");
    static const QRegularExpression fillerText("^IO0 VALUE \\? \\d+$");
    QStringList queue = texts(q);
    queue.removeIf([](const QString& t) { return fillerText.match(t).hasMatch(); });
    QTEST(queue, "queue");
    if (logged.isEmpty())
      QVERIFY(log.entries().filter("replaced by").isEmpty() && log.entries().filter("already waits").isEmpty());
    else
      QVERIFY2(log.contains("[TAVRI] serialQueue.add: " + logged), qPrintable(log.entries().join("\n")));
  }

  // The settings a newer one of the same makes moot: the LED colour, and
  // each IO pin's mode, value (the PWM duty too) and PWM frequency; no
  // query, transfer or other setting, whatever its tag; and no pin's level,
  // though it shares the value's tag.
  void replaceableSettings() {
    QList<int> replaceable{st::setLED};
    for (int pin = 0; pin <= 4; ++pin)
      replaceable << st::setIOPinMode0 + pin << st::setIOPinValue0 + pin << st::setIOPinPWMFreq0 + pin;
    for (int tag = st::first; tag <= st::last; ++tag)
      QVERIFY2(isReplaceableSetting(tag) == replaceable.contains(tag), qPrintable(QString("tag %1").arg(tag)));
    for (int pin = 0; pin <= 4; ++pin) {
      const int tag = st::setIOPinValue0 + pin;
      const QString io = QString("IO%1 VALUE ").arg(pin);
      QVERIFY(isReplaceableSetting(*makeCommand(io + "512", tag)));
      QVERIFY(isReplaceableSetting(*makeCommand(io + "0", tag)));
      QVERIFY(!isReplaceableSetting(*makeCommand(io + "HIGH", tag)));
      QVERIFY(!isReplaceableSetting(*makeCommand(io + "low", tag)));
    }
  }

  void emptyQueue() {
    serialQueue q;
    QVERIFY(!q.peek());
    QVERIFY(!q.remove());
    QCOMPARE(q.size(), 0);
    QVERIFY(!q.takeForSending());
    QVERIFY(!q.waitForResponse());
    // Between two steps of a bus transaction the queue is empty. Emptied
    // then (the connection ends), it keeps no command back for the
    // transaction any more.
    const auto start = command("I2C0 START 0xA0 #40 seq");
    start->opensTransaction = true;
    QVERIFY(q.add(start));
    QCOMPARE(q.takeForSending(), start);
    QVERIFY(q.completeHead([](const serialCommand&) { return true; }));
    QCOMPARE(q.size(), 0);
    q.removeAll();
    QVERIFY(!q.waitForResponse());
    const auto next = command("IO0 VALUE ? #22");
    QVERIFY(q.add(next));
    QCOMPARE(q.takeForSending(), next);
  }

  void removeGivesAddOrder() {
    serialQueue q;
    for (const char* t : {"a", "b", "c"}) q.add(makeCommand(t, st::getIOPinValue0));
    QCOMPARE(q.remove()->cmd, QStringLiteral("a"));
    QCOMPARE(q.remove()->cmd, QStringLiteral("b"));
    QCOMPARE(q.remove()->cmd, QStringLiteral("c"));
  }

  void removeAll() {
    serialQueue q;
    for (int i = 0; i < 5; ++i) q.add(makeCommand(QString::number(i), st::getIOPinValue0));
    QVERIFY(q.takeForSending());
    QVERIFY(q.waitForResponse());
    q.removeAll();
    QCOMPARE(q.size(), 0);
    QVERIFY(!q.waitForResponse());
  }

  void takeForSendingMarksTheHeadOnce() {
    serialQueue q;
    q.add(makeCommand("IO0 VALUE ?", st::getIOPinValue0));
    const auto c = q.takeForSending();
    QVERIFY(c && q.isSent(c));
    QVERIFY(q.waitForResponse());
    QVERIFY(!q.takeForSending());  // still out, awaiting its reply
    QCOMPARE(q.size(), 1);
  }

  // Bridge text awaits nothing: taken, it leaves no command in flight, and
  // the command behind it goes next.
  void rawBridgeTextLeavesAtOnce() {
    serialQueue q;
    q.add(makeCommand("hello", st::uartSendRaw));
    q.add(makeCommand("+++UART0", st::uartStop));
    QCOMPARE(q.takeForSending()->cmd, QStringLiteral("hello"));
    QVERIFY(!q.waitForResponse());
    QCOMPARE(q.size(), 1);
    QCOMPARE(q.takeForSending()->cmd, QStringLiteral("+++UART0"));
    QVERIFY(q.waitForResponse());
  }

  // What takes a command out before its reply takes only the right one:
  // withdrawing, a command the sender has not taken (a sent one will be
  // answered); giving up, the sent head alone. Each row: the queue, the
  // step and the command it names, what it took out and what is left.
  void takenOutOnlyWhenRight_data() {
    QTest::addColumn<QStringList>("waiting");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QStringList>("left");
    const QStringList sentHead{"a #22 sent", "b #23", "c #24"};
    const QStringList unsent{"a #22", "b #23"};
    QTest::newRow("withdraw: one waiting") << sentHead << "withdraw" << "b" << QStringList{"b"}
                                           << QStringList{"a", "c"};
    QTest::newRow("withdraw: the sent head stays") << sentHead << "withdraw" << "a" << QStringList{}
                                                   << QStringList{"a", "b", "c"};
    QTest::newRow("withdraw: one not queued") << sentHead << "withdraw" << "x" << QStringList{}
                                              << QStringList{"a", "b", "c"};
    QTest::newRow("withdraw all: the sent head stays") << sentHead << "withdrawIf" << "" << QStringList{"b", "c"}
                                                       << QStringList{"a"};
    QTest::newRow("withdraw all: none sent") << unsent << "withdrawIf" << "" << QStringList{"a", "b"}
                                             << QStringList{};
    QTest::newRow("give up: the sent head") << sentHead << "giveUp" << "a" << QStringList{"a"}
                                            << QStringList{"b", "c"};
    QTest::newRow("give up: one behind the sent head") << sentHead << "giveUp" << "b" << QStringList{}
                                                       << QStringList{"a", "b", "c"};
    QTest::newRow("give up: a head not sent") << unsent << "giveUp" << "a" << QStringList{}
                                              << QStringList{"a", "b"};
  }
  void takenOutOnlyWhenRight() {
    QFETCH(QStringList, waiting);
    QFETCH(QString, step);
    QFETCH(QString, named);
    serialQueue q;
    QList<SerialCommandPtr> commands;
    for (const QString& entry : waiting) {
      commands << command(entry);
      QVERIFY(q.add(commands.last()));
      if (entry.endsWith(" sent")) QCOMPARE(q.takeForSending(), commands.last());
    }
    SerialCommandPtr target = makeCommand(named, st::getIOPinValue0);
    for (const SerialCommandPtr& c : commands)
      if (c->cmd == named) target = c;
    QStringList taken;
    if (step == "withdraw" && q.withdraw(target)) taken << target->cmd;
    if (step == "giveUp" && q.giveUp(target)) taken << target->cmd;
    if (step == "withdrawIf")
      for (const SerialCommandPtr& c : q.withdrawIf([](const serialCommand&) { return true; })) taken << c->cmd;
    QTEST(taken, "taken");
    QTEST(texts(q), "left");
  }

  void giveUpOnlyForItsOwnCommand() {
    serialQueue q;
    const auto stale = makeCommand("old", st::getIOPinValue0);
    q.add(makeCommand("new", st::getIOPinValue0));
    const auto current = q.takeForSending();
    QVERIFY(!q.giveUp(stale));
    QCOMPARE(q.size(), 1);
    QVERIFY(q.waitForResponse());
    QVERIFY(q.giveUp(current));
    QCOMPARE(q.size(), 0);
    QVERIFY(!q.waitForResponse());
  }

  // What waits for the queue to empty (Exit after an action, the deferred
  // disconnect) runs on this thread: at once when the queue is empty, else
  // once its last command has left, however it left, the sender's own
  // thread passing bridge text on too; the queue filled again before it
  // ran, it waits for the next time.
  void drainedWaitersRunOnceEmpty_data() {
    QTest::addColumn<QString>("step");
    for (const char* step : {"answered", "given up", "withdrawn", "removed", "passed on by the sender"})
      QTest::newRow(step) << step;
  }
  void drainedWaitersRunOnceEmpty() {
    QFETCH(QString, step);
    serialQueue q;
    int ran = 0;
    q.whenDrained([&] { ++ran; });
    QCOMPARE(ran, 1);
    const bool passedOn = step == "passed on by the sender";
    const SerialCommandPtr last =
        passedOn ? makeCommand("hello", st::uartSendRaw) : makeCommand("IO0 VALUE ?", st::getIOPinValue0);
    QVERIFY(q.add(last));
    if (step == "answered" || step == "given up") QCOMPARE(q.takeForSending(), last);
    q.whenDrained([&] { ++ran; });
    QTest::qWait(20);
    QCOMPARE(ran, 1);
    if (step == "answered") QCOMPARE(q.completeHead([](const serialCommand&) { return true; }), last);
    if (step == "given up") QVERIFY(q.giveUp(last));
    if (step == "withdrawn") QVERIFY(q.withdraw(last));
    if (step == "removed") q.removeAll();
    if (passedOn) {
      SerialCommandPtr taken;
      std::thread([&] { taken = q.takeForSending(); }).join();
      QCOMPARE(taken, last);
    }
    QCOMPARE(q.size(), 0);
    PATIENT_COMPARE(ran, 2);
    // Emptied, and filled again before the waiter could run.
    const SerialCommandPtr again = makeCommand("IO1 VALUE ?", st::getIOPinValue0);
    const SerialCommandPtr andAgain = makeCommand("IO2 VALUE ?", st::getIOPinValue0);
    QVERIFY(q.add(again));
    q.whenDrained([&] { ++ran; });
    QVERIFY(q.withdraw(again));
    QVERIFY(q.add(andAgain));
    QTest::qWait(20);
    QCOMPARE(ran, 2);
    QVERIFY(q.withdraw(andAgain));
    PATIENT_COMPARE(ran, 3);
  }

  // A sequence's bus transaction, once the command that opens it is taken,
  // keeps every command not of a sequence back, the bridge's stop too,
  // until it ends: told by endTransaction, by a step of it withdrawn (it
  // cannot go on), or by emptying the queue. What was queued before the
  // opening command goes first, in order; what waited goes after, in order.
  void transactionHoldsTheBusUntilItsEnd_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("ended") << "endTransaction";
    QTest::newRow("its step withdrawn") << "withdraw";
    QTest::newRow("its step withdrawn with others") << "withdrawIf";
    QTest::newRow("queue emptied") << "removeAll";
  }
  void transactionHoldsTheBusUntilItsEnd() {
    QFETCH(QString, end);
    serialQueue q;
    const auto answer = [&] { QVERIFY(q.completeHead([](const serialCommand&) { return true; })); };
    const auto before = command("I2C0 REQ 0xA0 1 #39");
    const auto start = command("I2C0 START 0xA0 #40 seq");
    start->opensTransaction = true;
    QVERIFY(q.add(before) && q.add(start));
    QCOMPARE(q.takeForSending(), before);
    answer();
    QCOMPARE(q.takeForSending(), start);
    const auto read = command("I2C0 REQ 0xA0 2 #39");
    const auto stop = command("+++UART0 #70 kept");
    QVERIFY(q.add(read) && q.add(stop));
    answer();
    QVERIFY(!q.takeForSending());
    const auto write = command("I2C0 WRITE BUF0 3 #41 seq kept");
    QVERIFY(q.add(write));
    QCOMPARE(q.takeForSending(), write);
    answer();
    const auto last = command("I2C0 END #42 seq kept");
    QVERIFY(q.add(last));
    if (end == "endTransaction") {
      QCOMPARE(q.takeForSending(), last);
      answer();
      QVERIFY(!q.takeForSending());
      q.endTransaction();
    } else if (end == "withdraw") {
      QVERIFY(q.withdraw(last));
    } else if (end == "withdrawIf") {
      QCOMPARE(q.withdrawIf([](const serialCommand& c) { return c.sequence; }), QList<SerialCommandPtr>{last});
    } else {
      q.removeAll();
      QVERIFY(q.add(read) && q.add(stop));
    }
    QCOMPARE(q.takeForSending(), read);
    answer();
    QCOMPARE(q.takeForSending(), stop);
  }

  void unsentHeadIsNotCompleted() {
    serialQueue q;
    q.add(makeCommand("a", st::getIOPinValue0));
    bool completed = true;
    const auto head = q.completeHead([](const serialCommand&) { return true; }, &completed);
    QVERIFY(head);
    QVERIFY(!completed);
    QCOMPARE(q.size(), 1);
  }
};

LUMAREX_TEST_MAIN(TestSerialQueue)
#include "tst_serialqueue.moc"
