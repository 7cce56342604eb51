#include "testmain.h"

#include "protocol/SerialQueue.h"

namespace st = tavriSerialCommManagerState;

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
    for (int i = 0; i < 63; ++i) QVERIFY(q.add(makeCommand(QString::number(i), st::setLED)));
    QVERIFY(q.add(makeCommand("63", st::setLED)));
    QCOMPARE(q.size(), 64);
    QVERIFY(!q.add(makeCommand("dropped", st::setLED)));
    QCOMPARE(q.size(), 64);
    QCOMPARE(q.peek()->cmd, QStringLiteral("0"));
    QVERIFY(log.contains("[TAVRI] serialQueue.add: queue full, command dropped = dropped"));
  }

  void emptyQueue() {
    serialQueue q;
    QVERIFY(!q.peek());
    QVERIFY(!q.remove());
    QCOMPARE(q.size(), 0);
    QVERIFY(!q.takeForSending());
    q.setWaitForResponse(true);
    q.removeAll(true);
    QVERIFY(!q.waitForResponse());
  }

  void removeGivesAddOrder() {
    serialQueue q;
    for (const char* t : {"a", "b", "c"}) q.add(makeCommand(t, st::setLED));
    QCOMPARE(q.remove()->cmd, QStringLiteral("a"));
    QCOMPARE(q.remove()->cmd, QStringLiteral("b"));
    QCOMPARE(q.remove()->cmd, QStringLiteral("c"));
  }

  void removeAll_data() {
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("left");
    QTest::newRow("all") << true << 0;
    QTest::newRow("unsent only") << false << 1;
  }
  void removeAll() {
    QFETCH(bool, all);
    QFETCH(int, left);
    serialQueue q;
    for (int i = 0; i < 5; ++i) q.add(makeCommand(QString::number(i), st::setLED));
    const auto head = q.takeForSending();
    QVERIFY(q.waitForResponse());
    q.removeAll(all);
    QCOMPARE(q.size(), left);
    QVERIFY(!q.waitForResponse());
    if (left) QCOMPARE(q.peek(), head);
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

  void giveUpOnlyForItsOwnCommand() {
    serialQueue q;
    const auto stale = makeCommand("old", st::setLED);
    q.add(makeCommand("new", st::setLED));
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
    q.add(makeCommand("a", st::setLED));
    bool completed = true;
    const auto head = q.completeHead([](const serialCommand&) { return true; }, &completed);
    QVERIFY(head);
    QVERIFY(!completed);
    QCOMPARE(q.size(), 1);
  }
};

LUMAREX_TEST_MAIN(TestSerialQueue)
#include "tst_serialqueue.moc"
