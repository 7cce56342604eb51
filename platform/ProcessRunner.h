#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a program and collects what it printed. Arguments go to the program
// as they are, one by one, without a shell, so no character of an argument
// can start another command. The application runs real processes; tests put
// in a scripted runner.
class ProcessRunner {
 public:
  struct Result {
    bool started = false;  // false: the program could not be started
    int exitCode = -1;     // -1 as well when it crashed or had to be stopped
    QByteArray output;     // standard output
  };

  virtual ~ProcessRunner() = default;
  // Waits until the program ends (or is stopped after `timeoutMs`).
  virtual Result run(const QString& program, const QStringList& arguments, int timeoutMs = 10000) = 0;

  // The runner in use. Passing nullptr puts the system one back.
  static ProcessRunner& instance();
  static void setInstance(ProcessRunner* runner);
};
