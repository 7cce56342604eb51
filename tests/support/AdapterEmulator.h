#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "Patience.h"

namespace testsupport {

// A Zeru adapter on the far side of a pseudo-terminal. The application opens
// portPath() like any serial port. Commands are LF-ended lines, replies end
// in CR LF. While the UART bridge runs, every byte goes to the target
// unanswered, command lines too, until "+++UART0" ends it: the one command
// the adapter answers then. It leaves the bridge when it gets round to the
// stop (a held or late answer keeps it bridging until then), and from then
// on the target's text no longer reaches the application. Settings may be
// changed from the test thread at any time; the emulator answers from a
// thread of its own.
class AdapterEmulator {
 public:
  // What to do with a command that starts with a given text.
  static constexpr int untilReleased = -1;
  // Given by name, as far as a rule needs (Rule{.kind = Rule::Fail,
  // .times = 1}); the rest keep their defaults. Every member has one, so
  // that an initializer may leave any of them out.
  struct Rule {
    enum Kind { Reply, Fail, Silent };
    Kind kind = Reply;
    QString reply{};           // for Reply: the reply line (without CR LF); empty = normal reply
    int delayMs = 0;           // wait before answering
    int pieces = 1;            // write the reply in this many pieces...
    int pieceGapMs = 0;        // ...this far apart
    int pauseAfterBytes = -1;  // or pause once, after this many bytes...
    int pauseMs = 0;           // ...for this long (untilReleased: until releaseHeldReply())
    int times = -1;            // how many commands the rule applies to (-1: all)
  };

  AdapterEmulator();
  ~AdapterEmulator();
  AdapterEmulator(const AdapterEmulator&) = delete;
  AdapterEmulator& operator=(const AdapterEmulator&) = delete;

  QString portPath() const { return portPath_; }

  void setRule(const QString& commandPrefix, const Rule& rule);
  void failCommand(const QString& prefix) { setRule(prefix, Rule{.kind = Rule::Fail}); }
  void silenceCommand(const QString& prefix) { setRule(prefix, Rule{.kind = Rule::Silent}); }
  void clearRules();

  // Adapter state the replies report.
  void setCommandSetVersion(const QString& v);
  void setMode(const QString& m);
  QString mode() const;
  // Devices on the I2C bus, as 8-bit addresses "0xA0"; a whole-bus scan
  // answers one line per device, then "-I2C0 SCAN OK", with `gapMs` between
  // the lines and, when `splitMs` is set, a pause of that long in the
  // middle of each line.
  void setI2CDevices(const QStringList& addresses, int gapMs = 0, int splitMs = 0);
  // Each "IOn VALUE ?" answers the next number of a counter.
  void setCountingValues(bool on);
  // The serial number "+ID ?" answers with ("-ID <serial>").
  void setSerialNumber(const QString& serial);
  bool bridgeOpen() const;
  // The adapter bridges from now on, as one left so by an earlier session
  // whose stop never came: what it is sent goes to the target, up to the
  // next "+++UART0".
  void startBridging();
  // What the I2C targets were sent, one entry per transaction or
  // write-then-read: "0xA0: 01 02" (address as started, bytes in hex). A
  // START within an open transaction (a repeated start) or a read ("I2C0
  // REQ") cuts it, its bytes reaching no target; a write outside a
  // transaction is answered "-NG".
  QStringList i2cWrites() const;

  // Command lines received, in order (bridge bytes are not in it).
  QStringList commands() const;
  // Bridge bytes received from the application.
  QByteArray bridgeReceived() const;
  // Waits until at least n command lines have arrived.
  bool waitForCommands(int n, int timeoutMs = patienceMs) const;
  // Times the application wrote more while a command still awaited its
  // reply (seen just before the reply goes out).
  int commandsWhileAwaitingReply() const;
  // Command lines dealt with: answered, or left unanswered by their rule.
  // Each is in commands() before its answer goes out.
  int commandsAnswered() const { return answered_; }
  // Bytes written to the application so far.
  quint64 bytesWritten() const { return written_; }

  // Bytes to the application, as they are (bridge traffic, stray text).
  void send(const QByteArray& bytes);
  // Closes the far side: the application sees its port go away.
  void unplug();
  // Descriptors this process holds open on the port (as /proc/self/fd
  // links to portPath()), the emulator's own end of the pseudo-terminal
  // aside: 0 once the application has let go of the port.
  int applicationDescriptors() const;

  // A target talking through the bridge without pause: `pattern` over and
  // over, `bytesPerTick` bytes every `tickMs` for `durationMs`, from a thread
  // of its own. Pieces are cut by byte count, inside UTF-8 characters too.
  // The bridge's stop ends it, before its answer. Started while the adapter
  // does not bridge, it is text the adapter itself sends (a reply that
  // trickles in, say).
  void startStream(const QByteArray& pattern, int bytesPerTick, int tickMs, int durationMs);
  // The same stream, begun by the next "UART0 BEGIN" right after its "-OK",
  // as a target that is already talking when the bridge opens.
  void streamWhenBridgeBegins(const QByteArray& pattern, int bytesPerTick, int tickMs, int durationMs);
  // Ends a running stream early and waits for its thread.
  void stopStream();
  bool streaming() const;
  // Every byte the stream has written so far.
  QByteArray streamed() const;

