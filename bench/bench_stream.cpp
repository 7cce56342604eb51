// A target that talks through the UART bridge without pause, through the
// adapter emulator on a pseudo-terminal: about 11.5 KB/s (115200 baud) and
// about 1 MB/s. For each rate it prints the bytes sent and delivered to the
// traffic view (they must be equal, and equal in content), the deliveries,
// the longest gap of the GUI event loop while the stream ran (a 5 ms timer
// measures it), and the most text the framing and the port's buffer held at
// once.
//
//   build/bench/bench_stream [seconds]    (default 3 per rate)
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "AdapterEmulator.h"
#include "FakeAdapterWindow.h"
#include "app/App.h"

using namespace testsupport;

namespace {

struct Figures {
  qint64 sent = 0;
  qint64 delivered = 0;
  int deliveries = 0;
  double longestGapMs = 0;
  qint64 mostHeld = 0;
  bool same = false;
};

Figures runStream(int bytesPerTick, int tickMs, int seconds) {
  AdapterEmulator emulator;
  FixedSerialPortList ports({emulator.portPath()});
  FakeAdapterWindow window;
  const auto adapter = tavriHostAdapter::create(emulator.portPath(), "BENCH", 0xED34, false);
  Figures f;
  if (!window.connectAdapter(adapter)) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(emulator.portPath()));
    return f;
  }
  adapter->uart0BridgeOpen = true;

  const auto held = [&] { return window.framing.resp().size() + window.port.bytesAvailable(); };
  QByteArray received;
  window.onCall = [&](const QString& call) {
    static const QString rx = QStringLiteral("updateUARTPanel(RXDATA,1,");
    if (!call.startsWith(rx)) return;
    const QByteArray bytes = call.mid(rx.size()).chopped(1).toUtf8();
    received += bytes;
    ++f.deliveries;
    f.mostHeld = std::max(f.mostHeld, bytes.size() + held());
  };

  QElapsedTimer sinceTick;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (emulator.streaming()) f.longestGapMs = std::max(f.longestGapMs, sinceTick.nsecsElapsed() / 1e6);
    f.mostHeld = std::max(f.mostHeld, held());
    sinceTick.restart();
  });

  // Lines of mixed length with two-, three- and four-byte characters; the
  // ticks cut them anywhere.
  const QByteArray pattern =
      QString::fromUtf8("Zeru target line: temperature 21.5 \xC2\xB0" "C, \xE2\x82\xAC 3, \xF0\x9D\x84\x9E ok\r\n"
                        "short\r\n0123456789abcdefghijklmnopqrstuvwxyz 0123456789\r\n")
          .toUtf8();
  sinceTick.start();
  tick.start();
  emulator.startStream(pattern, bytesPerTick, tickMs, seconds * 1000);
  QElapsedTimer limit;
  limit.start();
  while ((emulator.streaming() || received.size() < emulator.streamed().size()) && limit.elapsed() < seconds * 1000 + 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // Nothing more may follow.
  QElapsedTimer after;
  after.start();
  while (after.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  tick.stop();
  const QByteArray sent = emulator.streamed();
  f.sent = sent.size();
  f.delivered = received.size();
  f.same = received == sent;
  window.disconnectAdapter();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);
  App::setLogSink([](const QString&) {});
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  struct Rate {
    const char* name;
    int bytesPerTick;
    int tickMs;
  };
  bool ok = true;
  for (const Rate& r : {Rate{"about 11.5 KB/s (115200 baud)", 115, 10}, Rate{"about 1 MB/s", 10000, 10}}) {
    const Figures f = runStream(r.bytesPerTick, r.tickMs, seconds);
    std::printf("stream %s for %d s\n", r.name, seconds);
    std::printf("  bytes sent               %lld\n", static_cast<long long>(f.sent));
    std::printf("  bytes delivered          %lld%s\n", static_cast<long long>(f.delivered),
                f.same ? "" : "  (NOT the bytes sent)");
    std::printf("  deliveries               %d\n", f.deliveries);
    std::printf("  longest event-loop gap   %.1f ms\n", f.longestGapMs);
    std::printf("  most text held at once   %lld bytes\n", static_cast<long long>(f.mostHeld));
    ok = ok && f.same && f.sent > 0;
  }
  App::setLogSink(nullptr);
  return ok ? 0 : 1;
}
