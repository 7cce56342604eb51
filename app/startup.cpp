#include "app/startup.h"

#include "app/App.h"

int runApplication(int argc, char** argv) {
  App app(argc, argv);
  return app.exec();
}
