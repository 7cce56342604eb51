// The list box: a flat model of text rows under Qt's table view, whose rows
// all have one height.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include "platform/Controls.h"

// Holds the rows as string lists; a cell past the end of a short row reads as an empty string
// through value(). The column count is kept apart from the rows' lengths and starts at 1, so cells
// beyond it are stored but not shown.
class ListboxModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // A valid parent gets zero rows and columns, which keeps the model flat: no row has children.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override {
    // The tooltip gets the same text as the display, so a cell that is cut off can show its whole
    // text on hover.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    return rows_[index.row()].value(index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return headers_.value(section);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
  }

  // Rows are only appended, so the returned index is the old row count: with 3 rows the new one is
  // row 3.
  int addRow(const QStringList& cells) {
    const int row = int(rows_.size());
    beginInsertRows({}, row, row);
    rows_.append(cells);
    endInsertRows();
    return row;
  }
  QString cell(int row, int column) const {
    return row >= 0 && row < rows_.size() ? rows_[row].value(column) : QString();
  }
  void removeAll() {
    // The empty case has to return early, because beginRemoveRows(0, -1) would announce an invalid
    // range.
    if (rows_.isEmpty()) return;
    beginRemoveRows({}, 0, int(rows_.size()) - 1);
    rows_.clear();
    endRemoveRows();
  }
  void setColumns(int count) {
    // A negative count becomes 0. Which insert or remove notice the views get depends on whether
    // the count grows or shrinks, and an unchanged count sends none.
    count = qMax(0, count);
    if (count > columns_) {
      beginInsertColumns({}, columns_, count - 1);
      columns_ = count;
      endInsertColumns();
    } else if (count < columns_) {
      beginRemoveColumns({}, count, columns_ - 1);
      columns_ = count;
      endRemoveColumns();
    }
  }
  void setHeaders(const QStringList& labels) {
    headers_ = labels;
    // Labels can widen the columns but never narrow them. With 1 column and 3 labels the count
    // becomes 3, while fewer labels than columns leave the extra headings empty.
    if (labels.size() > columns_) setColumns(int(labels.size()));
    if (columns_ > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
  }
  QString header(int column) const { return headers_.value(column); }

 private:
  QList<QStringList> rows_;
  QStringList headers_;
  int columns_ = 1;
};

Listbox::Listbox(QWidget* parent) : QTableView(parent), model_(new ListboxModel(this)) {
  setModel(model_);
  QHeaderView* heading = horizontalHeader();
  heading->setSectionsClickable(false);
  heading->setHighlightSections(false);
  heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  heading->setStretchLastSection(true);
  QHeaderView* rows = verticalHeader();
  rows->hide();
  // Fixed sections with a minimum of 1 make the default section size the height of every row. The
  // index-based geometry below relies on that.
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  fitRowHeight();
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);  // Tab leaves the list, as from any control
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The hidden row heading would find each new current row's place by
  // adding up the heights of all the rows above it.
  disconnect(selectionModel(), nullptr, rows, nullptr);
  // Forwards a selection change as itemSelectionChanged without arguments, and a double click as
  // itemDoubleClicked with only the row.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { Q_EMIT itemSelectionChanged(); });
  connect(this, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { Q_EMIT itemDoubleClicked(index.row()); });
}

int Listbox::AddRow(const QStringList& cells) { return model_->addRow(cells); }
int Listbox::RowCount() const { return model_->rowCount(); }
QString Listbox::CellTextAt(int row, int column) const { return model_->cell(row, column); }

int Listbox::SelectedRowIndex() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  // With single selection there is at most one selected row; -1 means none.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void Listbox::setSelectedRowIndex(int row) {
  // Any row out of range, -1 included, clears the selection and nothing else; the current index is
  // left as it is.
  if (row < 0 || row >= RowCount()) {
    clearSelection();
    return;
  }
  const QModelIndex index = model_->index(row, 0);
  // Selects the whole row and makes it current in one step. scrollTo then uses its default hint,
  // EnsureVisible.
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

void Listbox::RemoveAllRows() { model_->removeAll(); }

int Listbox::columnCount() const { return model_->columnCount(); }
void Listbox::setColumnCount(int count) { model_->setColumns(count); }
bool Listbox::isHeaderHidden() const { return horizontalHeader()->isHidden(); }
void Listbox::setHeaderHidden(bool hidden) { horizontalHeader()->setHidden(hidden); }
void Listbox::setHeaderLabels(const QStringList& labels) { model_->setHeaders(labels); }
QString Listbox::headerText(int column) const { return model_->header(column); }

int Listbox::rowPixels() const { return verticalHeader()->defaultSectionSize(); }

// Row height is the font height plus 4 pixels, so a 16-pixel font gives 20-pixel rows. It is
// refitted whenever the font changes.
void Listbox::fitRowHeight() { verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4); }

int Listbox::firstVisibleRow() const {
  const int h = rowPixels();
  // Rounds up to the first whole row in view. With an offset of 45 and rows of 20, row 2 spans 40
  // to 60 and is cut off, so this gives (45+19)/20 = 3; an offset of 40 gives 2.
  return (verticalOffset() + h - 1) / h;
}

// The geometry below is the table's own for rows of one height, worked out
// from the row's index rather than from the heights of the rows above it.

