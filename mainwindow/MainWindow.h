#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>

#include "platform/Controls.h"
#include "platform/LayoutHost.h"
#include "platform/URLConnection.h"
#include "mainwindow/enhanceTextField.h"
#include "platform/SerialPort.h"
#include "platform/TextArea.h"
#include "mainwindow/guiUtilities.h"
#include "devices/Discovery.h"
#include "devices/UpdateCheck.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReceiveFraming.h"
#include "protocol/SerialQueue.h"
#include "protocol/SerialThread.h"
#include "protocol/TavriHostAdapter.h"

class I2CScanResultsWindow;

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <optional>

// Accessor of a control: looks it up in the registry on every call.
#define LUMAREX_CONTROL(Type, name) \
  Type* name() const { return layout_->control<Type>(QStringLiteral(#name)); }
// Accessor of a pin-row array element: the argument is the pin number.
#define LUMAREX_CONTROL_ARRAY(Type, name) \
  Type* name(qint64 pin) const { return layout_->element<Type>(QStringLiteral(#name), pin); }

// The application's one main window: hub of the adapter state and home of
// every control handler (`<control>_<Event>`, bound by name by the layout).
class MainWindow : public QMainWindow, public AdapterWindow {
  Q_OBJECT
 public:
  // The one instance, created on first use.
  static MainWindow* instance();
  static bool exists();

  // Constructs the window: Layout, CreateControls, AddMenuHandlers, Open.
  // `open` false stops after the controls (for tests of the design alone).
  explicit MainWindow(bool open = true);
  ~MainWindow() override;

  // Construction steps, in the order the window raises them.
  bool Layout();
  bool CreateControls();
  void AddMenuHandlers();
  void Event_Open();
  void Event_Close();

  LayoutHost& layoutHost() { return *layout_; }
  const LayoutHost& layoutHost() const { return *layout_; }
  bool constructionFailed() const { return !constructed_; }

  // Two hexadecimal digits of a byte value; "Error" above 255.
  static QString Hex8(qint64 value);
  void enableHelpTags(bool enable);

  // ---- Control accessors --------------------------------------------------
  // On the window, the Device page and the non-visual controls.
  // COMPort: see the adapter-facing block below (it gives the control by reference).
  LUMAREX_CONTROL(QPushButton, btnExit)
  LUMAREX_CONTROL(QPushButton, btnConnDisconn)
  LUMAREX_CONTROL(QPushButton, btnRefresh)
  LUMAREX_CONTROL(QComboBox, cboHostAdapterList)
  LUMAREX_CONTROL(TabPanel, tabMain)
  LUMAREX_CONTROL(QGroupBox, GroupBox1)
  LUMAREX_CONTROL(QSlider, sldrRed)
  LUMAREX_CONTROL(QSlider, sldrGreen)
  LUMAREX_CONTROL(QSlider, sldrBlue)
  LUMAREX_CONTROL(QLabel, LedColorRed)
  LUMAREX_CONTROL(QLabel, LedColorGreen)
  LUMAREX_CONTROL(QLabel, LedColorBlue)
  LUMAREX_CONTROL(QGroupBox, GroupBox2)
  LUMAREX_CONTROL(QLabel, txtFWVersion)
  LUMAREX_CONTROL(QLabel, txtHWVersion)
  LUMAREX_CONTROL(QLabel, lblFwVer)
  LUMAREX_CONTROL(QLabel, lblHwVer)
  LUMAREX_CONTROL(QLabel, lblCMDVer)
  LUMAREX_CONTROL(QLabel, txtCMDVersion)
  LUMAREX_CONTROL(QPushButton, btnCheckForFWUpdate)
  LUMAREX_CONTROL(QPushButton, btnReset)
  LUMAREX_CONTROL(QPushButton, btnBtldr)
  LUMAREX_CONTROL(QPushButton, btnSwitchDap)
  LUMAREX_CONTROL(Canvas, DevicePinout)
  LUMAREX_CONTROL(Timer, pollTimer)
  LUMAREX_CONTROL(QLabel, lblModeFooter)
  LUMAREX_CONTROL(URLConnection, tavriCDN)
  LUMAREX_CONTROL(Timer, disconnectTimer)
  // IO page: the pin-row arrays; the argument is the pin number 0 to 4.
  LUMAREX_CONTROL_ARRAY(QGroupBox, gpbIOCtrl)
  LUMAREX_CONTROL_ARRAY(QLabel, lblIOCtrlStatus)
  LUMAREX_CONTROL_ARRAY(QPushButton, btnSetHighIO)
  LUMAREX_CONTROL_ARRAY(QPushButton, btnSetLowIO)
  LUMAREX_CONTROL_ARRAY(QLabel, lblValueUnitsIO)
  LUMAREX_CONTROL_ARRAY(QLineEdit, txtValueIO)
  LUMAREX_CONTROL_ARRAY(QLabel, lblValueTitleIO)
  LUMAREX_CONTROL_ARRAY(QPushButton, btnUpdateValueIO)
  LUMAREX_CONTROL_ARRAY(QSlider, sldOutValueIO)
  LUMAREX_CONTROL_ARRAY(QLabel, lblFreqTitleIO)
  LUMAREX_CONTROL_ARRAY(QLabel, lblDutyTitleIO)
  LUMAREX_CONTROL_ARRAY(QSlider, sldPWMDutyIO)
  LUMAREX_CONTROL_ARRAY(QSlider, sldPWMFreqIO)
  LUMAREX_CONTROL_ARRAY(QLabel, lblPWMDutyUnitsIO)
  LUMAREX_CONTROL_ARRAY(QLabel, lblPWMFreqUnitsIO)
  LUMAREX_CONTROL_ARRAY(QLineEdit, txtPWMDutyIO)
  LUMAREX_CONTROL_ARRAY(QLineEdit, txtPWMFreqIO)
  LUMAREX_CONTROL_ARRAY(QComboBox, cboModeIO)
  LUMAREX_CONTROL_ARRAY(QLabel, lblNameIO)
  // SPI page.
  LUMAREX_CONTROL(QPushButton, btnActivateSPI)
  LUMAREX_CONTROL(QGroupBox, gpbSPISettings)
  LUMAREX_CONTROL(QLabel, lblSPIClockFrequency)
  LUMAREX_CONTROL(QLabel, lblSPIBitOrder)
  LUMAREX_CONTROL(QRadioButton, rdoSPILSBFirst)
  LUMAREX_CONTROL(QRadioButton, rdoSPIMSBFirst)
  LUMAREX_CONTROL(QLabel, lblSPIBitsPerTransfer)
  LUMAREX_CONTROL(QComboBox, cboSPIBitsPerTransfer)
  LUMAREX_CONTROL(QLabel, lblSPIMode)
  LUMAREX_CONTROL(QComboBox, cboSPIMode)
  LUMAREX_CONTROL(QComboBox, cboSPIClockFreq)
  LUMAREX_CONTROL(QGroupBox, gpbSPITargetDevice)
  LUMAREX_CONTROL(QLabel, lblSPITargetDevicePin)
  LUMAREX_CONTROL(QComboBox, cboSPITargetDevicePin)
  LUMAREX_CONTROL(QComboBox, cboSPITargetDevicePolarity)
  LUMAREX_CONTROL(QLabel, lblSPITargetDevicePolarity)
  LUMAREX_CONTROL(QLabel, lblSPITargetDeviceDelayPre)
  LUMAREX_CONTROL(QLabel, lblSPITargetDeviceDelayPost)
  LUMAREX_CONTROL(enhanceTextField, csDelayPre)
  LUMAREX_CONTROL(enhanceTextField, csDelayPost)
  LUMAREX_CONTROL(QGroupBox, gpbSPITransfer)
  LUMAREX_CONTROL(QPlainTextEdit, txtSPITransfer)
  LUMAREX_CONTROL(QPushButton, btnSPITransfer)
  LUMAREX_CONTROL(QPushButton, btnSPITransferClear)
  LUMAREX_CONTROL(QPlainTextEdit, txtSPITransactionLog)
  LUMAREX_CONTROL(QPushButton, btnSPISaveLog)
  LUMAREX_CONTROL(QPushButton, btnSPIClearLog)
  // I2C page.
  LUMAREX_CONTROL(Listbox, lstI2CTransactionLog)
  LUMAREX_CONTROL(QPushButton, btnI2CClearLog)
  LUMAREX_CONTROL(QPushButton, btnI2CSaveLog)
  LUMAREX_CONTROL(QPushButton, btnActivateI2C)
  LUMAREX_CONTROL(QGroupBox, gpbI2CSettings)
  LUMAREX_CONTROL(QLabel, lblI2CClockFreqUnits)
  LUMAREX_CONTROL(QLabel, lblI2CClockFrequency)
  LUMAREX_CONTROL(QLabel, lblI2CIntPullUpResistors)
  LUMAREX_CONTROL(QRadioButton, rdoI2CPullUpsDisabled)
  LUMAREX_CONTROL(QRadioButton, rdoI2CPullUpsEnabled)
  LUMAREX_CONTROL(enhanceTextField, txtI2CClockFreqKHz)
  LUMAREX_CONTROL(QGroupBox, gpbI2CTarget)
  LUMAREX_CONTROL(QLabel, lblI2CTargetDeviceAddress)
  LUMAREX_CONTROL(enhanceTextField, txtI2CTargetDeviceAddress)
  LUMAREX_CONTROL(QPushButton, btnI2CScan)
  LUMAREX_CONTROL(QRadioButton, rdoAddress7bit)
  LUMAREX_CONTROL(QRadioButton, rdoAddress8bit)
  LUMAREX_CONTROL(QLabel, lblI2CAddressFormat)
  LUMAREX_CONTROL(QGroupBox, gpbI2CRead)
  LUMAREX_CONTROL(enhanceTextField, txtI2CBytesToRead)
  LUMAREX_CONTROL(QLabel, lblI2CBytesToRead)
  LUMAREX_CONTROL(QPushButton, btnI2CReadBytes)
  LUMAREX_CONTROL(QGroupBox, gpbI2CWrite)
  LUMAREX_CONTROL(QPushButton, btnI2CWriteBytes)
  LUMAREX_CONTROL(QPlainTextEdit, txtI2CWriteBytes)
  LUMAREX_CONTROL(QCheckBox, chkI2CSendRepeatedStart)
  LUMAREX_CONTROL(QGroupBox, gpbI2CReadRegister)
  LUMAREX_CONTROL(enhanceTextField, txtI2CReadRegisterAddress)
  LUMAREX_CONTROL(QLabel, lblI2CRegisterAddress)
  LUMAREX_CONTROL(QPushButton, btnI2CReadRegister)
  LUMAREX_CONTROL(QLabel, lblI2CReadRegBytesToRead)
  LUMAREX_CONTROL(enhanceTextField, txtI2CReadRegBytesToRead)
  // UART page.
  LUMAREX_CONTROL(QPushButton, btnActivateUART)
  LUMAREX_CONTROL(QGroupBox, gpbUARTSettings)
  LUMAREX_CONTROL(QComboBox, cboUARTStopBits)
  LUMAREX_CONTROL(QComboBox, cboUARTParity)
  LUMAREX_CONTROL(QComboBox, cboUARTDataBits)
  LUMAREX_CONTROL(enhanceTextField, txtUartBaudRate)
  LUMAREX_CONTROL(QLabel, lblUartStopBits)
  LUMAREX_CONTROL(QLabel, lblUartParity)
  LUMAREX_CONTROL(QLabel, lblUartDataBits)
  LUMAREX_CONTROL(QLabel, lblUartBaudRate)
  LUMAREX_CONTROL(QLabel, lblUartBaudUnits)
  LUMAREX_CONTROL(QPushButton, btnUARTStartStop)
  LUMAREX_CONTROL(QPushButton, btnUARTClearLog)
  LUMAREX_CONTROL(QPushButton, btnUARTSaveLog)
  LUMAREX_CONTROL(QGroupBox, gpbUartBridge)
  LUMAREX_CONTROL(TextArea, txtUartTraffic)
  LUMAREX_CONTROL(QPushButton, btnUARTSend)
  LUMAREX_CONTROL(QLineEdit, txtUartTransmit)
  LUMAREX_CONTROL(QRadioButton, rdoUartLineEndingNone)
  LUMAREX_CONTROL(QLabel, lblUartLineEndings)
  LUMAREX_CONTROL(QRadioButton, rdoUartLineEndingN)
  LUMAREX_CONTROL(QRadioButton, rdoUartLineEndingR)
  LUMAREX_CONTROL(QRadioButton, rdoUartLineEndingRN)

  // ---- Control event handlers ---------------------------------------------
  // Bound by name when the controls are created; the sender comes typed as
  // its control kind. A pin-row handler reads the pin from sender's "Index".
  // The bodies live with what they serve: the window frame's in mainwindow/
  // (MainWindow, MainWindowAdapter, OpenAndExit), the Device page's and the
  // connection's in devices/, the IO, SPI and UART pages' in
  // panels/spi_uart_io/, the I2C page's in panels/i2c/ (docs/DEVELOPING.md).

  // Window frame and Device page.
  Q_INVOKABLE void COMPort_DataAvailable(SerialPort* sender);
  Q_INVOKABLE void COMPort_LineStateChanged(SerialPort* sender, QList<int> lines);
  Q_INVOKABLE void btnExit_Action(QPushButton* sender);
  Q_INVOKABLE void btnConnDisconn_Action(QPushButton* sender);
  Q_INVOKABLE void btnRefresh_Action(QPushButton* sender);
  Q_INVOKABLE bool cboHostAdapterList_KeyDown(QComboBox* sender, QString key);
  Q_INVOKABLE void tabMain_Change(TabPanel* sender);
  Q_INVOKABLE void sldrRed_ValueChanged(QSlider* sender);
  Q_INVOKABLE void sldrGreen_ValueChanged(QSlider* sender);
  Q_INVOKABLE void sldrBlue_ValueChanged(QSlider* sender);
  Q_INVOKABLE void btnCheckForFWUpdate_Action(QPushButton* sender);
  Q_INVOKABLE void btnReset_Action(QPushButton* sender);
  Q_INVOKABLE void btnBtldr_Action(QPushButton* sender);
  Q_INVOKABLE void btnSwitchDap_Action(QPushButton* sender);
  Q_INVOKABLE void DevicePinout_Paint(Canvas* sender, QPainter* g);
  Q_INVOKABLE void pollTimer_Action(Timer* sender);
  Q_INVOKABLE void tavriCDN_FileReceived(URLConnection* sender, QString url, int status, QString file);
  Q_INVOKABLE void disconnectTimer_Action(Timer* sender);

  // IO page pin rows.
  Q_INVOKABLE void btnSetHighIO_Action(QPushButton* sender);
  Q_INVOKABLE void btnSetLowIO_Action(QPushButton* sender);
  Q_INVOKABLE void btnUpdateValueIO_Action(QPushButton* sender);
  Q_INVOKABLE void sldOutValueIO_ValueChanged(QSlider* sender);
  Q_INVOKABLE void sldPWMDutyIO_ValueChanged(QSlider* sender);
  Q_INVOKABLE void sldPWMFreqIO_ValueChanged(QSlider* sender);
  Q_INVOKABLE bool cboModeIO_KeyDown(QComboBox* sender, QString key);
  Q_INVOKABLE void cboModeIO_Change(QComboBox* sender);

  // SPI page.
  Q_INVOKABLE void btnActivateSPI_Action(QPushButton* sender);
  Q_INVOKABLE void rdoSPILSBFirst_Action(QRadioButton* sender);
  Q_INVOKABLE void rdoSPIMSBFirst_Action(QRadioButton* sender);
  Q_INVOKABLE void cboSPIBitsPerTransfer_Change(QComboBox* sender);
  Q_INVOKABLE void cboSPIMode_Change(QComboBox* sender);
  Q_INVOKABLE void cboSPIClockFreq_Change(QComboBox* sender);
  Q_INVOKABLE void cboSPITargetDevicePin_Change(QComboBox* sender);
  Q_INVOKABLE void cboSPITargetDevicePolarity_Change(QComboBox* sender);
  Q_INVOKABLE void csDelayPre_TextChange(enhanceTextField* sender);
  Q_INVOKABLE void csDelayPre_ApplyValue(enhanceTextField* sender);
  Q_INVOKABLE void csDelayPost_TextChange(enhanceTextField* sender);
  Q_INVOKABLE void csDelayPost_ApplyValue(enhanceTextField* sender);
  Q_INVOKABLE bool txtSPITransfer_KeyDown(QPlainTextEdit* sender, QString key);
  Q_INVOKABLE void btnSPITransfer_Action(QPushButton* sender);
  Q_INVOKABLE void btnSPITransferClear_Action(QPushButton* sender);
  Q_INVOKABLE void btnSPISaveLog_Action(QPushButton* sender);
  Q_INVOKABLE void btnSPIClearLog_Action(QPushButton* sender);

  // I2C page.
  Q_INVOKABLE void btnActivateI2C_Action(QPushButton* sender);
  Q_INVOKABLE void rdoI2CPullUpsDisabled_Action(QRadioButton* sender);
  Q_INVOKABLE void rdoI2CPullUpsEnabled_Action(QRadioButton* sender);
  Q_INVOKABLE bool txtI2CClockFreqKHz_KeyDown(enhanceTextField* sender, QString key);
  Q_INVOKABLE void txtI2CClockFreqKHz_ApplyValue(enhanceTextField* sender);
  Q_INVOKABLE bool txtI2CTargetDeviceAddress_KeyDown(enhanceTextField* sender, QString key);
  Q_INVOKABLE void txtI2CTargetDeviceAddress_ApplyValue(enhanceTextField* sender);
  Q_INVOKABLE void btnI2CScan_Action(QPushButton* sender);
  Q_INVOKABLE bool txtI2CBytesToRead_KeyDown(enhanceTextField* sender, QString key);
  Q_INVOKABLE void txtI2CBytesToRead_ApplyValue(enhanceTextField* sender);
  Q_INVOKABLE void btnI2CReadBytes_Action(QPushButton* sender);
  Q_INVOKABLE void btnI2CWriteBytes_Action(QPushButton* sender);
  Q_INVOKABLE bool txtI2CWriteBytes_KeyDown(QPlainTextEdit* sender, QString key);
  Q_INVOKABLE void txtI2CWriteBytes_TextChange(QPlainTextEdit* sender);
  Q_INVOKABLE bool txtI2CReadRegisterAddress_KeyDown(enhanceTextField* sender, QString key);
  Q_INVOKABLE void txtI2CReadRegisterAddress_ApplyValue(enhanceTextField* sender);
  Q_INVOKABLE void btnI2CReadRegister_Action(QPushButton* sender);
  Q_INVOKABLE bool txtI2CReadRegBytesToRead_KeyDown(enhanceTextField* sender, QString key);
  Q_INVOKABLE void txtI2CReadRegBytesToRead_ApplyValue(enhanceTextField* sender);
  Q_INVOKABLE void btnI2CClearLog_Action(QPushButton* sender);
  Q_INVOKABLE void btnI2CSaveLog_Action(QPushButton* sender);

  // UART page.
  Q_INVOKABLE void btnActivateUART_Action(QPushButton* sender);
  Q_INVOKABLE void txtUartBaudRate_ApplyValue(enhanceTextField* sender);
  Q_INVOKABLE void cboUARTDataBits_Change(QComboBox* sender);
  Q_INVOKABLE void cboUARTParity_Change(QComboBox* sender);
  Q_INVOKABLE void cboUARTStopBits_Change(QComboBox* sender);
  Q_INVOKABLE void btnUARTStartStop_Action(QPushButton* sender);
  Q_INVOKABLE bool txtUartTraffic_KeyDown(QPlainTextEdit* sender, QString key);
  Q_INVOKABLE void btnUARTSend_Action(QPushButton* sender);
  Q_INVOKABLE void btnUARTClearLog_Action(QPushButton* sender);
  Q_INVOKABLE void btnUARTSaveLog_Action(QPushButton* sender);
  // ---- End of control event handlers ---------------------------------------

  // ---- Menu commands, pictures, opening and Exit (windows work) ----------
 public:
  // Menu commands, registered under their item names by AddMenuHandlers;
  // each returns true when it has handled the choice.
  bool _HelpAbout_Action();
  bool _HelpBreadboardPinout_Action();
  bool _HelpCheckForUpdates_Action();
  bool _HelpCustomerSupport_Action();
  bool _HelpHarnessPinout_Action();
  bool _HelpUsersGuide_Action();
  bool _OptionsReplayLogicCapture_Action();
  // Runs the menu handler registered under an item name; false when none.
  bool dispatchMenuItem(const QString& itemName);

  // Rebuilds the adapter list from scratch (discovery, one adapter object per
  // device found).
  void updateDeviceList();

  // The software update check; `silent` false reports an up-to-date version too.
  bool checkSoftwareUpdate(bool silent);

  // Whether the connected adapter's UART bridge runs, is on its way, or
  // has a stop not yet answered: other work on the adapter stops it first.
  bool uartBridgeRunning() const;
  // The platform's quit (exit status 0): closes the windows, then ends the loop.
  void quitApplication();

 public:
  // Open's fillings of the choice lists, the I2C log columns and the UART
  // defaults (page tests run them without the rest of Open).
  void openFillSpiLists();
  void openSetUpI2cLog();
  void openSetUartDefaults();

 private:
  using MenuHandler = bool (MainWindow::*)();
  QList<QPair<QString, MenuHandler>> menuHandlers_;
  bool openPinoutWindow(const QPixmap& picture, const QString& title);
  // Open's and Close's steps into the protocol and the device list; virtual so
  // tests can watch their order (MainWindowOpen.cpp).
  virtual void openCreateNumericHelper();
  virtual void openShowDisconnectedTabs();
  virtual void openCreateCommandQueue();
  virtual void openCreateSenderThread();
  virtual void openBuildDeviceList();
  virtual void joinSenderThread();
  // ---- end of windows work -----------------------------------------------
 public:
  // ---- What the protocol needs of the window ----------------------------
  void updateI2CPanel(QString kind, int status) override;
  void updateSPIPanel(QString kind, int status) override;
  void updateUARTPanel(QString kind, int status, QString text) override;
  void updateIOpinMode(int pinNumber, QString mode) override;
  void updateIOPinValue(int pinNumber, QString value) override;
  void updateTabsBasedOnMode(QString mode) override;
  void updateIOPinChipSelect(int pinNumber) override;
  void updateDeviceFirmware(bool silent, bool switchRequest, bool toDap) override;
  void disconnect(QString finalCommand) override;
  serialQueue& commandQueue() override;
  SerialPort& COMPort() override { return *layout_->control<SerialPort>(QStringLiteral("COMPort")); }
  ReceiveFraming& receiveFraming() override { return framing_; }
  void pollTimerOff() override;
  void pollTimerStartSingleShot() override;
  std::shared_ptr<tavriHostAdapter> tavri() override { return tavri_; }
  int connectedAdapter() override { return int(connectedAdapter_); }
  void setModeFooterText(QString text) override;
  int spiChipSelectRow() override;
  void disableI2CTargetGroups() override;
  void setVersionLabels(QString fw, QString hw, QString cmd) override;
  void resetLEDSliders() override;
  void enableDeviceButtons() override;
  void enableSwitchDapButton(QString caption) override;
  void setSPIChipSelectRow(int row) override;
  QString spiChipSelectText() override;
  QString spiChipSelectPolarityText() override;
  QString spiChipSelectDelayPreText() override;
  QString spiChipSelectDelayPostText() override;
  void selectSPIClockRow(int row) override;
  QString spiTransferText() override;
  void appendSPITransactionLog(QString text) override;
  int spiTransactionLogEndLine() override;
  void setSPITransactionLogFirstVisibleLine(int line) override;
  void addI2CTransactionLogRow(QString address, QString readWrite, QString length, QString data) override;
  bool i2cAddress7bitSelected() override;
  void showUartBridge(bool running) override;
  void showUnderway(const UnderwaySet& underway) override;

  // The sender thread; null until the window opens.
  serialThread* commandThread() const { return commandThread_.get(); }
  // Binds an adapter as the connected one (connect does this).
  void setConnectedAdapter(std::shared_ptr<tavriHostAdapter> adapter, qint64 position);


 protected:
  void closeEvent(QCloseEvent* event) override;

 private:

  LayoutHost* layout_ = nullptr;
  QWidget* content_ = nullptr;
  bool constructed_ = false;
  bool closing_ = false;

  // IO pin row marks of the operating-mode switch.
  void markPinTaken(int pin, const QString& statusText);
  void markPinFree(int pin);
  void markPinDisconnected(int pin);
  // A pin's list is being set to the mode the adapter reported: that mode
  // is shown, not sent back.
  bool showingReportedMode_ = false;
  // Every control that sends a setting, as the page shows it when an
  // adapter is connected: what a setting refused before any other puts it
  // back to (heldsetting).
  void holdSettingsShown();

  // The numeric-entry helper of the entry handlers; made first by Open.
  std::unique_ptr<guiUtilities> guiHelper;
  // Adapter state. The queue outlives the thread that reads it.
  std::unique_ptr<serialQueue> commandQueue_;
  std::unique_ptr<serialThread> commandThread_;
  std::shared_ptr<tavriHostAdapter> tavri_;
  qint64 connectedAdapter_ = 0;
  ReceiveFraming framing_{*this};

  // ---- SPI and UART pages -------------------------------------------------
 public:
  // The numeric-entry helper; made here when Open has not made it (a window
  // built without Open still handles its entry fields).
  guiUtilities& numericHelper();

 private:
  // The UART line settings: baud rate, data bits, parity, stop bits.
  QList<QWidget*> uartSettings();
  void setUartSettingsEnabled(bool enabled);
  void applySPIChipSelect();
  void checkSPIDelayText(enhanceTextField* field);
  void appendUartTraffic(const QString& text);
  // ---- end of SPI and UART pages --------------------------------------------
  // ---- Device discovery, device list, connection and Device page (devices work)
 public:
  // One Linux discovery pass into usbHidAdapters (which the list creates).
  void hidDiscoverAdaptersLinux();
  // 1-based position of the record stored under `serial`; 0 when none.
  qint64 indexOfHidAdapters(const QString& serial) const;

  // The records of the last discovery pass; null before the first rebuild.
  const usbHidDeviceCollection* usbHidAdapters() const { return usbHidAdapters_ ? &*usbHidAdapters_ : nullptr; }
  // One adapter per listed record, in row order.
  const QList<AdapterPtr>& tavriHostAdapters() const { return tavriHostAdapters_; }
  // Devices listed before an action that can make adapters leave USB for a
  // while; the next rebuild waits for that many to come back.
  qint64 deviceCountBeforeReset = 0;

  // The GUI thread's waits (discovery passes, after a final command, after
  // Bootloader). A real sleep unless a test puts in its own.
  std::function<void(int ms)> guiSleep;
  void sleepGuiThread(int ms);
  // The folder a firmware download is staged below; the system's temporary
  // folder when empty.
  QString firmwareStagingParent;
  // How long a firmware download may take before it is given up.
  int firmwareDownloadTimeoutSeconds = 60;

 private:
  void connectSelectedAdapter();
  void disconnectPressed();
  // What the Device page's buttons do, after the bridge has stopped or at
  // once when it does not run: Disconnect's, Reset's, Bootloader's and
  // Update FW's.
  void disconnectNow();
  // Disconnect's steps once the port may go: the port closed (after the
  // bus transaction the adapter had open was closed), and the disconnect
  // completed once the queue has drained.
  void letGoOfThePort();
  void disconnectOnceDrained();
  void resetAdapter();
  void rebootIntoBootloader();
  // Reset's and Bootloader's end of the connection with their final
  // command; false, the adapter still connected, when it was not sent.
  bool restartAdapter(const QString& finalCommand);
  void checkFirmwareNow();
  // Closes the port, with its unplug watch and all text held for delivery:
  // the connected adapter's connection, and its bridge, have ended.
  void closeCOMPort();
  // The bridge-stop prelude: false when the action of `kind` may run now;
  // otherwise the connected adapter's bridge is being stopped, and its
  // answer runs `action` (UartBridge::stopThen). Each caller gives the very
  // code it runs when the bridge does not.
  bool bridgeStopsFirst(UartBridge::AfterStop kind, std::function<void()> action);
  // The same for a mode button: its answer switches to `mode`.
  bool bridgeStopsFirstThenSwitchMode(const QString& mode);
  bool serialAdapterConnected() const { return tavri_ && !tavri_->isHid && !tavri_->inBootloader; }
  qint64 listedDeviceCount() const { return usbHidAdapters_ ? usbHidAdapters_->count() : 0; }

  std::optional<usbHidDeviceCollection> usbHidAdapters_;
  QList<AdapterPtr> tavriHostAdapters_;
  // ---- end of devices work
  // ---- What the window offers while something is under way ----------------
 public:
  // Exit, the log buttons, the device list, Refresh and the tabs.
  QList<QWidget*> neverSend();
  // The events through which a control's press acts; a control bound to
  // one of them sends something unless it is one of neverSend.
  static const QStringList& actingEvents();
  // Where focus goes while the control it was on is unavailable.
  QWidget* focusPark();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Taken once the controls are built, each with its design's enable.
  void recordControlsThatSend();
  // The column of the table of protocol/Underway.h a control falls in.
  Withdrawn withdrawnAs(QWidget* widget);
  // Every enable a page gives a control that sends goes through here: it is
  // remembered, and the control is enabled only while what is under way
  // does not withdraw it too.
  void setPageEnabled(QWidget* widget, bool enabled);
  void applyOffers();
  // Enables or withdraws a control that sends; focus in a control about to
  // go is parked first.
  void offer(QWidget* widget, bool enabled);
  // Every control whose press sends something: each control bound to an
  // event that acts (Action, Change, ValueChanged, ApplyValue) but those
  // that never send (neverSend), so that a control added later is one of
  // them without a word. In creation order.
  QList<QWidget*> controlsThatSend_;
  QHash<QWidget*, bool> pageEnabled_;
  UnderwaySet underway_;
  // Focus taken from a control that became unavailable comes back to it when
  // it is available again and shows, unless the user has moved the focus or
  // turned the page meanwhile.
  void watchFocus();
  void unwatchFocus();
  void parkFocus(QWidget* from);
  void forgetFocusReturn();
  QMetaObject::Connection focusWatch_;
  QMetaObject::Connection pageWatch_;
  QPointer<QWidget> focusReturn_;
  QPointer<QWidget> focusParkedAt_;
  bool parking_ = false;
  // ---- end of what the window offers
  // ---- Firmware and software updates ---------------------------------------
  // The firmware download in flight: its completion verifies and writes it.
  std::optional<updates::FirmwareDownload> firmwareDownload_;
  // Writes a verified firmware file onto the bootloader volume and waits for
  // the bootloader to take it.
  void installDownloadedFirmware(const updates::FirmwareDownload& download);
  // The download in flight that `url` and `file` end, taken from
  // firmwareDownload_; none for the end of another download.
  std::optional<updates::FirmwareDownload> takeFirmwareDownload(const QString& url, const QString& file);
  // The update connection kept no firmware body (the transfer ended without
  // a complete answer, went over the bound or filled the disk): a failed
  // update the user is told of with the reason.
  void firmwareNotKept(const QString& url, const QString& reason, const QString& file);
  // What the firmware manifest request gave for `adapter`, still the one
  // connected, handled as the check says.
  void firmwareManifestArrived(const URLConnection::Reply& reply, const AdapterPtr& adapter,
                               const updates::FirmwareRow& row, bool silent, bool switchRequest, bool toDap);
  // The latest firmware check started: only its answer is handled.
  quint64 firmwareCheck_ = 0;
  // What the software manifest request gave, handled as the check says.
  void softwareManifestArrived(const URLConnection::Reply& reply, bool silent);
  // The latest software check started, and whether it waits for its answer.
  quint64 softwareCheck_ = 0;
  bool softwareCheckWaiting_ = false;
  // ---- end of firmware and software updates --------------------------------
  // ---- I2C workbench ------------------------------------------------------
 public:
  // The progress window of a running whole-bus scan, or null. A window the
  // user closed stays on record (it is kept, not deleted, while recorded),
  // so the scan's later replies open no second one; the scan's end and the
  // unplug handler close and release it through forgetI2CScanProgressWindow.
  QPointer<I2CScanResultsWindow> i2CScanResultsWindow;
  void forgetI2CScanProgressWindow() override;
  // Clamps the target address field, names the scan button after it and
  // locks the read, write and register groups while it is empty.
  void isEnabledI2CReadWriteFuncs();
  // The target address as commands carry it: the field's value, doubled in
  // the 7-bit form (the adapter always takes the 8-bit address).
  quint64 i2cTargetAddress();
  // The transaction log as Save Log writes it: the header, then one line a row.
  QString i2cLogText();

 private:
  void updateI2CScanComplete();
  void updateI2CScanning();
  // Puts a scan window over the middle of the main window.
  void centreOnMainWindow(QWidget* window);
  // ---- end of I2C workbench -----------------------------------------------
};
