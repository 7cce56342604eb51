#include "protocol/VersionSequence.h"

#include <QTimer>

#include "app/App.h"
#include "protocol/AdapterWindow.h"
#include "protocol/ReplyHandlers.h"
#include "protocol/ReplyText.h"
#include "protocol/TavriHostAdapter.h"

namespace st = tavriSerialCommManagerState;

versionSequence::versionSequence() : commandSequence(QStringLiteral("version")) {
  action = QStringLiteral("the version queries of Connect");
  addCommand(makeCommand(QStringLiteral("+FWVER"), st::getFWVersion));
  addCommand(makeCommand(QStringLiteral("+HWVER"), st::getHWVersion));
  addCommand(makeCommand(QStringLiteral("+CMDVER"), st::getCMDVersion));
  addCommand(makeCommand(QStringLiteral("+MODE 0 ?"), st::getOperationMode));
}

void versionSequence::beginSequence() {
  commandSequence::beginSequence();
  sendNextCommand();
}

void versionSequence::handleResponse(const QString& response) {
  commandSequence::handleResponse(response);
  AdapterWindow* window = AdapterWindow::mainWindow();
  const std::shared_ptr<tavriHostAdapter> adapter = window ? window->tavri() : nullptr;
  if (adapter && state >= st::getFWVersion && state <= st::getCMDVersion) {
    // From the first blank on, the blank kept; a reply without one whole.
    const qsizetype blank = response.indexOf(QLatin1Char(' '));
    const QString version = blank >= 0 ? response.mid(blank) : response;
    if (state == st::getFWVersion) adapter->setFWVersion(version);
    if (state == st::getHWVersion) adapter->setHWVersion(version);
    if (state == st::getCMDVersion) adapter->setCMDVersion(version);
  } else if (state == st::getOperationMode && window) {
    modeReply(response);
  }
  sendNextCommand();
  if (isComplete()) complete();
}

void versionSequence::commandGivenUp() {
  const bool firstQuery = sentIndex == 1;
  commandSequence::commandGivenUp();
  if (!firstQuery) return;
  AdapterWindow* window = AdapterWindow::mainWindow();
  const std::weak_ptr<tavriHostAdapter> connected = window ? window->tavri() : nullptr;
  // Not from inside the time-out that gave up: ending the connection drops
  // the adapter, and its time-out with it.
  QTimer::singleShot(0, [connected] {
    AdapterWindow* window = AdapterWindow::mainWindow();
    const std::shared_ptr<tavriHostAdapter> adapter = connected.lock();
    if (adapter && window && window->tavri() == adapter) adapter->noAnswerAfterConnect(*window);
  });
}

void versionSequence::modeReply(const QString& response) {
  AdapterWindow& window = *AdapterWindow::mainWindow();
  const std::shared_ptr<tavriHostAdapter> adapter = window.tavri();
  // "-NG" gives the empty word; a reply of another form switches nothing.
  if (replytext::isFailureOrValueReply(response, commands[3]->cmd, 9)) {
    const QString mode = replytext::from(response, 9);
    // Stored first: handlers that run during the switch read the new mode.
    if (adapter) adapter->operationMode = mode;
    window.updateTabsBasedOnMode(mode);
  } else {
    logUnexpectedReply(*commands[3], response);
  }
  window.resetLEDSliders();
  window.enableDeviceButtons();
  if (adapter && adapter->pid == zeruProductId) window.enableSwitchDapButton(QStringLiteral("Switch to DAPLink"));
}

void versionSequence::complete() {
  AdapterWindow* window = AdapterWindow::mainWindow();
  if (!window) return;
  const std::shared_ptr<tavriHostAdapter> adapter = window->tavri();
  if (!adapter) return;
  // The firmware check reads the running version from the label.
  window->setVersionLabels(adapter->getFWVersion(), adapter->getHWVersion(), adapter->getCMDVersion());
  window->setModeFooterText(QStringLiteral("Mode: ") + adapter->operationMode);
  window->updateDeviceFirmware(true, false, false);
}
