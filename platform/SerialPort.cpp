/*
 * Drives a termios serial device. open() configures the descriptor from the line properties and
 * starts a reader thread. That thread polls the device and an eventfd, appends incoming bytes to a
 * shared buffer and posts a call that emits DataAvailable. read() and readAll() take bytes from
 * the buffer's front and report each chunk's place in the received stream through consumed_, which
 * is kept under bufferMutex_ together with the buffer. Writers on any thread share writeMutex_
 * with close(), which wakes the reader, joins it and only then closes the descriptor. A hang-up or
 * read error marks the port lost; the next open() reopens the device.
 */
#include "platform/SerialPort.h"

#include <algorithm>
#include <limits>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/PostedCall.h"

namespace {

// Any rate not listed falls back to 115200, so setting Baud to 14400 opens the port at 115200.
speed_t speedFor(qint64 baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B115200;
  }
}

}  // namespace

SerialPort::SerialPort(QObject* parent) : QObject(parent) {}

SerialPort::~SerialPort() { close(); }

QString SerialPort::portName() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return portName_;
}

void SerialPort::setPortName(const QString& name) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  portName_ = name;
}

bool SerialPort::isOpen() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return fd_ >= 0 && !lost_;
}

QString SerialPort::openError() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return openError_;
}

bool SerialPort::open() {
  // A port whose device went away is not open: drop it and open afresh, so a
  // re-plugged adapter on the same name is reached again.
  if (lost_) close();
  // The line settings below are read under this lock, and only at this point, so changing them
  // affects the next open only.
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (fd_ >= 0) return true;
  if (portName_.isEmpty()) {
    openError_ = QStringLiteral("no port selected");
    return false;
  }
  const QString path = portName_.startsWith(QLatin1Char('/')) ? portName_
                                                               : QStringLiteral("/dev/") + portName_;
  // Keeps the system's reason, which tells a missing device from a user
  // without access to it.
  const auto failed = [&](int fd) {
    openError_ = path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  };
  // Non-blocking, because the reader waits in poll() and write() waits for room itself on EAGAIN.
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(fd);

  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return failed(fd);
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~CSIZE;
  // Any value other than 5, 6 or 7 gives eight data bits.
  tio.c_cflag |= bits_ == 5 ? CS5 : bits_ == 6 ? CS6 : bits_ == 7 ? CS7 : CS8;
  tio.c_cflag &= ~(PARENB | PARODD);
  if (parity_ == 1) tio.c_cflag |= PARENB | PARODD;
  if (parity_ == 2) tio.c_cflag |= PARENB;
  if (stop_ == 2) tio.c_cflag |= CSTOPB; else tio.c_cflag &= ~CSTOPB;
  if (cts_) tio.c_cflag |= CRTSCTS; else tio.c_cflag &= ~CRTSCTS;
  if (xon_) tio.c_iflag |= IXON | IXOFF; else tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With VMIN 1 and VTIME 0, a read returns as soon as one byte is there.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, speedFor(baud_));
  cfsetospeed(&tio, speedFor(baud_));
  if (tcsetattr(fd, TCSANOW, &tio) != 0) return failed(fd);
  // What the system took in while nobody had the port open (an adapter
  // starting again after a reset, say) answers nothing of this connection.
  tcflush(fd, TCIFLUSH);
  // A pseudo-terminal has no modem lines; failing here is expected there.
  int dtrBit = TIOCM_DTR;
  ioctl(fd, dtr_ ? TIOCMBIS : TIOCMBIC, &dtrBit);

  // The reader waits on this eventfd beside the device, so close() can end its poll() at once.
  const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) return failed(fd);
  {
    std::lock_guard<std::mutex> b(bufferMutex_);
    // Bytes left from an earlier connection are thrown away but still counted, so a position taken
    // later still matches receivedTotal().
    consumed_ += quint64(buffer_.size());
    buffer_.clear();
  }
  fd_ = fd;
  lost_ = false;
  wakeFd_ = wakeFd;
  // The thread gets its own copies of the descriptors and never reads fd_ or wakeFd_, which
  // close() resets while it runs.
  reader_ = std::thread([this, fd, wakeFd] { readLoop(fd, wakeFd); });
  return true;
}

