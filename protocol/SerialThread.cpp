#include "protocol/SerialThread.h"

#include "app/App.h"
#include "platform/SerialPort.h"
#include "protocol/SerialQueue.h"
#include "protocol/TavriHostAdapter.h"

serialThread::serialThread(serialQueue& queue) : queue_(queue) {}

serialThread::~serialThread() { stop(); }

void serialThread::start(std::shared_ptr<tavriHostAdapter> adapter) {
  if (!adapter) return;  // nothing to write to; a run without one would wait forever
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) {
    if (running_) return;
    thread_.join();  // a run that ended by itself (shut-down)
  }
  stop_ = false;
  running_ = true;
  // The adapter is owned here, not by the run, so that it is never released
  // (and its GUI-thread timer destroyed) on the sender thread.
  adapter_ = std::move(adapter);
  SerialPort* port = adapter_ ? adapter_->usb.data() : nullptr;
  thread_ = std::thread([this, adapter = adapter_.get(), port, idle = idlePeriod_] { run(adapter, port, idle); });
}

void serialThread::setIdlePeriod(std::chrono::milliseconds period) {
  std::lock_guard<std::mutex> lock(mutex_);
  idlePeriod_ = period;
}

void serialThread::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return;
  stop_ = true;
  queue_.wakeSender();
  thread_.join();
  running_ = false;
  adapter_.reset();
}

bool serialThread::isRunning() const { return running_; }

void serialThread::run(tavriHostAdapter* adapter, SerialPort* port, std::chrono::milliseconds idlePeriod) {
  // Of the adapter, only its write time-out and what its bridge lets pass
  // are used here: those, and the port's write, are safe from this thread.
  // The port outlives the run: the window stops this thread before it lets
  // the port go.
  const serialQueue::PassageOf passage = tavriHostAdapter::passageOf(adapter);
  while (!stop_ && !App::isExit) {
    // Taken before the write: every byte counted by then came before it.
    const quint64 mark = port ? port->receivedTotal() : 0;
    bool awaitsReply = false;
    quint64 seen = 0;
    const SerialCommandPtr command = queue_.takeForSending(mark, passage, &awaitsReply, &seen);
    if (!command) {
      // Nothing may go now: the queue is empty, its head awaits its reply,
      // or what is queued waits for the UART bridge to close.
      queue_.waitForChange(seen, idlePeriod, stop_);
      continue;
    }
    const bool raw = command->cmdEnum == tavriSerialCommManagerState::uartSendRaw;
    QString error = QStringLiteral("no port");
    if (!port || !port->write(raw ? command->cmd.toUtf8() : command->cmd.toUtf8() + '\n', &error)) {
      // Nothing can answer what never went out: it is given up at once.
      App::DebugLog(QStringLiteral("tavri.sendSerial: ERROR = %1 not written (%2)")
                        .arg(raw ? QStringLiteral("bridge text") : command->cmd, error));
      if (awaitsReply && adapter) adapter->notWritten(command);
    } else if (!raw) {
      App::DebugLog(QStringLiteral("tavri.sendSerial: command = ") + command->cmd);
      if (awaitsReply && adapter) adapter->startReplyWait(command, mark);
    }
    // One the adapter passes to the target is followed by the next at once.
    if (awaitsReply) queue_.waitWhileAwaitingReply(replyPoll, stop_);
  }
  running_ = false;
}
