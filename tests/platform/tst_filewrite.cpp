// The one file writer, killed midway: a save whose program dies (killed,
// crashed, the session ended) leaves the file it was to replace as it was
// and nothing beside it.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include "FakeVolumes.h"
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
    const QString target = dir.filePath("log.txt");
    if (replacing) {
      QFile f(target);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QCOMPARE(f.write(kEarlier), kEarlier.size());
    }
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
    if (replacing) {
      QFile f(target);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), kEarlier);
    }
  }
};

LUMAREX_TEST_MAIN_WITH(TestFileWrite, if (qEnvironmentVariableIsSet(kSaveVariable)) return saveUntilKilled())
#include "tst_filewrite.moc"
