// What the window offers while something is under way on the connected
// adapter: the table of protocol/Underway.h applied on top of the enables
// the pages give.
#include "mainwindow/MainWindow.h"

QList<QWidget*> MainWindow::gatedWidgets(GatedControl control) {
  switch (control) {
    case GatedControl::bridgeButton: return {btnUARTStartStop()};
    case GatedControl::uartSettings: return {txtUartBaudRate(), cboUARTDataBits(), cboUARTParity(), cboUARTStopBits()};
    case GatedControl::modeButtons: return {btnActivateI2C(), btnActivateSPI(), btnActivateUART()};
    case GatedControl::connectButton: return {btnConnDisconn()};
    case GatedControl::reset: return {btnReset()};
    case GatedControl::bootloader: return {btnBtldr()};
    case GatedControl::firmwareUpdate: return {btnCheckForFWUpdate()};
    case GatedControl::firmwareSwitch: return {btnSwitchDap()};
    case GatedControl::i2cWrite: return {btnI2CWriteBytes()};
  }
  return {};
}

void MainWindow::showUnderway(Underway transition, bool underway) {
  const UnderwaySet before = underway_;
  underway_.set(transition, underway);
  if (underway_ != before) applyOffers();
}

QHash<QWidget*, bool>& MainWindow::pageEnables() {
  // Until the first is given here, each widget's own enable is its page's.
  if (pageEnabled_.isEmpty())
    for (const GatedControl control : allGatedControls)
      for (QWidget* widget : gatedWidgets(control)) pageEnabled_[widget] = !widget->testAttribute(Qt::WA_ForceDisabled);
  return pageEnabled_;
}

void MainWindow::setPageEnabled(QWidget* widget, bool enabled) {
  pageEnables()[widget] = enabled;
  applyOffers();
}

void MainWindow::applyOffers() {
  const QHash<QWidget*, bool>& pages = pageEnables();
  for (const GatedControl control : allGatedControls) {
    const bool offeredNow = offered(control, underway_);
    for (QWidget* widget : gatedWidgets(control)) widget->setEnabled(pages.value(widget) && offeredNow);
  }
}
