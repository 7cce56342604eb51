/*
 * Exercises the application's one menu bar on a real main window: the menus and items in order,
 * with their captions, names and shortcuts, and what triggering each item does. About and the
 * logic playback form each open a single window, pinout items open a fresh window on every press,
 * web items hand URLs to the URL opener, the update check goes to the update server, and
 * Preferences and separators do nothing. One MainWindow lives for the whole case, and cleanup
 * clears every other window between tests so window counts start fresh.
 */
#include <QAction>
#include <QMenu>

#include "FakeSeams.h"
#include "app/SupportSite.h"
#include "mainwindow/MainMenuBar.h"
#include "mainwindow/MainWindow.h"
#include "testmain.h"
#include "windows/AboutWindow.h"
#include "windows/LogicPlaybackWindow.h"
#include "windows/PinoutWindow.h"

namespace {
// Only visible pinout windows count, so one that was closed but still exists is not found.
QList<PinoutWindow*> openPinoutWindows() {
  QList<PinoutWindow*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<PinoutWindow*>(w); p && p->isVisible()) found.append(p);
  return found;
}
}  // namespace

class TestMenuBar : public QObject {
  Q_OBJECT
 private:
  MainWindow* window_ = nullptr;
  // The bar is reached through MainMenuBar's instance; mainWindowCarriesTheOneBar checks that this
  // is the object the window carries.
  MainMenuBar* bar() const { return MainMenuBar::instance(); }
  // A missing item fails the test with its name as the message; the failure returns only from this
  // helper, so the caller's later checks still run.
  void trigger(const QString& item) {
    QAction* a = bar()->item(item);
    QVERIFY2(a, qPrintable(item));
    a->trigger();
  }

