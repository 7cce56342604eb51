#include "testmain.h"

#include <QElapsedTimer>

#include "EmulatorRig.h"
#include "FakeSeams.h"

using namespace testsupport;
namespace st = tavriSerialCommManagerState;

class TestSender : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void init() { App::isExit = false; }

  void newAdapterDefaults() {
    const auto a = tavriHostAdapter::create("ttyACM0", "S", 0xED34, false);
    QCOMPARE(a->getFWVersion(), QStringLiteral("unknown"));
    QCOMPARE(a->getHWVersion(), QStringLiteral("unknown"));
    QCOMPARE(a->getCMDVersion(), QStringLiteral("0"));
    QCOMPARE(a->operationMode, QStringLiteral("None"));
    QCOMPARE(a->i2c0FreqKHz, 400);
    QCOMPARE(a->ActivateModeAfterUARTBridgeStop(), QStringLiteral("NONE"));
    QVERIFY(!a->inBootloader);
    QVERIFY(!a->usb);
    a->setCMDVersion("-ng");
    QCOMPARE(a->getCMDVersion(), QStringLiteral("0"));
    a->setCMDVersion(" 5");
    QCOMPARE(a->getCMDVersion(), QStringLiteral(" 5"));
  }

  void sendWithoutPortQueuesNothing() {
    LogCapture log;
    FakeAdapterWindow window;
    const auto a = tavriHostAdapter::create("ttyACM0", "S", 0xED34, false);
    a->sendSerial("+LED 1 2 3", st::setLED);
    QCOMPARE(window.queue.size(), 0);
    QCOMPARE(log.entries(), QStringList{"[TAVRI] tavri.sendSerial: ERROR = usb is Nil"});
  }

  void sendToAPortThatWillNotOpen() {
    LogCapture log;
    RecordingMessageBoxes boxes;
    FixedSerialPortList ports({"/nonexistent/ttyACM9"});
    FakeAdapterWindow window;
    const auto a = tavriHostAdapter::create("/nonexistent/ttyACM9", "S", 0xED34, false);
    QVERIFY(!a->connect(window.port));
    a->sendSerial("+LED 1 2 3", st::setLED);
    // An action of several commands (the mode and the SPI queries) is told
    // once.
    QVERIFY(!a->switchOperationMode("SPI"));
    QCOMPARE(window.queue.size(), 0);
    // Connect, the send and the action each tell the user, with the
    // system's own reason.
    const QString told = "Unable to open serial port, please check connection\n\n"
                         "/nonexistent/ttyACM9: No such file or directory";
    QCOMPARE(boxes.shown, (QStringList{told, told, told}));
    QVERIFY(log.contains("[TAVRI] tavri.sendSerial: ERROR = Unable to open serial port, please check connection "
                         "(/nonexistent/ttyACM9: No such file or directory)"));
  }

  void connectPicksTheLastMatchingPortAndReopenIsHarmless() {
    EmulatorRig rig;
    FixedSerialPortList ports({"/nonexistent/other", rig.emulator.portPath().toUpper(),
                               rig.emulator.portPath()});
    QVERIFY(rig.adapter->connect(rig.window.port));
    QCOMPARE(rig.window.port.portName(), rig.emulator.portPath());
    QVERIFY(rig.window.port.open());
    QVERIFY(rig.window.port.isOpen());
  }

  void commandsGoOutInOrderOneAtATime() {
    LogCapture log;
    EmulatorRig rig;
    AdapterEmulator::Rule slow;
    slow.delayMs = 150;
    rig.emulator.setRule("IO0 VALUE ?", slow);
    QVERIFY(rig.connect());
    rig.adapter->getIOpinValue(0);
    rig.adapter->getIOpinValue(1);
    rig.adapter->getIOpinValue(2);
    PATIENT_COMPARE(rig.window.calls.size(), 3);
    // However slow the reply, nothing more went out before it.
    QCOMPARE(rig.emulator.commandsWhileAwaitingReply(), 0);
    QCOMPARE(rig.window.calls, (QStringList{"updateIOPinValue(0,LOW)", "updateIOPinValue(1,LOW)",
                                            "updateIOPinValue(2,LOW)"}));
    QCOMPARE(rig.emulator.commands(), (QStringList{"IO0 VALUE ?", "IO1 VALUE ?", "IO2 VALUE ?"}));
    // The sender logs a command once its write has returned, which may be
    // after the adapter has it, and even after its answer is in.
    PATIENT_COMPARE(log.sentCommands(), rig.emulator.commands());
    QCOMPARE(rig.window.queue.size(), 0);
    QCOMPARE(rig.adapter->repliesGivenUp(), 0);
  }

  void rawBridgeTextGoesOutUnchangedWithoutWaiting() {
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(rig.connect());
    rig.adapter->sendSerial("UART0 BEGIN", st::uartStart);
    PATIENT_VERIFY(rig.emulator.bridgeOpen());
    PATIENT_COMPARE(rig.window.queue.size(), 0);
    log.clear();
    rig.window.queue.add(makeCommand("hello\r", st::uartSendRaw));
    rig.adapter->bridge().stopPressed();
    QVERIFY(rig.emulator.waitForCommands(2));
    QCOMPARE(rig.emulator.bridgeReceived(), QByteArray("hello\r"));
    PATIENT_COMPARE(log.sentCommands(), QStringList{"+++UART0"});
    PATIENT_COMPARE(rig.window.queue.size(), 0);
    // The text awaited no reply, so no time-out had to release the stop.
    QCOMPARE(rig.adapter->repliesGivenUp(), 0);
  }

  void silentCommandIsGivenUpAndTheNextFollows() {
    EmulatorRig rig;
    rig.emulator.silenceCommand("IO0 VALUE ?");
    QVERIFY(rig.connect());
    QElapsedTimer clock;
    clock.start();
    rig.adapter->getIOpinValue(0);
    rig.adapter->getIOpinValue(1);
    QVERIFY(rig.emulator.waitForCommands(1));
    PATIENT_COMPARE(rig.emulator.commands().size(), 2);
    QVERIFY(clock.elapsed() >= 450);
    PATIENT_COMPARE(rig.window.calls, QStringList{"updateIOPinValue(1,LOW)"});
    QCOMPARE(rig.adapter->repliesGivenUp(), 1);
  }

  void replyBegunInTimeIsNotGivenUp() {
    EmulatorRig rig;
    // Begins well inside the time-out and trickles on past it, each piece
    // close enough behind the last to stay one delivery.
    const QString value = QStringLiteral("0123456789").repeated(4);
    AdapterEmulator::Rule split;
    split.reply = QStringLiteral("-IO3 VALUE ") + value;
    split.delayMs = 250;
    split.pieces = 28;
    split.pieceGapMs = 10;
    rig.emulator.setRule("IO3 VALUE ?", split);
    QVERIFY(rig.connect());
    rig.adapter->getIOpinValue(3);
    PATIENT_COMPARE(rig.window.calls, QStringList{"updateIOPinValue(3," + value + ")"});
    QCOMPARE(rig.adapter->repliesGivenUp(), 0);
  }

  void staleTimeOutLeavesTheCurrentCommand() {
    EmulatorRig rig;
    rig.emulator.silenceCommand("IO1 VALUE ?");
    QVERIFY(rig.connect());
    rig.adapter->getIOpinValue(1);
    QVERIFY(rig.emulator.waitForCommands(1));
    PATIENT_VERIFY(rig.window.queue.waitForResponse());
    // A time-out made for some earlier command, firing now.
    rig.adapter->writeTimeout(makeCommand("IO0 VALUE ?", st::getIOPinValue0));
    QCOMPARE(rig.window.queue.size(), 1);
    QVERIFY(rig.window.queue.waitForResponse());
    // Its own time-out still ends the wait.
    PATIENT_COMPARE(rig.window.queue.size(), 0);
  }

  void replyWaitingUnframedWhileTheGuiSleptIsKept() {
    EmulatorRig rig;
    QVERIFY(rig.connect());
    rig.adapter->getIOpinValue(2);
    // The GUI thread is busy past the time-out while the reply comes in.
    QThread::msleep(ReplyWait::replyBeginWaitMs + 100);
    QVERIFY(waitAsleep([&] { return rig.window.port.bytesAvailable() > 0; }));
    const SerialCommandPtr head = rig.window.queue.peek();
    QVERIFY(head);
    // The time-out falls due before the text is framed: the reply is read
    // first, and answers its command.
    rig.adapter->writeTimeout(head);
    QCOMPARE(rig.window.calls, QStringList{"updateIOPinValue(2,LOW)"});
    QCOMPARE(rig.window.queue.size(), 0);
    QCOMPARE(rig.adapter->repliesGivenUp(), 0);
  }

  // The GUI thread is busy past the bridge start's time-out while its
  // answer comes in, the target's text right behind it: the time-out reads
  // the answer first, which opens the bridge, and what follows it is the
  // target's.
  void bridgeStartAnswerWaitingUnframedWhileTheGuiSleptIsKept() {
    EmulatorRig rig;
    QVERIFY(rig.connect());
    const QByteArray target = "target line\r\n";
    rig.emulator.streamWhenBridgeBegins(target, int(target.size()), 50, 2000);
    rig.adapter->bridge().startPressed();
    QThread::msleep(ReplyWait::replyBeginWaitMs + 100);
    QVERIFY(waitAsleep([&] { return rig.window.port.bytesAvailable() >= qint64(5 + target.size()); }));
    const SerialCommandPtr head = rig.window.queue.peek();
    QVERIFY(head && head->cmdEnum == st::uartStart);
    rig.adapter->writeTimeout(head);
    QCOMPARE(UartBridge::name(rig.adapter->bridge().state()), "open");
    QCOMPARE(rig.window.queue.size(), 0);
    const auto traffic = [&] {
      QString shown;
      for (const QString& call : rig.window.calls)
        if (call.startsWith("updateUARTPanel(RXDATA,1,")) shown += call.mid(25).chopped(1);
      return shown;
    };
    PATIENT_VERIFY(traffic().size() >= target.size());
    QVERIFY2(traffic().startsWith(QString::fromUtf8(target)), qPrintable(traffic()));
    QCOMPARE(rig.adapter->repliesGivenUp(), 0);
  }

  void exitEndsTheThreadAndItRestarts() {
    EmulatorRig rig;
    rig.emulator.silenceCommand("IO0 VALUE ?");
    QVERIFY(rig.connect());
    rig.adapter->getIOpinValue(0);
    QVERIFY(rig.emulator.waitForCommands(1));
    App::isExit = true;
    PATIENT_VERIFY(!rig.window.commandThread.isRunning());
    App::isExit = false;
    rig.window.disconnectAdapter();
    QVERIFY(rig.connect());
    QVERIFY(rig.window.commandThread.isRunning());
    rig.adapter->getIOpinValue(4);
    PATIENT_COMPARE(rig.window.calls, QStringList{"updateIOPinValue(4,LOW)"});
  }

  void idleSenderDoesNotSpin() {
    EmulatorRig rig;
    QVERIFY(rig.connect());
    const quint64 before = rig.window.queue.senderWakeups();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(300);
    // A busy machine may stretch the wait; an idle sender wakes about once
    // per idle period of it, however long it lasted.
    const qint64 periods = clock.elapsed() / serialThread::idlePoll.count() + 1;
    const quint64 wakeups = rig.window.queue.senderWakeups() - before;
    QVERIFY2(wakeups <= quint64(2 * periods + 4),
             qPrintable(QStringLiteral("%1 wake-ups in %2 ms").arg(wakeups).arg(clock.elapsed())));
  }

  // The idle sender's own period made longer than any wait here: a query
  // reaches the adapter only because something woke the sender, its
  // queuing while nothing else waits, or the bridge releasing it once the
  // bridge has closed, on the stop's answer or on a late one after the
  // stop was given up. Round after round, each query is answered.
  void senderWokenByWhatLetsACommandGo_data() {
    QTest::addColumn<QString>("release");
    QTest::addColumn<int>("rounds");
    QTest::newRow("queued") << "" << 8;
    // The sender may look again before the bridge lets the query go or
    // after: either way, it must not wait for its period.
    QTest::newRow("released as the stop is answered") << "answer" << 20;
    // Nothing but the bridge's release changes the queue then.
    QTest::newRow("released by a late answer to the stop") << "late answer" << 1;
  }
  void senderWokenByWhatLetsACommandGo() {
    QFETCH(QString, release);
    QFETCH(int, rounds);
    EmulatorRig rig;
    rig.window.commandThread.setIdlePeriod(std::chrono::hours(1));
    // The stop's answer is read at the first pause.
    rig.window.framing.heldTailWaitMs = 0;
    UartBridge& bridge = rig.adapter->bridge();
    if (release == "late answer") {
      // However late the answer comes, it is still taken for the stop's.
      const UartBridge::Clock::time_point frozen = UartBridge::Clock::now();
      bridge.now = [frozen] { return frozen; };
    }
    QVERIFY(rig.connect());
    for (int round = 0; round < rounds; ++round) {
      if (!release.isEmpty()) {
        bridge.startPressed();
        QVERIFY(waitFor([&] { return bridge.state() == UartBridge::State::open && rig.window.queue.size() == 0; }));
      }
      rig.adapter->getIOpinValue(round % 5);
      if (!release.isEmpty()) {
        QCOMPARE(rig.window.queue.size(), 1);  // held by the bridge
        if (release == "late answer") rig.emulator.holdReply("+++UART0");
        bridge.stopPressed();
      }
      if (release == "late answer") {
        QVERIFY(waitFor([&] { return bridge.state() == UartBridge::State::stopFailed; }));
        QCOMPARE(rig.window.queue.size(), 1);
        rig.emulator.releaseHeldReply();
      }
      PATIENT_COMPARE(rig.window.calls.filter("updateIOPinValue(").size(), round + 1);
    }
    QCOMPARE(rig.emulator.commands().filter("VALUE ?").size(), rounds);
    QCOMPARE(rig.adapter->repliesGivenUp(), release == "late answer" ? rounds : 0);
  }

  // A query sent right after the bridge's start waits in the queue behind
  // it; the start's answer takes it off the queue while the sender wakes
  // for what follows. However the two meet, the query waits for the bridge
  // to close: over many starts and stops, the target gets the user's text
  // and nothing else, and every query reaches the adapter once the bridge
  // has closed.
  void queryBehindTheBridgeStartNeverReachesTheTarget() {
    EmulatorRig rig;
    // Nothing of the target's follows the stop's answer here: it is read at
    // the first pause.
    rig.window.framing.heldTailWaitMs = 0;
    QVERIFY(rig.connect());
    UartBridge& bridge = rig.adapter->bridge();
    constexpr int cycles = 100;
    QByteArray typed;
    for (int cycle = 0; cycle < cycles; ++cycle) {
      bridge.startPressed();
      rig.adapter->getIOpinValue(0);
      const QByteArray text = QByteArray::number(cycle) + ';';
      QVERIFY(rig.adapter->sendSerial(QString::fromUtf8(text), st::uartSendRaw));
      typed += text;
      QVERIFY(waitFor([&] { return bridge.state() == UartBridge::State::open; }));
      bridge.stopPressed();
      QVERIFY(waitFor([&] { return bridge.state() == UartBridge::State::closed && rig.window.queue.size() == 0; }));
      QCOMPARE(rig.emulator.bridgeReceived(), typed);
    }
    QCOMPARE(rig.emulator.commands().count("IO0 VALUE ?"), cycles);
    QCOMPARE(rig.adapter->repliesGivenUp(), 0);
  }

  void unplugIsReported() {
    EmulatorRig rig;
    QVERIFY(rig.connect());
    rig.emulator.unplug();
    PATIENT_VERIFY(rig.window.unplugNotices >= 1);
  }
};

LUMAREX_TEST_MAIN(TestSender)
#include "tst_sender.moc"
