#include "testmain.h"

class TestApp : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void debugLogPrefixesEveryEntry() {
    testsupport::LogCapture log;
    App::DebugLog(QString());
    App::DebugLog(QStringLiteral("hello world"));
    QCOMPARE(log.entries(), (QStringList{"[TAVRI] ", "[TAVRI] hello world"}));
  }
  void versionShowsThreeParts() {
    QCOMPARE(App::versionText(), QStringLiteral("1.1.4"));
    QVERIFY(!App::versionText().contains("129"));
    QCOMPARE(App::BuildDate(), QDate(2021, 8, 10));
  }
};

LUMAREX_TEST_MAIN(TestApp)
#include "tst_app.moc"
