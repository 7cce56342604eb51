/*
 * Holds the log export helpers: saveAs runs the save dialog and writes the text, and csvField,
 * csvLine and spiLogCsvLines turn log text into comma-separated lines for it.
 */
#include "panels/LogExport.h"

#include <QDir>

#include "app/App.h"
#include "platform/FileWrite.h"
#include "platform/Seams.h"

namespace logexport {

bool saveAs(const QString& title, const QString& suggestedName, const QString& content) {
  const QString path = seams::fileDialogs().saveFile(
      title, seams::startFolder() + QLatin1Char('/') + suggestedName, {QStringLiteral("Text File (*.txt)"), QStringLiteral("CSV File (*.csv)")});
  if (path.isEmpty()) return false;
  // replaceFile returns an empty text on success and the reason otherwise. On failure the reason
  // goes both to the debug log, with the path as given, and to a message box that shows the path
  // in native separators.
  const QString failed = files::replaceFile(path, content.toUtf8());
  if (failed.isEmpty()) return true;
  App::DebugLog(QStringLiteral("Log export failed: ") + path + QStringLiteral(": ") + failed);
  seams::MsgBox(QStringLiteral("Unable to save the log to ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") + failed);
  return false;
}

QString csvField(const QString& field) {
  // Examples: a,b becomes "a,b", and say "hi" becomes "say ""hi""". Text holding none of the four
  // characters is returned unchanged.
  const bool plain = !field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
                     !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r'));
  if (plain) return field;
  QString quoted = field;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(const QStringList& fields) {
  // Fields are joined by ", "; a quoted one starts right after the comma so
  // that readers see its opening quote.
  QString line;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const QString f = csvField(fields[i]);
    // Only the separator changes: fields 1 and 2 join as 1, 2, while 1 and a,b join as 1,"a,b".
    if (i > 0) line += f.startsWith(QLatin1Char('"')) ? QStringLiteral(",") : QStringLiteral(", ");
    line += f;
  }
  return line;
}

QStringList spiLogCsvLines(const QString& logText) {
  QStringList out{QStringLiteral("Time, CS, TX(MOSI), RX (MISO)")};
  QString text = logText;
  // CRLF is folded first; otherwise the lone CR pass would turn each CRLF into two line breaks,
  // which would read as a blank line and close a record early.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QString unknown = QStringLiteral("unknown");
  QString time = unknown, cs = unknown, tx = unknown, rx = unknown;
  auto has = [](const QString& line, const char* part) { return line.contains(QLatin1String(part), Qt::CaseInsensitive); };
  // A blank line closes a record only after its time was read, and a record is written only when a
  // blank line follows it, which includes the empty piece split leaves after a final line break.
  // The offsets assume each label starts its line: "Time: " is 6 characters, so "Time: 5" keeps
  // "5".
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (has(line, "Time:")) {
      time = line.mid(6);
    } else if (has(line, "CS:")) {
      cs = line.mid(3);
    } else if (has(line, "TX (MOSI): ")) {
      tx = line.mid(10);
    } else if (has(line, "RX (MISO):")) {
      rx = line.mid(10);
    } else if (line.isEmpty() && time != unknown) {
      out << csvLine({time, cs, tx, rx});
      time = cs = tx = rx = unknown;
    }
  }
  return out;
}

}  // namespace logexport
