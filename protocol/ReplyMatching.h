#pragma once

#include <QByteArray>
#include <QString>

#include "protocol/SerialCommand.h"

// Which command a delivery belongs to. Replies carry no identifiers and the
// adapter answers in order, yet not every line that comes answers the head
// of the queue: a whole-bus scan answers in many lines, and a reply may come
// after its command was given up. Such text taken for the head's reply would
// shift every later reply by one.

// A whole-bus scan stays at the head until it fails or reports its end; any
// other command is completed by whatever text comes first.
bool completesHead(const serialCommand& head, const QString& text);

// Length of the lines that `bytes` starts with, each with its line ending,
// that cannot be the reply of `head`: text that begins no reply (every reply
// begins with "-"), a reply of a form that names other commands only and
// that `head` does not take ("-OK" to a read, a query's value to a setting
// that takes "-OK" alone, a scan's lines to any command but a whole-bus
// scan and a one-address scan of the address they name), or a
// line followed by another that answers `head` (one line answers each
// command but the scans). Which forms each state tag takes is the table of
// ReplyTable.cpp (kReplyFamilies): many take any reply, as their handlers
// act on any; "-NG" answers every command, and a line of no known form is
// left to the head.
qsizetype leadingRepliesOfOthers(const QByteArray& bytes, const serialCommand& head);
