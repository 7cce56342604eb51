#pragma once

#include <QComboBox>
#include <QTest>

#include "ConnectedWindow.h"
#include "platform/WidgetHelpers.h"

namespace testsupport {

// A connected window whose SPI and UART choice lists are filled as opening
// fills them (the fillings queue nothing: no adapter is bound meanwhile).
// The UART bridge group stays closed, as while the bridge is stopped.
struct PanelRig : ConnectedWindow {
  explicit PanelRig(const QString& cmdVersion = QStringLiteral("5"), bool connect = true) {
    window.setConnectedAdapter(nullptr, 0);
    window.openFillSpiLists();
    window.openSetUartDefaults();
    // Every settings group open, as each page shows it in its own mode, so
    // the handlers can be reached by pressing their controls.
    for (QGroupBox* g : {window.gpbSPISettings(), window.gpbSPITargetDevice(), window.gpbSPITransfer(),
                         window.gpbUARTSettings()})
      g->setEnabled(true);
    adapter->setCMDVersion(cmdVersion);
    if (connect) window.setConnectedAdapter(adapter, 1);
  }
  // Shows the window on the given page of its tab panel, active, as the user
  // works it; false when it does not become active.
  bool showPage(int page) {
    window.show();
    window.activateWindow();
    window.tabMain()->setValue(page);
    return QTest::qWaitForWindowActive(&window);
  }
  // Queued commands as "text #tag", oldest first; empties the queue.
  QStringList takeTagged() {
    QStringList out;
    while (auto c = window.commandQueue().remove()) out << QStringLiteral("%1 #%2").arg(c->cmd).arg(c->cmdEnum);
    return out;
  }
  // Hands `reply` to the dispatcher as the answer to `command` (tag `state`),
  // sent as the only queued command (anything queued before is dropped).
  void answer(const QString& command, int state, const QString& reply) {
    window.commandQueue().removeAll();
    window.commandQueue().add(makeCommand(command, state));
    window.commandQueue().takeForSending();
    adapter->receiveSerial(reply, window);
  }
};

}  // namespace testsupport
