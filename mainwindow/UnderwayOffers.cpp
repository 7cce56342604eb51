// What the window offers while something is under way on the connected
// adapter: the table of protocol/Underway.h applied on top of the enables
// the pages give, and where focus goes while the control it was on is
// withdrawn.
#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QTabBar>

#include "app/App.h"
#include "mainwindow/MainWindow.h"

const QStringList& MainWindow::actingEvents() {
  static const QStringList events{QStringLiteral("Action"), QStringLiteral("Change"), QStringLiteral("ValueChanged"),
                                  QStringLiteral("ApplyValue")};
  return events;
}

QList<QWidget*> MainWindow::neverSend() {
  // Exit always acts (after an action it follows it); the logs stay usable
  // whatever runs; the list, Refresh and the tabs only look; the I2C target
  // address and the read fields only check what is typed and name their
  // buttons after it.
  return {btnExit(),
          btnRefresh(),
          cboHostAdapterList(),
          tabMain(),
          btnI2CSaveLog(),
          btnI2CClearLog(),
          btnSPISaveLog(),
          btnSPIClearLog(),
          btnSPITransferClear(),
          btnUARTSaveLog(),
          btnUARTClearLog(),
          txtI2CTargetDeviceAddress(),
          txtI2CBytesToRead(),
          txtI2CReadRegisterAddress(),
          txtI2CReadRegBytesToRead()};
}

void MainWindow::recordControlsThatSend() {
  const QList<QWidget*> harmless = neverSend();
  for (QObject* control : layoutHost().controls()) {
    auto* widget = qobject_cast<QWidget*>(control);
    if (!widget || harmless.contains(widget)) continue;
    const QStringList events = layoutHost().boundEvents(control);
    if (std::none_of(events.begin(), events.end(), [](const QString& e) { return actingEvents().contains(e); }))
      continue;
    controlsThatSend_.append(widget);
    // Until a page says otherwise, its enable is the design's.
    pageEnabled_[widget] = !widget->testAttribute(Qt::WA_ForceDisabled);
  }
}

Withdrawn MainWindow::withdrawnAs(QWidget* widget) {
  if (widget == btnUARTStartStop()) return Withdrawn::bridgeButton;
  if (widget == btnActivateI2C() || widget == btnActivateSPI() || widget == btnActivateUART())
    return Withdrawn::modeButtons;
  if (widget == btnI2CWriteBytes()) return Withdrawn::i2cWrite;
  return Withdrawn::ordinary;
}

void MainWindow::showUnderway(const UnderwaySet& underway) {
  if (underway_ == underway) return;
  App::DebugLog(QStringLiteral("MainWindow.showUnderway: ") + underway.names());
  underway_ = underway;
  applyOffers();
}

void MainWindow::setPageEnabled(QWidget* widget, bool enabled) {
  if (!pageEnabled_.contains(widget)) return widget->setEnabled(enabled);
  pageEnabled_[widget] = enabled;
  offer(widget, enabled && !underway_.withdraws(withdrawnAs(widget)));
}

void MainWindow::applyOffers() {
  for (QWidget* widget : controlsThatSend_)
    offer(widget, pageEnabled_.value(widget) && !underway_.withdraws(withdrawnAs(widget)));
}

void MainWindow::offer(QWidget* widget, bool enabled) {
  // Parked before it goes: left to Qt, the focus would pass through the next
  // control on its way to the park, and a field passed through applies its
  // value as it is left.
  if (!enabled && widget->isEnabled()) {
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == widget || widget->isAncestorOf(focused))) parkFocus(widget);
  }
  widget->setEnabled(enabled);
}

QWidget* MainWindow::focusPark() {
  // The tab row: a key pressed there presses nothing and clears nothing,
  // and a screen reader names the page the user is on.
  if (QTabBar* bar = tabMain() ? tabMain()->findChild<QTabBar*>() : nullptr; bar && bar->isEnabled()) return bar;
  return this;
}

void MainWindow::parkFocus(QWidget* from) {
  const QScopedValueRollback<bool> parking(parking_, true);
  forgetFocusReturn();
  focusReturn_ = from;
  from->installEventFilter(this);
  focusParkedAt_ = focusPark();
  if (QApplication::focusWidget() != focusParkedAt_) focusParkedAt_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::watchFocus() {
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (parking_) return;
    // Qt moves the focus of a control that becomes unavailable (here, one a
    // page disables with its group) to the next one that is available: a
    // second press of the same key would press that one (empty a log, send
    // a command) though the user never aimed at it.
    if (old && !old->isEnabled() && old->window() == this) return parkFocus(old);
    // The user has put it elsewhere: it stays where the user put it.
    if (focusReturn_ && now != focusParkedAt_) forgetFocusReturn();
  });
  // On another page the control left behind no longer shows: a key pressed
  // there must not reach it. Turning the page is the user's own move.
  if (QTabBar* bar = tabMain() ? tabMain()->findChild<QTabBar*>() : nullptr)
    pageWatch_ = connect(bar, &QTabBar::currentChanged, this, [this] { forgetFocusReturn(); });
}

void MainWindow::unwatchFocus() {
  // The window's controls give up their focus as they go, after this
  // window's own members have gone: nothing may be looked at then.
  QObject::disconnect(focusWatch_);
  QObject::disconnect(pageWatch_);
  forgetFocusReturn();
}

void MainWindow::forgetFocusReturn() {
  if (focusReturn_) focusReturn_->removeEventFilter(this);
  focusReturn_.clear();
  focusParkedAt_.clear();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The control focus was taken from is back: so is the focus, if it still
  // rests where it was parked and the control shows on the page the user
  // is on.
  if (event->type() == QEvent::EnabledChange && watched == focusReturn_.data() && focusReturn_->isEnabled()) {
    QWidget* back = focusReturn_;
    const bool untouched = focusParkedAt_ && QApplication::focusWidget() == focusParkedAt_.data();
    forgetFocusReturn();
    if (untouched && back->isVisible()) back->setFocus(Qt::OtherFocusReason);
  }
  return QMainWindow::eventFilter(watched, event);
}
