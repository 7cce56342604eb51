#pragma once

#include "protocol/CommandSequence.h"

// The exchange at connect: firmware, hardware and command-set versions, then
// the operating mode. It fills the version labels and the mode footer,
// switches the tabs, makes the device buttons usable and starts the silent
// firmware check. Works on the window's connected adapter.
class versionSequence : public commandSequence {
 public:
  static constexpr qint64 zeruProductId = 0xED34;

  versionSequence();
  void beginSequence() override;
  void handleResponse(const QString& response) override;
  // Given up on its first query, the exchange got no answer at all: the
  // connection ends (tavriHostAdapter::noAnswerAfterConnect).
  void commandGivenUp() override;

  QString outputResults;

 private:
  void modeReply(const QString& response);
  void complete();
};
