// Every window and message box the main window opens belongs to it: the
// window system is told (WM_TRANSIENT_FOR on X, Qt's transient parent on
// other platforms), so a window manager keeps it above the main window and
// never minimises or hides it alone. That holds also when another
// application has the keyboard as it opens (an unplug, the end of a scan).
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include "mainwindow/MainMenuBar.h"
#include "panels/i2c/I2CScanResultsWindow.h"
#include "mainwindow/MainWindow.h"
#include "testmain.h"

namespace {

QString describe(const QWidget* w) {
  if (!w) return QStringLiteral("nothing");
  return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->windowTitle();
}

// The window that `shown` belongs to, as the window system has it.
QString ownerOf(QWidget* shown) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    const QWindow* parent = shown->windowHandle()->transientParent();
    for (QWidget* t : QApplication::topLevelWidgets())
      if (parent && t->windowHandle() == parent) return describe(t);
    return parent ? QStringLiteral("a window not of this application") : describe(nullptr);
  }
  const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
  if (xprop.isEmpty()) return QStringLiteral("unknown: xprop is not installed");
  QProcess p;
  p.start(xprop, {QStringLiteral("-id"), QString::number(shown->winId()), QStringLiteral("WM_TRANSIENT_FOR")});
  if (!p.waitForFinished(testsupport::patienceMs)) return QStringLiteral("unknown: xprop did not answer");
  // "WM_TRANSIENT_FOR(WINDOW): window id # 0x200006", or "... not found."
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
  bool ok = false;
  const WId id = out.mid(out.lastIndexOf(QLatin1Char('#')) + 1).trimmed().toULongLong(&ok, 0);
  if (!out.contains(QLatin1Char('#')) || !ok) return describe(nullptr);
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && t->winId() == id) return describe(t);
  return QStringLiteral("X window ") + QString::number(id, 16);
}

}  // namespace

class TestWindowOwners : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void cleanup() {
    I2CScanResultsWindow::modalHook = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void ownedByTheMainWindow_data() {
    QTest::addColumn<QString>("opener");
    QTest::newRow("I2C scan progress") << "scanning";
    QTest::newRow("I2C scan results") << "scan results";
    QTest::newRow("About") << "HelpAbout";
    QTest::newRow("harness pinout") << "HelpHarnessPinout";
    QTest::newRow("breadboard pinout") << "HelpBreadboardPinout";
    QTest::newRow("logic capture playback") << "UtilitiesReplayLogicCapture";
    QTest::newRow("message box") << "unplug";
    QTest::newRow("file dialog") << "save log";
  }
  void ownedByTheMainWindow() {
    QFETCH(QString, opener);
    MainWindow w(false);
    w.tabMain()->setValue(3);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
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
    QString opened, owner;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, [&] {
      for (QWidget* t : QApplication::topLevelWidgets()) {
        if (before.contains(t) || !t->isVisible() || !t->windowHandle() || !t->windowHandle()->isExposed()) continue;
        watch.stop();
        opened = describe(t);
        owner = ownerOf(t);
        if (auto* d = qobject_cast<QDialog*>(t)) d->reject();
        else t->close();
        return;
      }
    });
    watch.start();
    QTimer::singleShot(0, &w, [&] {
      if (opener == "scanning") w.updateI2CPanel(QStringLiteral("SCANNING"), 0);
      else if (opener == "scan results") w.updateI2CPanel(QStringLiteral("SCANCOMPLETE"), 1);
      else if (opener == "unplug") w.COMPort_LineStateChanged(&w.COMPort(), {});
      else if (opener == "save log") w.btnI2CSaveLog()->click();
      else MainMenuBar::instance()->item(opener)->trigger();
    });
    PATIENT_VERIFY(!opened.isEmpty());
    QVERIFY2(owner == describe(&w), qPrintable(opened + QStringLiteral(" belongs to ") + owner));
  }
};

LUMAREX_TEST_MAIN(TestWindowOwners)
#include "tst_windowowners.moc"
