#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "protocol/CommandSequence.h"
#include "protocol/ReplyMatching.h"
#include "protocol/ReplyWait.h"
#include "protocol/SerialCommand.h"
#include "protocol/SentModeSwitch.h"
#include "protocol/SerialQueue.h"
#include "protocol/UartBridge.h"
#include "protocol/Underway.h"

class AdapterWindow;
class SerialPort;
class ReplyWaitTimer;

// One adapter as the application sees it: identity, the port it talks
// through, what it last reported, the running sequence and its UART bridge.
// Always held by std::shared_ptr: the dispatcher keeps its adapter alive for
// a whole dispatch even when a handler rebuilds the device list. Made and
// used on the GUI thread; the sender thread only writes through `usb`,
// starts the write time-out and asks the bridge what a command does (and
// when its stop was queued).
class tavriHostAdapter : public std::enable_shared_from_this<tavriHostAdapter>, private UartBridge::Host {
 public:
  enum ioPinOpMode : qint64 { unassigned = 0, DIN = 1, DOUT = 2, PWM = 3, AIN = 4, AOUT = 5 };

  static std::shared_ptr<tavriHostAdapter> create(const QString& port, const QString& serial, qint64 pid,
                                                  bool isHid);
  ~tavriHostAdapter();

  // Binds the port control, selects the system port named `port` and opens
  // it; true when the adapter's port is open. When the system no longer
  // lists that port, nothing is opened and the result is false. A port that
  // does not open is reported to the user with the system's reason.
  bool connect(SerialPort& control);
  // The exchange that follows connect got no answer at all (an adapter
  // that still passes its UART through, say): the window goes back to its
  // disconnected layout, the port closed, and the user is told that the
  // adapter did not answer. Nothing when the port has closed meanwhile (an
  // unplug, or Disconnect): that has been told, or was the user's.
  void noAnswerAfterConnect(AdapterWindow& window);
  // Opens the port if needed and queues the command in `room`; returns it,
  // or null when it was not queued. A port that does not open is reported
  // as by connect, a queue without room for it by queueOrTell. While
  // queueTogether builds an action, an ordinary command joins that action
  // instead and the result is null: nothing is queued until the action is
  // whole, so no caller may take it for sent (what follows its queueing
  // goes in onQueued).
  SerialCommandPtr sendSerial(const QString& text, int state, QueueRoom room = QueueRoom::ordinary);
  // The commands that `build` sends go into the queue together or not at
  // all: true when they were queued. `what` names the action for the user
  // when the queue has no room for it ("the SPI transfer"). A port that
  // does not open is told once the action has been given up, so that what
  // is sent while the user reads why goes on its own. Within another such
  // action, they go with that one and the result is false: nothing is
  // queued yet.
  bool queueTogether(const QString& what, const std::function<void()>& build);
  // What follows the queueing of what was just sent (a page shown as the
  // adapter will have it): within an action, run once the whole action has
  // been queued (nested actions add to the outermost), never when it is
  // not; outside one, run at once when what was sent last was queued.
  // True when it ran now.
  bool onQueued(std::function<void()> then);
  // Queues `commands` whole, or tells the user that `what` was not sent
  // because too many commands wait (with a debug line), and what makes
  // room: the one place that does. A refusal whose box is open right now
  // (a key held down on a button) is only logged. False when nothing was
  // queued.
  static bool queueOrTell(const QList<SerialCommandPtr>& commands, const QString& what);
  // What `adapter` does with a command written now, as its bridge lets it
  // pass: the one rule the sender and the queue's room go by (the plain
  // rule without an adapter). Safe from any thread while `adapter` lives.
  static serialQueue::PassageOf passageOf(const tavriHostAdapter* adapter);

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
  // disconnect. The final command goes next, whatever waits: the GUI thread
  // sleeps meanwhile and could read no reply, so a command awaiting its
  // reply (a running scan too) is given up, on purpose, once the final
  // command is queued, and the commands not yet written are dropped, for
  // nothing of them applies to an adapter that restarts. A final command
  // not queued (the port did not open; nothing waiting is dropped or given
  // up then), or still not written after the wait, is told to the user; the
  // adapter stays connected and the result is false.
  // A HID adapter or bootloader only runs the window's.
  bool disconnect(const QString& finalCommand, AdapterWindow& window);
  static constexpr int finalCommandWaitMs = 1000;
  // The GUI thread's sleep after a final command; tests may shorten it.
  std::function<void(int ms)> sleep;

  // The reply dispatcher: one call per framed delivery, on the GUI thread.
  void receiveSerial(const QString& text, AdapterWindow& window);

