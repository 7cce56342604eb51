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

qsizetype ReceiveFraming::forcedCut(const QByteArray& bytes) {
  qsizetype end = bytes.size();
  // A CR at the very end may be the first half of a CR LF still to come.
  if (end > 0 && bytes[end - 1] == '\r') --end;
  for (qsizetype i = end - 1; i >= 0; --i)
    if (bytes[i] == '\n' || bytes[i] == '\r') return i + 1;
  // No line ending: keep back a character whose bytes have not all come.
  for (qsizetype back = 1; back <= 4 && back <= end; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[end - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? end - back : end;
  }
  return end;
}

void ReceiveFraming::cancelWriteTimeout() {
  if (window_.connectedAdapter() > 0)
    if (const auto adapter = window_.tavri()) adapter->cancelWriteTimeout();
}

bool ReceiveFraming::forceDue(qint64 length) const {
  if (length >= forceAtBytes) return true;
  // A reply is cut only at pauses, however long it trickles; bridge traffic
  // has no end to wait for.
  const auto adapter = window_.tavri();
  if (!adapter || !adapter->expectsBridgeTraffic(window_) || !growingSince_) return false;
  // Another look would make the text wait past the longest wait.
  return Clock::now() - *growingSince_ + std::chrono::milliseconds(stepMs) > std::chrono::milliseconds(forceAfterMs);
}

void ReceiveFraming::COMPort_DataAvailable() {
  SerialPort& port = window_.COMPort();
  window_.pollTimerOff();
  // Looks again after each pause instead of polling the port, so a long
  // stretch of reception does not nest this handler; and not for longer
  // than forceAfterMs in one event, so the window stays alive meanwhile.
  const Clock::time_point start = Clock::now();
  for (;;) {
    const qint64 length = resp_.size() + port.bytesAvailable();
    if (length == 0) return;  // a late notice for text already taken
    if (!growingSince_) growingSince_ = Clock::now();
    if (length != lookAheadLength_) {
      lookAheadLength_ = length;
      cancelWriteTimeout();
      if (forceDue(length)) return forceDelivery();
      if (Clock::now() - start + std::chrono::milliseconds(stepMs) > std::chrono::milliseconds(forceAfterMs))
        return window_.pollTimerStartSingleShot();  // looks again from there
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
  // line to go quiet again, unless it has been growing too long already.
  lookAheadLength_ = resp_.size() + waiting;
  cancelWriteTimeout();
  if (forceDue(lookAheadLength_)) return forceDelivery();
  port.poll();
  window_.pollTimerStartSingleShot();
}

void ReceiveFraming::forceDelivery() {
  resp_.append(window_.COMPort().readAll());
  const qsizetype cut = forcedCut(resp_);
  lookAheadLength_ = resp_.size() - cut;
  // The rest (half a character, a CR) goes with the next delivery, or on
  // its own once the line is quiet.
  window_.pollTimerStartSingleShot();
  if (cut == 0) return;
  const QByteArray bytes = resp_.left(cut);
  resp_.remove(0, cut);
  growingSince_ = resp_.isEmpty() ? std::nullopt : std::optional(Clock::now());
  if (resp_.isEmpty()) window_.pollTimerOff();
  dispatch(bytes);
}

void ReceiveFraming::deliver() {
  QByteArray bytes;
  bytes.swap(resp_);
  lookAheadLength_ = 0;
  growingSince_.reset();
  dispatch(bytes);
}

void ReceiveFraming::reset() {
  window_.pollTimerOff();
  resp_.clear();
  lookAheadLength_ = 0;
  growingSince_.reset();
}

void ReceiveFraming::dispatch(const QByteArray& bytes) {
  // The state is settled before the dispatch, which may open a modal window
  // and let further deliveries run through here.
  const auto adapter = window_.tavri();
  if (!adapter) return;
  // Bridge traffic is the target's own text: every line ending stays as it
  // came, and every byte is delivered as it was received.
  const QString text = adapter->expectsBridgeTraffic(window_) ? QString::fromUtf8(bytes) : frame(bytes);
  adapter->receiveSerial(text, window_);
}
