/*
 * Provides the I2C scan window that serves both as the progress display and as the results list.
 * It is a fixed 300 by 315 window built from a layout description, with a device list, a Close
 * button acting as cancel and a Target Selected Device button, both buttons starting disabled. Its
 * owner fills the list, enables Close, and sets scanComplete and focusAfterClose as needed. It
 * then calls showModalForTarget, which runs the window modally or hands it to modalHook, and
 * returns the picked address text or an empty text.
 */
#include "panels/i2c/I2CScanResultsWindow.h"

#include <QKeyEvent>
#include <QPushButton>

#include "mainwindow/DesignRow.h"
#include "platform/Controls.h"

// When set, showModalForTarget shows the window and calls this hook instead of running the modal
// display.
std::function<void(I2CScanResultsWindow&)> I2CScanResultsWindow::modalHook;

LayoutDescription I2CScanResultsWindow::layoutDescription() {
  LayoutDescription d;
  d.windowBlob = makeWindowBlob({
      {"Width", 300}, {"Height", 315}, {"MinimumWidth", 300}, {"MinimumHeight", 315},
      {"MaximumWidth", 300}, {"MaximumHeight", 315}, {"Type", 1}, {"Title", "I2C Scan Results"},
      {"HasCloseButton", true}, {"HasMaximizeButton", false}, {"HasMinimizeButton", false},
      {"HasFullScreenButton", false}, {"Resizeable", false}, {"Composite", false}, {"MacProcID", 0},
      {"FullScreen", false}, {"DefaultLocation", 0}, {"Visible", false}, {"HasBackgroundColor", false},
      {"BackgroundColor", 0xFFFFFF}, {"MenuBarVisible", true}, {"LiveResize", true},
  });
  const QList<ControlSpec> rows{
      label("lblTitle").at(0, 11, 300, 28).font("Calibri", 22, true).set("TextAlignment", 2).tab(0)
          .text("Scan Results"),
      label("lblDescription").at(20, 44, 260, 20).font("Calibri", 14).tab(1)
          .text("I2C Devices Found At These Addresses:"),
      listbox("lstDevices").at(20, 67, 260, 150).font("Calibri", 14).tab(2).on({"Change", "DoubleClick"}),
      label("lblDescriptionWarning").at(20, 222, 260, 43).font("Calibri", 14).tab(3).set("Multiline", true)
          .text("Note: Scan may take longer if SCL and SDA are not pulled up."),
      pushButton("btnClose").at(20, 273, 75, 28).font("Calibri", 14).tab(4).set("Cancel", true)
          .caption("Close").disabled().on({"Action"}),
      pushButton("btnTargetDevice").at(100, 273, 180, 28).font("Calibri", 14).tab(5)
          .caption("Target Selected Device").disabled().on({"Action"}),
  };
  for (const ControlSpec& row : rows) d.entries.append(makeEntry(row));
  return d;
}

I2CScanResultsWindow::I2CScanResultsWindow() {
  build(layoutDescription());
}

Listbox* I2CScanResultsWindow::lstDevices() const { return layoutHost().control<Listbox>(QStringLiteral("lstDevices")); }
QPushButton* I2CScanResultsWindow::btnClose() const {
  return layoutHost().control<QPushButton>(QStringLiteral("btnClose"));
}
QPushButton* I2CScanResultsWindow::btnTargetDevice() const {
  return layoutHost().control<QPushButton>(QStringLiteral("btnTargetDevice"));
}

QString I2CScanResultsWindow::showModalForTarget() {
  // The window ends itself once closed: the pick is taken as it closes.
  QString picked;
  // picked is a local captured by reference, so the connection is dropped below before returning
  // whenever the window still exists. A window deleted meanwhile takes its connections with it.
  const QMetaObject::Connection taking =
      connect(this, &AuxWindow::closed, this, [this, &picked] { picked = selectedTarget; });
  QPointer<I2CScanResultsWindow> self(this);
  if (modalHook) {
    Show();
    modalHook(*this);
  } else {
    showModal();
  }
  if (self) {
    disconnect(taking);
    // If the window is still shown, as after a hook that did not close it, the current selection
    // is returned.
    if (isVisible()) picked = selectedTarget;
  }
  return picked;
}

void I2CScanResultsWindow::btnClose_Action(QPushButton*) {
  close();
  // The results path sets focusAfterClose to the scan button, so focus returns there after Close.
  if (focusAfterClose) focusAfterClose->setFocus(Qt::OtherFocusReason);
}

void I2CScanResultsWindow::targetSelectedRow() {
  Listbox* list = lstDevices();
  const int row = list ? list->SelectedRowIndex() : -1;
  if (row < 0) return;
  // The first cell, such as 0x50, becomes the pick; showModalForTarget reads it as the window
  // closes.
  selectedTarget = list->CellTextAt(row, 0);
  close();
}

void I2CScanResultsWindow::btnTargetDevice_Action(QPushButton*) { targetSelectedRow(); }

void I2CScanResultsWindow::lstDevices_Change(Listbox* sender) {
  // Before scanComplete, as in the progress and None found windows, selecting a row leaves the
  // Target button disabled.
  if (!scanComplete || !sender) return;
  if (QPushButton* b = btnTargetDevice()) b->setEnabled(sender->SelectedRowIndex() >= 0);
}

void I2CScanResultsWindow::lstDevices_DoubleClick(Listbox*) {
  if (scanComplete) targetSelectedRow();
}

void I2CScanResultsWindow::keyPressEvent(QKeyEvent* event) {
  // Close is the window's cancel button: Escape presses it while it is enabled.
  if (event->key() == Qt::Key_Escape) {
    if (QPushButton* b = btnClose(); b && b->isEnabled()) b->click();
    // Escape is accepted even while Close is disabled, so the base handling never sees it.
    event->accept();
    return;
  }
  AuxWindow::keyPressEvent(event);
}
