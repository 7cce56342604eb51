/*
 * Emulates the adapter for tests behind a raw pseudo-terminal whose slave path the application
 * opens. A reader thread splits what arrives into lines and answers each through handleLine, which
 * applies test-set rules first and then the built-in scan and the normalReply command model. While
 * the bridge is open, it instead passes bytes to the target until "+++UART0". Test threads set
 * rules, holds, scans and streams and read back records, all under the one mutex_; received_,
 * holdChanged_ and targetChanged_ wake whoever waits on them. A target thread writes scheduled
 * text only while the bridge is open, and stopBridge lets text already due go out before it
 * leaves.
 */
#include "AdapterEmulator.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A copy that shares no storage with the record it is taken from: the
// emulator's thread grows the record while the test's copy is let go, and
// a shared buffer's hand-over is ordered only by a relaxed count.
QStringList unshared(const QStringList& list) { return QStringList(list.cbegin(), list.cend()); }
QByteArray unshared(const QByteArray& bytes) { return QByteArray(bytes.constData(), bytes.size()); }

// True for "IOn <what> <arg>" with n from 0 to 4, e.g. "IO3 MODE ?" gives pin 3; "IO5 MODE ?" or
// "IOX" fail, and the first word must be exactly three characters with a case-sensitive "IO".
bool isPinCommand(const QStringList& w, int* pin) {
  if (w.size() < 3 || w[0].size() != 3 || !w[0].startsWith(QLatin1String("IO"))) return false;
  bool ok = false;
  *pin = w[0].mid(2).toInt(&ok);
  return ok && *pin >= 0 && *pin <= 4;
}

// A byte as the adapter reads it: "0x" and hex digits, or decimal.
bool parseByte(const QString& token, char* byte) {
  bool ok = false;
  // E.g. "0x1f" and "0X1F" give 31 and "200" gives 200, while "256", "-1" and "abc" are refused.
  const int v = token.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? token.mid(2).toInt(&ok, 16)
                                                                             : token.toInt(&ok, 10);
  if (!ok || v < 0 || v > 255) return false;
  *byte = static_cast<char>(v);
  return true;
}

QString hexBytes(const QByteArray& bytes, const QString& prefix) {
  QStringList out;
  // Only the digits are upper-cased, not the prefix: bytes 0x0a 0xff give "0x0A 0xFF" with prefix
  // "0x", or "0A FF" with an empty one.
  for (char b : bytes) out << prefix + QStringLiteral("%1").arg(quint8(b), 2, 16, QLatin1Char('0')).toUpper();
  return out.join(QLatin1Char(' '));
}

}  // namespace

AdapterEmulator::AdapterEmulator() {
  char name[256] = {};
  termios tio{};
  // Raw mode keeps the pty from echoing, editing lines or translating CR and LF, so run sees
  // exactly the bytes the application wrote.
  cfmakeraw(&tio);
  // name receives the slave's path, which the application opens; failing here aborts the test run.
  if (openpty(&master_, &slave_, name, &tio, nullptr) != 0) qFatal("openpty failed");
  portPath_ = QString::fromLocal8Bit(name);
  // A non-blocking master lets writeAll wait on EAGAIN with poll when the pty is full, rather than
  // blocking inside write.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // A write to this eventfd wakes run's poll at shutdown.
  wakeFd_ = eventfd(0, EFD_NONBLOCK);
  // The threads start last because run polls master_ and wakeFd_ at once.
  thread_ = std::thread([this] { run(); });
  targetThread_ = std::thread([this] { runTarget(); });
}

AdapterEmulator::~AdapterEmulator() {
  // The stream thread writes to master_, so it is joined before anything is torn down.
  stopStream();
  // Before the release: a reply that is let go may reach a hold of its own.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  // With quit_ already set, a reader blocked in holdIfAsked or waitForRelease sees its predicate
  // hold and returns.
  releaseHeldReply();
  // runTarget tests quit_ on each wake, so this lets it end even with text still scheduled.
  targetChanged_.notify_all();
  if (targetThread_.joinable()) targetThread_.join();
  const quint64 one = 1;
  // Makes run's poll return at once with wakeFd_ readable, instead of waiting out the 200 ms
  // timeout.
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  // Descriptors close only after both threads have joined, so neither uses a closed one; unplug
  // may already have set them to -1.
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  ::close(wakeFd_);
}

