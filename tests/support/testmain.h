#pragma once

// Test entry point for GUI-free and GUI tests alike: an App (QApplication) on
// the offscreen platform unless a display is asked for, and a debug-log sink
// that tests can read.
#include <QtTest>

#include <chrono>
#include <functional>
#include <thread>

#include "Patience.h"
#include "app/App.h"

namespace testsupport {

// Runs the event loop until `condition` holds; false if it never does.
template <typename Condition>
bool waitFor(Condition condition) {
  return QTest::qWaitFor(condition, patienceMs);
}

// Waits without running the event loop, as the GUI thread's own sleeps do,
// until `condition` holds; false if it never does.
template <typename Condition>
bool waitAsleep(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs `action` inside the application's event loop and says whether the
// loop ended through the application's quit (status 0) before the ceiling.
inline bool quits(const std::function<void()>& action) {
  QTimer::singleShot(0, action);
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  watchdog.start(patienceMs);
  return QCoreApplication::exec() == 0;
}

// Records every debug entry while alive; restores the previous sink after.
class LogCapture {
 public:
  LogCapture() {
    previous_ = App::setLogSink([this](const QString& e) {
      std::lock_guard<std::mutex> lock(m_);
      entries_.append(e);
    });
  }
  ~LogCapture() { App::setLogSink(std::move(previous_)); }
  QStringList entries() const {
    std::lock_guard<std::mutex> lock(m_);
    return entries_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(m_);
    entries_.clear();
  }
  bool contains(const QString& entry) const { return entries().contains(entry); }
  // The commands the sender logged as written, oldest first.
  QStringList sentCommands() const {
    static const QString sent = QStringLiteral("[TAVRI] tavri.sendSerial: command = ");
    QStringList commands;
    for (const QString& e : entries())
      if (e.startsWith(sent)) commands << e.mid(sent.size());
    return commands;
  }

 private:
  mutable std::mutex m_;
  QStringList entries_;
  App::LogSink previous_;
};

// The exit status of a test program none of whose checks failed but some of
// which were skipped (the tests' CMake setup has CTest report it as skipped,
// so that the summary says so).
inline constexpr int skippedExitCode = 77;

// Notes that a check did not run (QSKIP does it); a helper that leaves a
// check's core out for want of what the machine allows calls it itself.
void noteSkippedCheck();
// The test program's exit status for `failures` failed checks.
int exitCode(int failures);

// Moves the process into a mount namespace of its own, where a test can
// mount without touching the machine's mounts: as root directly, otherwise
// inside a user namespace of its own, where the kernel allows one. Either
// must happen before the process starts a thread (the main of
// LUMAREX_TEST_MAIN_WITH_DISKS calls it first). Every thread shares it.
void enterPrivateMountNamespace();
// Why the process has no mount namespace of its own; empty when it has.
QString privateMountNamespaceError();

}  // namespace testsupport

// Every QSKIP is noted (the Qt here keeps its count of skips to itself),
// so that a program that skipped a check tells CTest so however many others
// passed; a failure still outweighs it.
#undef QSKIP
#define QSKIP(statement, ...)                                           \
  do {                                                                  \
    testsupport::noteSkippedCheck();                                    \
    QTest::qSkip(static_cast<const char*>(statement), __FILE__, __LINE__); \
    return;                                                             \
  } while (false)

// The project's waits for a condition: as QTRY_VERIFY and QTRY_COMPARE,
// whose own ceiling (5 s) is a figure for an idle machine, but under the
// ceiling every other wait here has.
#define PATIENT_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, testsupport::patienceMs)
#define PATIENT_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, testsupport::patienceMs)

#define LUMAREX_TEST_MAIN_WITH(TestObject, beforeThreads)            \
  int main(int argc, char** argv) {                                    \
    beforeThreads;                                                     \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                \
      qputenv("QT_QPA_PLATFORM", "offscreen");                         \
    /* No test ever talks to the real update server. */                \
    qputenv("LUMAREX_UPDATE_SERVER", "https://127.0.0.1:9");           \
    App app(argc, argv);                                               \
    App::installFontSubstitutions();                                   \
    app.setAttribute(Qt::AA_Use96Dpi, true);                           \
    TestObject tc;                                                     \
    QTEST_SET_MAIN_SOURCE_PATH                                         \
    return testsupport::exitCode(QTest::qExec(&tc, argc, argv));       \
  }

#define LUMAREX_TEST_MAIN(TestObject) LUMAREX_TEST_MAIN_WITH(TestObject, (void)0)
// For tests that mount disks of a set size (testsupport::TempDisk).
#define LUMAREX_TEST_MAIN_WITH_DISKS(TestObject) \
  LUMAREX_TEST_MAIN_WITH(TestObject, testsupport::enterPrivateMountNamespace())
