// The I2C page's side of the reply dispatcher: what the adapter's answers to
// I2C commands change on the page.
#include "app/App.h"
#include "mainwindow/HeldSetting.h"
#include "mainwindow/MainWindow.h"
#include "panels/i2c/I2CScanResultsWindow.h"
#include "platform/Seams.h"
#include "protocol/ReplyText.h"

using replytext::equals;

namespace {


// The data cell of a plain read or write: a blank before each byte word.
QString blankLedData(const QStringList& words) {
  // Each word gets a leading blank, so {"0x01", "0x02"} gives " 0x01 0x02", and no words give an
  // empty cell.
  QString data;
  for (const QString& w : words) data += QLatin1Char(' ') + w;
  return data;
}

}  // namespace

void MainWindow::centreOnMainWindow(QWidget* window) {
  const QRect main = geometry();
  // With the main window at left 100 and 800 wide, centreX is 500, and a window 300 wide moves to
  // left 350.
  const int centreX = int(main.left() + main.width() / 2.0);
  const int centreY = int(main.top() + main.height() / 2.0);
  window->move(int(centreX - window->width() / 2.0), int(centreY - window->height() / 2.0));
}

void MainWindow::updateI2CPanel(QString kind, int status) {
  // The local copy of the shared pointer keeps the adapter alive for this call, even if tavri_ is
  // replaced while a scan window below runs its modal display.
  const std::shared_ptr<tavriHostAdapter> adapter = tavri_;
  if (equals(kind, "CLK")) {
    txtI2CClockFreqKHz()->setText(QString::number(status));
    heldsetting::hold(txtI2CClockFreqKHz());
  } else if (equals(kind, "PULL")) {
    // A PULL status other than 0 or 1 leaves both radios as they are. The hold is taken on the
    // Enabled radio whichever one was checked.
    if (status == 0) rdoI2CPullUpsDisabled()->setChecked(true);
    else if (status == 1) rdoI2CPullUpsEnabled()->setChecked(true);
    heldsetting::hold(rdoI2CPullUpsEnabled());
  } else if (equals(kind, "SCAN")) {
    // A found target enables the read, register read and write groups; a miss only logs and leaves
    // the groups as they were.
    if (status == 1) {
      App::DebugLog(QStringLiteral("updateI2CPanel-SCAN, target found"));
      for (QGroupBox* g : {gpbI2CRead(), gpbI2CReadRegister(), gpbI2CWrite()}) g->setEnabled(true);
    } else if (status == 0) {
      App::DebugLog(QStringLiteral("updateI2CPanel-SCAN, target not found"));
    }
  } else if (equals(kind, "SCANNING")) {
    updateI2CScanning();
  } else if (equals(kind, "SCANCOMPLETE")) {
    updateI2CScanComplete();
  } else if (equals(kind, "RXDBytes") || equals(kind, "TXDBytes")) {
    const bool read = equals(kind, "RXDBytes");
    // A failed read or write shows a message and adds no row. The row's address cell is the target
    // field's text as typed, not the shifted address that was sent.
    if (status != 1) {
      seams::MsgBox(read ? QStringLiteral("No Bytes Received!") : QStringLiteral("Failed to write bytes!"));
      return;
    }
    if (!adapter) return;
    const QStringList words = (read ? adapter->receivedBytesI2C : adapter->sentBytesI2C).value_or(QStringList());
    addI2CTransactionLogRow(txtI2CTargetDeviceAddress()->text(), read ? QStringLiteral("R") : QStringLiteral("W"),
                            QString::number(words.size()), blankLedData(words));
  } else if (equals(kind, "TXDWHRBytes") || equals(kind, "RXDWHRBytes")) {
    if (!adapter) return;
    // Both write-then-read kinds read sentBytesI2C, with the count at index 0 and the data at
    // index 1; only the R/W cell differs between them.
    const QStringList items = adapter->sentBytesI2C.value_or(QStringList());
    // The dispatcher leaves the count and the data; anything else is no row.
    if (items.size() < 2) return;
    addI2CTransactionLogRow(txtI2CTargetDeviceAddress()->text(),
                            equals(kind, "TXDWHRBytes") ? QStringLiteral("W") : QStringLiteral("R"), items[0],
                            items[1]);
  }
}

void MainWindow::updateI2CScanning() {
  // Later replies of the same scan find the window shown by the first.
  if (i2CScanResultsWindow) return;
  auto* progress = new I2CScanResultsWindow();
  // Closed through its frame it must stay recorded until the scan ends.
  progress->setAttribute(Qt::WA_DeleteOnClose, false);
  // The window is recorded before its modal display starts, so a SCANNING reply that arrives
  // during that display returns early above.
  i2CScanResultsWindow = progress;
  progress->lstDevices()->AddRow({QStringLiteral("Scanning...")});
  centreOnMainWindow(progress);
  // Returns once the scan's end (or the user) has closed it.
  progress->showModalForTarget();
}

void MainWindow::forgetI2CScanProgressWindow() {
  I2CScanResultsWindow* progress = i2CScanResultsWindow;
  // The member is cleared before closing, so anything reached from close sees no progress window.
  // Deletion is deferred because this window's showModalForTarget call may still be on the stack
  // in updateI2CScanning.
  i2CScanResultsWindow = nullptr;
  if (!progress) return;
  progress->lstDevices()->RemoveAllRows();
  progress->close();  // ends its modal display, if that is still running
  progress->deleteLater();
}

void MainWindow::updateI2CScanComplete() {
  forgetI2CScanProgressWindow();
  auto* results = new I2CScanResultsWindow();
  results->focusAfterClose = btnI2CScan();
  const std::shared_ptr<tavriHostAdapter> adapter = tavri_;
  const QStringList found = adapter ? adapter->scanDeviceList.value_or(QStringList()) : QStringList();
  // With nothing found, scanComplete stays false, so the None found row cannot be picked and the
  // window offers only Close.
  if (found.isEmpty()) {
    disableI2CTargetGroups();
    results->lstDevices()->AddRow({QStringLiteral("None found")});
    results->btnClose()->setEnabled(true);
    centreOnMainWindow(results);
    results->showModalForTarget();
    return;
  }
  const bool sevenBit = rdoAddress7bit()->isChecked();
  for (const QString& address : found) {
    quint64 value = numericHelper().convertMixedBaseStrToInt(address);
    // In 7-bit mode the scanned addresses are shifted right by one, the inverse of the shift
    // i2cTargetAddress applies: 0xA0 is listed as 0x50.
    if (sevenBit) value >>= 1;
    results->lstDevices()->AddRow({QStringLiteral("0x") + QString::number(value, 16).toUpper()});
  }
  results->btnClose()->setEnabled(true);
  results->scanComplete = true;
  centreOnMainWindow(results);
  const QString target = results->showModalForTarget();
  if (target.isEmpty()) {
    App::DebugLog(QStringLiteral("I2CScanResults, no target device selected!"));
    return;
  }
  App::DebugLog(QStringLiteral("I2CScanResults, user selected = ") + target);
  txtI2CTargetDeviceAddress()->setText(target);
  // The picked text goes through isEnabledI2CReadWriteFuncs, which clamps the field, before the
  // scan caption and the three groups are set.
  isEnabledI2CReadWriteFuncs();
  btnI2CScan()->setText(QStringLiteral("Scan Bus For Device at ") + target);
  for (QGroupBox* g : {gpbI2CRead(), gpbI2CReadRegister(), gpbI2CWrite()}) g->setEnabled(true);
}
