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
// begins with "-"), or a reply of a form that answers other commands only
// ("-OK" to a query or a transfer, another query's value, another
// transfer's data, a scan's lines). Which forms answer each state tag is the
// table of ReplyTable.cpp (kReplyFamilies); "-NG" answers every command,
// and a line of no known form is left to the head.
qsizetype leadingRepliesOfOthers(const QByteArray& bytes, const serialCommand& head);
