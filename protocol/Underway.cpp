/*
 * Names the transitions and renders a set of them as words for the debug log.
 */
#include "protocol/Underway.h"

#include <QStringList>

const char* name(Underway transition) {
  for (const UnderwayRow& row : kUnderway)
    if (row.transition == transition) return row.name;
  return "?";
}

QString UnderwaySet::names() const {
  QStringList on;
  for (const UnderwayRow& row : kUnderway)
    if (has(row.transition)) on << QString::fromLatin1(row.name);
  // Names are joined in the table's order, whatever order they were set in.
  return on.isEmpty() ? QStringLiteral("nothing") : on.join(QLatin1Char(' '));
}
