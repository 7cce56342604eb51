#pragma once

#include <QString>

// How replies are read: whole-text and substring tests ignore case, values
// are read from a fixed 1-based character position to the end of the text.
namespace replytext {

inline bool equals(const QString& text, const QString& word) {
  return text.compare(word, Qt::CaseInsensitive) == 0;
}

inline bool contains(const QString& text, const QString& word) {
  return text.contains(word, Qt::CaseInsensitive);
}

// The text from 1-based position n on; empty when the text is shorter.
inline QString from(const QString& text, int n) { return n - 1 < text.size() ? text.mid(n - 1) : QString(); }

// The leading decimal number of the text from position n, blanks skipped;
// 0 when there is none. A fraction is dropped.
inline qint64 numberFrom(const QString& text, int n) {
  const QString rest = from(text, n).trimmed();
  qsizetype end = 0;
  if (end < rest.size() && (rest[end] == QLatin1Char('-') || rest[end] == QLatin1Char('+'))) ++end;
  while (end < rest.size() && rest[end].isDigit()) ++end;
  bool ok = false;
  const qint64 v = rest.left(end).toLongLong(&ok);
  return ok ? v : 0;
}

}  // namespace replytext
