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

// Length of the whole-bus scan lines that `bytes` starts with, each with the
// line endings before and after it.
qsizetype leadingScanLines(const QByteArray& bytes);

// Whether `state` is a query: a command answered by a value that names it
// ("-SPI0 CLK 1000000" to "SPI0 CLK ?"), or "-NG".
bool isQuery(int state);

// Length of the lines that `bytes` starts with, each with its line ending,
// that cannot be the reply of the query `query`: text that begins no reply
// (every reply begins with "-"), "-OK", which answers no query, or the
// value of another query.
qsizetype leadingRepliesOfOthers(const QByteArray& bytes, const serialCommand& query);
