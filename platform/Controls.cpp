/*
 * Implements the tab panel, the drawing canvas and the window timer on top of Qt widgets. The tab
 * panel keeps one plain page widget per tab, stacked at a fixed offset below its tab bar, and
 * shows only the selected page. The canvas hands painting and mouse presses to hooks that the
 * window sets. The timer turns its mode and its enabled flag into QTimer starts and stops.
 */
#include "platform/Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

TabPanel::TabPanel(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
  bar_->setDrawBase(false);
  bar_->setExpanding(false);
  connect(bar_, &QTabBar::currentChanged, this, [this](int) {
    showSelected();
    Q_EMIT Change();
  });
}

void TabPanel::setPages(const QStringList& captions) {
  // Signals are blocked while tabs are rebuilt, so no Change fires for each tab; showSelected is
  // called explicitly at the end instead.
  const QSignalBlocker block(bar_);
  while (bar_->count()) bar_->removeTab(0);
  qDeleteAll(pages_);
  pages_.clear();
  for (const QString& c : captions) {
    bar_->addTab(c);
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("page_") + c);
    pages_.append(page);
  }
  // Pages are created after the bar and would otherwise stack above it.
  bar_->raise();
  layoutPages();
  showSelected();
}

QWidget* TabPanel::page(int index) const {
  return index >= 0 && index < pages_.size() ? pages_[index] : nullptr;
}

QString TabPanel::pageCaption(int index) const { return bar_->tabText(index); }

int TabPanel::value() const { return bar_->currentIndex(); }

void TabPanel::setValue(int index) { bar_->setCurrentIndex(index); }

QPoint TabPanel::pageOrigin() const { return QPoint(0, bar_->sizeHint().height()); }

void TabPanel::layoutPages() {
  const QSize hint = bar_->sizeHint();
  bar_->setGeometry(0, 0, qMin(width(), hint.width()), hint.height());
  // qMax keeps the height non-negative; a 20-pixel panel under a 25-pixel bar gives pages a height
  // of 0.
  const QRect area(pageOrigin(), QSize(width(), qMax(0, height() - hint.height())));
  for (QWidget* p : pages_) p->setGeometry(area);
}

void TabPanel::showSelected() {
  // With no tabs the current index is -1, so every page is hidden.
  for (int i = 0; i < pages_.size(); ++i) pages_[i]->setVisible(i == bar_->currentIndex());
}

void TabPanel::resizeEvent(QResizeEvent*) { layoutPages(); }

void TabPanel::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionTabWidgetFrame opt;
  opt.initFrom(this);
  opt.rect = QRect(pageOrigin(), QSize(width(), height() - pageOrigin().y()));
  opt.tabBarSize = bar_->sizeHint();
  opt.shape = QTabBar::RoundedNorth;
  p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
}

Canvas::Canvas(QWidget* parent) : QWidget(parent) {}

bool Canvas::setEventHook(const QString& event, EventHandler handler) {
  if (event == QLatin1String("Paint")) {
    paint_ = std::move(handler);
    return true;
  }
  if (event == QLatin1String("MouseDown")) {
    mouseDown_ = std::move(handler);
    return true;
  }
  return false;
}

void Canvas::paintEvent(QPaintEvent*) {
  if (!paint_) return;
  QPainter painter(this);
  // The painter is passed as a raw pointer and is valid only during this call.
  paint_({QVariant::fromValue(static_cast<void*>(&painter))});
}

void Canvas::mousePressEvent(QMouseEvent* e) {
  if (mouseDown_ &&
      mouseDown_({int(e->position().x()), int(e->position().y())}).toBool()) {
    e->accept();
    return;
  }
  QWidget::mousePressEvent(e);
}

Timer::Timer(QObject* parent) : QTimer(parent) {
  setTolerance(0);
  connect(this, &QTimer::timeout, this, [this] {
    // Mode then reads 0, so a later setEnabled(true) does not restart it; setMode must re-arm it.
    if (mode_ == ModeSingle) mode_ = ModeOff;  // a single-shot timer switches itself off
    Q_EMIT Action();
  });
}

void Timer::setMode(qint64 mode) {
  mode_ = mode;
  apply();
}

void Timer::setTolerance(qint64 t) {
  tolerance_ = t;
  setTimerType(t == 0 ? Qt::PreciseTimer : Qt::CoarseTimer);
}

void Timer::setEnabled(bool on) {
  enabled_ = on;
  apply();
}

void Timer::Reset() {
  // Only a running timer restarts; a stopped one stays stopped.
  if (isActive()) start();
}

void Timer::apply() {
  // Mode and enabled must both allow running: setEnabled(true) with mode 0 still stops.
  if (mode_ == ModeOff || !enabled_) {
    stop();
    return;
  }
  setSingleShot(mode_ == ModeSingle);
  start();
}
