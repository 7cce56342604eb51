#include "app/startup.h"

#include <QFont>

#include "app/App.h"
#include "app/FileTypes.h"
#include "mainwindow/MainWindow.h"

int runApplication(int argc, char** argv) {
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  tavriFileSet::declare();
  App app(argc, argv);
  App::installFontSubstitutions();
  // Constructing the window opens it: the splash shows, then the window.
  MainWindow* window = MainWindow::instance();
  if (!window->isVisible()) window->show();  // a window whose opening failed still shows
  return app.exec();
}
