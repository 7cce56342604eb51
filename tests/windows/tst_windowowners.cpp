// Which window owns each window the application opens, as the window system
// is told (WM_TRANSIENT_FOR on X, Qt's transient parent on other platforms),
// and how a real window manager treats them.
//
// Every window the application opens, by kind:
// - modal, owned by the main window, so a window manager keeps it above the
//   main window, also when another application has the keyboard as it opens
//   (an unplug, the end of a scan): the I2C scan progress and results
//   windows, message boxes, the update offers' dialog and the save dialog
//   of the logs;
// - modal, owned by the window whose control opened it: the open dialog of
//   the playback form's Browse stays above the form, not the main window;
// - document windows, standing alone with a minimise button of their own:
//   About, the two Pinout windows and the Logic Capture Playback form; under
//   a window manager each minimises, restores and stacks by itself, and the
//   main window stays on the screen;
// - the splash, which stands alone while the main window is hidden.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include "mainwindow/MainMenuBar.h"
#include "mainwindow/MainWindow.h"
#include "panels/i2c/I2CScanResultsWindow.h"
#include "platform/Seams.h"
#include "testmain.h"
#include "windows/AuxWindow.h"
#include "windows/LogicPlaybackWindow.h"
#include "windows/SplashWindow.h"

namespace {

bool onX() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

QString describe(const QWidget* w) {
  if (!w) return QStringLiteral("nothing");
  return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->windowTitle();
}

// What an X tool prints, or why it printed nothing.
QString xTool(const QString& tool, const QStringList& arguments) {
  const QString path = QStandardPaths::findExecutable(tool);
  if (path.isEmpty()) return QStringLiteral("unknown: %1 is not installed").arg(tool);
  QProcess p;
  p.start(path, arguments);
  if (!p.waitForFinished(testsupport::patienceMs)) return QStringLiteral("unknown: %1 did not answer").arg(tool);
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The X windows a property of the root window lists, as xprop prints them:
// "NAME(WINDOW): window id # 0x400010, 0x40001a".
QList<WId> rootWindowList(const QString& property) {
  const QString out = xTool(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
  QList<WId> ids;
  if (!out.contains(QLatin1Char('#'))) return ids;
  for (const QString& id : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
    ids << id.trimmed().toULongLong(nullptr, 0);
  return ids;
}

bool windowManagerRuns() { return !rootWindowList(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).isEmpty(); }

// The window that `shown` belongs to, as the window system has it.
QString ownerOf(QWidget* shown) {
  if (!onX()) {
    const QWindow* parent = shown->windowHandle()->transientParent();
    for (QWidget* t : QApplication::topLevelWidgets())
      if (parent && t->windowHandle() == parent) return describe(t);
    return parent ? QStringLiteral("a window not of this application") : describe(nullptr);
  }
  // "WM_TRANSIENT_FOR(WINDOW): window id # 0x200006", or "... not found."
  const QString out =
      xTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(shown->winId()), QStringLiteral("WM_TRANSIENT_FOR")});
  if (out.startsWith(QLatin1String("unknown"))) return out;
  bool ok = false;
  const WId id = out.mid(out.lastIndexOf(QLatin1Char('#')) + 1).trimmed().toULongLong(&ok, 0);
  if (!out.contains(QLatin1Char('#')) || !ok) return describe(nullptr);
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && t->winId() == id) return describe(t);
  return QStringLiteral("X window ") + QString::number(id, 16);
}

// How the window stands on the screen as X has it: the window manager's
// state of it (WM_STATE "Normal" or "Iconic") and its map state
// ("IsViewable" on the screen, "IsUnMapped" off it).
QString screenState(QWidget* w) {
  const QString id = QString::number(w->winId());
  auto after = [](const QString& text, QLatin1String key) {
    const qsizetype at = text.indexOf(key);
    return at < 0 ? QStringLiteral("none") : text.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
  };
  return after(xTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")}),
               QLatin1String("window state:")) +
         QStringLiteral(", ") +
         after(xTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}), QLatin1String("Map State:"));
}
const QString kOnScreen = QStringLiteral("Normal, IsViewable");
const QString kMinimised = QStringLiteral("Iconic, IsUnMapped");

// Whether the window manager stacks `upper` above `lower` (its list of the
// windows it manages runs from the bottom to the top).
bool stackedAbove(QWidget* upper, QWidget* lower) {
  const QList<WId> stack = rootWindowList(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
  return stack.indexOf(upper->winId()) > stack.indexOf(lower->winId()) && stack.contains(lower->winId());
}

// The first window of the application shown since `before` was taken.
QWidget* newWindow(const QList<QWidget*>& before) {
  for (QWidget* t : QApplication::topLevelWidgets())
    if (!before.contains(t) && t->isVisible() && t->windowHandle() && t->windowHandle()->isExposed()) return t;
  return nullptr;
}

}  // namespace

class TestWindowOwners : public QObject {
  Q_OBJECT
 private:
  // The window manager this test started, if it started one.
  QProcess windowManager_;

