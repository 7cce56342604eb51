// I2C clock, pull-ups and bus scan: the commands and the handlers of their replies.
#include <QRegularExpression>

#include "app/App.h"
#include "platform/Seams.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReplyHandlers.h"
#include "protocol/ReplyText.h"
#include "protocol/SerialQueue.h"
#include "protocol/TavriHostAdapter.h"

namespace st = tavriSerialCommManagerState;
using replytext::contains;
using replytext::equals;
using replytext::holds;
using replytext::NG;
using replytext::OK;

namespace {

const QString pullUpText = QStringLiteral(
    "Cannot scan I2C Bus at this time, SCL & SDA aren't pulled up! Please check for the presence of "
    "external pullup resistors, or enable the internal pull up resistors and try again.");



void clockReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (equals(text, NG)) return logLine("receiveSerial: Failed to GetI2CFrequency");
  const std::optional<int> hz =
      replytext::isValueReply(text, c.cmd) ? replytext::parsedIntFrom(text, 11) : std::nullopt;
  if (!hz) return logUnexpectedReply(c, text);
  a.i2c0FreqKHz = *hz / 1000;
  w.updateI2CPanel(QStringLiteral("CLK"), static_cast<int>(a.i2c0FreqKHz));
}

void clockSetReply(tavriHostAdapter& a, const QString& text, AdapterWindow&, const serialCommand&) {
  if (equals(text, NG)) return logLine("receiveSerial: Failed to SetI2CFrequency");
  a.getI2CFrequencyKHz();
}

void pullReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (equals(text, NG)) return logLine("receiveSerial: Failed to GetI2CPullUps");
  if (equals(text, QStringLiteral("-I2C0 PULL DISABLED"))) {
    a.i2c0PullEnabled = 0;
    w.updateI2CPanel(QStringLiteral("PULL"), 0);
  } else if (equals(text, QStringLiteral("-I2C0 PULL ENABLED"))) {
    a.i2c0PullEnabled = 1;
    w.updateI2CPanel(QStringLiteral("PULL"), 1);
  } else {
    logUnexpectedReply(c, text);
  }
}

void pullSetReply(tavriHostAdapter& a, const QString& text, AdapterWindow&, const serialCommand& c) {
  if (equals(text, NG)) return logLine("receiveSerial: Failed to SetI2CPullUps");
  if (equals(text, OK)) return a.getI2CPullUps();
  logUnexpectedReply(c, text);
}

void scanAddressReply(tavriHostAdapter&, const QString& text, AdapterWindow& w, const serialCommand& c) {
  if (equals(text, NG)) {
    w.disableI2CTargetGroups();
    logLine("receiveSerial: Failed to scanI2CTargetAddress");
    seams::MsgBox(pullUpText);
  } else if (contains(text, QStringLiteral("NG"))) {
    w.disableI2CTargetGroups();
    logLine("receiveSerial: scanI2CTargetAddress NG");
    seams::MsgBox(QStringLiteral("Target Device not found"));
    w.updateI2CPanel(QStringLiteral("SCAN"), 0);
  } else if (contains(text, QStringLiteral("OK"))) {
    logLine("receiveSerial: scanI2CTargetAddress OK");
    w.updateI2CPanel(QStringLiteral("SCAN"), 1);
  } else {
    logUnexpectedReply(c, text);
  }
}

// A found device as the adapter writes it: "0x" and two hexadecimal digits.
bool isScanAddress(const QString& text) {
  static const QRegularExpression address(QStringLiteral("^0x[0-9a-f]{2}$"),
                                          QRegularExpression::CaseInsensitiveOption);
  return address.match(text).hasMatch();
}

void scanBusReply(tavriHostAdapter& a, const QString& text, AdapterWindow& w, const serialCommand& c) {
  a.beginScanList(c);
  const QString marker = QStringLiteral("-I2C0");
  const QStringList pieces = text.split(marker, Qt::KeepEmptyParts, Qt::CaseInsensitive);
  if (equals(text, NG)) {
    w.disableI2CTargetGroups();
    logLine("receiveSerial: Failed to scanI2CEntireBus");
    seams::MsgBox(pullUpText);
  }
  if (pieces.size() < 2) return;
  bool finished = false;
  for (const QString& piece : pieces) {
    if (holds(piece, NG)) {
      logLine("receiveSerial: Failed to scanI2CEntireBus");
    } else if (holds(piece, QStringLiteral("SCAN OK"))) {
      finished = true;
      w.updateI2CPanel(QStringLiteral("SCANCOMPLETE"), 1);
    } else if (holds(piece, QStringLiteral("OK"))) {
      const QString address = piece.mid(6, 4);
      // A garbled line adds no half-read address to the results.
      if (!isScanAddress(address)) {
        logUnexpectedReply(c, QStringLiteral("-I2C0") + piece);
        continue;
      }
      // The handler may run again, nested, while the page shows a window.
      if (!a.scanDeviceList) a.scanDeviceList = QStringList();
      a.scanDeviceList->append(address);
    }
  }
  if (!finished) w.updateI2CPanel(QStringLiteral("SCANNING"), static_cast<int>(pieces.size()) - 2);
}

}  // namespace

