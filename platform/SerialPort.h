#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// The window's serial-port control ("Serial"). The port is a termios file
// descriptor read by an I/O thread of its own, so bytes keep arriving into
// the receive buffer while the GUI thread sleeps, and any thread may write
// (the sender thread writes commands). DataAvailable and LineStateChanged
// are emitted on the thread the object lives in (the GUI thread).
//
// Line settings are properties so that a layout can set them by name; they
// take effect at the next open. Unplug is noticed as the port's own error
// (hang-up or read error): that is what a USB CDC-ACM device gives on
// removal, and a pseudo-terminal has no modem lines to watch.
class SerialPort : public QObject {
  Q_OBJECT
  Q_PROPERTY(qint64 Baud READ baud WRITE setBaud)
  Q_PROPERTY(qint64 Bits READ bits WRITE setBits)
  Q_PROPERTY(qint64 Parity READ parity WRITE setParity)
  Q_PROPERTY(qint64 Stop READ stop WRITE setStop)
  Q_PROPERTY(bool CTS READ cts WRITE setCts)
  Q_PROPERTY(bool DTR READ dtr WRITE setDtr)
  Q_PROPERTY(bool XON READ xon WRITE setXon)
  Q_PROPERTY(QString SerialPort READ portName WRITE setPortName)

 public:
  explicit SerialPort(QObject* parent = nullptr);
  ~SerialPort() override;

  qint64 baud() const { return baud_; }
  void setBaud(qint64 v) { baud_ = v; }
  qint64 bits() const { return bits_; }
  void setBits(qint64 v) { bits_ = v; }
  // 0 none, 1 odd, 2 even.
  qint64 parity() const { return parity_; }
  void setParity(qint64 v) { parity_ = v; }
  // 0 one stop bit, 2 two stop bits.
  qint64 stop() const { return stop_; }
  void setStop(qint64 v) { stop_ = v; }
  bool cts() const { return cts_; }
  void setCts(bool v) { cts_ = v; }
  bool dtr() const { return dtr_; }
  void setDtr(bool v) { dtr_ = v; }
  bool xon() const { return xon_; }
  void setXon(bool v) { xon_ = v; }

  // The system port to open: a device path, or a name under /dev.
  QString portName() const;
  void setPortName(const QString& name);

  // True when the port is open afterwards; opening an open port succeeds and
  // changes nothing.
  bool open();
  void close();
  bool isOpen() const;
  // Why the last open failed: the port and the system's own words, e.g.
  // "/dev/ttyACM0: Permission denied".
  QString openError() const;

  // Writes all of `data`; safe from any thread. False when the port is not
  // open or the write fails; *error then says why.
  bool write(const QByteArray& data, QString* error = nullptr);

  // The receive buffer: look without consuming, count, or take everything
  // or at most `maxBytes` from its front. `position`, when given, gets the
  // place of the first byte taken in everything received (see
  // receivedTotal()), so a reader can tell what arrived before a moment it
  // marked with receivedTotal().
  QByteArray lookAhead() const;
  qint64 bytesAvailable() const;
  QByteArray readAll(quint64* position = nullptr);
  QByteArray read(qint64 maxBytes, quint64* position = nullptr);
  // Bytes received since the port object was made; never goes back.
  quint64 receivedTotal() const { return receivedTotal_.load(); }
  // Bytes the system has received for the open port that the reader
  // thread has not read yet (a busy machine may keep it waiting).
  qint64 systemHolds() const;

  // Raises DataAvailable again (from the event loop) while bytes are buffered.
  void poll();

  // Which status lines to report changes of; an empty list switches it off.
  // A lost port is reported as a change of the watched lines.
  void setLineChangeNotification(const QList<int>& lines);
  // The status line whose change means the adapter has gone.
  static constexpr int unplugLine = 4;
  QList<int> lineChangeNotification() const;

 Q_SIGNALS:
  void DataAvailable();
  void LineStateChanged(QList<int> changedLines);

 private:
  void readLoop(int fd, int wakeFd);
  void postDataAvailable();
  // Run on the GUI thread for the notices the reader thread posts.
  Q_INVOKABLE void deliverDataAvailable();
  Q_INVOKABLE void deliverPortLost();
  void portLost();

  qint64 baud_ = 115200;
  qint64 bits_ = 8;
  qint64 parity_ = 0;
  qint64 stop_ = 0;
  bool cts_ = false;
  bool dtr_ = false;
  bool xon_ = false;

  mutable std::mutex stateMutex_;  // port name, fd, watch list
  QString portName_;
  QString openError_;
  int fd_ = -1;
  int wakeFd_ = -1;
  QList<int> watchedLines_;
  std::thread reader_;

  std::mutex writeMutex_;
  mutable std::mutex bufferMutex_;
  QByteArray buffer_;
  // Place of buffer_'s first byte in everything received: the bytes taken
  // out or thrown away so far. Changed with buffer_, under its lock.
  quint64 consumed_ = 0;
  std::atomic<quint64> receivedTotal_{0};
  std::atomic<bool> notifyPending_{false};
  // The device went away under an open port (hang-up or read error).
  std::atomic<bool> lost_{false};
};