// Prepended so takeRule, which walks from the front, finds the newest rule for a prefix first; an
// older matching rule applies again once the newer one's times reach zero.
void AdapterEmulator::setRule(const QString& prefix, const Rule& rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.prepend({prefix, rule});
}

void AdapterEmulator::clearRules() {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.clear();
}

void AdapterEmulator::setCommandSetVersion(const QString& v) {
  std::lock_guard<std::mutex> lock(mutex_);
  cmdVersion_ = v;
}

void AdapterEmulator::setMode(const QString& m) {
  std::lock_guard<std::mutex> lock(mutex_);
  mode_ = m;
}

QString AdapterEmulator::mode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mode_;
}

// gapMs sleeps after each device line of a scan; a positive splitMs writes each line in two halves
// with that pause between them.
void AdapterEmulator::setI2CDevices(const QStringList& addresses, int gapMs, int splitMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  i2cDevices_ = addresses;
  scanGapMs_ = gapMs;
  scanSplitMs_ = splitMs;
}

// When on, every pin VALUE query returns the next number of one shared counter instead of the
// stored value.
void AdapterEmulator::setCountingValues(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  counting_ = on;
}

void AdapterEmulator::setSerialNumber(const QString& serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  serialNumber_ = serial;
}

bool AdapterEmulator::bridgeOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bridge_;
}

// Opens the bridge without a UART0 BEGIN, so run passes the following bytes to the target.
void AdapterEmulator::startBridging() {
  std::lock_guard<std::mutex> lock(mutex_);
  bridge_ = true;
}

// Each record is copied out whole under the lock, so the reader thread can keep appending while a
// test holds its copy.
QStringList AdapterEmulator::i2cWrites() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return unshared(i2cWrites_);
}

QStringList AdapterEmulator::commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return unshared(commands_);
}

QByteArray AdapterEmulator::bridgeReceived() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return unshared(bridgeIn_);
}

// True once at least n lines are recorded, counting each "+++UART0" that run records; false on
// timeout. handleLine and run notify received_.
bool AdapterEmulator::waitForCommands(int n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return received_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return commands_.size() >= n; });
}

// Counts replies from answer for which the application had already sent more before the reply was
// written.
int AdapterEmulator::commandsWhileAwaitingReply() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overlapped_;
}

void AdapterEmulator::send(const QByteArray& bytes) { writeAll(bytes); }

// Done under mutex_ because run and writeAll copy master_ under it: writeAll then stops at once,
// and run polls a negative descriptor, which poll ignores, so it only idles.
void AdapterEmulator::unplug() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

// Counts descriptors in this process, other than slave_, whose /proc/self/fd link names the port,
// i.e. those some other code here keeps open; -1 if the directory cannot be opened.
int AdapterEmulator::applicationDescriptors() const {
  int own;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    own = slave_;
  }
  const QByteArray path = QFile::encodeName(portPath_);
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return -1;
  int held = 0;
  while (const dirent* entry = ::readdir(fds)) {
    bool number = false;
    const int fd = QByteArray(entry->d_name).toInt(&number);
    // "." and ".." fail the number parse and are skipped.
    if (!number || fd == own) continue;
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(::dirfd(fds), entry->d_name, target, sizeof target);
    if (n > 0 && QByteArray(target, n) == path) ++held;
  }
  ::closedir(fds);
  return held;
}

