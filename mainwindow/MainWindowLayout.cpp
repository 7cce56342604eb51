/*
 * Assembles the main window's design: a fixed set of window properties packed by makeWindowBlob,
 * followed by one entry per control from all five page tables, ordered by each control's creation
 * number.
 */
#include "mainwindow/MainWindowLayout.h"

#include <algorithm>

QByteArray mainWindowBlob() {
  return makeWindowBlob({
      {"Width", 640},
      {"Height", 700},
      {"MinimumWidth", 640},
      {"MinimumHeight", 700},
      {"MaximumWidth", 32000},
      {"MaximumHeight", 32000},
      {"Type", 0},
      {"Title", "Zeru Host Adapter App - Tavri LLC"},
      {"HasCloseButton", true},
      {"HasMaximizeButton", true},
      {"HasMinimizeButton", true},
      {"HasFullScreenButton", false},
      {"Resizeable", true},
      {"Composite", false},
      {"MacProcID", 0},
      {"FullScreen", false},
      {"DefaultLocation", 0},
      {"Visible", true},
      {"HasBackgroundColor", false},
      {"BackgroundColor", 0xFFFFFF},
      {"MenuBarVisible", true},
      {"LiveResize", true},
  });
}

LayoutDescription mainWindowLayout() {
  QList<NumberedControl> all;
  for (const auto& part : {frameControls(), ioPageControls(), spiPageControls(), i2cPageControls(),
                           uartPageControls()})
    all += part;
  // A stable sort keeps controls with equal numbers in table order, frame before IO, SPI, I2C and
  // UART; two controls numbered 7, one from the frame and one from the UART page, come out frame
  // first.
  std::stable_sort(all.begin(), all.end(),
                   [](const NumberedControl& a, const NumberedControl& b) { return a.number < b.number; });
  LayoutDescription d;
  d.windowBlob = mainWindowBlob();
  d.menuBar = true;
  for (const NumberedControl& c : all) d.entries.append(makeEntry(c.design));
  return d;
}