  // The wait of a sent command for its reply, from its write to its end:
  // its bounds, and what decides when it is given up, are ReplyWait's
  // (protocol/ReplyWait.h); the record of the sent head's wait, and the
  // timer at its deadline, are ReplyWaitTimer's. The sender starts it after
  // writing `command`; `receivedMark` is the port's received-byte count
  // before the write. Safe from the sender thread. Text arriving does not end it: it ends
  // when the command leaves the queue (answered, given up, flushed).
  void startReplyWait(const SerialCommandPtr& command, quint64 receivedMark);
  // `command`, which awaits a reply, could not be written: nothing can
  // answer it, so it is given up at once (on the GUI thread). Safe from the
  // sender thread.
  void notWritten(const SerialCommandPtr& command);
  // Ends any wait kept: nothing of the connection is waited for any more.
  void endReplyWait();
  // The deadline of the wait of `command` has come (on the GUI thread).
  // Nothing when it is no longer the sent head. Otherwise every complete
  // reply line received so far is delivered first (ReceiveFraming::catchUp),
  // so that a reply that came while the window was busy answers it; then
  // the wait is brought up to date (what has come through the port, whether
  // it is still open), and the command is given up when the clock has
  // reached its deadline (replyDeadline), else the time-out is armed again
  // there.
  void writeTimeout(const SerialCommandPtr& command);
  // The sent head `command` has had part of its reply and waits for the
  // rest: it is given up if no further part comes within stallLimitMs
  // (through a closed port, replyBeginWaitMs), whatever else arrives.
  void awaitRestOfReply(const SerialCommandPtr& command);
  // The port was closed under a command that waits for its reply: nothing
  // more can come, so its wait (a scan's too) ends replyBeginWaitMs later.
  void portClosed();
  // Gives up on `command` if it is still the sent head: the next command may
  // go out, a sequence waiting for it ends (or goes on to close what it
  // opened on the bus), a scan that had begun is reported as stopped halfway
  // and a transfer as failed (replyNeverCame), unless it ends on purpose
  // (endsOnPurpose), when nothing is told. Its wait ends with it. Nothing
  // happens when it is no longer the sent head.
  void giveUp(const SerialCommandPtr& command);

  // ---- what is under way (protocol/Underway.h) ----
  // What is under way on this adapter now, from the press that asked for it
  // to its end.
  UnderwaySet underway() const;
  // Something under way began or ended: the window shows what now is, when
  // this is its adapter.
  void underwayChanged();
  // The user's own ending of the connection (Disconnect, Reset, Bootloader,
  // the reboot of a firmware update) runs from now until the window has
  // disconnected, or until it failed and the adapter stays connected.
  void userEndingBegins();
  // It failed: the window shows what is under way now.
  void userEndingOver();
  // The window has disconnected: it is over, and the window, which shows
  // nothing under way once disconnected, is not told.
  void userEndingDisconnected();
  // Whether what ends now ends on purpose, and is told nothing: the user's
  // own ending (above, or an Exit that follows an action) is under way, or
  // the port is closed (the user's disconnect, or an unplug, told already).
  // The one notion every end of a command, a scan, a transfer or a sequence
  // goes by; an end the user did not ask for is told once.
  bool endsOnPurpose() const;
  // The user's disconnect lets go of the port only once the bus transaction
  // the adapter has open (the buffered write past its START) has been
  // closed: true when one is open, and then its END goes next, after the
  // answer to the step that awaits one, and every other command waiting is
  // withdrawn, so the queue drains once END has been answered or given up.
  // False when none is open: a running sequence has then ended on purpose.
  bool closesBusTransactionFirst();
  // Exit asked while an action's commands are on their way (or after the
  // action that waited for the bridge's stop): `quit` runs once the queue
  // has drained, every command answered or given up. Asked again while it
  // waits, nothing changes: the first wait stands.
  void exitOnceIdle(std::function<void()> quit);
  // Whether a command of `state` may be queued now: while the user's ending
  // runs only its final command may, and while an action waits for the
  // bridge's stop only the stop. Every command the window sends passes here
  // (sendSerial), whatever control sent it. An Exit that waits holds
  // nothing back here: what the action it waits for sends on as its
  // answers come must go, or the action would never end; its controls are
  // withdrawn, so nothing else is sent.
  bool admits(int state) const;
  // The target's text through the bridge: to the traffic view.
  void receiveTraffic(const QString& text, AdapterWindow& window);
  int repliesGivenUp() const { return repliesGivenUp_; }
  // The wait for a whole-bus scan's next line (ReplyWait::scanStallMs; tests
  // shorten it).
  std::atomic<int> stallLimitMs{ReplyWait::scanStallMs};

  // How many leading bytes of a delivery cannot be the reply of the command
  // at the head of the queue: those that arrived before it was written
  // (`start` is the first byte's place in everything the port received),
  // then the lines that cannot be its reply (ReplyMatching.h).
  qsizetype unclaimedLead(const QByteArray& bytes, quint64 start, AdapterWindow& window);
  // Text that is no reply of the head, read while the bridge is closed:
  // traced and dropped. The sent head goes on waiting for its own reply to
  // begin from now on, counting what came after `end` (the text's end in
  // everything the port received) as that reply begun
  // (ReplyWait::textSetAside).
  void receiveUnclaimed(const QString& text, quint64 end, AdapterWindow& window);

