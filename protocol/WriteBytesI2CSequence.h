#pragma once

#include <memory>

#include "protocol/CommandSequence.h"

class tavriHostAdapter;

// The I2C write of firmware without "I2C0 WHR": the bytes go through the
// adapter's buffer in five commands (clear, load, start, write the buffer,
// end), and the write is logged once the last reply is in: a "W" row when
// every step succeeded, else the page's failed-write message. A failed step
// skips the rest but the end of a started transaction; so does a step given
// up unanswered once the start has gone out. From its first command until
// the sequence ends, no other command reaches the adapter between its steps:
// one made meanwhile waits for the end (serialQueue).
class writeBytesI2CSequence : public commandSequence {
 public:
  using commandSequence::commandSequence;

  // Builds the five commands for the 8-bit `address` and the typed byte
  // list, makes it the adapter's running sequence and begins it. Null, with
  // nothing sent, when the list holds no byte, while another sequence is
  // still waiting for a reply (a second write is refused, not started over
  // the first; one whose reply was given up no longer counts), or when the
  // queue has no room for its first command (the user is told).
  static std::shared_ptr<writeBytesI2CSequence> start(tavriHostAdapter& adapter, qint64 address,
                                                      const QString& payload, bool repeatedStart);

  void beginSequence() override;
  void handleResponse(const QString& response) override;
  // The write failed: the page says so, and no row is logged.
  void commandGivenUp() override;
  // Past its START, the write goes on only to its END, which follows the
  // answer to the step awaiting one (a step not yet written is withdrawn);
  // the bytes of a skipped step never reach the target, and no row is
  // logged.
  bool endedByUser() override;
  std::optional<Underway> underwayWhileRunning() const override;
  void setParams(const QString& address, const QString& payload, qint64 count);

 protected:
  // Write is offered again however the write ended.
  void ended() override;

 public:

  QString outputResults;
  qint64 payloadBytesCount = 0;
  QString payloadBytesString;
  QString targetDeviceAddress;

 private:
  void complete();
  // Where the command of `tag` stands among the five (-1: not there).
  int indexOf(int tag) const;
  // The start has been written to the adapter: its bus transaction may be open.
  bool startWentOut() const;
  // Once the start has gone out, the write goes on only to its END: sent
  // now, or after the answer to the step that awaits one. False, with
  // nothing changed, before the start or once END itself has been given up.
  bool onlyEndFollows();

  bool started_ = false;
  // The user ended the write while a step awaited its answer: END follows it.
  bool endNext_ = false;
  bool failed_ = false;
  bool completed_ = false;
};