 private Q_SLOTS:
  // Created once for every test and deleted only in cleanupTestCase.
  void initTestCase() { window_ = new MainWindow(false); }
  void cleanupTestCase() { delete window_; }
  void cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != window_ && w->isWindow() && w->isVisible() && w != bar()) w->close();
    // Objects scheduled for deferred deletion are destroyed now, so a closed window that deletes
    // itself is gone from the next test's window counts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void mainWindowCarriesTheOneBar() {
    QCOMPARE(window_->menuBar(), static_cast<QMenuBar*>(bar()));
    QCOMPARE(MainMenuBar::instance(), bar());
  }

  void menusInOrder() {
    QStringList titles, names;
    for (QAction* a : bar()->actions()) {
      titles << a->text();
      names << a->objectName();
      QVERIFY(a->isVisible());
    }
    // Only File carries a mnemonic ampersand in its title.
    QCOMPARE(titles, (QStringList{"&File", "Utilities", "Help"}));
    QCOMPARE(names, (QStringList{"FileMenu", "UtilitiesMenu", "HelpMenu"}));
  }

  void items_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("captions");
    // Each row lists object names and captions side by side; separators keep their object names
    // and are captioned "-", as items() renders them.
    QTest::newRow("File") << "FileMenu" << QStringList{"FileQuit"} << QStringList{"&Quit"};
    QTest::newRow("Utilities") << "UtilitiesMenu"
                               << QStringList{"UtilitiesReplayLogicCapture", "mnuOptionsSeparator0", "mnuPreferences"}
                               << QStringList{"Replay Logic Capture...", "-", "Preferences..."};
    QTest::newRow("Help") << "HelpMenu"
                          << QStringList{"HelpHarnessPinout", "HelpBreadboardPinout", "UntitledSeparator",
                                         "HelpUsersGuide", "HelpCustomerSupport", "UntitledSeparator0",
                                         "HelpCheckForUpdates", "HelpAbout"}
                          << QStringList{"Wire Harness Pinout", "Breadboard Breakout Pinout", "-", "Users Guide",
                                         "Customer Support", "-", "Check For Updates", "About"};
  }
  void items() {
    QFETCH(QString, menu);
    QFETCH(QStringList, names);
    QFETCH(QStringList, captions);
    QMenu* m = bar()->menu(menu);
    QVERIFY(m);
    QStringList gotNames, gotCaptions;
    for (QAction* a : m->actions()) {
      gotNames << a->objectName();
      gotCaptions << (a->isSeparator() ? QStringLiteral("-") : a->text());
      QVERIFY(a->isVisible());
      // Every item except Quit must have no shortcut.
      if (a->objectName() != QLatin1String("FileQuit")) QVERIFY(a->shortcut().isEmpty());
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotCaptions, captions);
  }

  void quitHasCtrlQ() {
    QAction* quit = bar()->item("FileQuit");
    QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // QuitRole lets the platform place Quit where its own application menu expects it.
    QCOMPARE(quit->menuRole(), QAction::QuitRole);
  }

  void aboutOpensOneWindow() {
    trigger("HelpAbout");
    QVERIFY(AboutWindow::exists());
    AboutWindow* first = AboutWindow::instance();
    QVERIFY(first->isVisible());
    trigger("HelpAbout");
    QCOMPARE(AboutWindow::instance(), first);
    int abouts = 0;
    // Counts AboutWindow top-levels whether visible or not, so a hidden second instance also
    // fails.
    for (QWidget* w : QApplication::topLevelWidgets()) abouts += qobject_cast<AboutWindow*>(w) ? 1 : 0;
    QCOMPARE(abouts, 1);
  }

  void replayOpensOnePlaybackForm() {
    trigger("UtilitiesReplayLogicCapture");
    QVERIFY(LogicPlaybackWindow::exists());
    LogicPlaybackWindow* first = LogicPlaybackWindow::instance();
    QVERIFY(first->isVisible());
    trigger("UtilitiesReplayLogicCapture");
    QCOMPARE(LogicPlaybackWindow::instance(), first);
  }

  void pinoutItemsOpenANewWindowEachTime_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("title");
    QTest::newRow("harness") << "HelpHarnessPinout" << "Tavri Zeru Wire Harness Pinout";
    QTest::newRow("breadboard") << "HelpBreadboardPinout" << "Tavri Zeru Breadboard Breakout Pinout";
  }
  void pinoutItemsOpenANewWindowEachTime() {
    QFETCH(QString, item);
    QFETCH(QString, title);
    trigger(item);
    trigger(item);
    const QList<PinoutWindow*> windows = openPinoutWindows();
    // cleanup closes the previous data row's windows, so each row sees exactly its own two
    // presses.
    QCOMPARE(windows.size(), 2);
    QVERIFY(windows[0] != windows[1]);
    for (PinoutWindow* w : windows) {
      QCOMPARE(w->windowTitle(), title);
      QVERIFY(!w->pinoutImage().isNull());
    }
    // Both show the one cached picture.
    QCOMPARE(windows[0]->pinoutImage().cacheKey(), windows[1]->pinoutImage().cacheKey());
  }

  void webPagesOpenInTheBrowser() {
    testsupport::RecordingUrlOpener urls;
    trigger("HelpUsersGuide");
    trigger("HelpCustomerSupport");
    QCOMPARE(urls.opened, (QList<QUrl>{supportSite::usersGuide(), supportSite::root()}));
    // Pins the users guide to the "/software" path under the default support root.
    QCOMPARE(urls.opened[0].path(), QStringLiteral("/software"));
  }

  void supportSiteIsASetting() {
    // The environment variable replaces the support root; the guide is that root with "software"
    // appended after its trailing slash.
    qputenv("LUMAREX_SUPPORT_URL", "https://help.example.test/zeru/");
    QCOMPARE(supportSite::root(), QUrl("https://help.example.test/zeru/"));
    QCOMPARE(supportSite::usersGuide(), QUrl("https://help.example.test/zeru/software"));
    qunsetenv("LUMAREX_SUPPORT_URL");
    // Once the variable is gone, the default root's guide path applies again.
    QCOMPARE(supportSite::usersGuide().path(), QStringLiteral("/software"));
  }

  void checkForUpdatesAsksTheUpdateServer() {
    // Nothing listens there: the request fails soon and the check still
    // counts as handled, without a message.
    testsupport::LogCapture log;
    testsupport::RecordingMessageBoxes boxes;
    // dispatchMenuItem returns true for an item it handles; Preferences and separators return
    // false further down.
    QVERIFY(window_->dispatchMenuItem("HelpCheckForUpdates"));
    PATIENT_VERIFY(log.entries().join('\n').contains("checkSoftwareUpdate: request failed"));
    QVERIFY(boxes.shown.isEmpty());
  }

  void preferencesAndSeparatorsDoNothing() {
    // Comparing the window count before and after shows that neither the trigger nor the
    // dispatches opened a window.
    const int before = int(QApplication::topLevelWidgets().size());
    trigger("mnuPreferences");
    QVERIFY(!window_->dispatchMenuItem("mnuPreferences"));
    QVERIFY(!window_->dispatchMenuItem("UntitledSeparator"));
    QCOMPARE(int(QApplication::topLevelWidgets().size()), before);
  }
};

LUMAREX_TEST_MAIN(TestMenuBar)
#include "tst_menubar.moc"
