#pragma once

#include <QPointer>

#include <functional>

#include "windows/AuxWindow.h"

class Listbox;
class QPushButton;

// The small window of a whole-bus I2C scan: first the progress window with
// the one row "Scanning...", then the list of the addresses found, from which
// the user may pick one as the new target. Its opener fills it, shows it and
// reads the pick back from selectedTarget. Every use makes a new window; a
// closed one ends itself.
class I2CScanResultsWindow : public AuxWindow {
  Q_OBJECT
 public:
  I2CScanResultsWindow();
  static LayoutDescription layoutDescription();

  Listbox* lstDevices() const;
  QPushButton* btnClose() const;
  QPushButton* btnTargetDevice() const;

  // True when the rows are the addresses of a finished scan and may be picked.
  bool scanComplete = false;
  // The row the user targeted; stays empty when the window closes otherwise.
  QString selectedTarget;
  // Gets the keyboard focus when Close is pressed (the page's scan button).
  QPointer<QWidget> focusAfterClose;

  // Shows the window modally and returns the target picked, "" for none.
  // With the test hook set, the window is shown without a modal loop, the
  // hook acts on it, and the call returns at once with the pick so far.
  QString showModalForTarget();
  static std::function<void(I2CScanResultsWindow&)> modalHook;

  Q_INVOKABLE void btnClose_Action(QPushButton* sender);
  Q_INVOKABLE void btnTargetDevice_Action(QPushButton* sender);
  Q_INVOKABLE void lstDevices_Change(Listbox* sender);
  Q_INVOKABLE void lstDevices_DoubleClick(Listbox* sender);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void targetSelectedRow();
};
