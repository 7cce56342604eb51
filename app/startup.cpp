#include "app/startup.h"

#include <QFont>

#include "app/App.h"
#include "mainwindow/MainWindow.h"

int runApplication(int argc, char** argv) {
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  App app(argc, argv);
  App::installFontSubstitutions();
  MainWindow* window = MainWindow::instance();
  window->show();
  return app.exec();
}
