/*
 * Builds a resizable window holding one canvas and draws the stored pinout picture stretched over
 * that canvas. The constructor builds the layout and runs Event_Open only when the build succeeds.
 * setPinoutImage stores a picture and asks for a repaint. RedrawPinout fixes the canvas geometry,
 * and it runs on open, on every resize and on every show. Painting reads the canvas's own size, so
 * the picture always fills whatever geometry RedrawPinout last set.
 */
#include "windows/PinoutWindow.h"

#include <QPainter>

#include "platform/Controls.h"

LayoutDescription PinoutWindow::layoutDescription() {
  LayoutDescription d;
  d.windowBlob = makeWindowBlob({
      {"Width", 600}, {"Height", 400}, {"MinimumWidth", 64}, {"MinimumHeight", 64},
      {"MaximumWidth", 32000}, {"MaximumHeight", 32000}, {"Type", 0},
      {"Title", "Tavri Multi-Protocol USB Host Adapter Pinout"}, {"HasCloseButton", true},
      {"HasMaximizeButton", false}, {"HasMinimizeButton", true}, {"HasFullScreenButton", false},
      {"Resizeable", true}, {"Composite", false}, {"MacProcID", 0}, {"FullScreen", false},
      {"DefaultLocation", 0}, {"Visible", true}, {"HasBackgroundColor", true},
      {"BackgroundColor", 0xFFFFFF}, {"MenuBarVisible", true}, {"LiveResize", true},
  });
  // The canvas's design size of 600 by 407 does not fit the 400-pixel-high window; RedrawPinout
  // replaces it.
  d.entries.append(makeEntry(
      {"Canvas", "canvasPinout",
       {{"AllowAutoDeactivate", true}, {"AllowFocus", false}, {"AllowFocusRing", true},
        {"AllowTabs", false}, {"DoubleBuffer", false}, {"Height", 407}, {"InitialParent", ""},
        {"Left", 0}, {"LockBottom", false}, {"LockLeft", true}, {"LockRight", false}, {"LockTop", true},
        {"TabIndex", 0}, {"TabPanelIndex", 0}, {"TabStop", false}, {"Top", 0}, {"Transparent", true},
        {"Width", 600}},
       {"Paint"}}));
  return d;
}

PinoutWindow::PinoutWindow() {
  if (build(layoutDescription())) Event_Open();
}

// If the window is not yet visible here, RedrawPinout returns at once and showEvent does the
// layout later.
void PinoutWindow::Event_Open() { RedrawPinout(); }

void PinoutWindow::setPinoutImage(const QPixmap& picture) {
  pinoutImage_ = picture;
  // The picture is stored even when the canvas is missing; update only schedules a repaint and
  // leaves the geometry alone.
  if (auto* canvas = layoutHost().control<Canvas>("canvasPinout")) canvas->update();
}

void PinoutWindow::RedrawPinout() {
  if (!isVisible()) return;
  auto* canvas = layoutHost().control<Canvas>("canvasPinout");
  if (!canvas) return;
  // A 600 by 400 window gives a canvas at (10, 10) sized 580 by 380; the 64-pixel minimum keeps
  // both sizes positive.
  canvas->setGeometry(10, 10, width() - 20, height() - 20);
  canvas->update();
}

void PinoutWindow::canvasPinout_Paint(Canvas* sender, QPainter* g) {
  if (!sender) return;
  drawPictureStretched(g, pinoutImage_, sender->width(), sender->height());
}

// The layout's edge locks put the canvas back at its design place first (its
// filter sees the resize before this handler); the margin layout then wins.
void PinoutWindow::resizeEvent(QResizeEvent* e) {
  AuxWindow::resizeEvent(e);
  RedrawPinout();
}

// Opening lays the canvas out as soon as the window is on screen.
void PinoutWindow::showEvent(QShowEvent* e) {
  AuxWindow::showEvent(e);
  RedrawPinout();
}
