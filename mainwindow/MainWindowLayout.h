#pragma once

#include "platform/LayoutHost.h"

// The main window's design, one table per page. Each entry carries its place
// in the creation order; the description is assembled in that order and the
// creation batches follow from it.
struct NumberedControl {
  int number;
  ControlSpec design;
};

QList<NumberedControl> frameControls();   // on the window, Device page, non-visual
QList<NumberedControl> ioPageControls();
QList<NumberedControl> spiPageControls();
QList<NumberedControl> i2cPageControls();
QList<NumberedControl> uartPageControls();

QByteArray mainWindowBlob();
LayoutDescription mainWindowLayout();
