#pragma once

#include <QList>
#include <QString>

// A declared document type. Nothing offers or filters by these; the set is
// declared at start-up and kept for the run.
struct FileType {
  QString Name;
  QString Extensions;
  QString MacType;
  QString MacCreator;
  QString MimeType;
  bool Imported = false;
  QString ConformsTo;
};

namespace tavriFileSet {
// Declares the set (once, early in start-up; a second call changes nothing).
void declare();
bool declared();
// The one member, "Intel HEX".
const FileType& HEX();
// Every type of the set, in declaration order.
const QList<FileType>& all();
}  // namespace tavriFileSet
