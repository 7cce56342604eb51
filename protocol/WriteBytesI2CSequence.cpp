#include "protocol/WriteBytesI2CSequence.h"

#include <algorithm>
#include <utility>

#include "app/App.h"
#include "platform/Seams.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReplyText.h"
#include "protocol/SerialQueue.h"
#include "protocol/TavriHostAdapter.h"

namespace st = tavriSerialCommManagerState;

namespace {

QString hexAddress(qint64 value) { return QStringLiteral("0x") + QString::number(value, 16).toUpper(); }

// "0x" and hexadecimal digits, or a decimal number whose fraction is dropped.
qint64 addressValue(const QString& text) {
  const QString t = text.trimmed();
  if (replytext::startsWith(t, QStringLiteral("0x"))) return t.mid(2).toLongLong(nullptr, 16);
  return replytext::numberFrom(t, 1);
}

}  // namespace

std::shared_ptr<writeBytesI2CSequence> writeBytesI2CSequence::start(tavriHostAdapter& adapter, qint64 address,
                                                                     const QString& payload, bool repeatedStart) {
  if (adapter.activeSequence && adapter.activeSequence->inProgress()) {
    App::DebugLog(QStringLiteral("writeBytesI2C: refused, the previous exchange is still running"));
    seams::MsgBox(QStringLiteral("Please wait until the previous write has finished."));
    return nullptr;
  }
  // The count written from the buffer is the number of bytes loaded into it.
  const QStringList items = replytext::byteItems(payload);
  if (items.isEmpty()) return nullptr;
  auto sequence = std::make_shared<writeBytesI2CSequence>(QStringLiteral("writeBytesI2C"));
  sequence->action = QStringLiteral("the I2C write");
  adapter.activeSequence = sequence;
  // The row shows the text as the user typed it, on one line.
  sequence->setParams(hexAddress(address), replytext::onOneLine(payload), items.size());
  // From its first command to its end the adapter is the write's: a command
  // of the window's between its steps would reload the buffer, switch the
  // mode under it or cut the bus transaction, and one pressed after the
  // write would overtake it.
  const SerialCommandPtr first = makeCommand(QStringLiteral("BUF0 CLEAR"), st::clearBuffer);
  first->opensTransaction = true;
  sequence->addCommand(first);
  sequence->addCommand(makeCommand(QStringLiteral("BUF0 WRITE 0 ") + items.join(QLatin1Char(' ')), st::writeBuffer));
  sequence->addCommand(makeCommand(QStringLiteral("I2C0 START ") + hexAddress(address), st::startI2C));
  sequence->addCommand(
      makeCommand(QStringLiteral("I2C0 WRITE BUF0 ") + QString::number(items.size()), st::writeI2C));
  sequence->addCommand(
      makeCommand(repeatedStart ? QStringLiteral("I2C0 END R") : QStringLiteral("I2C0 END"), st::endI2C));
  sequence->beginSequence();
  if (sequence->notQueued) {
    // Not begun: the user has been told, and nothing waits for it.
    if (adapter.activeSequence == sequence) adapter.activeSequence.reset();
    return nullptr;
  }
  // Until it ends a second one would be refused: Write is withdrawn.
  adapter.underwayChanged();
  return sequence;
}

void writeBytesI2CSequence::ended() {
  if (AdapterWindow* window = AdapterWindow::mainWindow())
    if (const std::shared_ptr<tavriHostAdapter> adapter = window->tavri()) adapter->underwayChanged();
}

std::optional<Underway> writeBytesI2CSequence::underwayWhileRunning() const { return Underway::bufferedWrite; }

int writeBytesI2CSequence::indexOf(int tag) const {
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (commands[i]->cmdEnum == tag) return int(i);
  return -1;
}

bool writeBytesI2CSequence::startWentOut() const {
  const int start = indexOf(st::startI2C);
  AdapterWindow* window = AdapterWindow::mainWindow();
  return start >= 0 && window && window->commandQueue().isSent(commands[std::size_t(start)]);
}

