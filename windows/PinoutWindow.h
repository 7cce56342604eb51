#pragma once

#include <QPixmap>

#include "windows/AuxWindow.h"

class Canvas;

// Shows one pinout picture stretched over the window less a 10-pixel margin.
// Every pinout command makes a new one; any number can be open.
class PinoutWindow : public AuxWindow {
  Q_OBJECT
 public:
  PinoutWindow();
  static LayoutDescription layoutDescription();

  QPixmap pinoutImage() const { return pinoutImage_; }
  void setPinoutImage(const QPixmap& picture);

  // Lays the canvas out for the window's current size (only while visible).
  void RedrawPinout();

  Q_INVOKABLE void canvasPinout_Paint(Canvas* sender, QPainter* g);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void Event_Open();
  QPixmap pinoutImage_;
};
