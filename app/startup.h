#pragma once

// Process start-up: early set-up, the application object, the default window,
// then the event loop. Returns the exit status given to quit.
int runApplication(int argc, char** argv);
