#pragma once

#include <QMainWindow>
#include <QPointer>

#include "platform/Controls.h"
#include "platform/LayoutHost.h"
#include "mainwindow/UartBridgeStop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

// The application's one main window: hub of the adapter state and home of
// every control handler (`<control>_<Event>`, bound by name by the layout).
class MainWindow : public QMainWindow {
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

  // Control accessors: every call looks the control up in the registry.
  QPushButton* btnExit() const { return layout_->control<QPushButton>("btnExit"); }
  TabPanel* tabMain() const { return layout_->control<TabPanel>("tabMain"); }
  QLabel* lblModeFooter() const { return layout_->control<QLabel>("lblModeFooter"); }
  QPushButton* btnActivateI2C() const { return layout_->control<QPushButton>("btnActivateI2C"); }

  // Handlers.
  Q_INVOKABLE void tabMain_Change(TabPanel* sender);
  Q_INVOKABLE void btnExit_Action(QPushButton* sender);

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

  // The software update check; `silent` false reports an up-to-date version too.
  bool checkSoftwareUpdate(bool silent);

  // The caption of btnUARTStartStop says whether the UART bridge runs.
  bool uartBridgeRunning() const;
  // Exit while the bridge runs: stop it and quit on the adapter's answer, or
  // quit at once when there is no adapter left to stop it.
  void exitStoppingBridge(UartBridgeStopTarget* adapter);
  // The platform's quit (exit status 0): closes the windows, then ends the loop.
  static void quitApplication();

 private:
  using MenuHandler = bool (MainWindow::*)();
  QList<QPair<QString, MenuHandler>> menuHandlers_;
  QObject* openLookup(const char* name) const;
  void openFillSpiLists();
  void openSetUpI2cLog();
  void openSetUartDefaults();
  bool openPinoutWindow(const QPixmap& picture, const QString& title);
  // Calls into neighbouring work, wired on merge (MainWindowOpen.cpp).
  virtual void openCreateNumericHelper();
  virtual void openShowDisconnectedTabs();
  virtual void openCreateCommandQueue();
  virtual void openCreateSenderThread();
  virtual void openBuildDeviceList();
  virtual UartBridgeStopTarget* bridgeStopTarget();
  virtual void joinSenderThread();
  // ---- end of windows work -----------------------------------------------

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  LayoutHost* layout_ = nullptr;
  QWidget* content_ = nullptr;
  bool constructed_ = false;
  bool closing_ = false;
};
