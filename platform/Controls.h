#pragma once

// Qt counterparts of the control kinds that have no direct Qt widget: the tab
// panel, the drawing canvas, the list box and the window's timers.
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QTableView>
#include <QWidget>

#include "platform/EventHooks.h"

class QPainter;

// A tab panel whose pages lie at a fixed offset below the tab bar, so that a
// control's design position (in window coordinates) maps onto its page
// without waiting for Qt to lay the panel out.
class TabPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TabPanel(QWidget* parent = nullptr);

  void setPages(const QStringList& captions);
  int pageCount() const { return pages_.size(); }
  QWidget* page(int index) const;  // 0-based
  QString pageCaption(int index) const;

  int value() const;  // selected page, from 0
  void setValue(int index);

  // Offset of every page's top-left corner inside the panel.
  QPoint pageOrigin() const;
  void layoutPages();
  QTabBar* tabBar() const { return bar_; }

 Q_SIGNALS:
  void Change();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void showSelected();
  QTabBar* bar_;
  QList<QWidget*> pages_;
};

// A painted area. Paint and MouseDown reach the window through hooks.
class Canvas : public QWidget, public EventHookTarget {
  Q_OBJECT
 public:
  explicit Canvas(QWidget* parent = nullptr);
  bool setEventHook(const QString& event, EventHandler handler) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  EventHandler paint_;
  EventHandler mouseDown_;
};

// A list box: rows of one or more columns.
class ListboxModel;

// A list of rows of text cells under an optional heading row: Qt's table
// view over a flat model of the rows, which screen readers read row by row
// and cell by cell. The last column takes the rest of the list's width.
// Rows all have one height, so a row's place is its index times that height:
// appending, selecting and scrolling to a row cost the same however many
// rows the list holds (a log can grow to 100,000 rows), where the table
// would add up the heights of all the rows above.
class Listbox : public QTableView {
  Q_OBJECT
 public:
  explicit Listbox(QWidget* parent = nullptr);
  // Adds a row with the given cells and returns its index.
  int AddRow(const QStringList& cells);
  int RowCount() const;
  QString CellTextAt(int row, int column) const;
  int SelectedRowIndex() const;
  // Selects the row and scrolls it into view; -1 clears the selection.
  void setSelectedRowIndex(int row);
  void RemoveAllRows();

  int columnCount() const;
  void setColumnCount(int count);
  QHeaderView* header() const { return horizontalHeader(); }
  bool isHeaderHidden() const;
  void setHeaderHidden(bool hidden);
  void setHeaderLabels(const QStringList& labels);
  QString headerText(int column) const;
  // The first row wholly in view.
  int firstVisibleRow() const;

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

 Q_SIGNALS:
  void itemSelectionChanged();
  void itemDoubleClicked(int row);

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void paintEvent(QPaintEvent* event) override;
  void updateGeometries() override;
  void changeEvent(QEvent* event) override;

 private:
  int rowPixels() const;
  // Rows that fit the view whole (at least one).
  int fullyVisibleRows() const;
  void fitRowHeight();
  void fitScrollRange();

  ListboxModel* model_;
};

// Child-of-window interface of the non-visual controls: they remember their
// window weakly and carry an element number like any control.
class PaneChild {
 public:
  virtual ~PaneChild() = default;
  void _SetWindow(QObject* window) { window_ = window; }
  QObject* Window() const { return window_.data(); }
  qint64 _Index() const { return index_; }
  void _SetIndex(qint64 index) { index_ = index; }

 private:
  QPointer<QObject> window_;
  qint64 index_ = -2147483648LL;
};

// The window's timer: off until armed; Mode 0 off, 1 single, 2 multiple.
class Timer : public QTimer, public PaneChild {
  Q_OBJECT
  Q_PROPERTY(qint64 Mode READ Mode WRITE setMode)
  Q_PROPERTY(qint64 Period READ Period WRITE setPeriod)
  Q_PROPERTY(qint64 Tolerance READ Tolerance WRITE setTolerance)
  Q_PROPERTY(qint64 RunMode READ Mode WRITE setMode)
  Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
 public:
  enum { ModeOff = 0, ModeSingle = 1, ModeMultiple = 2 };
  explicit Timer(QObject* parent = nullptr);
  qint64 Mode() const { return mode_; }
  void setMode(qint64 mode);
  qint64 Period() const { return interval(); }
  void setPeriod(qint64 ms) { setInterval(int(ms)); }
  qint64 Tolerance() const { return tolerance_; }
  // No tolerance (the design's 0) is a precise timer: Qt's default coarse
  // one may fire anywhere within 5 % of the period.
  void setTolerance(qint64 t);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Restarts the period with the current mode.
  void Reset();

 Q_SIGNALS:
  void Action();

 private:
  void apply();
  qint64 mode_ = ModeOff;
  qint64 tolerance_ = 0;
  bool enabled_ = true;
};
