// Round trips against the adapter emulator over a pseudo-terminal, with the
// command queue kept full. Prints commands per second, the median round trip
// (command written to reply dispatched), write time-outs, replies out of
// order, the sender's wake-ups per second while idle, and how soon the
// sender writes a command queued to it while idle, or one the UART bridge
// held once the stop's answer has come (a missed wake-up would show as a
// delay of up to the sender's poll, 100 ms).
//
//   build/bench/bench_protocol [commands]    (default 200)
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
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
  // Every write and every reply read, in order, for the wake-ups below.
  const QString writeEntry = QStringLiteral("[TAVRI] tavri.sendSerial: command = ");
  const QString readEntry = QStringLiteral("[TAVRI] tavri.receiveSerial: rxData = ");
  std::vector<std::pair<Clock::time_point, QString>> entries;
  App::setLogSink([&](const QString& entry) {
    const bool write = entry.startsWith(writeEntry);
    if (!write && !entry.startsWith(readEntry)) return;
    std::lock_guard<std::mutex> lock(m);
    if (write) written.push_back(Clock::now());
    entries.emplace_back(Clock::now(), entry);
  });
  const auto entryCount = [&] {
    std::lock_guard<std::mutex> lock(m);
    return entries.size();
  };
  // When the first entry from the `from`th on that starts with `prefix` came,
  // and the place after it.
  using Found = std::optional<std::pair<Clock::time_point, size_t>>;
  const auto find = [&](size_t from, const QString& prefix) -> Found {
    std::lock_guard<std::mutex> lock(m);
    for (size_t i = from; i < entries.size(); ++i)
      if (entries[i].second.startsWith(prefix)) return std::make_pair(entries[i].first, i + 1);
    return std::nullopt;
  };
  const auto waitUntil = [](const std::function<bool()>& done) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  };
  const auto millis = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const auto medianOf = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const auto mostOf = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };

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
  const double median = medianOf(trips);

  // Idle: nothing queued for two seconds.
  const quint64 before = window.queue.senderWakeups();
  QElapsedTimer idle;
  idle.start();
  while (idle.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const double idleWakeups = (window.queue.senderWakeups() - before) / (idle.elapsed() / 1000.0);

  // One command queued to the idle sender: from its queuing to its write.
  window.onCall = nullptr;
  std::vector<double> toIdle;
  const QString query = writeEntry + QStringLiteral("IO0 VALUE ?");
  for (int i = 0; i < 20; ++i) {
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const size_t from = entryCount();
    const Clock::time_point queuedAt = Clock::now();
    adapter->getIOpinValue(0);
    if (waitUntil([&] { return find(from, query).has_value(); })) toIdle.push_back(millis(find(from, query)->first - queuedAt));
    waitUntil([&] { return window.queue.size() == 0; });
  }

  // One command the bridge held: from the stop's answer read to its write.
  std::vector<double> released;
  const QString stop = writeEntry + QStringLiteral("+++UART0");
  const QString heldQuery = writeEntry + QStringLiteral("IO1 VALUE ?");
  for (int i = 0; i < 10; ++i) {
    adapter->sendSerial(QStringLiteral("UART0 BEGIN"), tavriSerialCommManagerState::uartStart);
    if (!waitUntil([&] { return adapter->uart0BridgeOpen() && window.queue.size() == 0; })) break;
    const size_t from = entryCount();
    adapter->getIOpinValue(1);
    adapter->bridge().stopPressed();
    if (!waitUntil([&] { return find(from, heldQuery).has_value(); })) break;
    const Found stopWritten = find(from, stop);
    const Found answer = stopWritten ? find(stopWritten->second, readEntry) : std::nullopt;
    if (answer) released.push_back(millis(find(from, heldQuery)->first - answer->first));
    waitUntil([&] { return window.queue.size() == 0; });
  }

  window.disconnectAdapter();
  App::setLogSink(nullptr);

  std::printf("commands answered      %d of %d\n", answered, total);
  std::printf("commands per second    %.1f\n", answered / seconds);
  std::printf("median round trip      %.1f ms\n", median);
  std::printf("write time-outs        %d\n", adapter->repliesGivenUp());
  std::printf("replies out of order   %d\n", outOfOrder);
  std::printf("most queued at once    %d\n", maxQueued);
  std::printf("idle sender wake-ups   %.1f per second\n", idleWakeups);
  std::printf("written after queuing  median %.2f ms, most %.2f ms (%zu queued to an idle sender)\n",
              medianOf(toIdle), mostOf(toIdle), toIdle.size());
  std::printf("written after the stop median %.2f ms, most %.2f ms (%zu held by the bridge)\n", medianOf(released),
              mostOf(released), released.size());
  return answered == total && outOfOrder == 0 ? 0 : 1;
}