void AdapterEmulator::startStream(const QByteArray& pattern, int bytesPerTick, int tickMs, int durationMs) {
  // Joining any earlier stream first keeps to one stream thread; assigning over a joinable
  // std::thread would call std::terminate.
  stopStream();
  // An empty pattern would make the modulo below divide by zero, and a non-positive count would
  // write nothing each tick.
  if (pattern.isEmpty() || bytesPerTick <= 0) return;
  streamStop_ = false;
  streaming_ = true;
  streamThread_ = std::thread([this, pattern, bytesPerTick, tickMs, durationMs] {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(durationMs);
    qsizetype at = 0;
    for (int tick = 0; !streamStop_ && !quit_; ++tick) {
      // Ticks follow the clock, not the time each write took.
      const auto due = start + std::chrono::milliseconds(qint64(tick) * tickMs);
      // E.g. tickMs 20 and durationMs 100 give ticks due at 0, 20, 40, 60 and 80 ms; tick 5 is due
      // at 100 and ends the stream.
      if (due >= end) break;
      std::this_thread::sleep_until(due);
      QByteArray piece;
      piece.reserve(bytesPerTick);
      // Wraps around the pattern, e.g. "abc" at 5 bytes a tick writes "abcab", then starts the
      // next tick at "c".
      while (piece.size() < bytesPerTick) {
        const qsizetype n = std::min<qsizetype>(bytesPerTick - piece.size(), pattern.size() - at);
        piece.append(pattern.constData() + at, n);
        at = (at + n) % pattern.size();
      }
      writeAll(piece);
      // streamed_ takes each piece once writeAll returns, even one an unplugged port dropped.
      std::lock_guard<std::mutex> lock(mutex_);
      streamed_.append(piece);
    }
    streaming_ = false;
  });
}

// handleLine takes this out after answering the next UART0 BEGIN, so it starts one stream once.
void AdapterEmulator::streamWhenBridgeBegins(const QByteArray& pattern, int bytesPerTick, int tickMs,
                                             int durationMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  streamOnBegin_ = Stream{pattern, bytesPerTick, tickMs, durationMs};
}

void AdapterEmulator::stopStream() {
  // The join waits at most for the thread's current sleep and write, since the loop tests
  // streamStop_ on every tick.
  streamStop_ = true;
  if (streamThread_.joinable()) streamThread_.join();
  streaming_ = false;
}

bool AdapterEmulator::streaming() const { return streaming_; }

QByteArray AdapterEmulator::streamed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return unshared(streamed_);
}

// The next line starting with prefix, in any case, blocks the reader thread before any reply until
// releaseHeldReply; clearing released_ keeps an earlier release from letting it straight through.
void AdapterEmulator::holdReply(const QString& prefix) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdPrefix_ = prefix;
  holding_ = false;
  released_ = false;
}

bool AdapterEmulator::replyHeld() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return holding_;
}

// holdIfAsked leaves released_ set; holdReply and pauseScanAfter clear it, and waitForRelease
// clears it after each wait, so each scan or reply pause uses one release.
void AdapterEmulator::releaseHeldReply() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
  }
  holdChanged_.notify_all();
}

// Negative means the scan completes; e.g. 2 with three devices writes two device lines and no
// final "-I2C0 SCAN OK".
void AdapterEmulator::stopScanAfter(int lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  scanStopAfter_ = lines;
}

// The scan waits once it has written this many device lines; 0 waits before the first, and the
// device count waits before the final OK line.
void AdapterEmulator::pauseScanAfter(int lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  scanPauseAfter_ = lines;
  released_ = false;
}

// master_ is re-read each pass so an unplug ends a write midway. Partial writes continue from
// done, EAGAIN waits up to 50 ms for room, EINTR retries, and any other error or a zero return
// gives up without notice.
void AdapterEmulator::writeAll(const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    int fd;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fd = master_;
    }
    if (fd < 0) return;
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) {
      done += n;
      written_ += quint64(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 50);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

// Runs on the reader thread, so while it waits nothing more is read or answered; the prefix is
// cleared first so it holds one line.
void AdapterEmulator::holdIfAsked(const QString& line) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (holdPrefix_.isEmpty() || !line.startsWith(holdPrefix_, Qt::CaseInsensitive)) return;
  holdPrefix_.clear();
  holding_ = true;
  holdChanged_.wait(lock, [&] { return released_ || quit_; });
  holding_ = false;
}

void AdapterEmulator::targetPrints(const QByteArray& trigger, const QList<QPair<int, QByteArray>>& texts) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The trigger is searched only in bridge bytes arriving after this call, since bridgeIn_'s
  // current size is stored as the start.
  scripts_.append({trigger, texts, bridgeIn_.size()});
}

