#include "app/startup.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QTimer>

#include "app/App.h"
#include "app/FileTypes.h"
#include "mainwindow/MainWindow.h"
#include "platform/FileWrite.h"

namespace {

// Saves a picture of the window with each page of the tab panel selected,
// for looking at the design without a desktop.
void grabPages(MainWindow* window, const QString& dir) {
  QDir().mkpath(dir);
  TabPanel* tabs = window->tabMain();
  for (int i = 0; tabs && i < tabs->pageCount(); ++i) {
    tabs->setValue(i);
    QApplication::processEvents();
    const QString path = QDir(dir).filePath(QStringLiteral("page-%1-%2.png").arg(i).arg(tabs->pageCaption(i)));
    QByteArray png;
    QBuffer buffer(&png);
    QString failed = QStringLiteral("cannot encode the picture");
    if (buffer.open(QIODevice::WriteOnly) && window->grab().save(&buffer, "PNG")) failed = files::replaceFile(path, png);
    if (!failed.isEmpty()) App::DebugLog(QStringLiteral("grabPages: ") + path + QStringLiteral(": ") + failed);
  }
}

}  // namespace

int runApplication(int argc, char** argv) {
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  tavriFileSet::declare();
  App app(argc, argv);
  App::installFontSubstitutions();
  // Constructing the window opens it: the splash shows, then the window.
  MainWindow* window = MainWindow::instance();
  if (!window->isVisible()) window->show();  // a window whose opening failed still shows
  const QString grabDir = qEnvironmentVariable("LUMAREX_GRAB_DIR");
  if (!grabDir.isEmpty()) {
    QTimer::singleShot(300, window, [window, grabDir] {
      grabPages(window, grabDir);
      QApplication::quit();
    });
  }
  const int status = app.exec();
  // The window owns the port's reader and the sender thread; end them before
  // the application object goes.
  delete window;
  return status;
}