  // The target's text at chosen moments: each text `afterMs` after the
  // adapter passes the target bytes holding `trigger` (say "+LED"), or,
  // for the trigger "+++UART0", after the bridge's stop reaches the
  // adapter. Once. Text due after the adapter has left the bridge is lost,
  // as the target's text is then.
  void targetPrints(const QByteArray& trigger, const QList<QPair<int, QByteArray>>& texts);

  // The reply to the next command starting with `prefix` waits until
  // releaseHeldReply(); replyHeld() tells when it is being held (this, or
  // a reply paused halfway by its rule). For the bridge's stop ("+++UART0"),
  // the adapter bridges on meanwhile. A rule's delay for the stop works
  // alike.
  void holdReply(const QString& prefix);
  bool replyHeld() const;
  void releaseHeldReply();

  // A whole-bus scan answers only its first `lines` device lines and then
  // nothing more (-1: the whole scan).
  void stopScanAfter(int lines);
  // A whole-bus scan answers its first `lines` device lines, then waits for
  // releaseHeldReply() before the rest (-1: no wait). Commands that come
  // meanwhile are answered after the scan, as the adapter would. Each scan
  // waits so, the next one for a release of its own; set again while a scan
  // waits, it says where that scan waits next.
  void pauseScanAfter(int lines);

 private:
  void run();
  void handleLine(const QString& line);
  QString normalReply(const QString& line);
  void answer(const QString& reply, const Rule& rule);
  void writeAll(const QByteArray& bytes);
  // Waits for releaseHeldReply(), which it uses up: a later hold waits for
  // a release of its own.
  void waitForRelease();
  bool takeRule(const QString& line, Rule* rule);
  void holdIfAsked(const QString& line);
  // The bridge's stop has come: answers it, as the rules say.
  void stopBridge();
  // Schedules the target's text of the scripts that `trigger` now.
  void startScripts(bool stopReached);
  // Writes the target's scheduled text when it falls due.
  void runTarget();

  int master_ = -1;
  int slave_ = -1;
  int wakeFd_ = -1;
  QString portPath_;
  std::thread thread_;
  std::atomic<bool> quit_{false};
  std::atomic<int> answered_{0};
  std::atomic<quint64> written_{0};

  mutable std::mutex mutex_;
  mutable std::condition_variable received_;
  QList<QPair<QString, Rule>> rules_;
  QStringList commands_;
  QByteArray bridgeIn_;
  QByteArray pending_;
  bool bridge_ = false;
  int overlapped_ = 0;
  QString cmdVersion_ = QStringLiteral("5");
  QString fwVersion_ = QStringLiteral("1.2.0");
  QString hwVersion_ = QStringLiteral("1.0");
  QString serialNumber_ = QStringLiteral("ZR000001");
  QString mode_ = QStringLiteral("IO");
  QStringList i2cDevices_;
  int scanGapMs_ = 0;
  int scanSplitMs_ = 0;
  bool counting_ = false;
  qint64 counter_ = 0;
  QString pinMode_[5] = {"DIN", "DIN", "DIN", "DIN", "DIN"};
  QString pinValue_[5] = {"LOW", "LOW", "LOW", "LOW", "LOW"};
  qint64 i2cClockHz_ = 400000;
  bool pullUps_ = true;
  QString uartBaud_ = QStringLiteral("9600");
  QString uartDataBits_ = QStringLiteral("8");
  QString uartParity_ = QStringLiteral("NONE");
  QString uartStopBits_ = QStringLiteral("1");
  QString spiOrder_ = QStringLiteral("MSBFIRST");
  qint64 spiClockHz_ = 24000000;
  QString spiMode_ = QStringLiteral("0");
  QString spiBits_ = QStringLiteral("8");
  // The adapter's byte buffer, zeros where nothing was loaded.
  QByteArray buffer_ = QByteArray(256, '\0');
  QString i2cTarget_;
  QByteArray i2cPending_;
  QStringList i2cWrites_;

  // Stream, held reply and stopping scan.
  std::thread streamThread_;
  std::atomic<bool> streamStop_{false};
  std::atomic<bool> streaming_{false};
  QByteArray streamed_;
  struct Stream {
    QByteArray pattern;
    int bytesPerTick = 0, tickMs = 0, durationMs = 0;
  };
  std::optional<Stream> streamOnBegin_;
  QString holdPrefix_;
  bool holding_ = false;
  bool released_ = false;
  mutable std::condition_variable holdChanged_;
  int scanStopAfter_ = -1;
  int scanPauseAfter_ = -1;

  // The target's scripted text.
  struct Script {
    QByteArray trigger;
    QList<QPair<int, QByteArray>> texts;
    qsizetype from = 0;  // what passed to the target before it was armed cannot trigger it
  };
  QList<Script> scripts_;
  std::multimap<std::chrono::steady_clock::time_point, QByteArray> targetText_;
  std::condition_variable targetChanged_;
  std::thread targetThread_;
};

}  // namespace testsupport