void AdapterEmulator::startScripts(bool stopReached) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (qsizetype i = 0; i < scripts_.size();) {
      const Script& script = scripts_[i];
      // A "+++UART0" trigger fires only when stopBridge passes true, since the stop never enters
      // bridgeIn_.
      const bool due = script.trigger == "+++UART0" ? stopReached : bridgeIn_.indexOf(script.trigger, script.from) >= 0;
      if (!due) {
        ++i;
        continue;
      }
      // All texts of a script count from the same now, and removing the script makes it fire once.
      for (const auto& [afterMs, text] : script.texts) targetText_.emplace(now + std::chrono::milliseconds(afterMs), text);
      scripts_.removeAt(i);
    }
  }
  targetChanged_.notify_all();
}

// begin() is treated as the earliest due text; the loop sleeps until it is due or targetChanged_
// signals a change.
void AdapterEmulator::runTarget() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    if (targetText_.empty()) {
      targetChanged_.wait(lock);
      continue;
    }
    const auto next = targetText_.begin();
    if (std::chrono::steady_clock::now() < next->first) {
      targetChanged_.wait_until(lock, next->first);
      continue;
    }
    // Once the adapter has left the bridge, the target's text goes nowhere.
    if (bridge_) {
      const QByteArray text = next->second;
      // writeAll takes mutex_ itself, and std::mutex is not recursive, so the lock must be dropped
      // around the write.
      lock.unlock();
      writeAll(text);
      lock.lock();
    }
    targetText_.erase(next);
    // Wakes stopBridge, which waits for text already due to go out.
    targetChanged_.notify_all();
  }
}

// Unlike holdIfAsked, it clears released_ afterwards, so the next wait needs a new release.
void AdapterEmulator::waitForRelease() {
  std::unique_lock<std::mutex> lock(mutex_);
  holding_ = true;
  holdChanged_.wait(lock, [&] { return released_ || quit_; });
  holding_ = false;
  released_ = false;
}

// Takes the first match from the front; times 0 is spent and skipped, a negative times is never
// counted down and so never runs out. The rule is copied out, so a caller changing it leaves the
// stored one alone.
bool AdapterEmulator::takeRule(const QString& line, Rule* rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : rules_) {
    if (!line.startsWith(entry.first, Qt::CaseInsensitive) || entry.second.times == 0) continue;
    if (entry.second.times > 0) --entry.second.times;
    *rule = entry.second;
    return true;
  }
  return false;
}

void AdapterEmulator::answer(const QString& reply, const Rule& rule) {
  // The delay comes before the check below, so anything sent during it counts as sent before the
  // reply.
  if (rule.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
  {
    // Anything already written to us, read or not, was sent before this
    // reply exists: the application did not wait for it.
    std::lock_guard<std::mutex> lock(mutex_);
    int unread = 0;
    // FIONREAD gives bytes written to the pty but not yet read by run; a newline in pending_ is a
    // whole line read but not yet handled.
    if (master_ >= 0 && ::ioctl(master_, FIONREAD, &unread) != 0) unread = 0;
    if (unread > 0 || pending_.contains('\n')) ++overlapped_;
  }
  const QByteArray bytes = reply.toUtf8() + "\r\n";
  // E.g. 3 on "-OK\r\n" writes "-OK", pauses, then writes "\r\n"; a value at or past the length
  // sends the reply unsplit.
  if (rule.pauseAfterBytes >= 0 && rule.pauseAfterBytes < bytes.size()) {
    writeAll(bytes.left(rule.pauseAfterBytes));
    if (rule.pauseMs == untilReleased)
      waitForRelease();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(rule.pauseMs));
    writeAll(bytes.mid(rule.pauseAfterBytes));
    return;
  }
  // Pieces are clamped between 1 and the length, and the last takes the rest: "-OK\r\n" in 2
  // pieces goes as "-O" then "K\r\n".
  const int pieces = std::max(1, std::min<int>(rule.pieces, static_cast<int>(bytes.size())));
  const qsizetype step = bytes.size() / pieces;
  for (int i = 0; i < pieces; ++i) {
    const qsizetype from = i * step;
    const qsizetype len = i == pieces - 1 ? bytes.size() - from : step;
    writeAll(bytes.mid(from, len));
    if (i + 1 < pieces && rule.pieceGapMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(rule.pieceGapMs));
  }
}

