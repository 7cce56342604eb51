#include "platform/ProcessRunner.h"

#include <QProcess>

namespace {

class SystemProcessRunner : public ProcessRunner {
 public:
  Result run(const QString& program, const QStringList& arguments, int timeoutMs) override {
    Result result;
    QProcess process;
    // Whatever it writes on standard error is not read; dropping it keeps a
    // chatty program from filling a pipe nobody empties.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) return result;
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
      // A tool that hangs must not hang the window with it.
      process.kill();
      process.waitForFinished(1000);
      return result;
    }
    result.output = process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
    return result;
  }
};

ProcessRunner* currentRunner = nullptr;

}  // namespace

ProcessRunner& ProcessRunner::instance() {
  static SystemProcessRunner system;
  return currentRunner ? *currentRunner : system;
}

void ProcessRunner::setInstance(ProcessRunner* runner) { currentRunner = runner; }
