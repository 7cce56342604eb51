// A target talking through the UART bridge without pause, through the
// adapter emulator on a pseudo-terminal, into the real main window: shown on
// its UART page, the bridge started with its button, the traffic view
// painting as the text comes. Four shapes:
//   - about 11.5 KB/s (115200 baud) in 80-character lines,
//   - about 100 KB/s (1 Mbaud, the fastest rate the baud field takes) in
//     80-character lines,
//   - about 100 KB/s as one endless line (a target that prints no line
//     breaks),
//   - about 1 MB/s as one endless line.
// For each it prints the bytes sent and the bytes in the traffic view as
// Save Log writes them (equal, or it exits non-zero), the longest gap of the
// GUI event loop while the stream ran (a 5 ms timer measures it), how soon
// the window answered a screen reader's query meanwhile (worst and median:
// every queryEveryMs a query is due, as one from outside comes at any
// moment; it is posted through the event loop and timed from when it was
// due until it ran, so a loop held when it fell due counts in full), how
// long the oldest text the target had sent but the answer did not hold yet
// had been on its way (worst and median), and the most the process's
// resident memory grew over its size at the start, next to the text held.
//
//   build/bench/bench_stream [seconds]    (default 3 per shape)
#include <QAccessible>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "PanelRig.h"
#include "app/App.h"
#include "platform/TextArea.h"
#include "protocol/SerialThread.h"

using namespace testsupport;

