/*
 * Keeps the declared file types in one function-local list, which declare() fills with a single
 * Intel HEX entry.
 */
#include "app/FileTypes.h"

namespace tavriFileSet {
namespace {
QList<FileType>& types() {
  static QList<FileType> list;
  return list;
}
}  // namespace

void declare() {
  // A non-empty list counts as declared, so a repeated call appends no duplicate.
  if (declared()) return;
  FileType hex;
  hex.Name = QStringLiteral("Intel HEX");
  hex.Extensions = QStringLiteral(".hex");
  hex.MacType = QString();
  hex.MacCreator = QString();
  hex.MimeType = QString();
  hex.Imported = true;
  hex.ConformsTo = QStringLiteral(", public.data");
  types().append(hex);
}

bool declared() { return !types().isEmpty(); }

const FileType& HEX() {
  // HEX() declares first, so first() never runs on an empty list.
  declare();
  return types().first();
}

const QList<FileType>& all() { return types(); }
}  // namespace tavriFileSet
