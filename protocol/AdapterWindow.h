#pragma once

#include <QString>

#include <memory>

#include "protocol/Underway.h"

class ReceiveFraming;
class serialQueue;
class SerialPort;
class tavriHostAdapter;
class UartBridge;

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
  // The window's side of every disconnect. `finalCommand` is the one that
  // ends it: "" for none, else one of finalcommand (a HID adapter, or one
  // already in its bootloader, is sent nothing of it). After
  // finalcommand::intoBootloader the device list is left as it is: the
  // caller rebuilds it once the bootloader has shown up.
  virtual void disconnect(QString finalCommand) = 0;

  // The shared command queue and the serial-port control.
  virtual serialQueue& commandQueue() = 0;
  virtual SerialPort& COMPort() = 0;

  // The receive framing, and its timer (20 ms, single shot).
  virtual ReceiveFraming& receiveFraming() = 0;
  virtual void pollTimerOff() = 0;
  virtual void pollTimerStartSingleShot() = 0;

  // The connected adapter (null when none) and its 1-based list index (0
  // when none).
  virtual std::shared_ptr<tavriHostAdapter> tavri() = 0;
  virtual int connectedAdapter() = 0;

  // The widget reads and writes the reply handlers and sequences make.
  virtual void setModeFooterText(QString text) = 0;                 // lblModeFooter
  virtual int spiChipSelectRow() = 0;                               // cboSPITargetDevicePin
  virtual void disableI2CTargetGroups() = 0;  // gpbI2CRead, gpbI2CReadRegister, gpbI2CWrite
  // Closes and forgets the progress window of a whole-bus scan, if one is
  // open: the scan has ended without its results.
  virtual void forgetI2CScanProgressWindow() = 0;

  // Device page.
  // txtFWVersion, txtHWVersion, txtCMDVersion texts.
  virtual void setVersionLabels(QString fw, QString hw, QString cmd) = 0;
  // sldrRed, sldrGreen, sldrBlue values set to 0.
  virtual void resetLEDSliders() = 0;
  // btnCheckForFWUpdate, btnReset, btnBtldr enabled.
  virtual void enableDeviceButtons() = 0;
  // btnSwitchDap: caption set, then enabled (its visibility is left alone).
  virtual void enableSwitchDapButton(QString caption) = 0;

  // SPI page.
  virtual void setSPIChipSelectRow(int row) = 0;       // cboSPITargetDevicePin selected row
  virtual QString spiChipSelectText() = 0;             // cboSPITargetDevicePin text ("SS0", "SS1")
  virtual QString spiChipSelectPolarityText() = 0;     // cboSPITargetDevicePolarity text
  virtual QString spiChipSelectDelayPreText() = 0;     // csDelayPre text
  virtual QString spiChipSelectDelayPostText() = 0;    // csDelayPost text
  virtual void selectSPIClockRow(int row) = 0;         // cboSPIClockFreq selected row
  virtual QString spiTransferText() = 0;               // txtSPITransfer whole text
  virtual void appendSPITransactionLog(QString text) = 0;  // txtSPITransactionLog: append at the end
  // txtSPITransactionLog: number (from 0) of the line holding the end of its text.
  virtual int spiTransactionLogEndLine() = 0;
  // txtSPITransactionLog: first visible line.
  virtual void setSPITransactionLogFirstVisibleLine(int line) = 0;

  // I2C page.
  // lstI2CTransactionLog: a row stamped with the current time, then the last
  // row selected.
  virtual void addI2CTransactionLogRow(QString address, QString readWrite, QString length, QString data) = 0;
  virtual bool i2cAddress7bitSelected() = 0;  // rdoAddress7bit

  // UART page: the bridge as the connected adapter's UartBridge has it.
  // btnUARTStartStop reads UartBridge::caption(running); gpbUartBridge is
  // enabled while it runs; the UART settings are enabled while it does not.
  virtual void showUartBridge(bool running) = 0;

  // What is under way on the connected adapter (nothing when none is): the
  // window withdraws its controls as the table of protocol/Underway.h says.
  virtual void showUnderway(const UnderwaySet& underway) = 0;
  // The bridge's state on the page and what is under way, as `adapter` has
  // them: the one place that shows them. With none (no adapter connected)
  // nothing runs.
  void showAdapter(const tavriHostAdapter* adapter);

  static AdapterWindow* mainWindow();
  static void setMainWindow(AdapterWindow* window);
};
