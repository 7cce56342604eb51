#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "protocol/UartBridge.h"

class AdapterWindow;

// Cuts the adapter's text into deliveries and hands each to the connected
// adapter's dispatcher. The window's handlers COMPort_DataAvailable and
// pollTimer_Action call the two methods of the same names; the window's
// pollTimer (20 ms, single shot) is armed and switched off through
// AdapterWindow.
//
// Bytes read from the port but not yet delivered stay here, in order, so
// text that arrives between a read and the delivery is appended behind them
// rather than replacing them. Lengths are compared in bytes, and a delivery
// is decoded from UTF-8 once, whole.
//
// Whether text is a reply or bridge traffic is the bridge's to say
// (UartBridge::reading), from its state: that a command waits in the queue
// says nothing, since while the bridge runs the window's commands are held
// there unanswered. While it runs every byte is the target's, but for the
// answer to the bridge's stop, the one command the adapter answers
// meanwhile, found by its form at the end of what came
// (UartBridge::answerIn), and only in a delivery made because the line went
// quiet that takes every byte received. While the stop awaits it (or a stop
// given up may yet get it late), the "-OK" and "-NG" lines at the end of the
// text are held until the line has been quiet for heldTailMs: text that
// follows makes them the target's. The queue's head is looked at for the
// two commands that change the reading, and only once they are written:
// "UART0 BEGIN" sent and unanswered makes its reply end at its line ending
// (deliverBridgeOpeningReply), since the target's text may follow it at
// once; and the bridge learns from it whether, and where, its stop went
// out (UartBridge::stopWritten), for nothing the port received before that
// can answer it.
//
// A reply ends with a line ending. It is delivered at a pause of the line
// once it has reached one; a pause before that is the host's scheduling or
// a slow adapter, not the reply's end, so the text after the last line
// ending waits for the rest, for at most replyLineWaitMs (then it goes as
// it is). However slowly a reply trickles in, it is never cut elsewhere,
// but for catchUp. How long its command waits for it is not decided here:
// the adapter's write time-out decides by the clock, whatever arrives, and
// before it gives a command up it has every complete line delivered at once
// (catchUp). Text that is no reply cannot grow without bound, though: past
// replyLimitBytes without a pause it is dropped and the command waiting for
// it is given up. The reply that opens the bridge ends at its line ending
// at once: what follows it without a pause is the target's text, which
// has no pause to wait for.
//
// Bridge traffic has no end to wait for: once it holds forceAtBytes, or has
// been growing for trafficWaitMs, what has arrived is delivered at once. One
// delivery takes at most deliveryLimitBytes; the rest waits for the next
// turn of the event loop, so the window keeps answering however fast the
// target talks.
//
// No delivery ends inside a UTF-8 character: the bytes of one the target
// has begun wait for the rest of it however long it pauses, until a byte
// comes that cannot go on with it (then they are decoded as they stand) or
// the connection ends. Bridge traffic is not cut after a CR (its LF may
// follow), nor after a backslash or an escaped "\n" (the traffic view turns
// the escape texts "\n", "\r" and "\n\r" into line breaks), nor, while a
// command awaits its reply, inside what may be the start of that reply.
// Such a tail waits for what follows, and is delivered alone only once the
// line has been quiet for heldTailMs.
//
// Nothing of a reply becomes part of what follows it, whatever the pause.
// A reply delivered at its CR (the line went quiet there) may yet get the
// LF; one that went without its line ending (after replyLineWaitMs) may yet
// get the rest of its line. Should that come next, it is set aside: never
// taken for the next command's reply (every reply begins with "-"), nor
// for the target's text once that reply has opened the bridge.
//
// Waiting for a reply, the GUI thread sleeps at most eventSleepLimitMs in one
// event before it goes back to its event loop and looks again from the
// timer; bridge traffic it does not sleep for at all.
class ReceiveFraming {
 public:
  static constexpr int stepMs = 20;
  static constexpr int eventSleepLimitMs = 80;
  // A target that writes more often than every stepMs never lets the line
  // go quiet, however slowly it talks: its text goes once it has grown this
  // long, so that it is in the traffic view, for the eye and for a screen
  // reader, within a few tens of milliseconds at any rate. (Let go after
  // 80 ms, a 115200-baud target's lines were read up to 90 ms late, where a
  // fast one's, delivered at forceAtBytes, were read within 15 ms.)
  static constexpr int trafficWaitMs = 30;
  static constexpr qsizetype forceAtBytes = 4096;
  static constexpr qsizetype deliveryLimitBytes = 64 * 1024;
  // The longest reply (a 1024-byte transfer written as "0x.." items) is
  // about 5 KB; this is two hundred times that.
  static constexpr qsizetype replyLimitBytes = 1024 * 1024;
  // Six byte times at 300 baud, the slowest rate the UART page sets.
  static constexpr int heldTailMs = 200;
  // A reply that has begun and then waits this long for its line ending
  // has stopped halfway, as one that never begins is given up after the
  // same time (the write time-out). A busy host's scheduling pauses the
  // line for tens of milliseconds, not for half a second.
  static constexpr int replyLineWaitMs = 500;

