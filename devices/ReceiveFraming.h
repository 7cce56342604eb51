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
// A reply is delivered only at a pause of the line, however long it is and
// however slowly it trickles in: cutting it anywhere else would hand its
// tail to the next command. Text that is no reply cannot grow without
// bound, though: past replyLimitBytes without a pause it is dropped and the
// command waiting for it is given up.
//
// Bridge traffic (the UART bridge runs and no command is queued) has no end
// to wait for: once it holds forceAtBytes, or has been growing for
// forceAfterMs, what has arrived is delivered at once. One delivery takes at
// most deliveryLimitBytes; the rest waits for the next turn of the event
// loop, so the window keeps answering however fast the target talks.
//
// No delivery ends inside a UTF-8 character. Bridge traffic is not cut
// after a CR (its LF may follow), nor after a backslash or an escaped "\n"
// (the traffic view turns the escape texts "\n", "\r" and "\n\r" into line
// breaks). Such a tail waits for what follows, and is delivered alone only
// once the line has been quiet for heldTailMs.
//
// Waiting for a reply, the GUI thread sleeps at most forceAfterMs in one
// event before it goes back to its event loop and looks again from the
// timer; bridge traffic it does not sleep for at all.
class ReceiveFraming {
 public:
  static constexpr int stepMs = 20;
  static constexpr int forceAfterMs = 80;
  static constexpr qsizetype forceAtBytes = 4096;
  static constexpr qsizetype deliveryLimitBytes = 64 * 1024;
  // The longest reply (a 1024-byte transfer written as "0x.." items) is
  // about 5 KB; this is two hundred times that.
  static constexpr qsizetype replyLimitBytes = 1024 * 1024;
  // Six byte times at 300 baud, the slowest rate the UART page sets.
  static constexpr int heldTailMs = 200;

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
  // How many bytes at the end of `bytes` wait for what follows: an
  // incomplete UTF-8 character, and in bridge traffic also a CR, a
  // backslash or an escaped "\n".
  static qsizetype heldTail(const QByteArray& bytes, bool bridge);
  // Where a forced delivery of bridge traffic may end within the first
  // `limit` bytes (all of them by default): after the last line ending,
  // never between CR and LF, else before the held tail. 0 when no such
  // place exists yet.
  static qsizetype forcedCut(const QByteArray& bytes, qsizetype limit = -1);

  // The GUI thread's sleep; tests may count or shorten it.
  std::function<void(int ms)> sleep;

 private:
  using Clock = std::chrono::steady_clock;

  bool bridgeTraffic() const;
  // The text now holds `length` bytes, more or fewer than at the last look.
  void grew(qint64 length);
  // What to do about text that keeps growing; false to go on waiting.
  bool actOnGrowth(qint64 length);
  // Moves up to `maxBytes` from the port's buffer behind the held text.
  void take(qint64 maxBytes);
  void deliverAtPause();
  void forceDelivery();
  void dropRunawayText();
  void cancelWriteTimeout();
  // Hands `bytes`, whose first byte is at `start` in everything the port
  // received, to the dispatcher.
  void dispatch(const QByteArray& bytes, quint64 start);

  AdapterWindow& window_;
  QByteArray resp_;
  // Place of resp_'s first byte in everything the port received.
  quint64 respStart_ = 0;
  qint64 lookAheadLength_ = 0;
  // First look at the text not yet delivered.
  std::optional<Clock::time_point> growingSince_;
  // Since when a held tail has waited for what follows.
  std::optional<Clock::time_point> tailSince_;
};
