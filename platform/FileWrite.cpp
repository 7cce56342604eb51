#include "platform/FileWrite.h"

namespace files {

QString writeAll(QFileDevice& file, QByteArrayView data) {
  Q_ASSERT(file.openMode() & QIODevice::Unbuffered);
  while (!data.isEmpty()) {
    const qint64 written = file.write(data.data(), data.size());
    if (written <= 0) return file.errorString();
    data = data.sliced(written);
  }
  return QString();
}

}  // namespace files