QRect Listbox::visualRect(const QModelIndex& index) const {
  // An index from another model gets an empty rect. Otherwise y is row × height − offset, so row 5
  // at an offset of 40 with 20-pixel rows sits at y 60.
  if (!index.isValid() || index.model() != model_) return {};
  const int h = rowPixels();
  return QRect(columnViewportPosition(index.column()), index.row() * h - verticalOffset(), columnWidth(index.column()),
               h);
}

QModelIndex Listbox::indexAt(const QPoint& point) const {
  if (point.y() < 0) return {};
  // With an offset of 40 and 20-pixel rows, a point at y 30 gives (30+40)/20 = row 3. A row past
  // the end or a point beside every column gives an invalid index.
  const int row = (point.y() + verticalOffset()) / rowPixels();
  const int column = columnAt(point.x());
  if (row >= RowCount() || column < 0) return {};
  return model_->index(row, column);
}

// Never less than 1, even when the viewport is shorter than one row, so the scroll range and page
// step stay usable.
int Listbox::fullyVisibleRows() const { return qMax(1, viewport()->height() / rowPixels()); }

// The list scrolls by whole rows: its first row in view is always whole, and
// at its end the last rows that fit whole show from the top.
void Listbox::fitScrollRange() {
  const int h = rowPixels();
  const int fit = fullyVisibleRows();
  QScrollBar* bar = verticalScrollBar();
  // With 10 rows, 4 fitting and rows of 20, the maximum is 120: there rows 6–9 show from the top.
  // With fewer rows than fit, the maximum is 0.
  bar->setRange(0, qMax(0, RowCount() - fit) * h);
  bar->setSingleStep(h);
  bar->setPageStep(fit * h);
}

void Listbox::updateGeometries() {
  // The table's own range ends a part row short of ours.
  const int value = verticalScrollBar()->value();
  QTableView::updateGeometries();
  fitScrollRange();
  verticalScrollBar()->setValue(value);
}

void Listbox::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  // The top row is worked out in rows and then turned into pixels. For EnsureVisible with first 3
  // and fit 4, row 8 gives top 5, and a row already wholly in view keeps the top unchanged.
  const int h = rowPixels();
  const int fit = fullyVisibleRows();
  const int row = index.row();
  const int first = firstVisibleRow();
  int top = first;
  switch (hint) {
    case PositionAtTop:
      top = row;
      break;
    case PositionAtBottom:
      top = row - fit + 1;
      break;
    case PositionAtCenter:
      top = row - fit / 2;
      break;
    case EnsureVisible:
      if (row < first) top = row;
      else if (row >= first + fit) top = row - fit + 1;
      break;
  }
  // A row added and shown at once lies past the range the table has set so
  // far; the range follows the row count first.
  fitScrollRange();
  // A negative top is raised to 0, and the scroll bar limits any value above its maximum.
  verticalScrollBar()->setValue(qMax(0, top) * h);
}

QModelIndex Listbox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // Home and End go to the first and the last row, as in any list.
  if ((action == MoveHome || action == MoveEnd) && RowCount() > 0)
    return model_->index(action == MoveHome ? 0 : RowCount() - 1, qMax(0, currentIndex().column()));
  // All other cursor moves are left to the table.
  return QTableView::moveCursor(action, modifiers);
}

QRegion Listbox::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const int h = rowPixels();
  // Rounding down here counts a partly visible top row, so its selection is repainted too. Each
  // range covers the full viewport width.
  const int first = verticalOffset() / h;
  const int last = (verticalOffset() + viewport()->height()) / h;
  for (const QItemSelectionRange& range : selection) {
    const int top = qMax(range.top(), first);
    const int bottom = qMin(range.bottom(), last);
    if (top > bottom) continue;
    region += QRect(0, top * h - verticalOffset(), viewport()->width(), (bottom - top + 1) * h);
  }
  return region;
}

void Listbox::paintEvent(QPaintEvent* event) {
  // Paints the cells itself through their delegates, only for the rows in view and only where they
  // meet the exposed rect. For an empty list last is -1, so nothing is painted.
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const int h = rowPixels();
  const int first = verticalOffset() / h;
  const int last = qMin(RowCount() - 1, (verticalOffset() + viewport()->height()) / h);
  const QModelIndex current = currentIndex();
  for (int row = first; row <= last; ++row) {
    for (int column = 0; column < model_->columnCount(); ++column) {
      if (isColumnHidden(column)) continue;
      const QModelIndex index = model_->index(row, column);
      QStyleOptionViewItem cell = option;
      cell.rect = visualRect(index);
      if (!cell.rect.intersects(event->rect())) continue;
      if (selectionModel()->isSelected(index)) cell.state |= QStyle::State_Selected;
      // The focus frame goes only on the current row and only while the list has focus. Otherwise
      // the flag is cleared in case the base option carried it.
      if (hasFocus() && current.isValid() && current.row() == row) cell.state |= QStyle::State_HasFocus;
      else cell.state &= ~QStyle::State_HasFocus;
      itemDelegateForIndex(index)->paint(&painter, cell, index);
    }
  }
}

void Listbox::changeEvent(QEvent* event) {
  // The row height is refitted before the base handler runs, so the layout that follows uses the
  // new font's height.
  if (event->type() == QEvent::FontChange) fitRowHeight();
  QTableView::changeEvent(event);
}
