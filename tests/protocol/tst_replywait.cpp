// How long a sent command waits for its reply: the record of its wait, as
// what happens to the command changes it, and the deadline it gives, with a
// fake clock.
#include "testmain.h"

#include "protocol/ReplyWait.h"
#include "protocol/SerialCommand.h"

namespace st = tavriSerialCommManagerState;
using Bound = ReplyWait::Bound;
using ms = std::chrono::milliseconds;

namespace {

const ReplyWait::Clock::time_point written = ReplyWait::Clock::time_point(std::chrono::hours(1));
constexpr quint64 mark = 100;

QString boundName(Bound bound) {
  switch (bound) {
    case Bound::notWritten: return "notWritten";
    case Bound::portClosed: return "portClosed";
    case Bound::replyBegin: return "replyBegin";
    case Bound::bridgeStart: return "bridgeStart";
    case Bound::bridgeStop: return "bridgeStop";
    case Bound::nextLine: return "nextLine";
    case Bound::wholeReply: return "wholeReply";
    case Bound::unreadText: return "unreadText";
  }
  return "?";
}

// The wait of a command of `tag` written at `written` (the write ended
// then), after `events`, each "what@ms" from the write:
//   queued@t  the bridge's stop was queued at t (before its write: negative)
//   unwritten the write failed
//   quiet@t   a look at the port: nothing came since the mark
//   text@t    a look: bytes came since the mark
//   unread@t  a look: nothing read, but the system holds bytes unread
//   shut@t    a look: nothing came, the port is closed
//   aside@t   text that is no reply of it, ending 10 bytes past the mark,
//             was set aside
//   line@t    a line of its reply came (the next waited for scanStallMs)
//   closed@t  the port closed
ReplyWait waitAfter(int tag, const QString& events) {
  ReplyWait wait;
  wait.kind = ReplyWait::kindOf(tag);
  wait.writtenTime = written;
  wait.waitsSince = written;
  wait.lookedAt = written;
  wait.receivedMark = mark;
  wait.stopQueuedAt = written;
  quint64 received = mark;
  for (const QString& event : events.split(' ', Qt::SkipEmptyParts)) {
    const QString what = event.section('@', 0, 0);
    const auto at = written + ms(event.section('@', 1).toInt());
    if (what == "queued") wait.stopQueuedAt = at;
    else if (what == "unwritten") wait.written = false;
    else if (what == "quiet") wait.look(at, received, false, true);
    else if (what == "text") wait.look(at, ++received, false, true);
    else if (what == "unread") wait.look(at, received, true, true);
    else if (what == "shut") wait.look(at, received, false, false);
    else if (what == "aside") wait.textSetAside(at, received = mark + 10);
    else if (what == "line") wait.lineCame(at, ms(ReplyWait::scanStallMs));
    else if (what == "closed") wait.portClosed(at);
    else qFatal("unknown event %s", qPrintable(event));
  }
  return wait;
}

}  // namespace