  // Device, operating-mode and IO-pin commands. The settings (here and
  // below) tell whether they were queued.
  void setOperationMode(const QString& mode);
  // The mode switch of the mode buttons and of their action after the
  // bridge's stop: the mode command and, for SPI, the queries of the SPI
  // settings and the chip select, queued together or not at all.
  bool switchOperationMode(const QString& mode);
  // The query of the adapter's mode; returns it, null when not queued.
  SerialCommandPtr getOperationMode();
  // The adapter answered the mode switch, and `query` (null: not queued)
  // asks the mode it is in now: its answer ends the switch.
  void modeSwitchAnswered(const SerialCommandPtr& query);
  bool setLEDRGB(qint64 red, qint64 green, qint64 blue);
  // The levels as one text ("255 0 16"), sent as setLEDRGB sends them; it
  // alone of the settings tells nothing: the result is always false.
  bool setLED(const QString& text);
  bool setIOpinOpMode(qint64 pin, const QString& mode);
  void getIOpinOpMode(qint64 pin);
  bool setIOpinValue(qint64 pin, const QString& value);
  void getIOpinValue(qint64 pin);
  bool setIOpinPWMFreq(qint64 pin, qint64 frequency);

  // I2C settings and bus scan.
  void getI2CFrequencyKHz();
  bool setI2CFrequencyKHz(qint64 kHz);
  void getI2CPullUps();
  bool setI2CPullUps(const QString& word);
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
  bool setSPIBitOrder(const QString& order);
  bool setSPIFrequencyKHz(qint64 kHz);
  // Applies the chip-select settings shown on the SPI page (on older
  // firmware the pin's mode and level, one action), and once they are
  // queued shows the pin on the IO page as the chip select.
  bool setSPIChipSelectPin();

  // UART settings and the bridge.
  void getUartBaudRate();
  void getUARTDataBits();
  void getUARTParity();
  void getUartStopBits();
  bool setUartBaudRate(qint64 rate);
  // The UART bridge, as the adapter runs it.
  UartBridge& bridge() { return bridge_; }
  const UartBridge& bridge() const { return bridge_; }
  // The bridge runs on the adapter as far as is known: the target gets
  // everything but the bridge's stop.
  bool uart0BridgeOpen() const { return bridge_.adapterBridging(); }
  // The word of the action waiting for the bridge to stop; "NONE" when none.
  QString ActivateModeAfterUARTBridgeStop() const { return bridge_.pendingWord(); }
  // The connection has ended or begins: nothing of the old one applies, its
  // bridge or a mode switch it sent.
  void sessionEnded();

  // Fields, as the device list, the panels and the handlers use them.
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
  // The UART rate the adapter last reported; 0 while unknown (none
  // reported yet, or a new one sent since).
  qint64 uart0BaudRate = 0;
  qint64 uart0Databits = 0;
  QPointer<SerialPort> usb;

 private:
  tavriHostAdapter(const QString& port, const QString& serial, qint64 pid, bool isHid);

  QString cmdVersion = QStringLiteral("0");
  QString fwVersion = QStringLiteral("unknown");
  QString guid;
  QString hwVersion = QStringLiteral("unknown");
  std::unique_ptr<ReplyWaitTimer> replyWaitTimer_;
  // The action queueTogether is building: its commands so far, whether one
  // could not be sent (and the port's reason, when it did not open), and
  // what runs once it is queued.
  struct Together {
    QList<SerialCommandPtr> commands;
    bool failed = false;
    std::optional<QString> openError;
    std::vector<std::function<void()>> thens;
  };
  std::optional<Together> together_;
  // Whether what was sent last outside an action (a command, or an action
  // whole) went to the queue.
  bool lastQueued_ = false;
  int repliesGivenUp_ = 0;
  bool userEnding_ = false;
  bool exitFollows_ = false;
  // The whole-bus scan whose devices scanDeviceList holds.
  std::weak_ptr<serialCommand> scanListOf_;
  // A whole-bus scan given up: its lines that may still come.
  LateScanLines lateScanLines_;
  UartBridge bridge_{*this};
  SentModeSwitch modeSwitch_;

  // What the bridge needs of the adapter and the window.
  serialQueue* bridgeQueue() override;
  SerialCommandPtr queueBridgeCommand(const QString& text, int tag) override;
  void bridgeChanged() override;
  bool modeSwitchUnderway() const override { return modeSwitch_.underway(); }
  // Once the adapter has confirmed the stop, the action that waited for it.
  void performAfterStop(const UartBridge::Pending& pending) override;
};

using AdapterPtr = std::shared_ptr<tavriHostAdapter>;