  // Opens a window the way the application does.
  static void open(MainWindow& w, const QString& opener) {
    if (opener == "scanning") w.updateI2CPanel(QStringLiteral("SCANNING"), 0);
    else if (opener == "scan results") w.updateI2CPanel(QStringLiteral("SCANCOMPLETE"), 1);
    else if (opener == "unplug") w.COMPort_LineStateChanged(&w.COMPort(), {});
    // The firmware and the software update offer theirs through this.
    else if (opener == "update offer")
      seams::messageBoxes().dialog({seams::MessageBoxes::DialogIcon::Note, "An update", "Its notes", "Update"});
    else if (opener == "save log") w.btnI2CSaveLog()->click();
    else if (opener == "browse capture file")
      LogicPlaybackWindow::instance()->layoutHost().control<QPushButton>("btnCaptureFileBrowse")->click();
    else if (opener == "splash") SplashWindow::instance()->show();
    else MainMenuBar::instance()->item(opener)->trigger();
  }

 private Q_SLOTS:
  // Under X the window manager is a real one, openbox unless one runs.
  void initTestCase() {
    if (!onX() || windowManagerRuns()) return;
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    QVERIFY2(!openbox.isEmpty(), "openbox is not installed (scripts/setup.sh --test installs it)");
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.start(openbox, {QStringLiteral("--sm-disable")});
    QVERIFY2(windowManager_.waitForStarted(testsupport::patienceMs), qPrintable(windowManager_.errorString()));
    PATIENT_VERIFY(windowManagerRuns());
  }
  void cleanupTestCase() {
    if (windowManager_.state() == QProcess::NotRunning) return;
    windowManager_.terminate();
    windowManager_.waitForFinished(testsupport::patienceMs);
  }

  void cleanup() {
    I2CScanResultsWindow::modalHook = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->isWindow() && t->isVisible() && !qobject_cast<MainWindow*>(t)) t->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // `owner`: "main" for the main window's own, "playback" for a window
  // the playback form opened, "" for one that stands alone.
  void eachWindowHasTheOwnerOfItsKind_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("owner");
    QTest::newRow("I2C scan progress") << "scanning" << "main";
    QTest::newRow("I2C scan results") << "scan results" << "main";
    QTest::newRow("message box") << "unplug" << "main";
    QTest::newRow("update offer") << "update offer" << "main";
    QTest::newRow("save dialog") << "save log" << "main";
    QTest::newRow("open dialog of the playback form") << "browse capture file" << "playback";
    QTest::newRow("About") << "HelpAbout" << "";
    QTest::newRow("harness pinout") << "HelpHarnessPinout" << "";
    QTest::newRow("breadboard pinout") << "HelpBreadboardPinout" << "";
    QTest::newRow("logic capture playback") << "UtilitiesReplayLogicCapture" << "";
    QTest::newRow("splash") << "splash" << "";
  }
  void eachWindowHasTheOwnerOfItsKind() {
    QFETCH(QString, opener);
    QFETCH(QString, owner);
    MainWindow w(false);
    w.tabMain()->setValue(3);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (opener == "browse capture file") {
      LogicPlaybackWindow::instance()->Show();
      QVERIFY(QTest::qWaitForWindowExposed(LogicPlaybackWindow::instance()));
    }
    // Another application has the keyboard meanwhile.
    QWindow elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    elsewhere.requestActivate();
    PATIENT_VERIFY(QGuiApplication::focusWindow() == &elsewhere);
    QVERIFY(!QApplication::activeWindow());

    // Once the new window is on the screen, read its owner and close it
    // (which also ends a modal display).
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    QString opened, ownedBy;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, [&] {
      QWidget* t = newWindow(before);
      if (!t) return;
      watch.stop();
      opened = describe(t);
      ownedBy = ownerOf(t);
      if (auto* d = qobject_cast<QDialog*>(t)) d->reject();
      else t->close();
    });
    watch.start();
    QTimer::singleShot(0, &w, [&] { open(w, opener); });
    PATIENT_VERIFY(!opened.isEmpty());
    const QString expected = owner == "main"       ? describe(&w)
                             : owner == "playback" ? describe(LogicPlaybackWindow::instance())
                                                   : describe(nullptr);
    QVERIFY2(ownedBy == expected, qPrintable(opened + QStringLiteral(" belongs to ") + ownedBy));
  }

  // Under a real window manager: minimising a document window leaves the
  // main window on the screen, and so does bringing it back; the main
  // window can be raised above it.
  void documentWindowsMinimiseAndStackAlone_data() {
    QTest::addColumn<QString>("opener");
    QTest::newRow("About") << "HelpAbout";
    QTest::newRow("harness pinout") << "HelpHarnessPinout";
    QTest::newRow("breadboard pinout") << "HelpBreadboardPinout";
    QTest::newRow("logic capture playback") << "UtilitiesReplayLogicCapture";
  }
  void documentWindowsMinimiseAndStackAlone() {
    QFETCH(QString, opener);
    if (!onX()) QSKIP("needs a window manager: the run under X (tst_windowowners_x11) has one");
    MainWindow w(false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    open(w, opener);
    QWidget* document = nullptr;
    PATIENT_VERIFY((document = newWindow(before)) != nullptr);
    auto* window = qobject_cast<AuxWindow*>(document);
    QVERIFY2(window, qPrintable(describe(document)));
    PATIENT_COMPARE(screenState(window), kOnScreen);

    window->showMinimized();
    PATIENT_COMPARE(screenState(window), kMinimised);
    QCOMPARE(screenState(&w), kOnScreen);

    window->Show();
    PATIENT_COMPARE(screenState(window), kOnScreen);
    QCOMPARE(screenState(&w), kOnScreen);

    w.raise();
    w.activateWindow();
    PATIENT_VERIFY(stackedAbove(&w, window));
  }
};

LUMAREX_TEST_MAIN(TestWindowOwners)
#include "tst_windowowners.moc"
