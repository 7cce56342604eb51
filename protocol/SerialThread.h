#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

class SerialPort;
class serialQueue;
class tavriHostAdapter;

// The sender thread: writes the head command of the queue to the connected
// adapter's port and waits until its reply has been handled (or the write
// time-out has given up on it) before writing the next. It waits on the
// queue's condition variable, so a command goes out as soon as it may, and
// never sleeps longer than the idle and reply periods.
class serialThread {
 public:
  static constexpr std::chrono::milliseconds idlePoll{100};
  static constexpr std::chrono::milliseconds replyPoll{20};

  explicit serialThread(serialQueue& queue);
  ~serialThread();
  serialThread(const serialThread&) = delete;
  serialThread& operator=(const serialThread&) = delete;

  // Starts the run for the connected adapter; does nothing while running.
  void start(std::shared_ptr<tavriHostAdapter> adapter);
  // How long an idle sender waits when nothing wakes it, for the runs
  // started from now on (idlePoll unless set). Tests make it longer than
  // any of their waits, so that only a wake-up can send what is queued.
  void setIdlePeriod(std::chrono::milliseconds period);
  // Stops the run and joins the thread; a stopped thread can start again.
  void stop();
  bool isRunning() const;

 private:
  void run(tavriHostAdapter* adapter, SerialPort* port, std::chrono::milliseconds idlePeriod);

  serialQueue& queue_;
  mutable std::mutex mutex_;
  std::thread thread_;
  std::shared_ptr<tavriHostAdapter> adapter_;
  std::chrono::milliseconds idlePeriod_ = idlePoll;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
};