class TestReplyWait : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A row per kind of command and what has happened to it: the command is
  // given up `deadlineMs` after its write, by the bound named.
  void deadline_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<QString>("bound");
    const int query = st::getIOPinValue0, scan = st::scanI2CEntireBus;
    const int start = st::uartStart, stop = st::uartStop;
    QTest::newRow("nothing came") << query << "" << 500 << "replyBegin";
    QTest::newRow("nothing came, looked at") << query << "quiet@500" << 500 << "replyBegin";
    QTest::newRow("not written") << query << "unwritten" << 0 << "notWritten";
    QTest::newRow("reply begun") << query << "text@500" << 5000 << "wholeReply";
    QTest::newRow("reply begun, looked at again") << query << "text@500 text@4000" << 5000 << "wholeReply";
    QTest::newRow("unread before the bound") << query << "unread@500" << 5000 << "wholeReply";
    QTest::newRow("unread at the bound") << query << "text@500 unread@5000" << 6000 << "unreadText";
    QTest::newRow("read by the bound") << query << "unread@500 text@5000" << 5000 << "wholeReply";
    QTest::newRow("text set aside") << query << "aside@300" << 800 << "replyBegin";
    QTest::newRow("text set aside, nothing since") << query << "aside@300 quiet@800" << 800 << "replyBegin";
    QTest::newRow("text set aside, reply begun") << query << "aside@300 text@800" << 5000 << "wholeReply";
    QTest::newRow("reply begun, then text set aside") << query << "text@500 aside@1000" << 1500 << "replyBegin";
    QTest::newRow("text set aside near the bound") << query << "aside@4800" << 5000 << "wholeReply";
    QTest::newRow("text set aside past the bound") << query << "text@500 aside@5200" << 5000 << "wholeReply";
    QTest::newRow("port closed") << query << "closed@200" << 700 << "portClosed";
    QTest::newRow("port closed, reply begun") << query << "text@500 closed@3000" << 3500 << "portClosed";
    QTest::newRow("port seen closed") << query << "shut@500" << 1000 << "portClosed";
    QTest::newRow("port closed twice") << query << "closed@200 shut@700" << 700 << "portClosed";
    QTest::newRow("not written, port closed") << query << "unwritten closed@0" << 0 << "notWritten";
    QTest::newRow("scan, nothing came") << scan << "" << 500 << "replyBegin";
    QTest::newRow("scan, first line begun") << scan << "text@500" << 5000 << "wholeReply";
    QTest::newRow("scan, a line came") << scan << "line@300" << 32300 << "nextLine";
    QTest::newRow("scan, another line") << scan << "line@300 line@20000" << 52000 << "nextLine";
    QTest::newRow("scan, text set aside between lines") << scan << "line@300 aside@400" << 32300 << "nextLine";
    QTest::newRow("scan, port closed between lines") << scan << "line@300 closed@1000" << 1500 << "portClosed";
    QTest::newRow("start, nothing came") << start << "" << 1500 << "bridgeStart";
    QTest::newRow("start, nothing came, looked at") << start << "quiet@500" << 1500 << "bridgeStart";
    QTest::newRow("start, text set aside") << start << "aside@1400" << 1900 << "replyBegin";
    QTest::newRow("start, answer begun") << start << "text@500" << 5000 << "wholeReply";
    QTest::newRow("start, port closed") << start << "closed@100" << 600 << "portClosed";
    QTest::newRow("start, not written") << start << "unwritten" << 0 << "notWritten";
    QTest::newRow("stop queued as written") << stop << "" << 1500 << "bridgeStop";
    QTest::newRow("stop queued before its write") << stop << "queued@-900" << 600 << "bridgeStop";
    QTest::newRow("stop queued long before") << stop << "queued@-1200" << 500 << "replyBegin";
    QTest::newRow("stop, the target talks") << stop << "queued@-200 text@500 aside@600" << 1300 << "bridgeStop";
    // What the target sends is no answer begun: the stop keeps its own
    // bound, not the 5 s of a reply that trickles in.
    QTest::newRow("stop, the target's text came") << stop << "queued@-200 text@500" << 1300 << "bridgeStop";
    QTest::newRow("stop, the target talks on past text set aside")
        << stop << "queued@-200 text@500 aside@600 text@900 text@1200" << 1300 << "bridgeStop";
    QTest::newRow("stop, the target's text unread") << stop << "queued@-200 unread@500" << 1300 << "bridgeStop";
    QTest::newRow("stop, the target talks on")
        << stop << "aside@400 aside@800 aside@1200 aside@1400 text@1450" << 1500 << "bridgeStop";
    QTest::newRow("stop, port closed") << stop << "closed@1400" << 1900 << "portClosed";
    QTest::newRow("stop, port closed early") << stop << "closed@100" << 1500 << "bridgeStop";
    QTest::newRow("stop, not written") << stop << "unwritten" << 0 << "notWritten";
  }
  void deadline() {
    QFETCH(int, tag);
    QFETCH(QString, events);
    const ReplyWait::Deadline deadline = replyDeadline(waitAfter(tag, events));
    QTEST(int(std::chrono::duration_cast<ms>(deadline.at - written).count()), "deadlineMs");
    QTEST(boundName(deadline.bound), "bound");
  }
};

LUMAREX_TEST_MAIN(TestReplyWait)
#include "tst_replywait.moc"