void SerialPort::close() {
  std::thread reader;
  int fd = -1;
  int wakeFd = -1;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Closing a port that is not open does nothing.
    if (fd_ < 0) return;
    fd = fd_;
    wakeFd = wakeFd_;
    fd_ = -1;
    wakeFd_ = -1;
    reader = std::move(reader_);
  }
  const quint64 one = 1;
  // Wakes the reader's poll(); it returns without reading again.
  [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
  // The reader is joined before the descriptor is closed, so it never polls or reads a closed, or
  // reused, descriptor number.
  if (reader.joinable()) reader.join();
  {
    // A writer may still hold the descriptor; wait for it before closing.
    std::lock_guard<std::mutex> w(writeMutex_);
    ::close(fd);
  }
  ::close(wakeFd);
  std::lock_guard<std::mutex> b(bufferMutex_);
  consumed_ += quint64(buffer_.size());
  buffer_.clear();
}

qint64 SerialPort::systemHolds() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  int held = 0;
  // A closed port, or a failed query, counts as nothing held.
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &held) != 0) return 0;
  return held;
}

bool SerialPort::write(const QByteArray& data, QString* error) {
  const auto failed = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // Held for the whole write, so bytes from two threads never interleave and close() waits until
  // the write ends.
  std::lock_guard<std::mutex> w(writeMutex_);
  int fd;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    fd = fd_;
  }
  if (fd < 0) return failed(QStringLiteral("the port is not open"));
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      // Waits up to 500 ms for room; a time-out or poll failure ends the write, with part of the
      // data possibly already sent.
      if (::poll(&p, 1, 500) <= 0) return failed(QStringLiteral("the far side stopped reading"));
      continue;
    }
    // A return of 0 is treated as a failure so the loop cannot spin.
    return failed(n < 0 ? QString::fromLocal8Bit(strerror(errno)) : QStringLiteral("nothing was written"));
  }
  return true;
}

QByteArray SerialPort::lookAhead() const {
  std::lock_guard<std::mutex> b(bufferMutex_);
  return buffer_;
}

qint64 SerialPort::bytesAvailable() const {
  std::lock_guard<std::mutex> b(bufferMutex_);
  return buffer_.size();
}

QByteArray SerialPort::readAll(quint64* position) { return read(std::numeric_limits<qint64>::max(), position); }

QByteArray SerialPort::read(qint64 maxBytes, quint64* position) {
  std::lock_guard<std::mutex> b(bufferMutex_);
  // The position is that of the first byte returned. For example, if consumed_ is 100 and read(10)
  // is called, the bytes returned are 100 to 109 and consumed_ becomes 110.
  if (position) *position = consumed_;
  if (maxBytes >= buffer_.size()) {
    QByteArray out;
    out.swap(buffer_);
    consumed_ += quint64(out.size());
    return out;
  }
  // A negative maxBytes takes nothing and returns an empty array.
  const qsizetype n = std::max<qint64>(0, maxBytes);
  QByteArray out = buffer_.left(n);
  buffer_.remove(0, n);
  consumed_ += quint64(n);
  return out;
}

void SerialPort::poll() {
  // Lets a handler that took only part of the buffer get another DataAvailable.
  if (bytesAvailable() > 0) postDataAvailable();
}

void SerialPort::setLineChangeNotification(const QList<int>& lines) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  watchedLines_ = lines;
}

QList<int> SerialPort::lineChangeNotification() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return watchedLines_;
}

void SerialPort::postDataAvailable() {
  // One notice in flight is enough: the handler reads everything buffered.
  if (notifyPending_.exchange(true)) return;
  postCall(this, "deliverDataAvailable");
}

void SerialPort::deliverDataAvailable() {
  // Cleared before the emit, so bytes arriving while handlers run post a fresh notice.
  notifyPending_ = false;
  Q_EMIT DataAvailable();
}

void SerialPort::portLost() {
  // Set at once on the reader thread, so isOpen() turns false before the notice is delivered.
  lost_ = true;
  postCall(this, "deliverPortLost");
}

void SerialPort::deliverPortLost() {
  const QList<int> lines = lineChangeNotification();
  // With no lines watched, the loss is not reported at all.
  if (!lines.isEmpty()) Q_EMIT LineStateChanged(lines);
}

void SerialPort::readLoop(int fd, int wakeFd) {
  char chunk[4096];
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // No time-out: only device activity or the eventfd ends the wait.
    const int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      portLost();
      return;
    }
    // Checked before the device, so a pending close wins over unread input.
    if (fds[1].revents) return;  // closing
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) {
        {
          // Counted with the append, so received and consumed counts agree
          // for whoever holds the lock.
          std::lock_guard<std::mutex> b(bufferMutex_);
          buffer_.append(chunk, n);
          receivedTotal_ += static_cast<quint64>(n);
        }
        postDataAvailable();
        continue;
      }
      // A read of 0 bytes, or any other error, means the device went away.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      portLost();
      return;
    }
    // Hang-up or error with no input to read ends the loop; while input remains, it is read first.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      portLost();
      return;
    }
  }
}
