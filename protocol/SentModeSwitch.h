#pragma once

#include <memory>

#include "protocol/SerialCommand.h"

// The adapter's record of the mode switch it sent: under way from the
// switch's queuing until the adapter reports the mode it is in after it,
// that is until the answer to the query ("+MODE 0 ?") that the switch's
// own answer queued. The switch ends as well when that query is given up
// or could not be queued, when the switch itself is given up (no query
// follows it), or with the session. Nothing else ends it: the same query
// asked for another reason (Connect's version exchange) may be answered
// while a switch waits behind it, and says nothing of that switch.
class SentModeSwitch {
 public:
  bool underway() const { return stage_ != Stage::none; }

  // Each returns whether the switch was under way before and is no longer,
  // or the other way round.

  // A switch was queued. (Only a switch sends "+MODE 0 <mode>", and one
  // under way withholds the buttons of another.)
  bool queued() {
    const bool was = underway();
    stage_ = Stage::awaitsAnswer;
    query_.reset();
    return !was;
  }
  // The adapter answered the switch, and `query` asks which mode it is in
  // now (null: it could not be queued, and the switch ends).
  bool answered(const SerialCommandPtr& query) {
    if (stage_ != Stage::awaitsAnswer) return false;
    if (!query) return end();
    stage_ = Stage::awaitsMode;
    query_ = query;
    return false;
  }
  // `command` has left the queue, answered (its handler has run) or given
  // up: the switch's query, or the switch itself without a query after it,
  // ends the switch.
  bool left(const serialCommand& command) {
    if (stage_ == Stage::awaitsMode && query_.lock().get() == &command) return end();
    if (stage_ == Stage::awaitsAnswer && command.cmdEnum == tavriSerialCommManagerState::setOperationMode)
      return end();
    return false;
  }
  // The session has ended (or begins).
  bool end() {
    const bool was = underway();
    stage_ = Stage::none;
    query_.reset();
    return was;
  }

 private:
  enum class Stage { none, awaitsAnswer, awaitsMode };
  Stage stage_ = Stage::none;
  std::weak_ptr<serialCommand> query_;
};
