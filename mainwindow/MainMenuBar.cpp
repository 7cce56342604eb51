/*
 * Builds the application's single in-window menu bar with its File, Utilities and Help menus, and
 * finds menus and items by object name. The constructor runs each menu builder once. A builder
 * adds a title through addTitle, then items through addItem, which looks the menu up by name, so
 * the title must come first. Only Quit is wired here.
 */
#include "mainwindow/MainMenuBar.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>

namespace {
// QPointer clears itself when the bar is destroyed, so instance() then builds a new bar instead of
// returning a dangling pointer.
QPointer<MainMenuBar> theMenuBar;
const QString kSeparator = QStringLiteral("-");
}  // namespace

MainMenuBar* MainMenuBar::instance() {
  // Built without a parent; QMainWindow::setMenuBar reparents it to the window that installs it.
  if (!theMenuBar) theMenuBar = new MainMenuBar();
  return theMenuBar;
}

MainMenuBar::MainMenuBar() : QMenuBar(nullptr) {
  setObjectName(QStringLiteral("MainMenuBar"));
  // The menus stay inside the window on every desktop, so they can be seen
  // and exercised the same way everywhere.
  setNativeMenuBar(false);
  FileMenu();
  UtilitiesMenu();
  HelpMenu();
}

QMenu* MainMenuBar::addTitle(const QString& name, const QString& text) {
  auto* m = new QMenu(text, this);
  m->setObjectName(name);
  // The bar's actions() holds the menu actions, not the QMenus, so menu() matches on this name;
  // that is why it is set on both.
  m->menuAction()->setObjectName(name);
  m->menuAction()->setVisible(true);
  addMenu(m);
  return m;
}

QAction* MainMenuBar::addItem(const QString& menuName, const QString& name, const QString& text,
                              const QString& shortcut) {
  // menuName must name a title already added through addTitle.
  QMenu* m = menu(menuName);
  // A separator's caption "-" only marks it; Qt would print it beside the line.
  const bool separator = text == kSeparator;
  auto* a = new QAction(separator ? QString() : text, m);
  a->setObjectName(name);
  a->setVisible(true);
  if (separator) a->setSeparator(true);
  else a->setShortcut(QKeySequence(shortcut));
  m->addAction(a);
  return a;
}

void MainMenuBar::FileMenu() {
  addTitle(QStringLiteral("FileMenu"), QStringLiteral("&File"));
  QAction* quit = addItem(QStringLiteral("FileMenu"), QStringLiteral("FileQuit"), QStringLiteral("&Quit"),
                          QStringLiteral("Ctrl+Q"));
  // The quit item is handled here, not by a window handler.
  quit->setMenuRole(QAction::QuitRole);
  // Queued, so the quit reaches the event loop after the triggered emission has finished rather
  // than running inside it.
  connect(quit, &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);
}

void MainMenuBar::UtilitiesMenu() {
  const QString m = QStringLiteral("UtilitiesMenu");
  addTitle(m, QStringLiteral("Utilities"));
  addItem(m, QStringLiteral("UtilitiesReplayLogicCapture"), QStringLiteral("Replay Logic Capture..."));
  addItem(m, QStringLiteral("mnuOptionsSeparator0"), kSeparator);
  addItem(m, QStringLiteral("mnuPreferences"), QStringLiteral("Preferences..."));
}

void MainMenuBar::HelpMenu() {
  const QString m = QStringLiteral("HelpMenu");
  addTitle(m, QStringLiteral("Help"));
  addItem(m, QStringLiteral("HelpHarnessPinout"), QStringLiteral("Wire Harness Pinout"));
  addItem(m, QStringLiteral("HelpBreadboardPinout"), QStringLiteral("Breadboard Breakout Pinout"));
  addItem(m, QStringLiteral("UntitledSeparator"), kSeparator);
  addItem(m, QStringLiteral("HelpUsersGuide"), QStringLiteral("Users Guide"));
  addItem(m, QStringLiteral("HelpCustomerSupport"), QStringLiteral("Customer Support"));
  addItem(m, QStringLiteral("UntitledSeparator0"), kSeparator);
  addItem(m, QStringLiteral("HelpCheckForUpdates"), QStringLiteral("Check For Updates"));
  addItem(m, QStringLiteral("HelpAbout"), QStringLiteral("About"));
}

QMenu* MainMenuBar::menu(const QString& name) const {
  for (QAction* a : actions())
    if (a->objectName() == name) return a->menu();
  return nullptr;
}

QAction* MainMenuBar::item(const QString& name) const {
  // Separators are searched too; with duplicate names, the first item in menu order is returned.
  for (QAction* a : items())
    if (a->objectName() == name) return a;
  return nullptr;
}

QList<QAction*> MainMenuBar::items() const {
  QList<QAction*> all;
  for (QAction* title : actions())
    if (QMenu* m = title->menu()) all += m->actions();
  return all;
}
