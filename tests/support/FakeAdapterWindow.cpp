#include "FakeAdapterWindow.h"

namespace testsupport {

FakeAdapterWindow::FakeAdapterWindow() {
  // The timer fires once per start, after one framing step of stepMs; precise timing keeps that
  // step close to its nominal length.
  pollTimer.setSingleShot(true);
  pollTimer.setInterval(ReceiveFraming::stepMs);
  pollTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&pollTimer, &QTimer::timeout, [this] { framing.pollTimer_Action(); });
  QObject::connect(&port, &SerialPort::DataAvailable, [this] { framing.COMPort_DataAvailable(); });
  QObject::connect(&port, &SerialPort::LineStateChanged, [this](QList<int>) { ++unplugNotices; });
  // The protocol reaches this window through the static main window, and the destructor clears it
  // only while it still points here, so a newer window stays registered.
  AdapterWindow::setMainWindow(this);
}

FakeAdapterWindow::~FakeAdapterWindow() {
  commandThread.stop();
  port.close();
  if (AdapterWindow::mainWindow() == this) AdapterWindow::setMainWindow(nullptr);
}

bool FakeAdapterWindow::connectAdapter(const AdapterPtr& a) {
  // The port is closed first, so a second connect always starts from a closed port. If the
  // adapter's connect fails, `adapter` keeps its earlier value and no sender starts.
  port.close();
  if (!a->connect(port)) return false;
  adapter = a;
  commandThread.start(adapter);
  port.setLineChangeNotification({4});
  return true;
}

void FakeAdapterWindow::disconnectAdapter() {
  // The sender is stopped before the active sequence ends and the queue is emptied, so it is not
  // sending from the queue while the queue is cleared.
  commandThread.stop();
  if (adapter && adapter->activeSequence) adapter->activeSequence->endSequence();
  queue.removeAll();
  port.setLineChangeNotification({});
  port.close();
}

void FakeAdapterWindow::record(const QString& call) {
  calls.append(call);
  if (onCall) onCall(call);
}

void FakeAdapterWindow::updateI2CPanel(QString kind, int status) {
  record(QStringLiteral("updateI2CPanel(%1,%2)").arg(kind).arg(status));
}
void FakeAdapterWindow::updateSPIPanel(QString kind, int status) {
  record(QStringLiteral("updateSPIPanel(%1,%2)").arg(kind).arg(status));
}
void FakeAdapterWindow::updateUARTPanel(QString kind, int status, QString text) {
  record(QStringLiteral("updateUARTPanel(%1,%2,%3)").arg(kind).arg(status).arg(text));
}
void FakeAdapterWindow::updateIOpinMode(int pin, QString mode) {
  record(QStringLiteral("updateIOpinMode(%1,%2)").arg(pin).arg(mode));
}
void FakeAdapterWindow::updateIOPinValue(int pin, QString value) {
  record(QStringLiteral("updateIOPinValue(%1,%2)").arg(pin).arg(value));
}
void FakeAdapterWindow::updateTabsBasedOnMode(QString mode) {
  record(QStringLiteral("updateTabsBasedOnMode(%1)").arg(mode));
}
void FakeAdapterWindow::updateIOPinChipSelect(int pin) {
  record(QStringLiteral("updateIOPinChipSelect(%1)").arg(pin));
}
void FakeAdapterWindow::updateDeviceFirmware(bool silent, bool switchRequest, bool toDap) {
  record(QStringLiteral("updateDeviceFirmware(%1,%2,%3)").arg(silent).arg(switchRequest).arg(toDap));
}
void FakeAdapterWindow::disconnect(QString finalCommand) {
  record(QStringLiteral("disconnect(%1)").arg(finalCommand));
}
void FakeAdapterWindow::setModeFooterText(QString text) {
  record(QStringLiteral("lblModeFooter=%1").arg(text));
}
void FakeAdapterWindow::disableI2CTargetGroups() { record(QStringLiteral("disableI2CTargetGroups")); }
void FakeAdapterWindow::forgetI2CScanProgressWindow() { record(QStringLiteral("forgetI2CScanProgressWindow")); }
void FakeAdapterWindow::setVersionLabels(QString fw, QString hw, QString cmd) {
  record(QStringLiteral("versions=%1|%2|%3").arg(fw, hw, cmd));
}
void FakeAdapterWindow::resetLEDSliders() { record(QStringLiteral("resetLEDSliders")); }
void FakeAdapterWindow::enableDeviceButtons() { record(QStringLiteral("enableDeviceButtons")); }
void FakeAdapterWindow::enableSwitchDapButton(QString caption) {
  record(QStringLiteral("btnSwitchDap=%1").arg(caption));
}
void FakeAdapterWindow::setSPIChipSelectRow(int row) {
  chipSelectRow = row;
  record(QStringLiteral("cboSPITargetDevicePin=%1").arg(row));
}
QString FakeAdapterWindow::spiChipSelectText() {
  // A negative row gives an empty text; row 2 gives "SS2".
  return chipSelectRow < 0 ? QString() : QStringLiteral("SS%1").arg(chipSelectRow);
}
void FakeAdapterWindow::selectSPIClockRow(int row) { record(QStringLiteral("cboSPIClockFreq=%1").arg(row)); }
void FakeAdapterWindow::appendSPITransactionLog(QString text) {
  spiLog += text;
  record(QStringLiteral("appendSPITransactionLog"));
}
// The line count is the number of newlines in the accumulated log, so "a\nb\n" gives 2.
int FakeAdapterWindow::spiTransactionLogEndLine() { return static_cast<int>(spiLog.count(QLatin1Char('\n'))); }
void FakeAdapterWindow::setSPITransactionLogFirstVisibleLine(int line) {
  record(QStringLiteral("spiLogTop=%1").arg(line));
}
void FakeAdapterWindow::addI2CTransactionLogRow(QString address, QString readWrite, QString length, QString data) {
  record(QStringLiteral("i2cLogRow(%1,%2,%3,%4)").arg(address, readWrite, length, data));
}
void FakeAdapterWindow::showUartBridge(bool running) {
  const QString shown = QString::fromLatin1(running ? "running" : "stopped");
  // Only a change is a call worth recording: the page is shown again on
  // every step of the bridge.
  if (shown == uartBridgeShown) return;
  uartBridgeShown = shown;
  record(QStringLiteral("uartBridge=%1").arg(shown));
}

}  // namespace testsupport
