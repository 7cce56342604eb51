#include "testmain.h"

#include <algorithm>
#include <functional>

#include "BridgeSteps.h"
#include "EmulatorRig.h"

using namespace testsupport;

namespace {

using Chunk = QPair<int, QByteArray>;  // wait in ms before it, then the bytes

const QString rxPrefix = QStringLiteral("[TAVRI] tavri.receiveSerial: rxData = ");

QStringList deliveries(const LogCapture& log) {
  QStringList out;
  for (const QString& e : log.entries())
    if (e.startsWith(rxPrefix)) out << e.mid(rxPrefix.size());
  return out;
}

QString withoutLineEnds(QString s) { return s.remove('\r').remove('\n'); }

// A gap between pieces at least this long ends a delivery.
constexpr int pauseMs = 100;

// These wait without running the event loop, so the framing does not look
// meanwhile.
void waitForReceived(SerialPort& port, qint64 total) {
  waitAsleep([&] { return qint64(port.receivedTotal()) >= total; });
}

void waitForBytes(SerialPort& port, qint64 n) {
  waitAsleep([&] { return port.bytesAvailable() >= n; });
}

// The most the framing slept the GUI thread within one event. Each event
// the port or the framing's timer receives starts a new one: the previous
// handler has returned to the event loop, which has had its turn.
class SleepPerEvent : public QObject {
 public:
  explicit SleepPerEvent(FakeAdapterWindow& window) {
    window.port.installEventFilter(this);
    window.pollTimer.installEventFilter(this);
    window.framing.sleep = [this](int ms) {
      QThread::msleep(static_cast<unsigned long>(ms));
      slept_ += ms;
      longest = std::max(longest, slept_);
    };
  }
  int longest = 0;

 protected:
  bool eventFilter(QObject*, QEvent*) override {
    slept_ = 0;
    return false;
  }

 private:
  int slept_ = 0;
};

// Connects the rig's adapter and sends a query the emulator never answers:
// true once it has been written and awaits its reply.
bool queryAwaitingItsReply(EmulatorRig& rig) {
  if (!rig.window.connectAdapter(rig.adapter)) return false;
  rig.emulator.silenceCommand("IO0 VALUE");
  rig.adapter->getIOpinValue(0);
  return rig.emulator.waitForCommands(1) && waitFor([&] { return rig.window.queue.isSent(rig.window.queue.peek()); });
}

}  // namespace

Q_DECLARE_METATYPE(QList<Chunk>)

