// The list box: a flat model of text rows and a view that lays nothing out
// per row. Every row has the same height, so a row's place is its index
// times that height and a new row costs the same at any length.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include "platform/Controls.h"

class ListboxModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    return rows_[index.row()].value(index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return headers_.value(section);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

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
    if (rows_.isEmpty()) return;
    beginRemoveRows({}, 0, int(rows_.size()) - 1);
    rows_.clear();
    endRemoveRows();
  }
  void setColumns(int count) {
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
    if (labels.size() > columns_) setColumns(int(labels.size()));
    if (columns_ > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
  }
  QString header(int column) const { return headers_.value(column); }

 private:
  QList<QStringList> rows_;
  QStringList headers_;
  int columns_ = 1;
};

Listbox::Listbox(QWidget* parent)
    : QAbstractItemView(parent), model_(new ListboxModel(this)), header_(new QHeaderView(Qt::Horizontal, this)) {
  setModel(model_);
  header_->setModel(model_);
  header_->setSectionsClickable(false);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header_->setStretchLastSection(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { Q_EMIT itemSelectionChanged(); });
  connect(this, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { Q_EMIT itemDoubleClicked(index.row()); });
  connect(header_, &QHeaderView::sectionResized, this, [this] {
    updateScrollRanges();
    viewport()->update();
  });
  connect(header_, &QHeaderView::sectionCountChanged, this, [this] { updateGeometries(); });
}

int Listbox::AddRow(const QStringList& cells) { return model_->addRow(cells); }
int Listbox::RowCount() const { return model_->rowCount(); }
QString Listbox::CellTextAt(int row, int column) const { return model_->cell(row, column); }

int Listbox::SelectedRowIndex() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void Listbox::setSelectedRowIndex(int row) {
  if (row < 0 || row >= RowCount()) {
    clearSelection();
    return;
  }
  const QModelIndex index = model_->index(row, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

void Listbox::RemoveAllRows() { model_->removeAll(); }

int Listbox::columnCount() const { return model_->columnCount(); }
void Listbox::setColumnCount(int count) { model_->setColumns(count); }
int Listbox::columnWidth(int column) const { return header_->sectionSize(column); }
void Listbox::setColumnWidth(int column, int width) { header_->resizeSection(column, width); }
bool Listbox::isHeaderHidden() const { return header_->isHidden(); }

void Listbox::setHeaderHidden(bool hidden) {
  header_->setHidden(hidden);
  updateGeometries();
}

void Listbox::setHeaderLabels(const QStringList& labels) { model_->setHeaders(labels); }
QString Listbox::headerText(int column) const { return model_->header(column); }

int Listbox::rowHeight() const {
  if (rowHeight_ <= 0) rowHeight_ = fontMetrics().height() + 4;
  return rowHeight_;
}

int Listbox::firstVisibleRow() const { return verticalScrollBar()->value(); }

int Listbox::fullyVisibleRows() const { return qMax(1, viewport()->height() / rowHeight()); }

QRect Listbox::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model_) return {};
  const int y = (index.row() - firstVisibleRow()) * rowHeight();
  return QRect(header_->sectionViewportPosition(index.column()), y, header_->sectionSize(index.column()),
               rowHeight());
}

void Listbox::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  const int row = index.row();
  const int first = firstVisibleRow();
  const int fit = fullyVisibleRows();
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
  // The range may still lack the newest rows when a row is added and shown
  // at once; it is brought up to date first.
  updateScrollRanges();
  verticalScrollBar()->setValue(qMax(0, top));
}

QModelIndex Listbox::indexAt(const QPoint& point) const {
  if (point.y() < 0) return {};
  const int row = firstVisibleRow() + point.y() / rowHeight();
  const int column = header_->logicalIndexAt(point.x());
  if (row >= RowCount() || column < 0) return {};
  return model_->index(row, column);
}

