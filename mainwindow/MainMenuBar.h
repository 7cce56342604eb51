#pragma once

#include <QMenuBar>

class QAction;
class QMenu;

// The application's one menu bar (File, Utilities, Help), installed on the
// main window. Items are found by their Name (the QAction's object name);
// the main window connects its handlers to them by that name.
class MainMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  // The one instance, built at the first request.
  static MainMenuBar* instance();

  QMenu* menu(const QString& name) const;
  QAction* item(const QString& name) const;
  // Every item of every menu, separators included, in menu order.
  QList<QAction*> items() const;

 private:
  MainMenuBar();
  void FileMenu();
  void UtilitiesMenu();
  void HelpMenu();
  QMenu* addTitle(const QString& name, const QString& text);
  QAction* addItem(const QString& menuName, const QString& name, const QString& text,
                   const QString& shortcut = QString());
};
