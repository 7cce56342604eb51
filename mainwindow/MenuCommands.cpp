// The main window's menu handlers and the commands of the File, Utilities and
// Help menus.
#include <QAction>
#include <QLayout>

#include "app/App.h"
#include "app/Pictures.h"
#include "app/SupportSite.h"
#include "mainwindow/MainMenuBar.h"
#include "mainwindow/MainWindow.h"
#include "platform/Seams.h"
#include "windows/AboutWindow.h"
#include "windows/LogicPlaybackWindow.h"
#include "windows/PinoutWindow.h"

void MainWindow::AddMenuHandlers() {
  // Keys are matched exactly against each menu item's objectName, so a key must equal the item's
  // name, not the handler's: the Utilities item reaches the handler named for Options.
  menuHandlers_ = {
      {QStringLiteral("HelpAbout"), &MainWindow::_HelpAbout_Action},
      {QStringLiteral("HelpBreadboardPinout"), &MainWindow::_HelpBreadboardPinout_Action},
      {QStringLiteral("HelpCheckForUpdates"), &MainWindow::_HelpCheckForUpdates_Action},
      {QStringLiteral("HelpCustomerSupport"), &MainWindow::_HelpCustomerSupport_Action},
      {QStringLiteral("HelpHarnessPinout"), &MainWindow::_HelpHarnessPinout_Action},
      {QStringLiteral("HelpUsersGuide"), &MainWindow::_HelpUsersGuide_Action},
      {QStringLiteral("UtilitiesReplayLogicCapture"), &MainWindow::_OptionsReplayLogicCapture_Action},
  };
  // The bar is one shared instance, so every window that runs this connects its own lambda to each
  // item; the check inside lets only the window whose layout holds the bar act.
  MainMenuBar* bar = MainMenuBar::instance();
  for (QAction* item : bar->items()) {
    const QString name = item->objectName();
    // The item's name is captured when the connection is made, so renaming an item afterwards does
    // not change which handler it reaches.
    connect(item, &QAction::triggered, this, [this, bar, name] {
      // The one bar serves the window that shows it.
      if (layout()->menuBar() == bar) dispatchMenuItem(name);
    });
  }
}

bool MainWindow::dispatchMenuItem(const QString& itemName) {
  // The first matching key wins, and the handler's own result is returned.
  for (const auto& [name, handler] : menuHandlers_)
    if (name == itemName) return (this->*handler)();
  return false;  // an item without a handler does nothing
}

bool MainWindow::_HelpAbout_Action() {
  AboutWindow::instance()->Show();
  return true;
}

bool MainWindow::openPinoutWindow(const QPixmap& picture, const QString& title) {
  // Each call creates a separate window, so choosing a pinout item twice shows two windows.
  auto* w = new PinoutWindow();
  w->setPinoutImage(picture);
  w->Show();
  w->setWindowTitle(title);
  return true;
}

bool MainWindow::_HelpHarnessPinout_Action() {
  return openPinoutWindow(imgTavriPinout(), QStringLiteral("Tavri Zeru Wire Harness Pinout"));
}

bool MainWindow::_HelpBreadboardPinout_Action() {
  return openPinoutWindow(imgBreadboardPinout(), QStringLiteral("Tavri Zeru Breadboard Breakout Pinout"));
}

bool MainWindow::_HelpUsersGuide_Action() {
  seams::urlOpener().open(supportSite::usersGuide());
  return true;
}

bool MainWindow::_HelpCustomerSupport_Action() {
  seams::urlOpener().open(supportSite::root());
  return true;
}

// Unlike the other handlers, this one returns whatever checkSoftwareUpdate returns instead of
// always true.
bool MainWindow::_HelpCheckForUpdates_Action() { return checkSoftwareUpdate(false); }

bool MainWindow::_OptionsReplayLogicCapture_Action() {
  LogicPlaybackWindow::instance()->Show();
  return true;
}