namespace {

// A whole-bus scan that ended without its end: no target is picked, and the
// user is told why.
void scanEndedUnfinished(AdapterWindow& w, const QString& why) {
  // As at an unplug: the progress window goes, so the message is not left
  // behind a modal window that nothing will close, and the next scan opens
  // a window of its own.
  w.forgetI2CScanProgressWindow();
  w.disableI2CTargetGroups();
  logLine("receiveSerial: Failed to scanI2CEntireBus");
  seams::MsgBox(why);
}

}  // namespace

void i2cScanStoppedHalfway(tavriHostAdapter&, AdapterWindow& w) {
  scanEndedUnfinished(w, QStringLiteral("The I2C bus scan stopped before it was complete. Please scan again."));
}

void i2cScanNeverAnswered(AdapterWindow& w, const serialCommand& c) {
  // Its lines, should they come after all, are an earlier exchange's.
  if (c.cmdEnum == st::scanI2CEntireBus)
    return scanEndedUnfinished(w, QStringLiteral("The I2C bus scan got no answer from the adapter. Please scan again."));
  if (c.cmdEnum != st::scanI2CTargetAddress) return;
  // Whether the target is there is not known: it is not offered as found.
  w.disableI2CTargetGroups();
  logLine("receiveSerial: scanI2CTargetAddress unanswered");
  seams::MsgBox(QStringLiteral("The scan for the target device got no answer from the adapter. Please scan again."));
}

void tavriHostAdapter::beginScanList(const serialCommand& scan) {
  if (scanListOf_.lock().get() == &scan) return;
  // A record not held by a queue (a test's) cannot be told apart later.
  const std::shared_ptr<const serialCommand> held = scan.weak_from_this().lock();
  if (!held) return;
  scanListOf_ = std::const_pointer_cast<serialCommand>(held);
  scanDeviceList = QStringList();
}

ReplyHandler i2cSettingsReplyHandler(int state) {
  switch (state) {
    case st::getI2CFrequency: return clockReply;
    case st::setI2CFrequency: return clockSetReply;
    case st::getI2CPullUps: return pullReply;
    case st::setI2CPullUps: return pullSetReply;
    case st::scanI2CTargetAddress: return scanAddressReply;
    case st::scanI2CEntireBus: return scanBusReply;
    default: return nullptr;
  }
}

void tavriHostAdapter::getI2CFrequencyKHz() { sendSerial(QStringLiteral("I2C0 CLK ?"), st::getI2CFrequency); }

bool tavriHostAdapter::setI2CFrequencyKHz(qint64 kHz) {
  return sendSerial(QStringLiteral("I2C0 CLK ") + QString::number(kHz) + QStringLiteral("000"),
                    st::setI2CFrequency) != nullptr;
}

void tavriHostAdapter::getI2CPullUps() { sendSerial(QStringLiteral("I2C0 PULL ?"), st::getI2CPullUps); }

bool tavriHostAdapter::setI2CPullUps(const QString& word) {
  return sendSerial(QStringLiteral("I2C0 PULL ") + word, st::setI2CPullUps) != nullptr;
}

void tavriHostAdapter::scanI2C(const QString& address) {
  if (address.isEmpty()) {
    // A scan still running keeps its list to its end; this scan's list
    // then begins with its own first line.
    const SerialCommandPtr earlier = scanListOf_.lock();
    AdapterWindow* window = AdapterWindow::mainWindow();
    const bool earlierRuns = earlier && window && window->commandQueue().contains(earlier);
    const SerialCommandPtr scan = sendSerial(QStringLiteral("I2C0 SCAN"), st::scanI2CEntireBus);
    // A scan that was not sent leaves the last one's list as it was.
    if (!scan || earlierRuns) return;
    scanDeviceList = QStringList();
    scanListOf_ = scan;
  } else {
    sendSerial(QStringLiteral("I2C0 SCAN ") + address, st::scanI2CTargetAddress);
  }
}