  // How the text now arriving is read: as the adapter's bridge says.
  using Reading = UartBridge::Reading;

  explicit ReceiveFraming(AdapterWindow& window);

  void COMPort_DataAvailable();
  void pollTimer_Action();

  // Forgets every byte held and stops the timer: a connection ends or
  // begins, and nothing of the old one may reach the new one.
  void reset();
  // A command's wait has reached a bound: the complete lines of the
  // adapter's replies received so far, read or still in the port, are
  // delivered now, without waiting for the line to go quiet, so that a reply
  // that came while the window was busy answers its command before that is
  // given up. Within the limits of every delivery: at most
  // deliveryLimitBytes now, the rest from the event loop; and more than
  // replyLimitBytes is dropped and its command given up, as text that grows
  // so. What follows the last line ending waits as before. Nothing while
  // the bridge's traffic is read.
  void catchUp();

  // Length of the text at the last look; 0 after each delivery.
  qint64 lookAheadLength() const { return lookAheadLength_; }
  // Read but not yet delivered.
  QByteArray resp() const { return resp_; }

  // Every line ending to CR LF, then the first CR LF removed: the form of a
  // reply. (Bridge traffic is delivered as it came.)
  static QString frame(const QByteArray& bytes);
  // How many bytes at the end of `bytes` wait for what follows: in a reply
  // everything after its last line ending; in bridge traffic an incomplete
  // UTF-8 character, a CR, a backslash or an escaped "\n", and while the
  // stop awaits its answer also what may be that answer ("-", "-O", "-OK",
  // "-OK" and its line ending, ...).
  static qsizetype heldTail(const QByteArray& bytes, Reading reading);
  // How many bytes at the end of `bytes` begin a UTF-8 character whose
  // other bytes have not come yet (0 to 3).
  static qsizetype unfinishedCharacter(const QByteArray& bytes);
  // Where a forced delivery of bridge traffic may end within the first
  // `limit` bytes (all of them by default): after the last line ending,
  // never between CR and LF nor, while the stop awaits its answer, right
  // after what may be it; else before the held tail. 0 when no such place
  // exists yet.
  static qsizetype forcedCut(const QByteArray& bytes, qsizetype limit = -1,
                             Reading reading = Reading::bridge);
  // Where the first line of `bytes` from `from` on ends (after its line
  // ending, CR LF whole), or -1 while it has not ended or its CR may yet be
  // followed by an LF.
  static qsizetype lineEnd(const QByteArray& bytes, qsizetype from = 0);

  // The GUI thread's sleep; tests may count or shorten it.
  std::function<void(int ms)> sleep;
  // How long a held tail waits at a pause; tests and the fuzzer may
  // shorten them.
  int heldTailWaitMs = heldTailMs;
  int replyTailWaitMs = replyLineWaitMs;

 private:
  using Clock = std::chrono::steady_clock;

  Reading reading() const;
  bool bridgeTraffic() const { return reading() != Reading::reply; }
  // The reply that opens the bridge has reached its line ending: it goes
  // now, and what follows is read as the bridge's. True when it went.
  bool deliverBridgeOpeningReply();
  // The text now holds `length` bytes, more or fewer than at the last look.
  void grew(qint64 length);
  // What to do about text that keeps growing; false to go on waiting.
  bool actOnGrowth(qint64 length);
  // Moves up to `maxBytes` from the port's buffer behind the held text.
  void take(qint64 maxBytes);
  // Takes the first `n` held bytes off for delivery; *at gets the place of
  // the first in everything the port received.
  QByteArray cutFront(qsizetype n, quint64* at);
  void deliverAtPause();
  void forceDelivery();
  void dropRunawayText();
  // Hands `bytes`, whose first byte is at `start` in everything the port
  // received, to the dispatcher. `endsAtQuiet`: they were delivered because
  // the line went quiet, and no byte received follows them.
  void dispatch(const QByteArray& bytes, quint64 start, bool endsAtQuiet);

  AdapterWindow& window_;
  QByteArray resp_;
  // Place of resp_'s first byte in everything the port received.
  quint64 respStart_ = 0;
  qint64 lookAheadLength_ = 0;
  // First look at the text not yet delivered.
  std::optional<Clock::time_point> growingSince_;
  // Since when a held tail has waited for what follows.
  std::optional<Clock::time_point> tailSince_;
  // What the reply delivered last may still get after a pause, and where
  // it would stand in everything the port received.
  enum class Owed { nothing, lineFeed, restOfLine };
  struct OwedRest {
    quint64 at = 0;
    Owed what = Owed::nothing;
  };
  OwedRest owed_;
  // What a reply that ends `bytes` (first byte at `start`) may still get.
  static OwedRest owedAfter(const QByteArray& bytes, quint64 start);
  // How many first bytes of `bytes` are that rest: the LF of its CR; or,
  // of a reply that went before its line ending, its line's rest with the
  // line ending (only that line ending in the bridge, which nothing but a
  // whole "-OK" opens). A "-" begins the next reply instead.
  static qsizetype restOfReply(const QByteArray& bytes, Owed what, bool bridge);
};
