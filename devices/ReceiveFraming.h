#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AdapterWindow;

// Cuts the adapter's text into deliveries at pauses of the line and hands
// each to the connected adapter's dispatcher. The window's handlers
// COMPort_DataAvailable and pollTimer_Action call the two methods of the
// same names; the window's pollTimer (20 ms, single shot) is armed and
// switched off through AdapterWindow.
//
// Bytes read from the port but not yet delivered stay here, in order, so
// text that arrives between a read and the delivery is appended behind them
// rather than replacing them. Lengths are compared in bytes, and a delivery
// is decoded from UTF-8 once, whole.
//
// Text that keeps arriving without a pause is not left to grow: once it
// holds forceAtBytes, or, while the UART bridge runs, once it has been
// growing for forceAfterMs, what has arrived is delivered at once, cut where
// no character or CR LF is split. A reply that trickles on is still cut only
// at a pause. The GUI thread sleeps at most forceAfterMs in one event before
// it goes back to its event loop and looks again from the timer, and what
// the framing and the port's buffer hold stays bounded.
class ReceiveFraming {
 public:
  static constexpr int stepMs = 20;
  static constexpr int forceAfterMs = 80;
  static constexpr qsizetype forceAtBytes = 4096;

  explicit ReceiveFraming(AdapterWindow& window);

  void COMPort_DataAvailable();
  void pollTimer_Action();

  // Forgets every byte held and stops the timer: a connection ends or
  // begins, and nothing of the old one may reach the new one.
  void reset();

  // Length of the text at the last look; 0 after each delivery.
  qint64 lookAheadLength() const { return lookAheadLength_; }
  // Read but not yet delivered.
  QByteArray resp() const { return resp_; }

  // Every line ending to CR LF, then the first CR LF removed: the form of a
  // reply. (Bridge traffic is delivered as it came.)
  static QString frame(const QByteArray& bytes);
  // Where a forced delivery may end `bytes`: after its last line ending,
  // else after its last whole UTF-8 character; never between CR and LF.
  // 0 when no such place exists yet.
  static qsizetype forcedCut(const QByteArray& bytes);

  // The GUI thread's sleep; tests may count or shorten it.
  std::function<void(int ms)> sleep;

 private:
  using Clock = std::chrono::steady_clock;

  void cancelWriteTimeout();
  // True once text growing since growingSince_ is due for delivery.
  bool forceDue(qint64 length) const;
  void forceDelivery();
  void deliver();
  void dispatch(const QByteArray& bytes);

  AdapterWindow& window_;
  QByteArray resp_;
  qint64 lookAheadLength_ = 0;
  // First look at the text not yet delivered.
  std::optional<Clock::time_point> growingSince_;
};
