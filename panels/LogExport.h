#pragma once

#include <QString>
#include <QStringList>

// Saving a page's log: the save dialog every log export shows, the file
// write, and the comma-separated form of the SPI log.
namespace logexport {

// Asks where to save (`title`, `suggestedName` in the desktop folder, the
// text and CSV types) and writes `content` there as UTF-8, replacing the
// file. A cancelled dialog writes nothing. A file that cannot be written
// whole is reported with the system's reason, and an existing one is left
// as it was. True when written.
bool saveAs(const QString& title, const QString& suggestedName, const QString& content);

// One CSV field: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line end, so a transfer typed with commas stays one field and a
// pasted line break does not start a new line.
QString csvField(const QString& field);

// One CSV line: the fields joined by ", ", each quoted as csvField does; a
// quoted field follows its comma directly so that readers see its quote.
QString csvLine(const QStringList& fields);

// The SPI log as export lines: the header, then one line per record that
// has its "Time:" line; a record's missing fields read "unknown".
QStringList spiLogCsvLines(const QString& logText);

}  // namespace logexport
