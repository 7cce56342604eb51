#include "windows/AboutWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include "app/App.h"
#include "mainwindow/MainWindow.h"

namespace {
// QPointer turns null when the window is deleted, which AuxWindow arranges on close, so instance()
// never hands out a dead window.
QPointer<AboutWindow> theAbout;
}

AboutWindow* AboutWindow::instance() {
  if (!theAbout) theAbout = new AboutWindow();
  return theAbout;
}

bool AboutWindow::exists() { return !theAbout.isNull(); }

LayoutDescription AboutWindow::layoutDescription() {
  LayoutDescription d;
  d.windowBlob = makeWindowBlob({
      {"Width", 320}, {"Height", 88}, {"MinimumWidth", 64}, {"MinimumHeight", 64},
      {"MaximumWidth", 32000}, {"MaximumHeight", 32000}, {"Type", 0}, {"Title", "About"},
      {"HasCloseButton", true}, {"HasMaximizeButton", false}, {"HasMinimizeButton", true},
      {"HasFullScreenButton", false}, {"Resizeable", false}, {"Composite", false}, {"MacProcID", 0},
      {"FullScreen", false}, {"DefaultLocation", 3}, {"Visible", true}, {"HasBackgroundColor", true},
      {"BackgroundColor", 0xFFFFFF}, {"MenuBarVisible", true}, {"LiveResize", true},
  });
  d.entries.append(makeEntry(
      {"Label", "AboutText",
       {{"AllowAutoDeactivate", true}, {"Bold", false}, {"FontName", "Calibri"}, {"FontSize", 0},
        {"FontUnit", 0}, {"Height", 48}, {"InitialParent", ""}, {"Italic", false}, {"Left", 9},
        {"LockBottom", false}, {"LockLeft", true}, {"LockRight", false}, {"LockTop", true},
        {"Multiline", true}, {"Selectable", false}, {"TabIndex", 0}, {"TabPanelIndex", 0},
        {"TabStop", true}, {"TextAlignment", 2}, {"TextColor", 0x000000}, {"Top", 22},
        {"Transparent", false}, {"Underline", false}, {"Width", 300}, {"Text", "Tavri"}}}));
  return d;
}

AboutWindow::AboutWindow() {
  // A failed build skips Event_Open, leaving the window with no text or placement; text() then
  // returns an empty string.
  if (build(layoutDescription())) Event_Open();
}

void AboutWindow::Event_Open() {
  if (auto* label = layoutHost().control<QLabel>("AboutText"))
    label->setText(QStringList{QStringLiteral("Lumarex"), QStringLiteral("Version ") + App::versionText(),
                               App::copyrightText()}
                       .join(QLatin1Char('\n')));
  // Centred on the screen that shows the main window.
  QScreen* screen = MainWindow::exists() ? MainWindow::instance()->screen() : nullptr;
  // Falls back to the primary screen when there is no main window or it has no screen; with no
  // screen at all the window keeps its position.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

QString AboutWindow::text() const {
  const auto* label = layoutHost().control<QLabel>("AboutText");
  return label ? label->text() : QString();
}