void writeBytesI2CSequence::setParams(const QString& address, const QString& payload, qint64 count) {
  targetDeviceAddress = address;
  payloadBytesString = payload;
  payloadBytesCount = count;
}

void writeBytesI2CSequence::beginSequence() {
  commandSequence::beginSequence();
  sendNextCommand();
}

void writeBytesI2CSequence::handleResponse(const QString& response) {
  commandSequence::handleResponse(response);
  if (state == st::startI2C) started_ = true;
  if (std::exchange(endNext_, false)) sentIndex = std::max(sentIndex, indexOf(st::endI2C));
  if (replytext::equals(response, QStringLiteral("-NG"))) {
    failed_ = true;
    // After a failed step the buffer no longer holds what was typed: writing
    // it would send the target stale bytes. Only a transaction already
    // started is still ended.
    while (sentIndex < static_cast<int>(commands.size()) &&
           !(started_ && commands[sentIndex]->cmdEnum == st::endI2C))
      ++sentIndex;
  }
  sendNextCommand();
  if (isComplete() && !completed_) complete();
}

bool writeBytesI2CSequence::onlyEndFollows() {
  const int end = indexOf(st::endI2C);
  if (!startWentOut() || end < 0) return false;
  AdapterWindow* window = AdapterWindow::mainWindow();
  serialQueue* queue = window ? &window->commandQueue() : nullptr;
  const SerialCommandPtr outstanding = outstandingCommand();
  const bool queued = outstanding && queue && queue->contains(outstanding);
  // END itself is on its way: its answer ends the write.
  if (sentIndex > end) return queued;
  // A step not yet written is taken back; one written awaits its answer,
  // which sends END next.
  const bool awaited = queued && !queue->withdraw(outstanding);
  // A step skipped, or one that will never be answered: the bytes did not
  // all go.
  if (sentIndex < end || !awaited) failed_ = true;
  // Its answer, or its give-up, still belongs to the step awaited.
  if (awaited) return endNext_ = true;
  sentIndex = end;
  sendNextCommand();
  return true;
}

void writeBytesI2CSequence::commandGivenUp() {
  failed_ = true;
  // A transaction begun on the bus is closed before anything else goes
  // there, however the steps between ended: the adapter would take the next
  // reads into it.
  if (onlyEndFollows())
    App::DebugLog(name + QStringLiteral(": no reply, the bus transaction is ended first"));
  else
    commandSequence::commandGivenUp();
  if (isComplete() && !completed_) complete();
}

bool writeBytesI2CSequence::endedByUser() {
  // The adapter would otherwise keep the transaction open, and take what
  // the next session sends on the bus into it.
  if (onlyEndFollows()) {
    App::DebugLog(name + QStringLiteral(": ended by the user, the bus transaction is ended first"));
    if (isComplete() && !completed_) complete();
    return !isComplete();
  }
  endedOnPurpose();
  return false;
}

void writeBytesI2CSequence::complete() {
  completed_ = true;
  App::DebugLog(QStringLiteral("outputResults: ") + outputResults);
  AdapterWindow* window = AdapterWindow::mainWindow();
  if (!window) return;
  if (failed_ || notQueued) {
    // A write the user ended (Disconnect, Exit) is no failure to tell.
    const std::shared_ptr<tavriHostAdapter> adapter = window->tavri();
    if (adapter && adapter->endsOnPurpose()) return;
    return window->updateI2CPanel(QStringLiteral("TXDBytes"), 0);
  }
  qint64 shown = addressValue(targetDeviceAddress);
  if (window->i2cAddress7bitSelected()) shown >>= 1;
  window->addI2CTransactionLogRow(hexAddress(shown), QStringLiteral("W"), QString::number(payloadBytesCount),
                                  payloadBytesString);
}
