#include "devices/ReceiveFraming.h"

#include <QThread>

#include "platform/SerialPort.h"
#include "protocol/AdapterWindow.h"
#include "protocol/TavriHostAdapter.h"

ReceiveFraming::ReceiveFraming(AdapterWindow& window)
    : sleep([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }), window_(window) {}

QString ReceiveFraming::frame(const QByteArray& bytes) {
  QString text = QString::fromUtf8(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  const qsizetype first = text.indexOf(QStringLiteral("\r\n"));
  if (first >= 0) text.remove(first, 2);
  return text;
}

void ReceiveFraming::cancelWriteTimeout() {
  if (window_.connectedAdapter() > 0)
    if (const auto adapter = window_.tavri()) adapter->cancelWriteTimeout();
}

void ReceiveFraming::COMPort_DataAvailable() {
  SerialPort& port = window_.COMPort();
  window_.pollTimerOff();
  // Looks again after each pause instead of polling the port, so a long
  // stretch of reception does not nest this handler.
  for (int looks = 0;; ++looks) {
    const qint64 length = resp_.size() + port.bytesAvailable();
    if (length == 0) return;  // a late notice for text already taken
    if (length != lookAheadLength_ && looks < maxLooksPerEvent) {
      lookAheadLength_ = length;
      cancelWriteTimeout();
      sleep(stepMs);
      continue;
    }
    resp_.append(port.readAll());
    window_.pollTimerStartSingleShot();
    return;
  }
}

void ReceiveFraming::pollTimer_Action() {
  SerialPort& port = window_.COMPort();
  const qint64 waiting = port.bytesAvailable();
  if (waiting == 0 && resp_.size() == lookAheadLength_) {
    deliver();
    return;
  }
  // More came in after the last look: keep what was read and wait for the
  // line to go quiet again.
  lookAheadLength_ = resp_.size() + waiting;
  cancelWriteTimeout();
  port.poll();
  window_.pollTimerStartSingleShot();
}

void ReceiveFraming::deliver() {
  QByteArray bytes;
  bytes.swap(resp_);
  lookAheadLength_ = 0;
  const QString text = frame(bytes);
  // The state is reset before the dispatch, which may open a modal window
  // and let further deliveries run through here.
  if (const auto adapter = window_.tavri()) adapter->receiveSerial(text, window_);
}
