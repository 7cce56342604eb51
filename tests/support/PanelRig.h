#pragma once

#include <QComboBox>

#include "ConnectedWindow.h"
#include "platform/WidgetHelpers.h"

namespace testsupport {

// A connected window whose SPI and UART choice lists are filled as opening
// fills them (the fillings queue nothing: no adapter is bound meanwhile).
// The UART bridge group stays closed, as while the bridge is stopped.
struct PanelRig : ConnectedWindow {
  explicit PanelRig(const QString& cmdVersion = QStringLiteral("5"), bool connect = true) {
    window.setConnectedAdapter(nullptr, 0);
    widgets::fillChoices(window.cboSPIClockFreq(),
                         {"24MHz", "12MHz", "8MHz", "6MHz", "4MHz", "3MHz", "2MHz", "1MHz", "800KHz", "500KHz"}, 0);
    widgets::fillChoices(window.cboSPIBitsPerTransfer(), {"8", "16"}, 0);
    widgets::fillChoices(window.cboSPIMode(),
                         {"Mode 0 (CPOL=0, CPHA=0)", "Mode 1 (CPOL=0, CPHA=1)", "Mode 2 (CPOL=1, CPHA=0)",
                          "Mode 3 (CPOL=1, CPHA=1)"},
                         0);
    widgets::fillChoices(window.cboSPITargetDevicePin(), {"SS0", "SS1"}, 0);
    widgets::fillChoices(window.cboSPITargetDevicePolarity(), {"Active Low", "Active High"}, 0);
    window.txtUartBaudRate()->setText(QStringLiteral("9600"));
    widgets::fillChoices(window.cboUARTDataBits(), {"5", "6", "7", "8"}, 3);
    widgets::fillChoices(window.cboUARTParity(), {"None", "Odd", "Even"}, 0);
    widgets::fillChoices(window.cboUARTStopBits(), {"1", "2"}, 0);
    // Every settings group open, as each page shows it in its own mode, so
    // the handlers can be reached by pressing their controls.
    for (QGroupBox* g : {window.gpbSPISettings(), window.gpbSPITargetDevice(), window.gpbSPITransfer(),
                         window.gpbUARTSettings()})
      g->setEnabled(true);
    adapter->setCMDVersion(cmdVersion);
    if (connect) window.setConnectedAdapter(adapter, 1);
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
    window.commandQueue().removeAll(true);
    window.commandQueue().add(makeCommand(command, state));
    window.commandQueue().takeForSending();
    adapter->receiveSerial(reply, window);
  }
};

}  // namespace testsupport
