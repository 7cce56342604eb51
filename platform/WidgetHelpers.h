#pragma once

#include <QStringList>

class QComboBox;
class Listbox;

// Run-time settings of controls that the windows' Open handlers apply.
namespace widgets {

// Adds the rows in order and chooses `row`. Does nothing for a null combo box.
void fillChoices(QComboBox* combo, const QStringList& rows, int row);
// Auto-completion: typed text is completed from the rows.
void setAutoComplete(QComboBox* combo, bool on);

// Column set-up of a list box: widths as a list text ("150, 44,40,40,*":
// pixels, "*" takes the rest), headings (an empty list hides the heading
// row), whether the user can drag the column borders, and grid lines.
struct ColumnSetup {
  int count = 1;
  QString widths;
  QStringList headings;
  bool resizable = false;
  bool gridLines = false;
};
void setupColumns(Listbox* list, const ColumnSetup& setup);
// Whether the list draws grid lines (set by setupColumns).
bool hasGridLines(const Listbox* list);

}  // namespace widgets
