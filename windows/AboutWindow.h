#pragma once

#include "windows/AuxWindow.h"

// The Help menu's About window: product name, version and legal notice. At
// most one exists; asking for it again gives the open one.
class AboutWindow : public AuxWindow {
  Q_OBJECT
 public:
  static AboutWindow* instance();
  static bool exists();
  static LayoutDescription layoutDescription();

  QString text() const;

 private:
  AboutWindow();
  void Event_Open();
};
