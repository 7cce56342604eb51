/*
 * Applies run-time settings to combo boxes and list boxes: rows and choice, case-insensitive
 * inline completion, and column widths, headings and resizing from a ColumnSetup. Grid lines come
 * from a delegate that setupColumns installs and marks with a "gridLines" property, which
 * hasGridLines reads back.
 */
#include "platform/WidgetHelpers.h"

#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/Controls.h"

namespace widgets {
namespace {

// Draws a thin line along the right and bottom edge of every cell, so the
// rows and columns read as a grid in both directions.
class GridLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base draws the cell first so the lines land on top; save and restore keep the pen change
    // out of later painting.
    QStyledItemDelegate::paint(p, option, index);
    p->save();
    p->setPen(option.palette.color(QPalette::Mid));
    const QRect r = option.rect;
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
    p->restore();
  }
};

}  // namespace

void setAutoComplete(QComboBox* combo, bool on) {
  // A non-editable combo takes no typed text, so it is left unchanged.
  if (!combo || !combo->isEditable()) return;
  if (!on) {
    combo->setCompleter(nullptr);
    return;
  }
  // The completer draws on the combo's own model, so rows added later complete too.
  auto* completer = new QCompleter(combo->model(), combo);
  completer->setCompletionMode(QCompleter::InlineCompletion);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  combo->setCompleter(completer);
}

void fillChoices(QComboBox* combo, const QStringList& rows, int row) {
  if (!combo) return;
  combo->addItems(rows);
  combo->setCurrentIndex(row);
}

void setupColumns(Listbox* list, const ColumnSetup& setup) {
  if (!list) return;
  list->setColumnCount(setup.count);
  QHeaderView* header = list->header();
  // Example: widths "150, 44,*" with count 3 gives column 0 150 pixels and column 1 44, and
  // stretches the last section; a "*" before the last column leaves that width untouched, and a
  // non-number sets 0.
  const QStringList widths = setup.widths.split(QLatin1Char(','), Qt::SkipEmptyParts);
  bool starLast = false;
  for (int i = 0; i < widths.size() && i < setup.count; ++i) {
    const QString w = widths[i].trimmed();
    if (w == QLatin1String("*")) {
      starLast = i == setup.count - 1;
      continue;
    }
    list->setColumnWidth(i, w.toInt());
  }
  header->setStretchLastSection(starLast);
  header->setSectionResizeMode(setup.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
  header->setSectionsMovable(false);
  list->setHeaderHidden(setup.headings.isEmpty());
  if (!setup.headings.isEmpty()) list->setHeaderLabels(setup.headings);
  if (setup.gridLines) {
    list->setItemDelegate(new GridLineDelegate(list));
    list->setProperty("gridLines", true);
  }
}

bool hasGridLines(const Listbox* list) { return list && list->property("gridLines").toBool(); }

}  // namespace widgets
