#include "windows/SplashWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "app/App.h"
#include "app/Pictures.h"
#include "platform/Controls.h"

namespace {
// QPointer goes null once the window object is destroyed, so instance() builds a new window only
// after that.
QPointer<SplashWindow> theSplash;
// Read only in the constructor, so setPeriod affects only windows built after the call.
int splashPeriod = 2500;
}  // namespace

SplashWindow* SplashWindow::instance() {
  if (!theSplash) theSplash = new SplashWindow();
  return theSplash;
}

bool SplashWindow::exists() { return !theSplash.isNull(); }

int SplashWindow::period() { return splashPeriod; }
void SplashWindow::setPeriod(int ms) { splashPeriod = ms; }

LayoutDescription SplashWindow::layoutDescription(int periodMs) {
  LayoutDescription d;
  d.windowBlob = makeWindowBlob({
      {"Width", 400}, {"Height", 250}, {"MinimumWidth", 64}, {"MinimumHeight", 64},
      {"MaximumWidth", 32000}, {"MaximumHeight", 32000}, {"Type", 4}, {"Title", "Splash"},
      {"HasCloseButton", false}, {"HasMaximizeButton", false}, {"HasMinimizeButton", false},
      {"HasFullScreenButton", false}, {"Resizeable", false}, {"Composite", false}, {"MacProcID", 0},
      {"FullScreen", false}, {"DefaultLocation", 0}, {"Visible", true}, {"HasBackgroundColor", true},
      {"BackgroundColor", 0xFFFFFF}, {"MenuBarVisible", true}, {"LiveResize", true},
  });
  // lblVersion names canvasLogo as its parent so it sits over the picture. The timer repeats, but
  // its first Action already closes the window. The design text of both labels is replaced in
  // Event_Open.
  const QList<ControlSpec> specs{
      {"Canvas", "canvasLogo",
       {{"AllowAutoDeactivate", true}, {"AllowFocus", false}, {"AllowFocusRing", true},
        {"AllowTabs", false}, {"DoubleBuffer", false}, {"Height", 250}, {"InitialParent", ""},
        {"Left", 0}, {"LockBottom", true}, {"LockLeft", true}, {"LockRight", true}, {"LockTop", true},
        {"TabIndex", 0}, {"TabPanelIndex", 0}, {"TabStop", false}, {"Top", 0}, {"Transparent", true},
        {"Width", 400}},
       {"Paint", "MouseDown"}},
      {"Label", "lblVersion",
       {{"AllowAutoDeactivate", true}, {"Bold", true}, {"FontName", "Calibri"}, {"FontSize", 16},
        {"FontUnit", 0}, {"Height", 20}, {"InitialParent", "canvasLogo"}, {"Italic", false},
        {"Left", 0}, {"LockBottom", false}, {"LockLeft", true}, {"LockRight", false}, {"LockTop", true},
        {"Multiline", false}, {"Selectable", false}, {"TabIndex", 0}, {"TabPanelIndex", 0},
        {"TabStop", true}, {"TextAlignment", 2}, {"TextColor", 0x20262E}, {"Top", 190},
        {"Transparent", false}, {"Underline", false}, {"Width", 400}, {"Text", "V0.1.0 [ALPHA]"}}},
      {"Timer", "tmrSplash",
       {{"Enabled", true}, {"Period", periodMs}, {"RunMode", Timer::ModeMultiple}},
       {"Action"}},
      {"Label", "lblLegal",
       {{"AllowAutoDeactivate", true}, {"Bold", false}, {"FontName", "Calibri"}, {"FontSize", 9},
        {"FontUnit", 0}, {"Height", 20}, {"InitialParent", ""}, {"Italic", false}, {"Left", 0},
        {"LockBottom", false}, {"LockLeft", true}, {"LockRight", false}, {"LockTop", true},
        {"Multiline", false}, {"Selectable", false}, {"TabIndex", 1}, {"TabPanelIndex", 0},
        {"TabStop", true}, {"TextAlignment", 2}, {"TextColor", 0x20262E}, {"Top", 224},
        {"Transparent", false}, {"Underline", false}, {"Width", 400}, {"Text", "Legal"}}},
  };
  for (const ControlSpec& s : specs) d.entries.append(makeEntry(s));
  return d;
}

// The splash stands alone: the main window is hidden while it is up, and a
// window owned by a hidden one may be kept off the screen with it.
SplashWindow::SplashWindow() : AuxWindow(nullptr) {
  if (build(layoutDescription(splashPeriod))) Event_Open();
}

// For a 1920 by 1080 screen and a 400 by 250 window this gives left 760 and top 415. A window 401
// wide on a 100-wide screen gives -301 / 2 = -150.
QPoint SplashWindow::centredOn(const QSize& screen, const QSize& window) {
  // C++ integer division truncates toward zero, as the placement wants.
  const int top = (screen.height() - window.height()) / 2;
  const int left = (screen.width() - window.width()) / 2;
  return QPoint(left, top);
}

void SplashWindow::Event_Open() {
  auto* version = layoutHost().control<QLabel>("lblVersion");
  auto* legal = layoutHost().control<QLabel>("lblLegal");
  // The picture shows behind both lines.
  for (QLabel* l : {version, legal}) {
    // A missing label is skipped here, and its text is not set below.
    if (!l) continue;
    l->setAutoFillBackground(false);
    l->setAttribute(Qt::WA_TranslucentBackground);
  }
  // The result reads " v" followed by the version text, with the leading space kept.
  if (version) version->setText(QStringLiteral(" v") + App::versionText());
  if (legal)
    legal->setText(QStringLiteral("Copyright \u00A9 %1 Tavri LLC. All rights reserved.").arg(App::BuildDate().year()));
  // With no screens, value(0) yields null and the window stays where it is. The full screen
  // geometry is used, not the available area.
  if (QScreen* screen = QGuiApplication::screens().value(0))
    move(centredOn(screen->geometry().size(), size()));
}

void SplashWindow::canvasLogo_Paint(Canvas* sender, QPainter* g) {
  if (!sender) return;
  drawPictureStretched(g, imgSplash(), sender->width(), sender->height());
}

// A press anywhere on the canvas closes the window, whatever the coordinates.
bool SplashWindow::canvasLogo_MouseDown(Canvas*, int, int) {
  close();
  return false;
}

void SplashWindow::tmrSplash_Action(Timer*) { close(); }

bool SplashWindow::event(QEvent* e) {
  // The isVisible test stops a deactivation that arrives after the window is hidden from closing
  // it again. The event still goes to the base class either way.
  if (e->type() == QEvent::WindowDeactivate && isVisible()) close();
  return AuxWindow::event(e);
}

// Any key closes the window, and the event is not passed on to the base class.
void SplashWindow::keyPressEvent(QKeyEvent*) { close(); }

void SplashWindow::mousePressEvent(QMouseEvent*) { close(); }
