#pragma once

// What a screen reader finds of a control through Qt's accessibility
// interface: its text, and the rows and cells of a list.
#include <QAccessible>
#include <QStringList>
#include <QWidget>

#include "platform/LayoutHost.h"

namespace testsupport {

// The parts of a control that carry its text: the control itself, or the
// text field of an editable combo box (one of its children).
inline QList<QAccessibleInterface*> accessibleTextParts(QWidget* control) {
  QList<QAccessibleInterface*> parts;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
  if (!a) return parts;
  if (a->textInterface()) parts << a;
  for (int i = 0; i < a->childCount(); ++i)
    if (QAccessibleInterface* child = a->child(i); child && child->textInterface()) parts << child;
  return parts;
}

// The control's text as a screen reader reads it, lines separated by "\n".
inline QString accessibleText(QWidget* control) {
  const QList<QAccessibleInterface*> parts = accessibleTextParts(control);
  if (parts.isEmpty()) return QStringLiteral("(no text interface)");
  QAccessibleTextInterface* text = parts.first()->textInterface();
  return text->text(0, text->characterCount()).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The selected text (empty for none) and the cursor position, as read.
inline QString accessibleSelection(QWidget* control) {
  const QList<QAccessibleInterface*> parts = accessibleTextParts(control);
  if (parts.isEmpty() || parts.first()->textInterface()->selectionCount() == 0) return {};
  QAccessibleTextInterface* text = parts.first()->textInterface();
  int start = 0, end = 0;
  text->selection(0, &start, &end);
  return text->text(start, end).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}
inline int accessibleCursor(QWidget* control) {
  const QList<QAccessibleInterface*> parts = accessibleTextParts(control);
  return parts.isEmpty() ? -1 : parts.first()->textInterface()->cursorPosition();
}

// Whether a screen reader is told that the control's text cannot be edited.
inline bool accessibleReadOnly(QWidget* control) {
  const QList<QAccessibleInterface*> parts = accessibleTextParts(control);
  for (QAccessibleInterface* part : parts)
    if (!part->state().readOnly || part->state().editable) return false;
  return !parts.isEmpty();
}

// Edits the control through every editing action its interface offers, as
// an assistive tool can: inserting, replacing and deleting text and setting
// the value, with `text` as what comes in.
inline void editThroughAccessibility(QWidget* control, const QString& text) {
  if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control)) a->setText(QAccessible::Value, text);
  for (QAccessibleInterface* part : accessibleTextParts(control)) {
    if (QAccessibleEditableTextInterface* edit = part->editableTextInterface()) {
      edit->insertText(0, text);
      edit->replaceText(0, 1, text);
      edit->deleteText(0, 1);
    }
    part->setText(QAccessible::Value, text);
  }
}

// The cells of a list, row by row, each row's cells joined by "|", through
// the list's table interface; the headings are not rows.
inline QStringList accessibleRows(QWidget* list) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
  QAccessibleTableInterface* table = a ? a->tableInterface() : nullptr;
  if (!table) return {QStringLiteral("(no table interface)")};
  QStringList rows;
  for (int r = 0; r < table->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c) {
      QAccessibleInterface* cell = table->cellAt(r, c);
      cells << (cell ? cell->text(QAccessible::Name) : QStringLiteral("(no cell)"));
    }
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

// Whether a screen reader reads `control` as unavailable.
inline bool readsUnavailable(QWidget* control) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
  return a && a->state().disabled;
}

// The names of those of `controls` a screen reader reads as available.
inline QStringList readAvailable(const QList<QWidget*>& controls) {
  QStringList available;
  for (QWidget* control : controls)
    if (!readsUnavailable(control)) available << control->objectName();
  return available;
}

// Every control of a window built by `layout` bound to one of `acting`, the
// events the window counts as a press, on every page, in creation order:
// what the window has now, not a list kept beside it.
inline QList<QWidget*> actingControls(const LayoutHost& layout, const QStringList& acting) {
  QList<QWidget*> controls;
  for (QObject* control : layout.controls()) {
    const QStringList events = layout.boundEvents(control);
    auto* widget = qobject_cast<QWidget*>(control);
    if (widget && std::any_of(events.begin(), events.end(), [&](const QString& e) { return acting.contains(e); }))
      controls << widget;
  }
  return controls;
}

}  // namespace testsupport
