// Connect and disconnect: the Connect/Disconnect button, the deferred
// disconnect while commands are still queued, and the unplug notice.
#include "app/App.h"
#include "mainwindow/MainWindow.h"
#include "panels/i2c/I2CScanResultsWindow.h"
#include "platform/Seams.h"
#include "protocol/VersionSequence.h"

void MainWindow::btnConnDisconn_Action(QPushButton*) {
  if (btnConnDisconn()->text().compare(QLatin1String("Connect"), Qt::CaseInsensitive) == 0) connectSelectedAdapter();
  else disconnectPressed();
}

void MainWindow::connectSelectedAdapter() {
  QComboBox* list = cboHostAdapterList();
  if (list->currentText().isEmpty()) return;
  if (list->currentIndex() < 0) list->setCurrentIndex(0);
  const int position = list->currentIndex() + 1;
  // The rows and the adapter objects are built together; a row without its
  // adapter would leave nothing to connect to.
  if (position < 1 || position > tavriHostAdapters_.size()) {
    App::DebugLog(QStringLiteral("btnConnDisconn: no adapter for row %1").arg(position - 1));
    return;
  }

  closeCOMPort();
  btnConnDisconn()->setText(QStringLiteral("Disconnect"));
  list->setEnabled(false);
  btnRefresh()->setEnabled(false);
  const AdapterPtr adapter = tavriHostAdapters_.at(position - 1);
  setConnectedAdapter(adapter, position);

  if (!adapter->isHid && !adapter->inBootloader) {
    if (!adapter->connect(COMPort())) {
      // The user has been told why; nothing is connected, so the window
      // goes back to its disconnected layout as after an unplug.
      adapter->disconnect(QString(), *this);
      return;
    }
    if (!commandThread_) openCreateSenderThread();
    commandThread_->start(adapter);
    COMPort().setLineChangeNotification({SerialPort::unplugLine});
    tabMain()->setEnabled(true);
    adapter->activeSequence = std::make_shared<versionSequence>();
    adapter->activeSequence->beginSequence();
  } else if (adapter->inBootloader) {
    setPageEnabled(btnCheckForFWUpdate(), true);
  } else {
    setPageEnabled(btnCheckForFWUpdate(), true);
    setPageEnabled(btnBtldr(), true);
    if (adapter->pid == productids::zeru) {
      btnSwitchDap()->setText(QStringLiteral("Switch to Zeru"));
      setPageEnabled(btnSwitchDap(), true);
    }
  }
}

void MainWindow::closeCOMPort() {
  COMPort().setLineChangeNotification({});
  COMPort().close();
  // Nothing held of the connection just ended may reach an adapter: a scan
  // line delivered now would wait for the rest of a scan that cannot come.
  framing_.reset();
  if (tavri_) tavri_->sessionEnded();
}

void MainWindow::disconnectPressed() {
  if (!tavri_) return;
  // The stop must reach the adapter, and its answer come back, before the
  // port closes: that answer completes the disconnect (and closes it).
  if (serialAdapterConnected() && bridgeStopsFirst(UartBridge::AfterStop::disconnect, [this] { disconnectNow(); }))
    return;
  disconnectNow();
}

void MainWindow::disconnectNow() {
  if (!tavri_) return;
  deviceCountBeforeReset = listedDeviceCount();
  if (serialAdapterConnected()) {
    // Until the window has disconnected, nothing may open the port again:
    // the pages are shown disconnected from now on, while what waits in the
    // queue is written to the closed port and given up.
    tavri_->userEndingBegins();
    // But a bus transaction the adapter has open is closed first: its END
    // goes out through the port, which is let go once it has been answered
    // (or given up).
    if (tavri_->closesBusTransactionFirst()) {
      updateTabsBasedOnMode(QStringLiteral("DISCONNECT"));
      commandQueue().whenDrained([this, adapter = std::weak_ptr<tavriHostAdapter>(tavri_)] {
        if (tavri_ && tavri_ == adapter.lock()) letGoOfThePort();
      });
      return;
    }
    closeCOMPort();
    tavri_->portClosed();
    updateTabsBasedOnMode(QStringLiteral("DISCONNECT"));
  }
  disconnectOnceDrained();
}

void MainWindow::letGoOfThePort() {
  closeCOMPort();
  tavri_->portClosed();
  disconnectOnceDrained();
}

void MainWindow::disconnectOnceDrained() {
  // The queue's drained event completes it, as the deferred disconnect.
  commandQueue().whenDrained([this, adapter = std::weak_ptr<tavriHostAdapter>(tavri_)] {
    if (tavri_ && tavri_ == adapter.lock()) disconnectTimer_Action(disconnectTimer());
  });
}

void MainWindow::disconnectTimer_Action(Timer*) {
  if (!tavri_) return;
  // Filled again meanwhile: the next drain completes it.
  if (commandQueue().size() > 0) return disconnectOnceDrained();
  const AdapterPtr adapter = tavri_;
  adapter->disconnect(QString(), *this);
}

void MainWindow::COMPort_LineStateChanged(SerialPort* sender, QList<int>) {
  (sender ? *sender : COMPort()).setLineChangeNotification({});
  // The adapter is gone: nothing more of its connection is written, waited
  // for or told (a command given up meanwhile, say) while the user reads
  // why.
  if (commandThread_) commandThread_->stop();
  if (tavri_) tavri_->endReplyWait();
  closeCOMPort();
  seams::MsgBox(QStringLiteral("Device disconnected from USB Unexpectedly!"));
  if (const AdapterPtr adapter = tavri_) adapter->disconnect(QString(), *this);
  forgetI2CScanProgressWindow();
}

bool MainWindow::bridgeStopsFirst(UartBridge::AfterStop kind, std::function<void()> action) {
  return tavri_ && tavri_->bridge().stopThen(kind, std::move(action));
}

bool MainWindow::bridgeStopsFirstThenSwitchMode(const QString& mode) {
  return tavri_ && tavri_->bridge().stopThenSwitchMode(mode);
}
