/*
 * Passes the process arguments to runApplication and returns its exit status.
 */
#include "app/App.h"
#include "app/startup.h"

int main(int argc, char** argv) { return runApplication(argc, argv); }
