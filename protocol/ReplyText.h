#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// How replies are read: whole-text and substring tests ignore case, values
// are read from a fixed 1-based character position to the end of the text.
namespace replytext {

// The two replies every setting may get.
inline const QString NG = QStringLiteral("-NG");
inline const QString OK = QStringLiteral("-OK");

inline bool equals(const QString& text, const QString& word) {
  return text.compare(word, Qt::CaseInsensitive) == 0;
}

inline bool contains(const QString& text, const QString& word) {
  return text.contains(word, Qt::CaseInsensitive);
}

inline bool startsWith(const QString& text, const QString& head) {
  return text.startsWith(head, Qt::CaseInsensitive);
}

// Found after the text's first character, ignoring case.
inline bool holds(const QString& text, const QString& word) { return text.indexOf(word, 1, Qt::CaseInsensitive) >= 1; }

// The text from 1-based position n on; empty when the text is shorter.
inline QString from(const QString& text, int n) { return n - 1 < text.size() ? text.mid(n - 1) : QString(); }

// The leading decimal number of the text from position n, blanks skipped;
// none when no digit is there. A fraction is dropped.
inline std::optional<qint64> parsedNumberFrom(const QString& text, int n) {
  const QString rest = from(text, n).trimmed();
  qsizetype end = 0;
  if (end < rest.size() && (rest[end] == QLatin1Char('-') || rest[end] == QLatin1Char('+'))) ++end;
  const qsizetype digits = end;
  while (end < rest.size() && rest[end].isDigit()) ++end;
  if (end == digits) return std::nullopt;
  bool ok = false;
  const qint64 v = rest.left(end).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

// As parsedNumberFrom, for values the panels take as int: a number out of
// that range is no reading either (it would show as some other number).
inline std::optional<int> parsedIntFrom(const QString& text, int n) {
  const std::optional<qint64> v = parsedNumberFrom(text, n);
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*v);
}

// As parsedNumberFrom, 0 when there is none.
inline qint64 numberFrom(const QString& text, int n) { return parsedNumberFrom(text, n).value_or(0); }

// The keywords a value reply repeats: the query without its "+" and "?".
inline QString queryKeywords(QString command) {
  if (command.startsWith(QLatin1Char('+'))) command.remove(0, 1);
  if (command.endsWith(QLatin1Char('?'))) command.chop(1);
  return command.trimmed();
}

// A reply that carries a value starts with "-", the keywords of the query
// and a blank, e.g. "-I2C0 CLK 400000" to "I2C0 CLK ?".
inline bool isValueReply(const QString& text, const QString& command) {
  return startsWith(text, QLatin1Char('-') + queryKeywords(command) + QLatin1Char(' '));
}

// "-NG", or a value reply with a value at `valueAt`.
inline bool isFailureOrValueReply(const QString& text, const QString& command, int valueAt) {
  return equals(text, QStringLiteral("-NG")) || (isValueReply(text, command) && !from(text, valueAt).isEmpty());
}

// The items of a typed or reported byte list, the one reading of every byte
// list: any run of blanks, tabs and line breaks separates two items, and
// white space at either end adds none.
inline QStringList byteItems(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  return text.split(blanks, Qt::SkipEmptyParts);
}

// A typed text as one line of a log, as typed but for its line breaks (CR
// LF, CR or LF) and tabs, each of which becomes one blank: a record or a
// row stays on its line and an export stays whole.
inline QString onOneLine(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  for (QChar& c : text) {
    if (c == u'\r' || c == u'\n' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = u' ';
  }
  return text;
}

// A version text read as a number: leading blanks skipped, then decimal
// digits with an optional fraction; 0 when it does not start with one.
inline double versionNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*(\\d+(\\.\\d+)?)"));
  const QRegularExpressionMatch m = number.match(text);
  return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

}  // namespace replytext
