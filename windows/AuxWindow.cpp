/*
 * Base behaviour for the small top-level windows. The default constructor owns the window by
 * seams::ownerWindow(), and every window deletes itself on close. build() applies the blob, then
 * creates the controls. Show() restores, raises and activates. showModal() runs a local event loop
 * that ends on close or destruction.
 */
#include "windows/AuxWindow.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include "app/App.h"
#include "platform/Seams.h"

AuxWindow::AuxWindow() : AuxWindow(seams::ownerWindow()) {}

AuxWindow::AuxWindow(QWidget* owner) : QWidget(owner, Qt::Window), layout_(new LayoutHost(this, this)) {
  setAttribute(Qt::WA_DeleteOnClose, true);
}

AuxWindow::~AuxWindow() = default;

bool AuxWindow::build(const LayoutDescription& layout) {
  // && short-circuits, so controls are not created when the blob fails.
  constructed_ = layout_->applyWindowBlob(layout.windowBlob, this) && layout_->createControls(layout);
  if (!constructed_) App::DebugLog(metaObject()->className() + QStringLiteral(": construction failed: ") + layout_->lastError());
  return constructed_;
}

void AuxWindow::Show() {
  // Brought to the front means on the screen: a minimised window comes back.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void AuxWindow::showModal() {
  QPointer<AuxWindow> self(this);
  QEventLoop loop;
  connect(this, &AuxWindow::closed, &loop, &QEventLoop::quit);
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  setWindowModality(Qt::ApplicationModal);
  Show();
  // The loop runs only if the window survived Show() and is visible; otherwise showModal returns
  // at once.
  if (self && isVisible()) loop.exec(QEventLoop::DialogExec);
}

void AuxWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) Q_EMIT closed();
}

void drawPictureStretched(QPainter* g, const QPixmap& picture, int width, int height) {
  if (!g || picture.isNull()) return;
  g->setRenderHint(QPainter::SmoothPixmapTransform);
  g->drawPixmap(QRect(0, 0, width, height), picture, picture.rect());
}
