#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "protocol/CommandSequence.h"
#include "protocol/SerialCommand.h"

class AdapterWindow;
class SerialPort;
class WriteTimeout;

// One adapter as the application sees it: identity, the port it talks
// through, what it last reported, the running sequence and the UART-bridge
// state. Always held by std::shared_ptr: the dispatcher keeps its adapter
// alive for a whole dispatch even when a handler rebuilds the device list.
// Made and used on the GUI thread; the sender thread only writes through
// `usb` and schedules the write time-out.
class tavriHostAdapter : public std::enable_shared_from_this<tavriHostAdapter> {
 public:
  enum ioPinOpMode : qint64 { unassigned = 0, DIN = 1, DOUT = 2, PWM = 3, AIN = 4, AOUT = 5 };

  static constexpr int writeTimeoutMs = 500;
  // Text that arrived after a write but was not yet framed when its time-out
  // fell due is looked at again this much later (it may have gone with a
  // closed port).
  static constexpr int unframedTextWaitMs = 1000;
  // A whole-bus scan probes up to 128 addresses between two of its lines.
  // At the slowest clock the page sets (100 kHz) a probe takes a tenth of a
  // millisecond; a target stretching the clock, or lines that rise slowly
  // without pull-ups, make it longer. 250 ms for each address is far beyond
  // what a working bus takes, so a begun scan is given up only when no line
  // has come for 128 x 250 ms after the one before. Its first line it waits
  // for no longer than any reply (writeTimeoutMs): an adapter that does not
  // answer at all holds no later command back.
  static constexpr int scanStallMs = 128 * 250;

  static std::shared_ptr<tavriHostAdapter> create(const QString& port, const QString& serial, qint64 pid,
                                                  bool isHid);
  ~tavriHostAdapter();

  // Binds the port control, selects the system port named `port` and opens
  // it; true when the adapter's port is open. When the system no longer
  // lists that port, nothing is opened and the result is false. A port that
  // does not open is reported to the user with the system's reason.
  bool connect(SerialPort& control);
  // The exchange that follows connect got no answer at all (an adapter
  // that still passes its UART through, say): the user is told as of a
  // port that does not open, the port is closed and the window goes back
  // to its disconnected layout.
  void noAnswerAfterConnect(AdapterWindow& window);
  // Opens the port if needed and queues the command; returns it, or null
  // when it was not queued. A port that does not open is reported as by
  // connect.
  SerialCommandPtr sendSerial(const QString& text, int state);

  QString getCMDVersion() const { return cmdVersion; }
  QString getFWVersion() const { return fwVersion; }
  QString getHWVersion() const { return hwVersion; }
  void setCMDVersion(const QString& v);
  void setFWVersion(const QString& v) { fwVersion = v; }
  void setHWVersion(const QString& v) { hwVersion = v; }
  // The command-set version as a number: leading blanks skipped, 0 when the
  // text does not start with one (" 5" is 5, "5.1" is 5.1).
  double cmdVersionNumber() const;

  // Ends the connection: queues `finalCommand` ("+RESET", "+BTLDR") as the
  // last command when there is one and gives the sender a second to write
  // it, then puts the tabs in the disconnected state and runs the window's
  // disconnect. A running whole-bus scan is given up first, so that the
  // final command is not left behind it. Should the final command still not
  // have been written, the user is told and the adapter stays connected.
  // A HID adapter or bootloader only runs the window's.
  void disconnect(const QString& finalCommand, AdapterWindow& window);
  static constexpr int finalCommandWaitMs = 1000;
  // The GUI thread's sleep after a final command; tests may shorten it.
  std::function<void(int ms)> sleep;

  // The reply dispatcher: one call per framed delivery, on the GUI thread.
  void receiveSerial(const QString& text, AdapterWindow& window);

