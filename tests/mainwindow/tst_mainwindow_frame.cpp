/*
 * Tests the main window's frame: the two-digit hex formatter on in-range, too-large and negative
 * values, building the window from its layout without opening it, the single debug line a tab
 * change writes, and that closing the window closes other visible top-level windows and raises the
 * exit flag.
 */
#include "mainwindow/MainWindow.h"
#include "testmain.h"

class TestMainWindowFrame : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void hex8_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "00";
    QTest::newRow("10") << qint64(10) << "0A";
    QTest::newRow("255") << qint64(255) << "FF";
    // 256 needs a third hex digit and is expected to give "Error", while -1 below is expected to
    // give only its low byte, "FF".
    QTest::newRow("256") << qint64(256) << "Error";
    QTest::newRow("1") << qint64(1) << "01";
    QTest::newRow("-1 shows its low byte") << qint64(-1) << "FF";
  }
  void hex8() {
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(MainWindow::Hex8(value), text);
  }

  void constructsFromItsLayout() {
    MainWindow w(false);
    QVERIFY2(!w.constructionFailed(), qPrintable(w.layoutHost().lastError()));
    QCOMPARE(w.windowTitle(), QStringLiteral("Zeru Host Adapter App - Tavri LLC"));
    QCOMPARE(w.centralWidget()->minimumSize(), QSize(640, 700));
    QVERIFY(w.tabMain());
    QCOMPARE(w.tabMain()->pageCount(), 5);
    QCOMPARE(w.lblModeFooter()->text(), QStringLiteral("Mode : Disconnected"));
  }

  void tabChangeWritesOneDebugLine() {
    MainWindow w(false);
    testsupport::LogCapture log;
    w.tabMain()->setValue(3);
    QCOMPARE(log.entries(), QStringList{"[TAVRI] tabMain.Change: ActiveTab = I2C"});
  }

  void closingClosesTheOtherWindowsAndSetsExit() {
    // The exit flag is shared application state, so it is cleared before and after to keep other
    // tests starting from false.
    App::isExit = false;
    MainWindow w(false);
    w.show();
    QWidget about, pinout;
    about.show();
    pinout.show();
    w.close();
    QVERIFY(!about.isVisible());
    QVERIFY(!pinout.isVisible());
    QVERIFY(App::isExit.load());
    App::isExit = false;
  }
};

LUMAREX_TEST_MAIN(TestMainWindowFrame)
#include "tst_mainwindow_frame.moc"
