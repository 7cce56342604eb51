#include "FakeAdapterWindow.h"

namespace testsupport {

FakeAdapterWindow::FakeAdapterWindow() {
  pollTimer.setSingleShot(true);
  pollTimer.setInterval(ReceiveFraming::stepMs);
  pollTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&pollTimer, &QTimer::timeout, [this] { framing.pollTimer_Action(); });
  QObject::connect(&port, &SerialPort::DataAvailable, [this] { framing.COMPort_DataAvailable(); });
  QObject::connect(&port, &SerialPort::LineStateChanged, [this](QList<int>) { ++unplugNotices; });
  AdapterWindow::setMainWindow(this);
}

FakeAdapterWindow::~FakeAdapterWindow() {
  commandThread.stop();
  port.close();
  if (AdapterWindow::mainWindow() == this) AdapterWindow::setMainWindow(nullptr);
}

bool FakeAdapterWindow::connectAdapter(const AdapterPtr& a) {
  port.close();
  if (!a->connect(port)) return false;
  adapter = a;
  commandThread.start(adapter);
  port.setLineChangeNotification({4});
  return true;
}

void FakeAdapterWindow::disconnectAdapter() {
  commandThread.stop();
  if (adapter && adapter->activeSequence) adapter->activeSequence->endSequence();
  queue.removeAll(true);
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

}  // namespace testsupport
