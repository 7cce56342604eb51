// Round trips against the adapter emulator over a pseudo-terminal, with the
// command queue kept full. Prints commands per second, the median round trip
// (command written to reply dispatched), write time-outs, replies out of
// order and the sender's wake-ups per second while idle.
//
//   build/bench/bench_protocol [commands]    (default 200)
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "AdapterEmulator.h"
#include "FakeAdapterWindow.h"
#include "app/App.h"

using namespace testsupport;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  App app(argc, argv);
  const int total = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

  std::mutex m;
  std::vector<Clock::time_point> written;
  App::setLogSink([&](const QString& entry) {
    if (entry.startsWith(QLatin1String("[TAVRI] tavri.sendSerial: command = "))) {
      std::lock_guard<std::mutex> lock(m);
      written.push_back(Clock::now());
    }
  });

  AdapterEmulator emulator;
  emulator.setCountingValues(true);
  FixedSerialPortList ports({emulator.portPath()});
  FakeAdapterWindow window;
  const auto adapter = tavriHostAdapter::create(emulator.portPath(), "BENCH", 0xED34, false);
  if (!window.connectAdapter(adapter)) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(emulator.portPath()));
    return 1;
  }

  int queued = 0;
  int answered = 0;
  int outOfOrder = 0;
  int maxQueued = 0;
  std::vector<Clock::time_point> dispatched;
  auto queueOne = [&] {
    adapter->getIOpinValue(queued % 5);
    ++queued;
    maxQueued = std::max(maxQueued, window.queue.size());
  };
  window.onCall = [&](const QString& call) {
    dispatched.push_back(Clock::now());
    const QString expected = QStringLiteral("updateIOPinValue(%1,%2)").arg(answered % 5).arg(answered + 1);
    if (call != expected) ++outOfOrder;
    ++answered;
    if (queued < total) queueOne();
    if (answered == total) QTimer::singleShot(0, &app, &QCoreApplication::quit);
  };

  QElapsedTimer clock;
  clock.start();
  while (queued < std::min(total, int(serialQueue::maxSize))) queueOne();
  QTimer::singleShot(std::chrono::seconds(10 + total), &app, &QCoreApplication::quit);  // a hard limit
  app.exec();
  const double seconds = clock.elapsed() / 1000.0;

  std::vector<double> trips;
  {
    std::lock_guard<std::mutex> lock(m);
    for (size_t i = 0; i < dispatched.size() && i < written.size(); ++i)
      trips.push_back(std::chrono::duration<double, std::milli>(dispatched[i] - written[i]).count());
  }
  std::sort(trips.begin(), trips.end());
  const double median = trips.empty() ? 0 : trips[trips.size() / 2];

  // Idle: nothing queued for two seconds.
  const quint64 before = window.queue.senderWakeups();
  QElapsedTimer idle;
  idle.start();
  while (idle.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const double idleWakeups = (window.queue.senderWakeups() - before) / (idle.elapsed() / 1000.0);

  window.disconnectAdapter();
  App::setLogSink(nullptr);

  std::printf("commands answered      %d of %d\n", answered, total);
  std::printf("commands per second    %.1f\n", answered / seconds);
  std::printf("median round trip      %.1f ms\n", median);
  std::printf("write time-outs        %d\n", adapter->writeTimeoutsGivenUp());
  std::printf("replies out of order   %d\n", outOfOrder);
  std::printf("most queued at once    %d\n", maxQueued);
  std::printf("idle sender wake-ups   %.1f per second\n", idleWakeups);
  return answered == total && outOfOrder == 0 ? 0 : 1;
}