  // The write time-out, scheduled by the sender for `command` after writing
  // it; `receivedMark` is the port's received-byte count at that moment.
  // Every command waits writeTimeoutMs for its reply to begin. Safe from
  // the sender thread.
  void scheduleWriteTimeout(const SerialCommandPtr& command, quint64 receivedMark);
  void cancelWriteTimeout();
  bool writeTimeoutPending() const;
  // Gives up on `command` if it is still the sent head and nothing has been
  // received since `receivedMark`; if text came that has not been framed
  // yet, looks again unframedTextWaitMs later. Runs on the GUI thread.
  void writeTimeout(const SerialCommandPtr& command, quint64 receivedMark);
  // The sent head `command` has had part of its reply and waits for the
  // rest: it is given up if nothing more comes within stallLimitMs (on a
  // closed port, writeTimeoutMs).
  void awaitRestOfReply(const SerialCommandPtr& command);
  // `command`, which awaits a reply, could not be written: nothing can
  // answer it, so it is given up at once (on the GUI thread). Safe from the
  // sender thread.
  void notWritten(const SerialCommandPtr& command);
  // The port was closed under a command that waits for its reply: nothing
  // more can come, so its wait (a scan's too, or one whose beginning went
  // with the port) ends as a write time-out would.
  void portClosed();
  // Gives up on `command` if it is still the sent head: the next command may
  // go out, a sequence waiting for it ends, and a reply that had begun is
  // reported as stopped halfway, unless the user ended it on purpose
  // (`onPurpose`, or the port closed). Nothing happens when it is no
  // longer the sent head.
  void giveUp(const SerialCommandPtr& command, bool onPurpose = false);
  // Where the answer to the bridge's stop stands in a delivery of bridge
  // traffic: [first, end) with its line ending, or {-1, -1}. While the
  // bridge runs, the adapter answers "+++UART0" alone and passes everything
  // else to the target, so only the stop's answer is looked for, and only
  // in what was received after the stop was written. The target may print
  // "-OK" or "-NG" too, and the adapter may answer late; but once it has
  // left the bridge nothing of the target's comes any more, so its answer
  // is the last "-OK" or "-NG" before the line goes quiet: one that ends
  // a delivery made because the line went quiet (`endsAtQuiet`) with no
  // byte received after it, not even one that begins a character. Anything
  // before it is the target's. `start` is the delivery's place in
  // everything the port received. A stop given up unanswered may still be
  // answered late: while the bridge is open and it is the last stop sent, a
  // "-OK" found by the same rule in what came after it is that answer too
  // (lateStopAwaited).
  std::pair<qsizetype, qsizetype> bridgeReply(const QByteArray& bytes, quint64 start, bool endsAtQuiet,
                                              AdapterWindow& window) const;
  // Whether "+++UART0" is queued, or written and not yet answered or given
  // up: until it is answered, the adapter bridges on.
  bool bridgeStopOnItsWay() const;
  // Whether the adapter bridges as far as the window knows: the bridge is
  // open, or a stop is on its way.
  bool bridgeRunning() const { return uart0BridgeOpen || bridgeStopOnItsWay(); }
  // Whether the answer to a stop given up unanswered may still come: the
  // bridge is open and no later stop has been sent.
  bool lateStopAwaited() const { return uart0BridgeOpen && stopGivenUpAt_.has_value(); }
  // The target's text through the bridge: to the traffic view.
  void receiveTraffic(const QString& text, AdapterWindow& window);
  int writeTimeoutsGivenUp() const { return timeoutsGivenUp_; }
  // The wait for a whole-bus scan's next line (scanStallMs; tests shorten it).
  std::atomic<int> stallLimitMs{scanStallMs};

  // How many leading bytes of a delivery cannot be the reply of the command
  // at the head of the queue: those that arrived before it was written
  // (`start` is the first byte's place in everything the port received),
  // and lines of a whole-bus scan when the head is no scan (they are what
  // is left of a scan already given up).
  qsizetype unclaimedLead(const QByteArray& bytes, quint64 start, AdapterWindow& window);
  // Text that is no reply of the head, read while the bridge is closed:
  // traced and dropped. The sent head goes on waiting for its own reply,
  // under a time-out of its own again, which counts what came after `end`
  // (the text's end in everything the port received) as that reply begun.
  void receiveUnclaimed(const QString& text, quint64 end, AdapterWindow& window);

  // Device, operating-mode and IO-pin commands.
  void setOperationMode(const QString& mode);
  void getOperationMode();
  void setLEDRGB(qint64 red, qint64 green, qint64 blue);
  bool setLED(const QString& text);
  void setIOpinOpMode(qint64 pin, const QString& mode);
  void getIOpinOpMode(qint64 pin);
  void setIOpinValue(qint64 pin, const QString& value);
  void getIOpinValue(qint64 pin);
  void setIOpinPWMFreq(qint64 pin, qint64 frequency);

  // I2C settings and bus scan.
  void getI2CFrequencyKHz();
  void setI2CFrequencyKHz(qint64 kHz);
  void getI2CPullUps();
  void setI2CPullUps(const QString& word);
  void scanI2C(const QString& address);
  // `scan`'s reply has come: scanDeviceList holds that scan's devices
  // alone from now on (emptied when it is another scan's).
  void beginScanList(const serialCommand& scan);

