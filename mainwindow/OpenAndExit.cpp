// The main window's opening (from design state to working state) and its
// Exit button.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "app/App.h"
#include "mainwindow/MainWindow.h"
#include "platform/WidgetHelpers.h"
#include "windows/SplashWindow.h"

void MainWindow::Event_Open() {
  openCreateNumericHelper();
  setWindowTitle(QStringLiteral("Lumarex - V%1.%2.%3").arg(App::MajorVersion).arg(App::MinorVersion).arg(App::BugVersion));
  enableHelpTags(false);
  openFillSpiLists();
  openSetUpI2cLog();
  openSetUartDefaults();
  openShowDisconnectedTabs();
  // The window stays hidden while the splash is up; the modal show returns
  // when the splash has closed (its timer closes it at the latest).
  hide();
  SplashWindow::instance()->showModal();
  show();
  openCreateCommandQueue();
  openCreateSenderThread();
  // Built after the splash, so a slow discovery never delays it.
  openBuildDeviceList();
}

void MainWindow::openFillSpiLists() {
  const QList<std::pair<QComboBox*, QStringList>> lists{
      {cboSPIClockFreq(), {"24MHz", "12MHz", "8MHz", "6MHz", "4MHz", "3MHz", "2MHz", "1MHz", "800KHz", "500KHz"}},
      {cboSPIBitsPerTransfer(), {"8", "16"}},
      {cboSPIMode(),
       {"Mode 0 (CPOL=0, CPHA=0)", "Mode 1 (CPOL=0, CPHA=1)", "Mode 2 (CPOL=1, CPHA=0)", "Mode 3 (CPOL=1, CPHA=1)"}},
      {cboSPITargetDevicePin(), {"SS0", "SS1"}},
      {cboSPITargetDevicePolarity(), {"Active Low", "Active High"}},
  };
  for (const auto& [combo, rows] : lists) widgets::fillChoices(combo, rows, 0);
}

void MainWindow::openSetUpI2cLog() {
  widgets::ColumnSetup log;
  log.count = 5;
  log.widths = QStringLiteral("150, 44,40,40,*");
  log.resizable = true;
  log.gridLines = true;
  log.headings = {QStringLiteral("Time"), QStringLiteral("Addr"), QStringLiteral("R/W"), QStringLiteral("Len"),
                  QStringLiteral("Data")};
  widgets::setupColumns(lstI2CTransactionLog(), log);
}

void MainWindow::openSetUartDefaults() {
  txtUartBaudRate()->setText(QStringLiteral("9600"));
  const QList<std::tuple<QComboBox*, QStringList, int>> lists{
      {cboUARTDataBits(), {"5", "6", "7", "8"}, 3},
      {cboUARTParity(), {"None", "Odd", "Even"}, 0},
      {cboUARTStopBits(), {"1", "2"}, 0},
  };
  for (const auto& [combo, rows, row] : lists) {
    widgets::fillChoices(combo, rows, row);
    widgets::setAutoComplete(combo, true);
  }
}

bool MainWindow::uartBridgeRunning() const { return tavri_ && tavri_->bridge().running(); }

void MainWindow::btnExit_Action(QPushButton*) {
  const auto quit = [this] { quitApplication(); };
  // While the bridge runs, the adapter's answer to its stop quits.
  if (bridgeStopsFirst(UartBridge::AfterStop::exit, quit)) return;
  // What an action has sent is answered or given up first, so that it
  // reaches the adapter whole (a buffered write, an SPI transfer, a bus
  // transaction closed). Not after a stop that failed, which leaves the
  // bridge holding what waits: then Exit goes ahead at once. The close box
  // and File > Quit do not wait.
  if (tavri_ && !tavri_->bridge().running() && commandQueue().size() > 0) return tavri_->exitOnceIdle(quit);
  quitApplication();
}

void MainWindow::quitApplication() { QApplication::quit(); }
