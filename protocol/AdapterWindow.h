#pragma once

#include <QString>

#include <memory>

class serialQueue;
class SerialPort;
class tavriHostAdapter;

// What the protocol and the receive framing need of the main window. The
// main window implements it; protocol tests use a recording fake. Protocol
// code reaches the one window through mainWindow(), as every class of the
// application does, without a reference being passed around.
class AdapterWindow {
 public:
  virtual ~AdapterWindow() = default;

  // Reply results, applied to the panels on the GUI thread.
  virtual void updateI2CPanel(QString kind, int status) = 0;
  virtual void updateSPIPanel(QString kind, int status) = 0;
  virtual void updateUARTPanel(QString kind, int status, QString text) = 0;
  virtual void updateIOpinMode(int pinNumber, QString mode) = 0;
  virtual void updateIOPinValue(int pinNumber, QString value) = 0;
  virtual void updateTabsBasedOnMode(QString mode) = 0;
  virtual void updateIOPinChipSelect(int pinNumber) = 0;
  virtual void updateDeviceFirmware(bool silent, bool switchRequest, bool toDap) = 0;
  virtual void disconnect(QString finalCommand) = 0;

  // The shared command queue and the serial-port control.
  virtual serialQueue& commandQueue() = 0;
  virtual SerialPort& COMPort() = 0;

  // The receive-framing timer (20 ms, single shot).
  virtual void pollTimerOff() = 0;
  virtual void pollTimerStartSingleShot() = 0;

  // The connected adapter (null when none) and its 1-based list index (0
  // when none).
  virtual std::shared_ptr<tavriHostAdapter> tavri() = 0;
  virtual int connectedAdapter() = 0;

  // The few widget writes the reply handlers make.
  virtual void setModeFooterText(QString text) = 0;                 // lblModeFooter
  virtual int spiChipSelectRow() = 0;                               // cboSPITargetDevicePin
  virtual void disableI2CTargetGroups() = 0;  // gpbI2CRead, gpbI2CReadRegister, gpbI2CWrite

  static AdapterWindow* mainWindow();
  static void setMainWindow(AdapterWindow* window);
};