void AdapterEmulator::handleLine(const QString& line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded and notified before any hold, so waitForCommands sees a held line.
    commands_.append(line);
  }
  received_.notify_all();
  holdIfAsked(line);
  Rule rule;
  const bool ruled = takeRule(line, &rule);
  if (ruled && rule.kind == Rule::Silent) return;
  if (ruled && rule.kind == Rule::Fail) return answer(QStringLiteral("-NG"), rule);
  // A rule's reply replaces normalReply outright, so none of its state changes happen, and a ruled
  // UART0 BEGIN opens no bridge; a ruled line with no reply keeps its timing on the default
  // answer.
  if (ruled && !rule.reply.isEmpty()) return answer(rule.reply, rule);

  // Only the bare "I2C0 SCAN" streams one line per device; with pull-ups disabled it answers
  // "-NG".
  if (line.compare(QLatin1String("I2C0 SCAN"), Qt::CaseInsensitive) == 0) {
    QStringList devices;
    int gap;
    int split;
    bool pulled;
    int stopAfter;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      devices = i2cDevices_;
      gap = scanGapMs_;
      split = scanSplitMs_;
      pulled = pullUps_;
      stopAfter = scanStopAfter_;
    }
    if (!pulled) return answer(QStringLiteral("-NG"), rule);
    if (rule.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
    // Where to wait is looked up as each line is due, so that a test may set
    // the next wait while the scan waits at one; each wait uses up a release.
    const auto pause = [&](int linesWritten) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (linesWritten != scanPauseAfter_) return;
      }
      waitForRelease();
    };
    const auto writeLine = [&](const QByteArray& line) {
      if (split <= 0) return writeAll(line);
      writeAll(line.left(line.size() / 2));
      std::this_thread::sleep_for(std::chrono::milliseconds(split));
      writeAll(line.mid(line.size() / 2));
    };
    int lines = 0;
    for (const QString& d : devices) {
      pause(lines);
      // The pause comes before the stop test, so a pause set at the stop's count still waits
      // before the scan ends.
      if (stopAfter >= 0 && lines >= stopAfter) return;
      ++lines;
      writeLine(QStringLiteral("-I2C0 SCAN %1 OK\r\n").arg(d).toUtf8());
      if (gap > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gap));
    }
    // The final OK line is subject to the same pause and stop, at a count equal to the number of
    // devices.
    pause(lines);
    if (stopAfter >= 0 && lines >= stopAfter) return;
    writeLine("-I2C0 SCAN OK\r\n");
    return;
  }
  answer(normalReply(line), rule);
  if (line.compare(QLatin1String("UART0 BEGIN"), Qt::CaseInsensitive) != 0) return;
  std::optional<Stream> stream;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // swap leaves streamOnBegin_ empty, so the stream starts after this BEGIN's answer and not
    // after a later one.
    stream.swap(streamOnBegin_);
  }
  if (stream) startStream(stream->pattern, stream->bytesPerTick, stream->tickMs, stream->durationMs);
}