class TestFraming : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void chunks_data() {
    QTest::addColumn<QList<Chunk>>("chunks");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one reply") << QList<Chunk>{{0, "-OK\r\n"}} << QStringList{"-OK"};
    QTest::newRow("LF alone") << QList<Chunk>{{0, "-OK\n"}} << QStringList{"-OK"};
    QTest::newRow("CR alone") << QList<Chunk>{{0, "-OK\r"}} << QStringList{"-OK"};
    QTest::newRow("two pieces 10 ms apart") << QList<Chunk>{{0, "-O"}, {10, "K\r\n"}} << QStringList{"-OK"};
    QTest::newRow("line end 100 ms late") << QList<Chunk>{{0, "-OK"}, {100, "\r\n"}} << QStringList{"-OK", ""};
    QTest::newRow("two lines at once") << QList<Chunk>{{0, "A\nB\n"}} << QStringList{"AB\r\n"};
    QTest::newRow("line end only") << QList<Chunk>{{0, "\r\n"}} << QStringList{""};
    QTest::newRow("no line end") << QList<Chunk>{{0, "-OK"}} << QStringList{"-OK"};
    QTest::newRow("mixed endings") << QList<Chunk>{{0, "a\r\nb\rc\n"}} << QStringList{"ab\r\nc\r\n"};
    QTest::newRow("half a character at the end, with its line after a while")
        << QList<Chunk>{{0, "-OK\xC3"}} << QStringList{QString::fromUtf8("-OK\xC3")};
    QTest::newRow("utf-8 split over pieces")
        << QList<Chunk>{{0, "-\xC3"}, {5, "\xA9\r\n"}} << QStringList{QString::fromUtf8("-\xC3\xA9")};
  }
  void chunks() {
    QFETCH(QList<Chunk>, chunks);
    QFETCH(QStringList, expected);
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(rig.window.connectAdapter(rig.adapter));
    qint64 sent = 0;
    for (const Chunk& c : chunks) {
      if (c.first >= pauseMs) {
        // A pause the framing must see as the end of a delivery: on a slow
        // machine a fixed wait may be over before it has looked twice.
        PATIENT_VERIFY(rig.window.port.bytesAvailable() == 0 && rig.window.framing.resp().isEmpty() &&
                    !rig.window.pollTimer.isActive());
        QTest::qWait(c.first);
      } else if (c.first) {
        QTest::qWait(c.first);
      }
      rig.emulator.send(c.second);
      sent += c.second.size();
      // In the port's buffer before the framing looks again, however late
      // the port's reader thread runs.
      waitForReceived(rig.window.port, sent);
    }
    PATIENT_COMPARE(deliveries(log), expected);
    QTest::qWait(80);  // nothing more follows
    QCOMPARE(deliveries(log), expected);
    QCOMPARE(rig.window.framing.lookAheadLength(), 0);
  }

  // Text keeps coming while earlier text is being delivered: every byte
  // comes out once and in order, whatever the pauses.
  void textArrivingMidDelivery_data() {
    QTest::addColumn<int>("gapMs");
    for (int gap : {5, 15, 25, 30, 35, 45, 60}) QTest::newRow(qPrintable(QString::number(gap))) << gap;
  }
  void textArrivingMidDelivery() {
    QFETCH(int, gapMs);
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(rig.window.connectAdapter(rig.adapter));
    const QStringList lines{"-I2C0 SCAN 0xA0 OK", "-I2C0 SCAN 0xA2 OK", "-I2C0 SCAN 0xD0 OK",
                            "-I2C0 SCAN OK"};
    for (const QString& l : lines) {
      rig.emulator.send(l.toUtf8() + "\r\n");
      QTest::qWait(gapMs);
    }
    PATIENT_COMPARE(withoutLineEnds(deliveries(log).join(QString())), lines.join(QString()));
    QTest::qWait(80);
    QCOMPARE(withoutLineEnds(deliveries(log).join(QString())), lines.join(QString()));
  }

  // The same, step by step: text that arrives after the read and before the
  // timer is kept behind the text already read.
  void textAfterTheReadIsKeptInOrder() {
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(rig.adapter->connect(rig.window.port));
    rig.window.adapter = rig.adapter;
    int sleeps = 0;
    rig.window.framing.sleep = [&](int) { ++sleeps; };
    rig.emulator.send("-I2C0 SCAN 0xA0 OK\r\n");
    waitForBytes(rig.window.port, 20);
    rig.window.framing.COMPort_DataAvailable();  // look, look again, read
    QCOMPARE(sleeps, 1);
    QCOMPARE(rig.window.framing.resp(), QByteArray("-I2C0 SCAN 0xA0 OK\r\n"));
    QVERIFY(rig.window.pollTimer.isActive());
    rig.emulator.send("-I2C0 SCAN OK\r\n");
    waitForBytes(rig.window.port, 15);
    rig.window.framing.pollTimer_Action();  // more came: no delivery yet
    QVERIFY(deliveries(log).isEmpty());
    rig.window.framing.COMPort_DataAvailable();
    rig.window.framing.pollTimer_Action();
    QCOMPARE(deliveries(log), QStringList{"-I2C0 SCAN 0xA0 OK-I2C0 SCAN OK\r\n"});
    QCOMPARE(rig.window.framing.lookAheadLength(), 0);
  }

  void textWithoutAdapterIsDropped() {
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(rig.adapter->connect(rig.window.port));  // port open, nobody connected
    rig.emulator.send("-OK\r\n");
    PATIENT_VERIFY(rig.window.port.receivedTotal() == 5);
    PATIENT_COMPARE(rig.window.port.bytesAvailable(), 0);
    PATIENT_VERIFY(!rig.window.pollTimer.isActive());
    QCOMPARE(rig.window.framing.lookAheadLength(), 0);
    QVERIFY(deliveries(log).isEmpty());
  }

  // A target that talks through the bridge without ever pausing 20 ms: its
  // text is delivered while it talks, every byte once and in order (no
  // UTF-8 character cut in two), and the framing never sleeps the GUI
  // thread more than about 100 ms between two turns of its event loop.
  void continuousStream_data() {
    QTest::addColumn<int>("bytesPerTick");
    QTest::newRow("about 115200 baud") << 115;
    QTest::newRow("about 1 MB/s") << 10000;
  }
  void continuousStream() {
    QFETCH(int, bytesPerTick);
    EmulatorRig rig;
    QVERIFY(rig.window.connectAdapter(rig.adapter));
    rig.adapter->sendSerial("UART0 BEGIN", tavriSerialCommManagerState::uartStart);
    PATIENT_VERIFY(rig.adapter->uart0BridgeOpen() && rig.window.queue.size() == 0);
    const QString rx = QStringLiteral("updateUARTPanel(RXDATA,1,");
    QString received;
    int deliveriesWhileStreaming = 0;
    rig.window.onCall = [&](const QString& call) {
      if (!call.startsWith(rx)) return;
      received += call.mid(rx.size()).chopped(1);
      if (rig.emulator.streaming()) ++deliveriesWhileStreaming;
    };
    SleepPerEvent sleeps(rig.window);
    // Two-, three- and four-byte characters, cut anywhere by the ticks.
    const QByteArray pattern = QString::fromUtf8("stream \xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E 0123456789 ").toUtf8();
    rig.emulator.startStream(pattern, bytesPerTick, 10, 1500);
    PATIENT_VERIFY(!rig.emulator.streaming());
    const QString sent = QString::fromUtf8(rig.emulator.streamed());
    PATIENT_VERIFY(received.size() >= sent.size());
    QTest::qWait(100);
    QCOMPARE(received.size(), sent.size());
    QVERIFY(received == sent);
    QVERIFY2(deliveriesWhileStreaming >= 2, qPrintable(QString::number(deliveriesWhileStreaming)));
    QVERIFY2(sleeps.longest <= ReceiveFraming::eventSleepLimitMs, qPrintable(QString::number(sleeps.longest)));
  }

  // A reply that trickles in (a byte every 10 ms for a second, or every
  // 50 ms, pauses the framing would once have taken for its end; no command
  // queued, no bridge) is delivered once, whole, at its line ending, and
  // the GUI thread is not kept asleep meanwhile.
  void tricklingReplyLetsTheWindowLive_data() {
    QTest::addColumn<int>("tickMs");
    QTest::newRow("a byte every 10 ms") << 10;
    QTest::newRow("a byte every 50 ms") << 50;
  }
  void tricklingReplyLetsTheWindowLive() {
    QFETCH(int, tickMs);
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(rig.window.connectAdapter(rig.adapter));
    SleepPerEvent sleeps(rig.window);
    rig.emulator.startStream("0123456789", 1, tickMs, 1000);
    PATIENT_VERIFY(!rig.emulator.streaming());
    rig.emulator.send("\r\n");
    const QString sent = QString::fromUtf8(rig.emulator.streamed());
    PATIENT_VERIFY(!deliveries(log).isEmpty());
    QTest::qWait(2 * pauseMs);  // nothing more follows
    QCOMPARE(deliveries(log), QStringList{sent});
    QVERIFY2(sleeps.longest <= ReceiveFraming::eventSleepLimitMs, qPrintable(QString::number(sleeps.longest)));
  }

  // An adapter gone wild, sending text without a pause while a command
  // waits for its reply: the framing holds no more than the reply limit,
  // drops the text with a debug line and gives the command up.
  void runawayTextIsDroppedAndItsCommandGivenUp() {
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(queryAwaitingItsReply(rig));
    qsizetype mostHeld = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { mostHeld = std::max(mostHeld, rig.window.framing.resp().size()); });
    look.start(5);
    const qint64 before = qint64(rig.window.port.receivedTotal());
    rig.emulator.startStream("runaway ", 10000, 10, 1500);
    // The framing first looks once more than any reply has come: on a busy
    // machine the stream itself may stall for a pause, which would end the
    // text there as the command's (wrong) reply.
    waitForReceived(rig.window.port, before + ReceiveFraming::replyLimitBytes + 1);
    PATIENT_COMPARE(rig.adapter->repliesGivenUp(), 1);
    QVERIFY(log.entries().filter("bytes came without a pause, more than any reply; dropped").size() >= 1);
    QCOMPARE(rig.window.queue.size(), 0);
    PATIENT_VERIFY(!rig.emulator.streaming());
    QVERIFY2(mostHeld <= ReceiveFraming::replyLimitBytes, qPrintable(QString::number(mostHeld)));
  }

  // A command's wait reaches its bound with more text in the port than
  // one delivery takes, all of it whole lines that answer nothing: the
  // catching up delivers no more than a delivery takes, and the rest
  // follows from the event loop. With more than any reply, and no pause,
  // the text is dropped and the command given up, as when it grows so.
  void catchUpKeepsTheDeliveryLimits_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("more than a delivery") << qsizetype(3 * ReceiveFraming::deliveryLimitBytes);
    QTest::newRow("more than a reply") << qsizetype(ReceiveFraming::replyLimitBytes + 1000);
  }
  void catchUpKeepsTheDeliveryLimits() {
    QFETCH(qsizetype, size);
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(queryAwaitingItsReply(rig));
    QByteArray lines;
    while (lines.size() < size) lines += "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvw\r\n";
    const qint64 before = qint64(rig.window.port.receivedTotal());
    rig.emulator.send(lines);
    waitForReceived(rig.window.port, before + lines.size());
    // The text set aside as no reply, as much as has been delivered.
    const QString setAside = QStringLiteral("[TAVRI] tavri.receiveSerial: not the reply to IO0 VALUE ?: ");
    const auto delivered = [&] {
      qint64 bytes = 0;
      for (const QString& e : log.entries())
        if (e.startsWith(setAside)) bytes += e.size() - setAside.size();
      return bytes;
    };
    rig.window.framing.catchUp();
    if (size > ReceiveFraming::replyLimitBytes) {
      QCOMPARE(delivered(), qint64(0));
      QCOMPARE(qint64(rig.window.framing.resp().size()) + rig.window.port.bytesAvailable(), qint64(0));
      QCOMPARE(rig.adapter->repliesGivenUp(), 1);
      QCOMPARE(rig.window.queue.size(), 0);
      QVERIFY(!log.entries().filter("bytes came without a pause, more than any reply; dropped").isEmpty());
      return;
    }
    const qint64 caughtUp = delivered();
    QVERIFY2(caughtUp > 0 && caughtUp <= ReceiveFraming::deliveryLimitBytes, qPrintable(QString::number(caughtUp)));
    PATIENT_VERIFY(rig.window.framing.resp().isEmpty() && rig.window.port.bytesAvailable() == 0);
  }

  // Bridge traffic that already holds 4 KiB is delivered at once, without a
  // look 20 ms later, cut after its last line; a reply of the same length
  // waits for its pause and stays whole.
  void fourKiBOfTrafficGoesAtOnce_data() {
    QTest::addColumn<bool>("bridge");
    QTest::newRow("bridge traffic") << true;
    QTest::newRow("reply") << false;
  }
  void fourKiBOfTrafficGoesAtOnce() {
    QFETCH(bool, bridge);
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(rig.adapter->connect(rig.window.port));
    rig.window.adapter = rig.adapter;
    if (bridge) testsupport::answerBridgeOpen(*rig.adapter, rig.window);
    rig.window.calls.clear();
    int sleeps = 0;
    rig.window.framing.sleep = [&](int) { ++sleeps; };
    QByteArray lines;
    while (lines.size() < 5000) lines += "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvw\r\n";
    lines += "tail";
    rig.emulator.send(lines);
    waitForBytes(rig.window.port, lines.size());
    rig.window.framing.COMPort_DataAvailable();
    if (bridge) {
      QCOMPARE(sleeps, 0);
      QCOMPARE(rig.window.calls.size(), 1);
      QCOMPARE(rig.window.calls[0], "updateUARTPanel(RXDATA,1," + QString::fromLatin1(lines.chopped(4)) + ")");
      QCOMPARE(rig.window.framing.resp(), QByteArray("tail"));
    } else {
      QVERIFY(sleeps > 0);
      QVERIFY(deliveries(log).isEmpty());
      // At the pause the reply goes as far as its last line ending; the
      // line not yet ended waits for the rest.
      rig.window.framing.pollTimer_Action();
      QCOMPARE(deliveries(log), QStringList{ReceiveFraming::frame(lines.chopped(4))});
      QCOMPARE(rig.window.framing.resp(), QByteArray("tail"));
    }
  }

  // Bridge traffic that keeps growing goes once it has grown for
  // trafficWaitMs, however little has come: a target that writes every few
  // milliseconds never lets the line go quiet, and its text must reach the
  // view, and a screen reader, soon all the same. The next look is a step
  // away, so a look that finds it growing for less than trafficWaitMs but
  // for more than a step short of it delivers it already: it never waits
  // past trafficWaitMs for the look after.
  void growingTrafficGoesAfterItsWait_data() {
    QTest::addColumn<int>("grownMs");
    QTest::newRow("its wait") << ReceiveFraming::trafficWaitMs;
    QTest::newRow("a step short of its wait") << ReceiveFraming::trafficWaitMs - ReceiveFraming::stepMs + 1;
  }
  void growingTrafficGoesAfterItsWait() {
    QFETCH(int, grownMs);
    EmulatorRig rig;
    QVERIFY(rig.adapter->connect(rig.window.port));
    rig.window.adapter = rig.adapter;
    testsupport::answerBridgeOpen(*rig.adapter, rig.window);
    rig.window.calls.clear();
    rig.emulator.send("first line\r\n");
    waitForBytes(rig.window.port, 12);
    rig.window.framing.COMPort_DataAvailable();
    QVERIFY(rig.window.calls.isEmpty());  // it may grow on
    QThread::msleep(static_cast<unsigned long>(grownMs));
    rig.emulator.send("second");
    waitForBytes(rig.window.port, 18);
    rig.window.framing.COMPort_DataAvailable();
    QCOMPARE(rig.window.calls, QStringList{"updateUARTPanel(RXDATA,1,first line\r\n)"});
    QCOMPARE(rig.window.framing.resp(), QByteArray("second"));
  }

  // Where a forced delivery ends: after the last line ending, else after the
  // last whole character; a CR at the end may still get its LF.
  void forcedCut_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("cut");
    QTest::newRow("after the last line end") << QByteArray("a\r\nbc\nde") << 6;
    QTest::newRow("CR at the end waits") << QByteArray("ab\r") << 2;
    QTest::newRow("CR with its LF") << QByteArray("ab\r\n") << 4;
    QTest::newRow("CR then text") << QByteArray("a\rb") << 2;
    QTest::newRow("whole characters") << QByteArray("ab\xC3\xA9") << 4;
    QTest::newRow("half a two-byte character") << QByteArray("ab\xC3") << 2;
    QTest::newRow("two of four bytes") << QByteArray("ab\xF0\x9D") << 2;
    QTest::newRow("nothing whole yet") << QByteArray("\xE2\x82") << 0;
    QTest::newRow("lone CR") << QByteArray("\r") << 0;
    QTest::newRow("backslash at the end") << QByteArray("ab\\") << 2;
    QTest::newRow("escaped n at the end") << QByteArray("ab\\n") << 2;
    QTest::newRow("escaped r at the end") << QByteArray("ab\\r") << 4;
    QTest::newRow("backslash, half a character") << QByteArray("ab\\\xC3") << 2;
  }
  void forcedCut() {
    QFETCH(QByteArray, bytes);
    QTEST(int(ReceiveFraming::forcedCut(bytes)), "cut");
  }

  // A cut inside the bytes at hand: never between a CR and the LF that
  // follows it just past the limit.
  void forcedCutWithinALimit_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("cut");
    QTest::newRow("line end inside") << QByteArray("ab\ncd\nef") << 5 << 3;
    QTest::newRow("CR at the limit, LF past it") << QByteArray("ab\ncd\r\nef") << 6 << 3;
    QTest::newRow("lone CR at the limit") << QByteArray("ab\ncd\ref") << 6 << 6;
    QTest::newRow("character across the limit") << QByteArray("abc\xC3\xA9") << 4 << 3;
  }
  void forcedCutWithinALimit() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, limit);
    QTEST(int(ReceiveFraming::forcedCut(bytes, limit)), "cut");
  }

  // While the stop awaits its answer, a forced delivery never ends with
  // "-OK" or "-NG": only a pause may show it to be the adapter's.
  void forcedCutBeforeAnAnswer_data() {
    using R = ReceiveFraming::Reading;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("reading");
    QTest::addColumn<int>("cut");
    QTest::newRow("-OK last") << QByteArray("T1\r\n-OK\r\n") << int(R::bridgeAwaitingAnswer) << 4;
    QTest::newRow("-ng and LF last") << QByteArray("T1\n-ng\n") << int(R::bridgeAwaitingAnswer) << 3;
    QTest::newRow("-OK alone") << QByteArray("-OK\r\n") << int(R::bridgeAwaitingAnswer) << 0;
    QTest::newRow("text after the -OK") << QByteArray("T1\r\n-OK\r\nT2\r\n") << int(R::bridgeAwaitingAnswer) << 13;
    QTest::newRow("no stop awaited") << QByteArray("T1\r\n-OK\r\n") << int(R::bridge) << 9;
    QTest::newRow("-OK after -OK") << QByteArray("T1\r\n-OK\r\n-OK\r\n") << int(R::bridgeAwaitingAnswer) << 4;
  }
  void forcedCutBeforeAnAnswer() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, reading);
    QTEST(int(ReceiveFraming::forcedCut(bytes, -1, ReceiveFraming::Reading(reading))), "cut");
  }

  // What a delivery at a pause keeps back for what follows: of a reply,
  // whatever has not reached its line ending.
  void heldTail_data() {
    using R = ReceiveFraming::Reading;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("reading");
    QTest::addColumn<int>("held");
    QTest::newRow("reply: no line ending yet") << QByteArray("-OK\xE2\x82") << int(R::reply) << 5;
    QTest::newRow("reply: CR is a line end") << QByteArray("-OK\r") << int(R::reply) << 0;
    QTest::newRow("reply: LF is a line end") << QByteArray("-OK\n") << int(R::reply) << 0;
    QTest::newRow("reply: backslash") << QByteArray("-OK\\") << int(R::reply) << 4;
    QTest::newRow("reply: a scan line begun") << QByteArray("-I2C0 SCAN 0xA0 OK\r\n-I2C0 SC") << int(R::reply) << 8;
    QTest::newRow("bridge: CR") << QByteArray("ab\r") << int(R::bridge) << 1;
    QTest::newRow("bridge: CR LF") << QByteArray("ab\r\n") << int(R::bridge) << 0;
    QTest::newRow("bridge: escaped n") << QByteArray("ab\\n") << int(R::bridge) << 2;
    QTest::newRow("bridge: escaped N") << QByteArray("ab\\N") << int(R::bridge) << 2;
    QTest::newRow("bridge: escaped r") << QByteArray("ab\\r") << int(R::bridge) << 0;
    QTest::newRow("bridge: half a character after a CR") << QByteArray("ab\r\xF0\x9D") << int(R::bridge) << 3;
    QTest::newRow("bridge: whole character") << QByteArray("ab\xC3\xA9") << int(R::bridge) << 0;
    QTest::newRow("bridge: a dash is the target's") << QByteArray("ab-O") << int(R::bridge) << 0;
    QTest::newRow("stop awaited: -O") << QByteArray("ab-O") << int(R::bridgeAwaitingAnswer) << 2;
    QTest::newRow("stop awaited: -ng and CR") << QByteArray("ab-ng\r") << int(R::bridgeAwaitingAnswer) << 4;
    QTest::newRow("stop awaited: a dash") << QByteArray("ab-") << int(R::bridgeAwaitingAnswer) << 1;
    QTest::newRow("stop awaited: -OX is the target's") << QByteArray("ab-OX") << int(R::bridgeAwaitingAnswer) << 0;
    QTest::newRow("stop awaited: -OK and CR LF") << QByteArray("ab\r\n-OK\r\n") << int(R::bridgeAwaitingAnswer) << 5;
    QTest::newRow("stop awaited: -ng and LF") << QByteArray("ab-ng\n") << int(R::bridgeAwaitingAnswer) << 4;
    QTest::newRow("stop awaited: text after -OK") << QByteArray("-OK\r\nab") << int(R::bridgeAwaitingAnswer) << 0;
    QTest::newRow("bridge: -OK and CR LF is the target's") << QByteArray("ab-OK\r\n") << int(R::bridge) << 0;
  }
  void heldTail() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, reading);
    QTEST(int(ReceiveFraming::heldTail(bytes, ReceiveFraming::Reading(reading))), "held");
  }

  // Of the bytes that end the text, those that may yet become a character:
  // only they wait for what follows, however long. Bytes that can never be
  // one do not.
  void unfinishedCharacter_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("unfinished");
    QTest::newRow("first of two") << QByteArray("a\xC3") << 1;
    QTest::newRow("two of three") << QByteArray("a\xE2\x82") << 2;
    QTest::newRow("three of four") << QByteArray("\xF0\x9D\x84") << 3;
    QTest::newRow("whole") << QByteArray("\xF0\x9D\x84\x9E") << 0;
    QTest::newRow("plain text") << QByteArray("ab") << 0;
    QTest::newRow("continuation bytes alone") << QByteArray("\x80\x80\x80") << 0;
    QTest::newRow("C0 begins nothing") << QByteArray("a\xC0") << 0;
    QTest::newRow("F5 begins nothing") << QByteArray("a\xF5") << 0;
    QTest::newRow("overlong three-byte form") << QByteArray("\xE0\x80") << 0;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0") << 0;
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90") << 0;
    QTest::newRow("broken by a letter") << QByteArray("\xE2z") << 0;
  }
  void unfinishedCharacter() {
    QFETCH(QByteArray, bytes);
    QTEST(int(ReceiveFraming::unfinishedCharacter(bytes)), "unfinished");
  }

  // While the bridge runs, the target's text reaches the traffic view as it
  // came, every line break kept; a reply to a command keeps its one-line
  // form.
  void bridgeTextKeepsItsLineBreaks_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << QByteArray("line1\r\nline2\r\n") << "line1\r\nline2\r\n";
    QTest::newRow("LF and CR") << QByteArray("a\nb\rc") << "a\nb\rc";
    QTest::newRow("leading break") << QByteArray("\r\nx") << "\r\nx";
  }
  void bridgeTextKeepsItsLineBreaks() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(rig.window.connectAdapter(rig.adapter));
    rig.adapter->sendSerial("UART0 BEGIN", tavriSerialCommManagerState::uartStart);
    PATIENT_VERIFY(rig.adapter->uart0BridgeOpen() && rig.window.queue.size() == 0);
    rig.window.calls.clear();
    rig.emulator.send(bytes);
    PATIENT_COMPARE(rig.window.calls, QStringList{"updateUARTPanel(RXDATA,1," + shown + ")"});
    // The stop's answer is a reply, framed as one line.
    rig.adapter->bridge().stopPressed();
    PATIENT_VERIFY(!rig.adapter->uart0BridgeOpen());
    QCOMPARE(deliveries(log).last(), QStringLiteral("-OK"));
  }

  // The framing's timer runs late (a busy machine): the bridge traffic the
  // last look counted, still in the port, has not grown since, so this is a
  // pause and the text goes whole, not cut as text that kept growing.
  void aLateTimerIsStillAPause() {
    EmulatorRig rig;
    QVERIFY(rig.window.connectAdapter(rig.adapter));
    rig.adapter->sendSerial("UART0 BEGIN", tavriSerialCommManagerState::uartStart);
    PATIENT_VERIFY(rig.adapter->uart0BridgeOpen() && rig.window.queue.size() == 0);
    rig.window.calls.clear();
    const QByteArray text("a\nb\rc");
    const quint64 before = rig.window.port.receivedTotal();
    rig.emulator.send(text);
    waitForReceived(rig.window.port, qint64(before) + text.size());
    rig.window.framing.COMPort_DataAvailable();
    QThread::msleep(2 * ReceiveFraming::eventSleepLimitMs);
    rig.window.framing.pollTimer_Action();
    QCOMPARE(rig.window.calls, QStringList{"updateUARTPanel(RXDATA,1,a\nb\rc)"});
  }

  // A reply that has begun leaves its command's wait to the command's
  // time-out, which bounds it by the clock: growing text does not end it.
  // Here the framing waits for the rest of the line beyond the test's
  // patience, so only the time-out can end the wait: at the bound for a
  // whole reply, since this one has begun.
  void growingTextLeavesTheWaitToTheTimeOut() {
    LogCapture log;
    EmulatorRig rig;
    QVERIFY(rig.window.connectAdapter(rig.adapter));
    rig.window.framing.replyTailWaitMs = patienceMs;
    rig.window.commandThread.stop();  // schedule by hand below
    const auto command = makeCommand("IO0 VALUE ?", 22);
    rig.window.queue.add(command);
    rig.window.queue.takeForSending();
    rig.adapter->startReplyWait(command, rig.window.port.receivedTotal());
    rig.emulator.send("-IO0 VA");
    PATIENT_VERIFY(rig.window.framing.resp() == "-IO0 VA");
    PATIENT_COMPARE(rig.adapter->repliesGivenUp(), 1);
    QCOMPARE(rig.window.queue.size(), 0);
    QVERIFY(log.contains("[TAVRI] tavri.writeTimeout: no whole reply to IO0 VALUE ? 5000 ms after it was written, "
                         "given up"));
  }

  // Bridge traffic that piled up while the window was busy goes in
  // deliveries of at most deliveryLimitBytes, so that each turn of the event
  // loop handles a bounded piece; all of it, in order.
  void backlogGoesInBoundedDeliveries() {
    EmulatorRig rig;
    QVERIFY(rig.window.connectAdapter(rig.adapter));
    rig.adapter->sendSerial("UART0 BEGIN", tavriSerialCommManagerState::uartStart);
    PATIENT_VERIFY(rig.adapter->uart0BridgeOpen() && rig.window.queue.size() == 0);
    rig.window.calls.clear();
    QByteArray backlog;
    while (backlog.size() < 300 * 1000)
      backlog += "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvw\r\n";
    // The event loop is held back until all of it waits in the port.
    const qint64 before = qint64(rig.window.port.receivedTotal());
    rig.emulator.send(backlog);
    waitForReceived(rig.window.port, before + backlog.size());
    const QString prefix = QStringLiteral("updateUARTPanel(RXDATA,1,");
    const auto delivered = [&] {
      QString all;
      for (const QString& c : rig.window.calls)
        if (c.startsWith(prefix)) all += QStringView(c).mid(prefix.size()).chopped(1);
      return all;
    };
    PATIENT_COMPARE(delivered().size(), backlog.size());
    QCOMPARE(delivered(), QString::fromLatin1(backlog));
    QList<qsizetype> sizes;
    for (const QString& c : rig.window.calls) sizes << c.size() - prefix.size() - 1;
    QVERIFY2(sizes.size() >= backlog.size() / ReceiveFraming::deliveryLimitBytes + 1,
             qPrintable(QString::number(sizes.size())));
    for (const qsizetype size : sizes)
      QVERIFY2(size <= ReceiveFraming::deliveryLimitBytes, qPrintable(QString::number(size)));
  }

  // A reply taken as it stood gets the rest of its line after all, and
  // with that rest come the first bytes of the next command's reply, whose
  // line ending follows later than a reply waits to begin. That reply began
  // where the rest ended: its command waits on for it and completes.
  void replyBegunWithTheRestOfACutOneIsAwaited() {
    EmulatorRig rig;
    QVERIFY(rig.window.connectAdapter(rig.adapter));
    rig.emulator.silenceCommand("IO");
    rig.adapter->getIOpinValue(1);
    QVERIFY(rig.emulator.waitForCommands(1));
    rig.emulator.send("-IO1 VALUE 12");
    PATIENT_VERIFY(rig.window.calls.contains("updateIOPinValue(1,12)"));
    // From here the framing waits for a line ending however long it takes:
    // only the command's time-out can give this reply up.
    rig.window.framing.replyTailWaitMs = patienceMs;
    rig.adapter->getIOpinValue(2);
    QVERIFY(rig.emulator.waitForCommands(2));
    rig.emulator.send("3\r\n-IO2 VALUE HIGH");
    QTimer::singleShot(ReplyWait::replyBeginWaitMs + 200, [&] { rig.emulator.send("\r\n"); });
    PATIENT_VERIFY(rig.window.queue.size() == 0);
    QCOMPARE(rig.window.calls.mid(rig.window.calls.indexOf("updateIOPinValue(1,12)")),
             (QStringList{"updateIOPinValue(1,12)", "updateIOPinValue(2,HIGH)"}));
    QCOMPARE(rig.adapter->repliesGivenUp(), 0);
  }
};

LUMAREX_TEST_MAIN(TestFraming)
#include "tst_framing.moc"
