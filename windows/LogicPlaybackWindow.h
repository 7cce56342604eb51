#pragma once

#include "windows/AuxWindow.h"

class QComboBox;
class QPushButton;

// "Logic Capture Playback": a form to pick an exported capture file and a bus
// protocol with its settings, above a log list. It plays nothing back: its
// only actions are choosing the file, switching the settings group with the
// protocol and clearing the log. "Begin Playback" has no action, nothing
// reads the chosen file or the settings, and nothing writes to the log.
class LogicPlaybackWindow : public AuxWindow {
  Q_OBJECT
 public:
  // The open form, or a new one.
  static LogicPlaybackWindow* instance();
  static bool exists();
  static LayoutDescription layoutDescription();

  Q_INVOKABLE void cboPlaybackProtocol_Change(QComboBox* sender);
  Q_INVOKABLE void btnCaptureFileBrowse_Action(QPushButton* sender);
  Q_INVOKABLE void btnClearLog_Action(QPushButton* sender);

 private:
  LogicPlaybackWindow();
  void Event_Open();
};
