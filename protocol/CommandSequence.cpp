/*
 * Runs a named list of serial commands one at a time. addCommand marks each command as part of a
 * sequence. sendNextCommand hands the next unsent one to tavriHostAdapter::queueOrTell and sets
 * its flag. endSequence closes any open bus transaction on the window's queue, clears the list and
 * calls ended(). state holds the last sent command's enum while running and none once done;
 * isComplete and outstandingCommand read it.
 */
#include "protocol/CommandSequence.h"

#include "app/App.h"
#include "platform/Seams.h"
#include "protocol/AdapterWindow.h"
#include "protocol/SerialQueue.h"
#include "protocol/TavriHostAdapter.h"

commandSequence::commandSequence(const QString& name_)
    : name(name_), state(tavriSerialCommManagerState::none) {}

void commandSequence::addCommand(const SerialCommandPtr& command) {
  if (!command) return;
  command->sequence = true;
  // The first command takes ordinary room, so a sequence that cannot start
  // is refused whole; once begun, its next command always finds a place
  // and it is never cut off halfway. One sequence runs at a time, with
  // one command out.
  command->room = commands.empty() ? QueueRoom::ordinary : QueueRoom::kept;
  commands.push_back(command);
  // Flags start clear, one per command, so flag indexes match command indexes.
  commandFlags.push_back(0);
}

void commandSequence::beginSequence() {}

void commandSequence::endSequence() {
  // However it ended, a bus transaction it opened is over: the window's
  // other commands go again.
  if (AdapterWindow* window = AdapterWindow::mainWindow()) window->commandQueue().endTransaction();
  commands.clear();
  commandFlags.clear();
  commands.shrink_to_fit();
  commandFlags.shrink_to_fit();
  state = tavriSerialCommManagerState::none;
  ended();
}

int commandSequence::getFlagProcessed(int index) const {
  // An index outside the flags reads as 0, as if the flag were unset.
  if (index < 0 || index >= static_cast<int>(commandFlags.size())) return 0;
  return (commandFlags[index] & flagProcessed) ? 1 : 0;
}

int commandSequence::getFlagSent(int index) const {
  if (index < 0 || index >= static_cast<int>(commandFlags.size())) return 0;
  return (commandFlags[index] & flagSent) ? 1 : 0;
}

void commandSequence::handleResponse(const QString& response) {
  App::DebugLog(QStringLiteral("Default base class handler: response") + response);
}

bool commandSequence::isComplete() const { return state == tavriSerialCommManagerState::none; }

int commandSequence::sendNextCommand() {
  int result;
  // Once sentIndex is past the last index, the sequence ends and -1 is returned; with three
  // commands, a call at sentIndex 3 ends it.
  if (sentIndex > static_cast<int>(commands.size()) - 1) {
    endSequence();
    result = -1;
  } else if (!getFlagSent(sentIndex)) {
    const SerialCommandPtr command = commands[sentIndex];
    if (tavriHostAdapter::queueOrTell({command}, action)) {
      state = command->cmdEnum;
      setFlagSent(sentIndex);
      result = sentIndex;
    } else {
      // Nothing would ever answer it: the sequence ends here.
      App::DebugLog(name + QStringLiteral(": ") + command->cmd + QStringLiteral(" not queued, sequence ended"));
      notQueued = true;
      endSequence();
      result = -1;
    }
  } else {
    // A command already flagged as sent is not sent again; a message is shown and its index is
    // still returned.
    seams::MsgBox(QStringLiteral("command already sent: ") + commands[sentIndex]->cmd);
    result = sentIndex;
  }
  // sentIndex advances on every path, so outstandingCommand reads the command before it.
  ++sentIndex;
  return result;
}

void commandSequence::setFlagProcessed(int index) {
  if (index >= 0 && index < static_cast<int>(commandFlags.size())) commandFlags[index] |= flagProcessed;
}

void commandSequence::setFlagSent(int index) {
  if (index >= 0 && index < static_cast<int>(commandFlags.size())) commandFlags[index] |= flagSent;
}

SerialCommandPtr commandSequence::outstandingCommand() const {
  // The outstanding command is the one at sentIndex - 1, and only while the sequence has not
  // completed.
  if (isComplete() || sentIndex < 1 || sentIndex > static_cast<int>(commands.size())) return nullptr;
  return commands[sentIndex - 1];
}

bool commandSequence::inProgress() const {
  const SerialCommandPtr command = outstandingCommand();
  AdapterWindow* window = AdapterWindow::mainWindow();
  // In progress only while that command is still in the window's queue; with no window, it is not.
  return command && window && window->commandQueue().contains(command);
}

void commandSequence::commandGivenUp() {
  App::DebugLog(name + QStringLiteral(": no reply, sequence ended"));
  endSequence();
}

void commandSequence::endedOnPurpose() {
  App::DebugLog(name + QStringLiteral(": ended on purpose"));
  endSequence();
}

bool commandSequence::endedByUser() {
  endedOnPurpose();
  return false;
}