// Runs wholly under mutex_ and matches on the upper-cased line, while values come from w in the
// sent case.
QString AdapterEmulator::normalReply(const QString& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  const QString OK = QStringLiteral("-OK"), NG = QStringLiteral("-NG");
  const QStringList w = line.split(QLatin1Char(' '));
  const QString up = line.toUpper();
  const int cmdv = cmdVersion_.trimmed().toInt();
  int pin = 0;
  if (up == "+FWVER") return "-FWVER " + fwVersion_;
  if (up == "+HWVER") return "-HWVER " + hwVersion_;
  if (up == "+CMDVER") return "-CMDVER " + cmdVersion_;
  if (up == "+ID ?") return "-ID " + serialNumber_;
  if (up == "+MODE 0 ?") return "-MODE 0 " + mode_;
  // Only IO, I2C, SPI and UART are accepted; any other name answers "-NG" and leaves mode_ as it
  // was.
  if (up.startsWith("+MODE 0 ")) {
    const QString m = w.value(2).toUpper();
    if (m != "IO" && m != "I2C" && m != "SPI" && m != "UART") return NG;
    mode_ = m;
    return OK;
  }
  if (up.startsWith("+LED ") || up == "+RESET" || up == "+BTLDR") return OK;
  if (isPinCommand(w, &pin)) {
    const QString what = w[1].toUpper();
    if (what == "MODE" && w[2] == "?") return QStringLiteral("-IO%1 MODE %2").arg(pin).arg(pinMode_[pin]);
    if (what == "MODE") {
      pinMode_[pin] = w[2].toUpper();
      return OK;
    }
    if (what == "VALUE" && w[2] == "?")
      return QStringLiteral("-IO%1 VALUE %2").arg(pin).arg(counting_ ? QString::number(++counter_) : pinValue_[pin]);
    if (what == "VALUE") {
      pinValue_[pin] = w[2];
      return OK;
    }
    if (what == "PWMFREQ") return OK;
    return NG;
  }
  if (up == "I2C0 CLK ?") return QStringLiteral("-I2C0 CLK %1").arg(i2cClockHz_);
  if (up.startsWith("I2C0 CLK ")) {
    i2cClockHz_ = w.value(2).toLongLong();
    return OK;
  }
  if (up == "I2C0 PULL ?") return pullUps_ ? "-I2C0 PULL ENABLED" : "-I2C0 PULL DISABLED";
  if (up == "I2C0 PULL EN" || up == "I2C0 PULL DIS") {
    pullUps_ = up.endsWith("EN");
    return OK;
  }
  if (up.startsWith("I2C0 SCAN ")) {
    if (!pullUps_) return NG;
    // The address is read as decimal and written as "0x" with upper-case hex digits: "I2C0 SCAN
    // 122" looks for "0x7A" among the devices, in any case.
    const QString addr = QStringLiteral("0x%1").arg(w.value(2).toInt(), 2, 16, QLatin1Char('0')).toUpper().replace("0X", "0x");
    return QStringLiteral("-I2C0 SCAN %1 %2").arg(addr, i2cDevices_.contains(addr, Qt::CaseInsensitive) ? "OK" : "NG");
  }
  if (up.startsWith("I2C0 REQ ")) {
    // A read takes the bus: a write transaction left open is cut, its bytes
    // never reaching the target.
    i2cTarget_.clear();
    i2cPending_.clear();
    QStringList bytes;
    // The read count is the fourth word and the bytes count up from zero in lower-case hex: a
    // count of 3 gives "-I2C0 RXD 0x00 0x01 0x02".
    for (int i = 0; i < w.value(3).toInt(); ++i) bytes << QStringLiteral("0x%1").arg(i, 2, 16, QLatin1Char('0'));
    return "-I2C0 RXD " + bytes.join(' ');
  }
  if (up.startsWith("I2C0 WHR ")) {
    // address, repeated-start flag, read count, write count, hex bytes
    if (cmdv <= 0 || w.size() < 7) return NG;
    i2cWrites_ << w[2] + ": " + hexBytes(QByteArray::fromHex(w[6].toLatin1()), QString());
    QByteArray read(w[4].toInt(), '\0');
    for (int i = 0; i < read.size(); ++i) read[i] = static_cast<char>(0x10 + i);
    return read.isEmpty() ? OK : "-I2C0 RXD " + hexBytes(read, "0x");
  }
  if (up.startsWith("I2C0 START ")) {
    // A START opens a transaction on its address and drops any bytes still pending.
    i2cTarget_ = w.value(2);
    i2cPending_.clear();
    return OK;
  }
  // Bytes are written only within a transaction that a START opened.
  if (up.startsWith("I2C0 WRITE ") && i2cTarget_.isEmpty()) return NG;
  if (up.startsWith("I2C0 WRITE BUF0 ")) {
    const int n = w.value(3).toInt();
    // Takes the first n bytes of buffer_; a count past its size is refused.
    if (n < 0 || n > buffer_.size()) return NG;
    i2cPending_ += buffer_.left(n);
    return OK;
  }
  if (up.startsWith("I2C0 WRITE ")) {
    char byte;
    if (!parseByte(w.value(2), &byte)) return NG;
    i2cPending_ += byte;
    return OK;
  }
  if (up.startsWith("I2C0 END")) {
    // Records e.g. "0x50: 01 02"; an END with no START records nothing but still answers "-OK".
    if (!i2cTarget_.isEmpty()) i2cWrites_ << i2cTarget_ + ": " + hexBytes(i2cPending_, QString());
    i2cTarget_.clear();
    i2cPending_.clear();
    return OK;
  }
  if (up == "BUF0 CLEAR") {
    buffer_.fill('\0');
    return OK;
  }
  if (up.startsWith("BUF0 WRITE ")) {
    // "BUF0 WRITE <offset> <bytes>", the bytes separated by blanks
    const QStringList t = line.mid(11).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // E.g. "BUF0 WRITE 2 0x41 7" puts 0x41 at offset 2 and 7 at 3; a bad byte or overflow answers
    // "-NG" but leaves the bytes before it written.
    int at = t.value(0).toInt();
    for (const QString& token : t.mid(1)) {
      char byte;
      if (!parseByte(token, &byte) || at >= buffer_.size()) return NG;
      buffer_[at++] = byte;
    }
    return OK;
  }
  if (up.startsWith("BUF0 READ ")) return "-BUF0 " + hexBytes(buffer_.left(w.value(2).toInt()), "0x");
  if (up == "SPI0 ORDER ?") return "-SPI0 ORDER " + spiOrder_;
  if (up == "SPI0 ORDER LSB" || up == "SPI0 ORDER MSB") {
    spiOrder_ = up.endsWith("LSB") ? "LSBFIRST" : "MSBFIRST";
    return OK;
  }
  if (up == "SPI0 CLK ?") return QStringLiteral("-SPI0 CLK %1").arg(spiClockHz_);
  if (up.startsWith("SPI0 CLK ")) {
    const qint64 hz = w.value(2).toLongLong();
    // Accepts 500 kHz through 24 MHz inclusive; outside that, the old clock stays.
    if (hz < 500000 || hz > 24000000) return NG;
    spiClockHz_ = hz;
    return OK;
  }
  if (up == "SPI0 MODE ?") return "-SPI0 MODE " + spiMode_;
  if (up.startsWith("SPI0 MODE ")) {
    spiMode_ = w.value(2);
    return OK;
  }
  if (up == "SPI0 TXBITS ?") return "-SPI0 TXBITS " + spiBits_;
  if (up.startsWith("SPI0 TXBITS ")) {
    spiBits_ = w.value(2);
    return OK;
  }
  // Only command-set version 5 or above accepts it.
  if (up.startsWith("SPI0 WHRCS ")) return cmdv >= 5 ? OK : NG;
  // A loop-back wire: MISO reads what MOSI wrote.
  if (up.startsWith("SPI0 WHR ")) return "-SPI0 RXD " + w.value(4);
  // Any other SPI0 command is accepted without effect.
  if (up.startsWith("SPI0 ")) return OK;
  if (up == "UART0 BAUD ?") return "-UART0 BAUD " + uartBaud_;
  if (up == "UART0 DATABITS ?") return "-UART0 DATABITS " + uartDataBits_;
  if (up == "UART0 PARITY ?") return "-UART0 PARITY " + uartParity_;
  if (up == "UART0 STOPBITS ?") return "-UART0 STOPBITS " + uartStopBits_;
  if (up.startsWith("UART0 BAUD ")) {
    uartBaud_ = w.value(2);
    return OK;
  }
  if (up.startsWith("UART0 DATABITS ")) {
    uartDataBits_ = w.value(2);
    return OK;
  }
  if (up.startsWith("UART0 PARITY ")) {
    uartParity_ = w.value(2).toUpper();
    return OK;
  }
  if (up.startsWith("UART0 STOPBITS ")) {
    uartStopBits_ = w.value(2);
    return OK;
  }
  if (up == "UART0 BEGIN") {
    // run checks bridgeOpen before each line, so bytes after this line in the same read already go
    // to the target.
    bridge_ = true;
    return OK;
  }
  if (up.startsWith("UART0 ")) return OK;
  return NG;
}

