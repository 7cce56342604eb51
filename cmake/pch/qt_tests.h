// Precompiled for the test programs: Qt Test, which every one of them
// reads through tests/support/testmain.h, and the application's own set.
#pragma once

#include "qt_widgets.h"

#include <QAccessible>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <map>
#include <thread>
