#pragma once

#include "windows/AuxWindow.h"

class Canvas;
class Timer;

// The borderless start-up window: the splash picture, the version and the
// legal line, centred on the main screen. It closes itself at the first tick
// of its timer, on a key, on a click, or when it loses activation. The timer
// is what ends it where no activation is ever delivered (offscreen, a bare X
// server), so start-up never hangs on it.
class SplashWindow : public AuxWindow {
  Q_OBJECT
 public:
  // The open splash window, or a new one.
  static SplashWindow* instance();
  static bool exists();

  // How long the window stays up without input (2500 ms); tests shorten it.
  static int period();
  static void setPeriod(int ms);

  // Where the window goes on a screen of the given size: centred, each
  // quotient truncated toward zero.
  static QPoint centredOn(const QSize& screen, const QSize& window);

  static LayoutDescription layoutDescription(int periodMs);

  Q_INVOKABLE void canvasLogo_Paint(Canvas* sender, QPainter* g);
  Q_INVOKABLE bool canvasLogo_MouseDown(Canvas* sender, int x, int y);
  Q_INVOKABLE void tmrSplash_Action(Timer* sender);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  SplashWindow();
  void Event_Open();
};