void AdapterEmulator::run() {
  const QByteArray bridgeEnd = "+++UART0\n";
  char chunk[4096];
  while (!quit_) {
    int fd;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fd = master_;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // A timeout or error just loops back to the quit_ test.
    if (::poll(fds, 2, 200) <= 0) continue;
    if (fds[1].revents) break;
    if (fd < 0 || !(fds[0].revents & POLLIN)) {
      // Another event, such as a hangup, would make poll return at once; the short sleep keeps the
      // loop from spinning.
      if (fds[0].revents) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) continue;
    pending_.append(chunk, n);
    for (;;) {
      if (!bridgeOpen()) {
        const qsizetype nl = pending_.indexOf('\n');
        if (nl < 0) break;
        QString line = QString::fromUtf8(pending_.left(nl));
        pending_.remove(0, nl + 1);
        // Dropping a trailing CR lets lines end in CRLF or LF alike.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        handleLine(line);
        ++answered_;
        continue;
      }
      // The bridge: everything goes to the target, unanswered, up to the
      // stop.
      const qsizetype end = pending_.indexOf(bridgeEnd);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Keep a possible start of the stop for the next read.
        qsizetype keep = 0;
        // E.g. pending "data+++U" keeps "+++U" (k 4) and passes "data", in case the rest of the
        // stop arrives in the next read.
        for (qsizetype k = std::min<qsizetype>(bridgeEnd.size() - 1, pending_.size()); end < 0 && k > 0; --k)
          if (pending_.endsWith(bridgeEnd.left(k))) {
            keep = k;
            break;
          }
        const qsizetype passed = end < 0 ? pending_.size() - keep : end;
        bridgeIn_.append(pending_.left(passed));
        // The stop itself is removed with what preceded it.
        pending_.remove(0, end < 0 ? passed : end + bridgeEnd.size());
        if (end >= 0) commands_.append(QStringLiteral("+++UART0"));
      }
      received_.notify_all();
      // Starts scripts whose trigger the new bridge bytes complete.
      startScripts(false);
      if (end < 0) break;
      // The loop goes on afterwards, so bytes after the stop are read as lines, or as bridge bytes
      // again if the stop failed.
      stopBridge();
      ++answered_;
    }
  }
}

