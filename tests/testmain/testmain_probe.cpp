// A test program for tst_testmain: which of its checks run (pass, fail or
// skip) is chosen by the function names on its command line.
#include "testmain.h"

class TestMainProbe : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void passes() { QCOMPARE(1 + 1, 2); }
  void fails() { QFAIL("fails as asked"); }
  void skipsOneRow_data() {
    QTest::addColumn<bool>("skip");
    QTest::newRow("runs") << false;
    QTest::newRow("skipped") << true;
  }
  void skipsOneRow() {
    QFETCH(bool, skip);
    if (skip) QSKIP("skipped as asked");
    QVERIFY(!skip);
  }
};

LUMAREX_TEST_MAIN(TestMainProbe)
#include "testmain_probe.moc"
