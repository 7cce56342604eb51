#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

namespace files {

// Writes all of `data` to `file`, which must be open Unbuffered. A write
// that stops short (the disk filled up midway) is followed by one of the
// rest, which then fails with the system's reason: Qt reports a short
// count alone, and a buffered file's flush says no more than "Unknown
// error". Empty on success, else the reason ("No space left on device").
QString writeAll(QFileDevice& file, QByteArrayView data);

}  // namespace files