void AdapterEmulator::stopBridge() {
  // "+++UART0" scripts start before any hold, so their text can reach the application while the
  // stop is held.
  startScripts(true);
  // The adapter leaves the bridge only once it gets round to the stop: the
  // target's text passes on until then (a held or late answer).
  holdIfAsked(QStringLiteral("+++UART0"));
  Rule rule;
  const bool ruled = takeRule(QStringLiteral("+++UART0"), &rule);
  if (rule.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
  // The delay is spent here and zeroed so answer does not wait a second time.
  rule.delayMs = 0;
  // A stop that fails, or that the adapter never takes in, leaves it bridging.
  if (ruled && rule.kind != Rule::Reply) {
    if (rule.kind == Rule::Fail) answer(QStringLiteral("-NG"), rule);
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // What the target printed before the adapter left has gone out.
    const auto leaving = std::chrono::steady_clock::now();
    // runTarget notifies after each text it writes, so this returns once nothing due by leaving is
    // left; later text stays queued and runTarget drops it, with bridge_ false.
    targetChanged_.wait(lock, [&] { return quit_ || targetText_.empty() || targetText_.begin()->first > leaving; });
    bridge_ = false;
  }
  // The target's text stops with the bridge, before the answer.
  stopStream();
  // Without a rule's reply the stop answers "-OK".
  answer(rule.reply.isEmpty() ? QStringLiteral("-OK") : rule.reply, rule);
}

}  // namespace testsupport
