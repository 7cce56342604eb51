#include "testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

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

  // Every test CTest runs reads that exit status as "skipped". The list is
  // read from a copy of the build's test files: CTest writes a log of any
  // run, a listing too, into Testing/Temporary of the folder it runs in,
  // and the build's own holds the record of the run this test is part of
  // (LastTest.log.tmp while it goes on, then LastTest.log). That record
  // stays as it was, but for what the run goes on to add to it.
  void everyTestListsTheSkippedStatus() {
    QTemporaryDir copy;
    QVERIFY(copy.isValid());
    const QDir build(QStringLiteral(LUMAREX_TEST_BUILD_DIR));
    QDirIterator files(build.path(), {QStringLiteral("CTestTestfile.cmake")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString relative = build.relativeFilePath(files.next());
      QVERIFY(QDir(copy.path()).mkpath(QFileInfo(relative).path()));
      QVERIFY(QFile::copy(files.filePath(), copy.filePath(relative)));
    }
    const QStringList records{build.filePath(QStringLiteral("Testing/Temporary/LastTest.log")),
                              build.filePath(QStringLiteral("Testing/Temporary/LastTest.log.tmp"))};
    QList<std::optional<QByteArray>> before;
    for (const QString& record : records) before << contentOf(record);

    QProcess ctest;
    ctest.setWorkingDirectory(copy.path());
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

    for (qsizetype i = 0; i < records.size(); ++i) {
      const std::optional<QByteArray> after = contentOf(records[i]);
      QVERIFY2(after.has_value() == before[i].has_value(), qPrintable(records[i]));
      QVERIFY2(!after || after->startsWith(*before[i]), qPrintable(records[i] + " was written anew"));
    }
  }

 private:
  static std::optional<QByteArray> contentOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  }
};

LUMAREX_TEST_MAIN(TestTestMain)
#include "tst_testmain.moc"
