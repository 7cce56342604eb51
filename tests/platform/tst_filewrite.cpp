// The one file writer, killed midway: a save whose program dies (killed,
// crashed, the session ended) leaves the file it was to replace as it was
// and nothing beside it; and what its clean-up after a failure removes.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include "FakeVolumes.h"
#include "FileSystemFaults.h"
#include "platform/FileWrite.h"
#include "testmain.h"

namespace {
const char kSaveVariable[] = "LUMAREX_TEST_SAVE_UNTIL_KILLED";
const QByteArray kEarlier = "the earlier file\n";

// The child's part, run in a copy of this program: starts replacing the
// file named in the environment, writes a first piece, says so and waits
// to be killed.
int saveUntilKilled() {
  files::Writer writer(qEnvironmentVariable(kSaveVariable));
  writer.write(QByteArray(64 * 1024, 'n'));
  const char written[] = "written\n";
  if (!writer.error().isEmpty() || ::write(STDOUT_FILENO, written, sizeof written - 1) < 0) return 1;
  for (;;) ::pause();
}

// The target of a save in `dir`, holding the earlier file when `replacing`;
// empty when that could not be written.
QString targetIn(const QTemporaryDir& dir, bool replacing) {
  const QString target = dir.filePath("log.txt");
  if (!replacing) return target;
  QFile f(target);
  return f.open(QIODevice::WriteOnly) && f.write(kEarlier) == kEarlier.size() ? target : QString();
}

// Empty where the file cannot be read.
QByteArray contentOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestFileWrite : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void killedSaveLeavesNothingBesideTheTarget_data() {
    QTest::addColumn<bool>("replacing");
    QTest::newRow("new file") << false;
    QTest::newRow("replacing a file") << true;
  }
  void killedSaveLeavesNothingBesideTheTarget() {
    QFETCH(bool, replacing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = targetIn(dir, replacing);
    QVERIFY(!target.isEmpty());
    const QStringList before = testsupport::everythingIn(dir.path());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kSaveVariable, target);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY2(child.waitForStarted(testsupport::patienceMs), qPrintable(child.errorString()));
    QByteArray said;
    while (!said.contains('\n') && child.waitForReadyRead(testsupport::patienceMs)) said += child.readAllStandardOutput();
    QCOMPARE(said, QByteArray("written\n"));
    child.kill();
    QVERIFY(child.waitForFinished(testsupport::patienceMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(testsupport::everythingIn(dir.path()), before);
    if (replacing) QCOMPARE(contentOf(target), kEarlier);
  }

  // The written file is to take the target's name from the one it was
  // given beside it, when another program's file takes that name and the
  // rename fails. The save fails with the system's reason, the target
  // stays as it was, and the other program's file stays: the clean-up
  // removes the writer's own file only.
  void cleanUpSparesAFileThatTookItsName_data() {
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("replacing, written without a name") << true << true;
    QTest::newRow("new file, on a file system without unnamed files") << false << false;
  }
  void cleanUpSparesAFileThatTookItsName() {
    QFETCH(bool, replacing);
    QFETCH(bool, unnamedFiles);
    const QByteArray other = "another program's file\n";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = targetIn(dir, replacing);
    QVERIFY(!target.isEmpty());
    testsupport::FileSystemFaults faults(dir.path());
    QVERIFY2(faults.isValid(), qPrintable(faults.errorString()));
    if (!unnamedFiles) faults.refuseUnnamedFiles();
    faults.anotherFileTakesTheNameAtRename(other);
    QCOMPARE(files::replaceFile(target, "the new log\n"), QStringLiteral("Input/output error"));

    QStringList names = testsupport::everythingIn(dir.path());
    QCOMPARE(names.size(), replacing ? 2 : 1);
    if (replacing) {
      QCOMPARE(contentOf(target), kEarlier);
      names.removeOne("log.txt");
    }
    QCOMPARE(contentOf(dir.filePath(names.value(0))), other);
  }
};

LUMAREX_TEST_MAIN_WITH(TestFileWrite, if (qEnvironmentVariableIsSet(kSaveVariable)) return saveUntilKilled())
#include "tst_filewrite.moc"
