#pragma once

#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/SerialPort.h"
#include "platform/SerialPortList.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReceiveFraming.h"
#include "protocol/SerialQueue.h"
#include "protocol/SerialThread.h"
#include "protocol/TavriHostAdapter.h"

namespace testsupport {

// Lists a fixed set of port names; installed for its lifetime.
class FixedSerialPortList : public SerialPortList {
 public:
  explicit FixedSerialPortList(QStringList names) : names_(std::move(names)) { setInstance(this); }
  ~FixedSerialPortList() override { setInstance(nullptr); }
  QStringList ports() override { return names_; }
  QStringList names_;
};

// The main window as the protocol sees it, without widgets: the queue, the
// serial-port control, the poll timer wired to the receive framing, and the
// sender thread. Every window call is recorded as text, e.g.
// "updateI2CPanel(SCAN,1)". Installed as the main window for its lifetime.
class FakeAdapterWindow : public AdapterWindow {
 public:
  FakeAdapterWindow();
  ~FakeAdapterWindow() override;

  // Binds the adapter to COMPort, starts the sender and watches line 4, as
  // Connect does; false when the port does not open.
  bool connectAdapter(const AdapterPtr& adapter);
  // Stops the sender, flushes the queue and closes the port.
  void disconnectAdapter();

  void updateI2CPanel(QString kind, int status) override;
  void updateSPIPanel(QString kind, int status) override;
  void updateUARTPanel(QString kind, int status, QString text) override;
  void updateIOpinMode(int pinNumber, QString mode) override;
  void updateIOPinValue(int pinNumber, QString value) override;
  void updateTabsBasedOnMode(QString mode) override;
  void updateIOPinChipSelect(int pinNumber) override;
  void updateDeviceFirmware(bool silent, bool switchRequest, bool toDap) override;
  void disconnect(QString finalCommand) override;
  serialQueue& commandQueue() override { return queue; }
  SerialPort& COMPort() override { return port; }
  ReceiveFraming& receiveFraming() override { return framing; }
  void pollTimerOff() override { pollTimer.stop(); }
  void pollTimerStartSingleShot() override { pollTimer.start(); }
  std::shared_ptr<tavriHostAdapter> tavri() override { return adapter; }
  int connectedAdapter() override { return adapter ? 1 : 0; }
  void setModeFooterText(QString text) override;
  int spiChipSelectRow() override { return chipSelectRow; }
  void disableI2CTargetGroups() override;
  void forgetI2CScanProgressWindow() override;
  void setVersionLabels(QString fw, QString hw, QString cmd) override;
  void resetLEDSliders() override;
  void enableDeviceButtons() override;
  void enableSwitchDapButton(QString caption) override;
  void setSPIChipSelectRow(int row) override;
  QString spiChipSelectText() override;
  QString spiChipSelectPolarityText() override { return chipSelectPolarity; }
  QString spiChipSelectDelayPreText() override { return delayPre; }
  QString spiChipSelectDelayPostText() override { return delayPost; }
  void selectSPIClockRow(int row) override;
  QString spiTransferText() override { return spiTransfer; }
  void appendSPITransactionLog(QString text) override;
  int spiTransactionLogEndLine() override;
  void setSPITransactionLogFirstVisibleLine(int line) override;
  void addI2CTransactionLogRow(QString address, QString readWrite, QString length, QString data) override;
  bool i2cAddress7bitSelected() override { return address7bit; }
  void showUartBridge(bool running) override;
  void showUnderway(const UnderwaySet& now) override { underway = now; }

  serialQueue queue;
  SerialPort port;
  QTimer pollTimer;
  ReceiveFraming framing{*this};
  serialThread commandThread{queue};
  AdapterPtr adapter;
  int chipSelectRow = 0;
  // What the page controls read; the writes are recorded in `calls`.
  QString chipSelectPolarity = QStringLiteral("Active Low");
  QString delayPre = QStringLiteral("0");
  QString delayPost = QStringLiteral("0");
  QString spiTransfer;
  QString spiLog;
  bool address7bit = true;
  // The bridge as last shown: "running" or "stopped".
  QString uartBridgeShown = QStringLiteral("stopped");
  // What the window was last told is under way (not recorded in `calls`).
  UnderwaySet underway;
  QStringList calls;
  // Runs after each recorded call, with its text.
  std::function<void(const QString&)> onCall;
  int unplugNotices = 0;

 private:
  void record(const QString& call);
};

}  // namespace testsupport