namespace {

// Resident memory of this process, in bytes.
qint64 residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Length in UTF-16 of the UTF-8 text `bytes` from `from` on, without
// decoding it: a character per byte that starts one, two for four bytes.
qsizetype utf16Length(const QByteArray& bytes, qsizetype from) {
  qsizetype length = 0;
  for (qsizetype i = from; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if ((byte & 0xC0) != 0x80) length += byte >= 0xF0 ? 2 : 1;
  }
  return length;
}

struct Shape {
  const char* name;
  QByteArray pattern;
  int bytesPerTick;  // every tickMs
};

// A query falls due this often; not a multiple of the framing's or the
// stream's periods, so that it falls at every phase of them.
constexpr int queryEveryMs = 23;
// The emulator writes a piece of the stream this often.
constexpr int tickMs = 10;

struct Figures {
  qint64 sent = 0;
  qint64 shown = 0;
  double longestGapMs = 0;
  // From a screen reader's query falling due to its answer, in ms.
  double worstAnswerMs = 0;
  double medianAnswerMs = 0;
  int queries = 0;
  // How long the oldest text the target had sent but the answer did not
  // hold yet had been sent, in ms (0 when it held everything sent).
  double worstLagMs = 0;
  double medianLagMs = 0;
  qint64 memoryGrowth = 0;
  // Of that, the emulator's own record of what it streamed (it runs in this
  // process, not in the adapter): the bytes written into it.
  qint64 emulatorRecord = 0;
  bool same = false;
};

Figures runStream(PanelRig& rig, const Shape& shape, int seconds) {
  MainWindow& w = rig.window;
  w.btnUARTClearLog()->click();
  QCoreApplication::processEvents();
  Figures f;
  const qsizetype sentBefore = rig.emulator.streamed().size();
  const qint64 residentAtStart = residentBytes();

  TextArea* view = w.txtUartTraffic();
  QElapsedTimer sinceTick;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (rig.emulator.streaming()) f.longestGapMs = std::max(f.longestGapMs, sinceTick.nsecsElapsed() / 1e6);
    f.memoryGrowth = std::max(f.memoryGrowth, residentBytes() - residentAtStart);
    sinceTick.restart();
  });
  sinceTick.start();
  tick.start();

  // What a screen reader asks: the name of the button it is on, and the
  // traffic view's name and length. A single-shot timer armed for the next
  // moment one falls due posts it; the answer is timed from that moment.
  std::vector<double> answers;
  // When each answer came (ns on `clock`) and the length of the text it read.
  std::vector<std::pair<qint64, qsizetype>> read;
  QElapsedTimer clock;
  clock.start();
  const qint64 everyNs = qint64(queryEveryMs) * 1000000;
  qint64 nextDueNs = everyNs;
  QTimer asker;
  asker.setTimerType(Qt::PreciseTimer);
  asker.setSingleShot(true);
  QObject::connect(&asker, &QTimer::timeout, [&] {
    if (!rig.emulator.streaming()) return;
    const qint64 now = clock.nsecsElapsed();
    for (; nextDueNs <= now; nextDueNs += everyNs) {
      const qint64 due = nextDueNs;
      QMetaObject::invokeMethod(
          &w,
          [&, due] {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(w.btnUARTStartStop());
            QAccessibleInterface* traffic = QAccessible::queryAccessibleInterface(w.txtUartTraffic());
            const bool answered = button && !button->text(QAccessible::Name).isEmpty() && traffic &&
                                  traffic->textInterface() && traffic->textInterface()->characterCount() >= 0;
            if (!answered) return;
            const qint64 now = clock.nsecsElapsed();
            answers.push_back((now - due) / 1e6);
            read.emplace_back(now, view->textLength());
          },
          Qt::QueuedConnection);
    }
    asker.start(int((nextDueNs - now + 999999) / 1000000));
  });
  asker.start(queryEveryMs);
  const qint64 streamStartNs = clock.nsecsElapsed();
  rig.emulator.startStream(shape.pattern, shape.bytesPerTick, tickMs, seconds * 1000);
  QElapsedTimer limit;
  limit.start();
  while (rig.emulator.streaming() && limit.elapsed() < seconds * 1000 + 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // The target finishes the text it was printing: the stream stopped at a
  // byte count, maybe inside a character.
  const qsizetype cutAt = (rig.emulator.streamed().size() - sentBefore) % shape.pattern.size();
  const QByteArray rest = cutAt ? shape.pattern.mid(cutAt) : QByteArray();
  rig.emulator.send(rest);
  // The rest of the text, looked for now and then; nothing more may follow.
  const qsizetype expected = utf16Length(rig.emulator.streamed(), sentBefore) + utf16Length(rest, 0);
  while (view->textLength() < expected && limit.elapsed() < seconds * 1000 + 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  QElapsedTimer after;
  after.start();
  while (after.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  tick.stop();
  asker.stop();
  if (!answers.empty()) {
    std::sort(answers.begin(), answers.end());
    f.queries = int(answers.size());
    f.worstAnswerMs = answers.back();
    f.medianAnswerMs = answers[answers.size() / 2];
  }
  // The lag of each answer: the first byte it did not hold was written at
  // its tick (the emulator's ticks follow the clock).
  {
    const QByteArray streamed = rig.emulator.streamed().mid(sentBefore);
    std::vector<qsizetype> byteOfChar;  // UTF-8 offset of each UTF-16 place
    for (qsizetype i = 0; i < streamed.size(); ++i) {
      const auto byte = static_cast<unsigned char>(streamed[i]);
      if ((byte & 0xC0) == 0x80) continue;
      byteOfChar.push_back(i);
      if (byte >= 0xF0) byteOfChar.push_back(i);
    }
    std::vector<double> lags;
    for (const auto& [at, length] : read) {
      if (length >= qsizetype(byteOfChar.size())) {
        lags.push_back(0);
        continue;
      }
      const qint64 sentAt = streamStartNs + qint64(byteOfChar[length] / shape.bytesPerTick) * tickMs * 1000000;
      lags.push_back(std::max<qint64>(0, at - sentAt) / 1e6);
    }
    if (!lags.empty()) {
      std::sort(lags.begin(), lags.end());
      f.worstLagMs = lags.back();
      f.medianLagMs = lags[lags.size() / 2];
    }
  }
  // Measured before the copies made below to compare the text.
  f.memoryGrowth = std::max(f.memoryGrowth, residentBytes() - residentAtStart);
  const QByteArray sent = rig.emulator.streamed().mid(sentBefore) + rest;
  f.emulatorRecord = rig.emulator.streamed().size() - sentBefore;
  const QByteArray shown = view->text().toUtf8();
  if (shown != sent) {
    qsizetype at = 0;
    while (at < std::min(shown.size(), sent.size()) && shown[at] == sent[at]) ++at;
    std::fprintf(stderr, "  first difference at byte %lld: sent \"%s\", shown \"%s\"\n", static_cast<long long>(at),
                 sent.mid(std::max<qsizetype>(0, at - 10), 30).toHex(' ').constData(),
                 shown.mid(std::max<qsizetype>(0, at - 10), 30).toHex(' ').constData());
  }
  f.sent = sent.size();
  f.shown = shown.size();
  f.same = shown == sent;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);
  App::installFontSubstitutions();
  // Every delivery's debug line would go to the terminal.
  App::setLogSink([](const QString&) {});
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

  PanelRig rig;
  MainWindow& w = rig.window;
  w.resize(640, 700);
  if (!rig.showPage(4)) std::fprintf(stderr, "the window did not become active\n");
  serialThread sender(w.commandQueue());
  sender.start(rig.adapter);
  w.btnUARTStartStop()->click();
  QElapsedTimer opening;
  opening.start();
  while (!(rig.adapter->uart0BridgeOpen() && w.commandQueue().size() == 0) && opening.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (!rig.adapter->uart0BridgeOpen()) {
    std::fprintf(stderr, "the bridge did not open\n");
    return 1;
  }

  // Characters of two, three and four bytes, which the ticks cut anywhere.
  const QByteArray line =
      QString::fromUtf8("Zeru target: temperature 21.5 \xC2\xB0" "C, \xE2\x82\xAC 3, \xF0\x9D\x84\x9E ok, 0123456789 abcdefghij\n")
          .toUtf8();
  const QByteArray endless =
      QString::fromUtf8("Zeru target: temperature 21.5 \xC2\xB0" "C, \xE2\x82\xAC 3, \xF0\x9D\x84\x9E ok, 0123456789 abcdefghij ")
          .toUtf8();
  const Shape shapes[] = {
      {"about 11.5 KB/s (115200 baud), 80-character lines", line, 115},
      {"about 100 KB/s (1 Mbaud), 80-character lines", line, 1000},
      {"about 100 KB/s (1 Mbaud), one endless line", endless, 1000},
      {"about 1 MB/s, one endless line", endless, 10000},
  };
  bool ok = true;
  for (const Shape& shape : shapes) {
    const Figures f = runStream(rig, shape, seconds);
    std::printf("stream %s for %d s\n", shape.name, seconds);
    std::printf("  bytes sent                 %lld\n", static_cast<long long>(f.sent));
    std::printf("  bytes in the traffic view  %lld%s\n", static_cast<long long>(f.shown),
                f.same ? "" : "  (NOT the bytes sent)");
    std::printf("  longest event-loop gap     %.1f ms\n", f.longestGapMs);
    std::printf("  screen reader's answer     worst %.1f ms, median %.1f ms (%d queries)\n", f.worstAnswerMs,
                f.medianAnswerMs, f.queries);
    std::printf("  text not yet in it, oldest worst %.1f ms, median %.1f ms\n", f.worstLagMs, f.medianLagMs);
    std::printf("  memory growth, most        %.1f MB, text held %.1f MB (growth without the emulator's %.1f MB\n"
                "                             record of the stream: %.1f MB)\n",
                f.memoryGrowth / 1e6, f.shown / 1e6, f.emulatorRecord / 1e6, (f.memoryGrowth - f.emulatorRecord) / 1e6);
    std::fflush(stdout);
    ok = ok && f.same && f.sent > 0;
  }
  w.btnUARTStartStop()->click();
  QElapsedTimer closing;
  closing.start();
  while (w.commandQueue().size() > 0 && closing.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  sender.stop();
  App::setLogSink(nullptr);
  return ok ? 0 : 1;
}
