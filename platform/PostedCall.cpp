/*
 * Serialises every cross-thread queued invocation through one program-wide mutex before handing it
 * to Qt.
 */
#include "platform/PostedCall.h"

#include <QMetaObject>
#include <QObject>

#include <mutex>

namespace {
std::mutex postMutex;
}  // namespace

void postCall(QObject* receiver, const char* method) {
  std::lock_guard<std::mutex> lock(postMutex);
  QMetaObject::invokeMethod(receiver, method, Qt::QueuedConnection);
}
