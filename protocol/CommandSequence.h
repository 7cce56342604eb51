#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "protocol/SerialCommand.h"
#include "protocol/Underway.h"

// A multi-command exchange: commands are handed to the command queue one at
// a time, each after the previous reply, and their replies come back here
// instead of to the handlers of their tags. Subclasses supply the reply
// handling and call sendNextCommand from it.
class commandSequence {
 public:
  static constexpr quint8 flagSent = 1;
  static constexpr quint8 flagProcessed = 2;

  explicit commandSequence(const QString& name = QStringLiteral("unknown"));
  virtual ~commandSequence() = default;

  void addCommand(const SerialCommandPtr& command);
  virtual void beginSequence();
  void endSequence();
  int getFlagProcessed(int index) const;
  int getFlagSent(int index) const;
  virtual void handleResponse(const QString& response);
  bool isComplete() const;
  int sendNextCommand();
  void setFlagProcessed(int index);
  void setFlagSent(int index);

  // The command handed on last while its reply is awaited; null once the
  // sequence has ended or before it has begun.
  SerialCommandPtr outstandingCommand() const;
  // Running and its outstanding command still in the window's queue, so its
  // reply can still come. A sequence whose command was dropped, given up or
  // flushed waits for nothing any more.
  bool inProgress() const;
  // The reply to the outstanding command was given up: the sequence ends.
  // Subclasses add what the user is told.
  virtual void commandGivenUp();
  // The user ended it on purpose (Disconnect, Reset, Bootloader, a firmware
  // update, Exit), or the port has closed under it: the sequence ends, and
  // nothing is told or logged of its outcome. Nothing more of it is sent.
  void endedOnPurpose();
  // The user ended it (Disconnect, Exit) while its steps can still reach
  // the adapter, or its outstanding command was given up meanwhile: nothing
  // is told of its outcome. One that has opened a bus transaction on the
  // adapter goes on only to close it, and the result is true; any other
  // ends here (endedOnPurpose).
  virtual bool endedByUser();
  // What is under way on the adapter while it runs, if anything
  // (protocol/Underway.h).
  virtual std::optional<Underway> underwayWhileRunning() const { return std::nullopt; }

 protected:
  // However it ended (its last reply, a step refused or given up, ended on
  // purpose, the connection ended): every end passes here once the
  // sequence has stopped.
  virtual void ended() {}

 public:

  std::vector<quint8> commandFlags;
  std::vector<SerialCommandPtr> commands;
  QString name;
  int sentIndex = 0;
  int state;
  // What the user is told was not sent when the queue has no room for the
  // sequence's first command.
  QString action = QStringLiteral("the exchange with the adapter");
  // A command could not be queued: the sequence ended without it.
  bool notQueued = false;
};