QModelIndex Listbox::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int rows = RowCount();
  if (rows == 0) return {};
  const int current = currentIndex().isValid() ? currentIndex().row() : -1;
  int row = current;
  switch (action) {
    case MoveUp:
    case MovePrevious:
      row = current - 1;
      break;
    case MoveDown:
    case MoveNext:
      row = current + 1;
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    case MovePageUp:
      row = current - fullyVisibleRows();
      break;
    case MovePageDown:
      row = current + fullyVisibleRows();
      break;
    case MoveLeft:
    case MoveRight:
      break;
  }
  return model_->index(qBound(0, row, rows - 1), 0);
}

int Listbox::horizontalOffset() const { return horizontalScrollBar()->value(); }
int Listbox::verticalOffset() const { return firstVisibleRow() * rowHeight(); }

void Listbox::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
  const int rows = RowCount();
  const QRect r = rect.normalized();
  const int top = qMax(0, firstVisibleRow() + qMax(0, r.top()) / rowHeight());
  const int bottom = qMin(rows - 1, firstVisibleRow() + qMax(0, r.bottom()) / rowHeight());
  if (rows == 0 || top > bottom || model_->columnCount() == 0) {
    selectionModel()->select(QItemSelection(), flags);
    return;
  }
  selectionModel()->select(
      QItemSelection(model_->index(top, 0), model_->index(bottom, model_->columnCount() - 1)), flags);
}

QRegion Listbox::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const int first = firstVisibleRow();
  const int last = first + viewport()->height() / rowHeight() + 1;
  for (const QItemSelectionRange& range : selection) {
    const int top = qMax(range.top(), first);
    const int bottom = qMin(range.bottom(), last);
    if (top > bottom) continue;
    region += QRect(0, (top - first) * rowHeight(), viewport()->width(), (bottom - top + 1) * rowHeight());
  }
  return region;
}

void Listbox::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const int first = firstVisibleRow();
  const int last = qMin(RowCount() - 1, first + viewport()->height() / rowHeight() + 1);
  const QModelIndex current = currentIndex();
  for (int row = first; row <= last; ++row) {
    for (int column = 0; column < model_->columnCount(); ++column) {
      if (header_->isSectionHidden(column)) continue;
      const QModelIndex index = model_->index(row, column);
      QStyleOptionViewItem cell = option;
      cell.rect = visualRect(index);
      if (!cell.rect.intersects(event->rect())) continue;
      if (selectionModel()->isSelected(index)) cell.state |= QStyle::State_Selected;
      if (hasFocus() && current.isValid() && current.row() == row) cell.state |= QStyle::State_HasFocus;
      else cell.state &= ~QStyle::State_HasFocus;
      itemDelegateForIndex(index)->paint(&painter, cell, index);
    }
  }
}

void Listbox::updateScrollRanges() {
  const int fit = fullyVisibleRows();
  QScrollBar* vertical = verticalScrollBar();
  vertical->setSingleStep(1);
  vertical->setPageStep(fit);
  vertical->setRange(0, qMax(0, RowCount() - fit));
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setSingleStep(20);
  horizontal->setPageStep(viewport()->width());
  horizontal->setRange(0, qMax(0, header_->length() - viewport()->width()));
}

void Listbox::updateGeometries() {
  if (inGeometryUpdate_) return;
  inGeometryUpdate_ = true;
  const int headerHeight = header_->isHidden() ? 0 : header_->sizeHint().height();
  setViewportMargins(0, headerHeight, 0, 0);
  const QRect area = viewport()->geometry();
  header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
  updateScrollRanges();
  header_->setOffset(horizontalScrollBar()->value());
  QAbstractItemView::updateGeometries();
  inGeometryUpdate_ = false;
}

void Listbox::scrollContentsBy(int, int) {
  header_->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

void Listbox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    rowHeight_ = 0;
    updateGeometries();
  }
  QAbstractItemView::changeEvent(event);
}

void Listbox::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  updateScrollRanges();
  // Only rows that land in view need painting.
  if (start <= firstVisibleRow() + fullyVisibleRows()) viewport()->update();
}