  // I2C reads and writes.
  void requestBytesI2C(const QString& address, qint64 count);
  void readRegisterI2C(const QString& address, const QString& regHigh, const QString& regLow,
                       const QString& count, bool use16);
  void writeBytesI2C(const QString& address, const QString& bytes, bool repeatedStart);

  // SPI settings.
  void getSPIBitOrder();
  void getSPIFrequencyKHz();
  void getSPIMode();
  void getSPITXBits();
  void setSPIBitOrder(const QString& order);
  void setSPIFrequencyKHz(qint64 kHz);
  // Applies the chip-select settings shown on the SPI page.
  void setSPIChipSelectPin();

  // UART settings and the bridge.
  void getUartBaudRate();
  void getUARTDataBits();
  void getUARTParity();
  void getUartStopBits();
  void setUartBaudRate(qint64 rate);
  // The bridge-stop prelude's adapter half: keeps `word` as the action to
  // perform once the adapter confirms the stop, and queues "+++UART0",
  // unless a stop is on its way already: its answer performs the word.
  void stopUARTBridgeThen(const QString& word);
  // The adapter confirmed the stop: the bridge is closed and the pending
  // word's action runs.
  void uartBridgeStopped(AdapterWindow& window);
  // The stop ended without its "-OK": answered "-NG", or given up with no
  // answer (`givenUpAt`: where it was written in everything the port
  // received). The adapter bridges on as far as is known, and the page
  // shows it running again. The user must be able to leave all the same:
  // a pending Disconnect or Exit goes ahead; any other pending word is
  // dropped. Should the bridge not be open at all, the word runs as after
  // a stop that succeeded.
  void uartBridgeStopFailed(AdapterWindow& window, std::optional<quint64> givenUpAt);
  // `text` is the late answer to a stop given up (see bridgeReply): the
  // adapter has left the bridge, and the page shows it stopped. False, and
  // nothing changed, when it is not.
  bool lateStopAnswer(const QString& text, AdapterWindow& window);
  // `command` is answered by `reply`: where that opens or closes the
  // bridge, uart0BridgeOpen says so from now on. Run by the dispatcher
  // as it completes the command, under the queue's lock, so the sender
  // takes the next command knowing whether the adapter will answer it.
  void bridgeAnswered(const serialCommand& command, const QString& reply);

  // Fields, as the device list, the panels and the handlers use them.
  QString ActivateModeAfterUARTBridgeStop = QStringLiteral("NONE");
  std::shared_ptr<commandSequence> activeSequence;
  qint64 i2c0FreqKHz = 400;
  qint64 i2c0PullEnabled = 0;
  bool inBootloader = false;
  bool isHid = false;
  QString operationMode = QStringLiteral("None");
  qint64 pid = 0;
  qint64 pinOpModeIO0 = unassigned;
  qint64 pinOpModeIO1 = unassigned;
  qint64 pinOpModeIO2 = unassigned;
  qint64 pinOpModeIO3 = unassigned;
  qint64 pinOpModeIO4 = unassigned;
  // pinOpModeIO0 to pinOpModeIO4 by pin number; null outside 0 to 4.
  qint64* pinOpModeIO(qint64 pin);
  QString port;
  std::optional<QStringList> receivedBytesI2C;
  QString rxdResponses;
  std::optional<QStringList> scanDeviceList;
  std::optional<QStringList> sentBytesI2C;
  QString sentMessage = QStringLiteral("none");
  qint64 spi0FreqKHz = 0;
  qint64 spi0LSBFirst = 0;
  qint64 uart0BaudRate = 0;
  // The bridge runs on the adapter: set by its "-OK" to "UART0 BEGIN",
  // cleared by its answer to "+++UART0". The sender reads it to know
  // whether the adapter will answer a command.
  std::atomic<bool> uart0BridgeOpen{false};
  qint64 uart0Databits = 0;
  QPointer<SerialPort> usb;

 private:
  tavriHostAdapter(const QString& port, const QString& serial, qint64 pid, bool isHid);

  QString cmdVersion = QStringLiteral("0");
  QString fwVersion = QStringLiteral("unknown");
  QString guid;
  QString hwVersion = QStringLiteral("unknown");
  std::unique_ptr<WriteTimeout> writeTimeout_;
  int timeoutsGivenUp_ = 0;
  // The command whose reply has begun and whose rest is awaited.
  SerialCommandPtr awaitingRest_;
  // The whole-bus scan whose devices scanDeviceList holds.
  std::weak_ptr<serialCommand> scanListOf_;
  // Where the last stop sent, given up unanswered, was written (see
  // lateStopAwaited).
  std::optional<quint64> stopGivenUpAt_;
};

using AdapterPtr = std::shared_ptr<tavriHostAdapter>;
