/*
 * Lets a test process enter a mount namespace of its own and records why it could not, then turns
 * a failure count and any noted skip into the exit code. As root only the mount namespace is
 * unshared. Otherwise a user namespace comes with it, mapping the user's own ids, so mounting is
 * allowed there.
 */
#include "testmain.h"

#include <QFile>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {

// Until enterPrivateMountNamespace succeeds this holds a reason. Each failure overwrites it and
// only success empties it.
QString& mountNamespaceError() {
  static QString error = QStringLiteral("the test's main entered no mount namespace of its own");
  return error;
}

std::atomic<bool> checksSkipped{false};

QString systemError(const char* what) { return QLatin1String(what) + QString::fromLocal8Bit(std::strerror(errno)); }

bool writeProcFile(const char* path, const QByteArray& text) {
  QFile f(QString::fromLatin1(path));
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

}  // namespace

void enterPrivateMountNamespace() {
  QString& error = mountNamespaceError();
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return void(error = systemError("a mount namespace of its own: "));
  } else {
    // A user namespace of the process's own gives it the right to mount
    // there. The user stays who it is: its own id is mapped to itself.
    const QByteArray uid = QByteArray::number(::geteuid()), gid = QByteArray::number(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return void(error = systemError("a user namespace of its own (as a user without root): "));
    // The kernel requires setgroups to be denied before an unprivileged process may write its
    // gid_map.
    if (!writeProcFile("/proc/self/setgroups", "deny") || !writeProcFile("/proc/self/uid_map", uid + ' ' + uid + " 1") ||
        !writeProcFile("/proc/self/gid_map", gid + ' ' + gid + " 1"))
      return void(error = QStringLiteral("mapping the user into its own user namespace failed"));
  }
  // Recursively private mounts neither propagate from this namespace nor receive mounts from
  // others.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return void(error = systemError("keeping mounts private: "));
  error.clear();
}

QString privateMountNamespaceError() { return mountNamespaceError(); }

void noteSkippedCheck() { checksSkipped = true; }

int exitCode(int failures) {
  // A failure count equal to skippedExitCode is raised by one, so a failed run never reads as
  // skipped.
  if (failures != 0) return failures == skippedExitCode ? failures + 1 : failures;
  return checksSkipped ? skippedExitCode : 0;
}

}  // namespace testsupport
