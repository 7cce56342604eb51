#pragma once

#include <QString>

#include "protocol/SerialCommand.h"

class AdapterWindow;
class tavriHostAdapter;

// The reply handler of one state tag: the adapter, the delivered text, the
// window to tell and the command the text belongs to.
using ReplyHandler = void (*)(tavriHostAdapter& adapter, const QString& text, AdapterWindow& window,
                              const serialCommand& command);

// Null for a tag whose reply only completes its command.
ReplyHandler replyHandlerFor(int state);

// The handler families, one per group of commands.
ReplyHandler deviceReplyHandler(int state);
ReplyHandler i2cSettingsReplyHandler(int state);
ReplyHandler i2cTransferReplyHandler(int state);
ReplyHandler spiReplyHandler(int state);
ReplyHandler uartReplyHandler(int state);

// A line of the reply handlers' debug trace.
void logLine(const QString& text);

// A reply of none of the forms its command expects: the controls stay as
// they were, and this debug line is its trace.
void logUnexpectedReply(const serialCommand& command, const QString& text);

// A reply that began and then stopped before its end, given up by the write
// time-out: the trace, and for a whole-bus scan the user is told.
void replyStoppedHalfway(tavriHostAdapter& adapter, AdapterWindow& window, const serialCommand& command);
// The whole-bus scan's part of it: no target is picked, and the user is told.
void i2cScanStoppedHalfway(tavriHostAdapter& adapter, AdapterWindow& window);

// A command given up without its reply, not on purpose: a transfer is told
// as failed, as its "-NG" would be, and nothing is logged of it; the user
// who asked for a scan, of the whole bus or of one address, is told it got
// no answer.
void replyNeverCame(AdapterWindow& window, const serialCommand& command);
// The families' part of it; other commands are left alone.
void i2cScanNeverAnswered(AdapterWindow& window, const serialCommand& command);
void i2cTransferNeverAnswered(AdapterWindow& window, const serialCommand& command);
void spiTransferNeverAnswered(AdapterWindow& window, const serialCommand& command);
