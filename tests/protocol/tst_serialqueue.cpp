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
  // setting that replaces one waiting needs no room of its own.
  void room_data() {
    QTest::addColumn<int>("ordinary");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<int>("size");
    const QStringList stop{"+++UART0 #70 kept"};
    const QStringList fourKept{"UART0 BEGIN #69 kept", "+++UART0 #70 kept", "+RESET #16 kept", "+CMDVER #2 seq kept"};
    QStringList transfer;
    for (int i = 0; i < 16; ++i) transfer << QString("BUF0 WRITE %1 #45").arg(i);
    QTest::newRow("a full queue: the stop is queued") << 64 << QStringList{} << stop << true << 65;
    QTest::newRow("a full queue: an ordinary one refused") << 64 << QStringList{} << QStringList{"+MODE 0 ? #3"}
                                                           << false << 64;
    QTest::newRow("a full queue whose head awaits its reply: an ordinary one refused")
        << 63 << QStringList{"+MODE 0 ? #3 sent"} << QStringList{"+MODE 0 ? #3"} << false << 64;
    QTest::newRow("kept places taken: an ordinary one queued") << 0 << fourKept << QStringList{"+MODE 0 ? #3"}
                                                               << true << 5;
    QTest::newRow("kept places taken: a kept one refused") << 64 << fourKept << stop << false << 68;
    QTest::newRow("an action with room for all of it") << 48 << QStringList{} << transfer << true << 64;
    QTest::newRow("an action without room for all of it") << 49 << QStringList{} << transfer << false << 49;
    QTest::newRow("a full queue: a setting replacing one waiting")
        << 63 << QStringList{"IO1 VALUE 5 #18"} << QStringList{"IO1 VALUE 6 #18"} << true << 64;
    QTest::newRow("a full queue but one: an action setting the same twice")
        << 63 << QStringList{} << QStringList{"IO1 VALUE 5 #18", "IO1 VALUE 6 #18"} << true << 64;
  }
  void room() {
    QFETCH(int, ordinary);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, added);
    serialQueue q;
    fill(q, kept, ordinary);
    QList<SerialCommandPtr> commands;
    for (const QString& entry : added) commands << command(entry);
    QTEST(q.add(commands), "queued");
    QTEST(q.size(), "size");
  }

  // A setting that waits unsent is taken out by a newer one of the same
  // setting, which goes to the tail; everything else keeps its place. A
  // sequence's settings, waiting or newer, replace and are replaced by none.
  void mootSettings_data() {
    QTest::addColumn<QStringList>("waiting");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QStringList>("queue");
    QTest::newRow("the newer value after a mode made since")
        << QStringList{"IO1 VALUE 517 #18", "IO1 MODE DOUT #7"} << "IO1 VALUE HIGH #18"
        << QStringList{"IO1 MODE DOUT", "IO1 VALUE HIGH"};
    QTest::newRow("a mode") << QStringList{"IO3 MODE PWM #9", "IO3 PWMFREQ 1000 #30"} << "IO3 MODE DIN #9"
                            << QStringList{"IO3 PWMFREQ 1000", "IO3 MODE DIN"};
    QTest::newRow("a PWM frequency") << QStringList{"IO0 PWMFREQ 10 #27"} << "IO0 PWMFREQ 20 #27"
                                     << QStringList{"IO0 PWMFREQ 20"};
    QTest::newRow("the LED colour") << QStringList{"+LED 1 2 3 #5", "+MODE 0 ? #3"} << "+LED 4 5 6 #5"
                                    << QStringList{"+MODE 0 ?", "+LED 4 5 6"};
    QTest::newRow("another pin's value") << QStringList{"IO1 VALUE 5 #18"} << "IO2 VALUE 5 #19"
                                         << QStringList{"IO1 VALUE 5", "IO2 VALUE 5"};
    QTest::newRow("one already sent") << QStringList{"IO1 VALUE 5 #18 sent"} << "IO1 VALUE 6 #18"
                                      << QStringList{"IO1 VALUE 5", "IO1 VALUE 6"};
    QTest::newRow("one of a sequence") << QStringList{"IO1 VALUE 5 #18 seq"} << "IO1 VALUE 6 #18"
                                       << QStringList{"IO1 VALUE 5", "IO1 VALUE 6"};
    QTest::newRow("a newer one of a sequence") << QStringList{"IO1 VALUE 5 #18"} << "IO1 VALUE 6 #18 seq"
                                               << QStringList{"IO1 VALUE 5", "IO1 VALUE 6"};
    QTest::newRow("a query") << QStringList{"IO1 VALUE ? #23"} << "IO1 VALUE ? #23"
                             << QStringList{"IO1 VALUE ?", "IO1 VALUE ?"};
  }
  void mootSettings() {
    QFETCH(QStringList, waiting);
    QFETCH(QString, added);
    testsupport::LogCapture log;
    serialQueue q;
    fill(q, waiting);
    QVERIFY(q.add(command(added)));
    const QStringList queue = texts(q);
    QTEST(queue, "queue");
    const QString replaced = waiting.first().split(" #").first();
    QCOMPARE(log.contains("[TAVRI] serialQueue.add: " + replaced + " replaced by " + added.split(" #").first()),
             !queue.contains(replaced));
  }

  // The settings a newer one of the same makes moot: the LED colour, and
  // each IO pin's mode, value (the PWM duty too) and PWM frequency; no
  // query, transfer or other setting, whatever its tag.
  void replaceableSettings() {
    QList<int> replaceable{st::setLED};
    for (int pin = 0; pin <= 4; ++pin)
      replaceable << st::setIOPinMode0 + pin << st::setIOPinValue0 + pin << st::setIOPinPWMFreq0 + pin;
    for (int tag = st::first; tag <= st::last; ++tag)
      QVERIFY2(isReplaceableSetting(tag) == replaceable.contains(tag), qPrintable(QString("tag %1").arg(tag)));
  }

  void emptyQueue() {
    serialQueue q;
    QVERIFY(!q.peek());
    QVERIFY(!q.remove());
    QCOMPARE(q.size(), 0);
    QVERIFY(!q.takeForSending());
    q.setWaitForResponse(true);
    q.removeAll();
    QVERIFY(!q.waitForResponse());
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

  void rawBridgeTextLeavesAtOnce() {
    serialQueue q;
    q.setWaitForResponse(true);
    q.add(makeCommand("hello", st::uartSendRaw));
    q.add(makeCommand("+++UART0", st::uartStop));
    QCOMPARE(q.takeForSending()->cmd, QStringLiteral("hello"));
    QVERIFY(!q.waitForResponse());
    QCOMPARE(q.size(), 1);
    QCOMPARE(q.takeForSending()->cmd, QStringLiteral("+++UART0"));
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
