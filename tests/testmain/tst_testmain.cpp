#include "testmain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// The exit status the shared test main gives, as CTest reads it: a skipped
// check shows as skipped however many others passed, a failure as failed
// whatever was skipped beside it.
class TestTestMain : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void exitStatus_data() {
    QTest::addColumn<QStringList>("functions");
    QTest::addColumn<int>("expected");
    QTest::newRow("all pass") << QStringList{"passes"} << 0;
    QTest::newRow("one row of several skipped") << QStringList{"passes", "skipsOneRow"} << testsupport::skippedExitCode;
    QTest::newRow("one fails") << QStringList{"passes", "fails"} << 1;
    QTest::newRow("one fails, one skips") << QStringList{"skipsOneRow", "fails"} << 1;
  }
  void exitStatus() {
    QFETCH(QStringList, functions);
    QFETCH(int, expected);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(TESTMAIN_PROBE), functions);
    QVERIFY2(probe.waitForFinished(testsupport::patienceMs), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), expected);
  }

  // Every test CTest runs reads that exit status as "skipped".
  void everyTestListsTheSkippedStatus() {
    QProcess ctest;
    ctest.setWorkingDirectory(QStringLiteral(LUMAREX_TEST_BUILD_DIR));
    ctest.start(QStringLiteral(LUMAREX_CTEST), {"--show-only=json-v1"});
    QVERIFY2(ctest.waitForFinished(testsupport::patienceMs), qPrintable(ctest.errorString()));
    QCOMPARE(ctest.exitCode(), 0);
    const QJsonArray tests = QJsonDocument::fromJson(ctest.readAllStandardOutput()).object()["tests"].toArray();
    QVERIFY(!tests.isEmpty());
    QStringList without;
    for (const QJsonValue& test : tests) {
      bool skipCode = false;
      for (const QJsonValue& property : test["properties"].toArray())
        skipCode |= property["name"] == "SKIP_RETURN_CODE" && property["value"] == testsupport::skippedExitCode;
      if (!skipCode) without << test["name"].toString();
    }
    QCOMPARE(without, QStringList{});
  }
};

LUMAREX_TEST_MAIN(TestTestMain)
#include "tst_testmain.moc"
