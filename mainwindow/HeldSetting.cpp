/*
 * Keeps on each control, under a dynamic property, the value it last showed in agreement with the
 * adapter, and restores it on request. shown() and show() read and write that value for each
 * supported control kind. hold() and holdRow() store it, and putBack() writes it back with the
 * quiet property set. settle() picks one of the two after a send.
 */
#include "mainwindow/HeldSetting.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVariant>

#include "platform/LayoutHost.h"

namespace {

constexpr const char* heldProperty = "heldSetting";

// The radio buttons that check and uncheck one another with `radio` (Qt's
// exclusive buttons share a parent), itself among them.
QList<QRadioButton*> exclusiveGroup(QRadioButton* radio) {
  // A radio button that is not auto-exclusive, or has no parent, is its own group. Otherwise the
  // group is the parent's direct auto-exclusive children, `radio` itself included.
  if (!radio->autoExclusive() || !radio->parentWidget()) return {radio};
  QList<QRadioButton*> group;
  for (QRadioButton* r : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
    if (r->autoExclusive()) group << r;
  return group;
}

QVariant listRow(const QComboBox* list, int row) { return QVariantList{row, list->itemText(row)}; }

QVariant shown(QWidget* control) {
  if (auto* slider = qobject_cast<QAbstractSlider*>(control)) return slider->value();
  // Lists keep both index and text, so an editable list's typed text can be restored too.
  if (auto* list = qobject_cast<QComboBox*>(control)) return QVariantList{list->currentIndex(), list->currentText()};
  if (auto* field = qobject_cast<QLineEdit*>(control)) return field->text();
  if (auto* radio = qobject_cast<QRadioButton*>(control)) return radio->isChecked();
  // Other kinds give an invalid value, which putBack skips.
  return {};
}

void show(QWidget* control, const QVariant& value) {
  if (auto* slider = qobject_cast<QAbstractSlider*>(control)) return slider->setValue(value.toInt());
  if (auto* list = qobject_cast<QComboBox*>(control)) {
    const QVariantList rowAndText = value.toList();
    if (rowAndText.size() != 2) return;
    list->setCurrentIndex(rowAndText[0].toInt());
    // A list that read no row of its own ("---" while disconnected) reads
    // that text again.
    if (list->isEditable() && list->currentText() != rowAndText[1].toString())
      list->setEditText(rowAndText[1].toString());
    return;
  }
  if (auto* field = qobject_cast<QLineEdit*>(control)) return field->setText(value.toString());
  // Only a held true is applied: checking that button unchecks its exclusive siblings, and a held
  // false changes nothing.
  if (auto* radio = qobject_cast<QRadioButton*>(control); radio && value.toBool()) radio->setChecked(true);
}

}  // namespace

namespace heldsetting {

void hold(QWidget* control) {
  if (!control) return;
  if (auto* radio = qobject_cast<QRadioButton*>(control)) {
    for (QRadioButton* r : exclusiveGroup(radio)) r->setProperty(heldProperty, r->isChecked());
    return;
  }
  control->setProperty(heldProperty, shown(control));
}

void holdRow(QComboBox* list, int row) {
  // A row outside the list stores an empty text, since itemText returns one for it.
  if (list) list->setProperty(heldProperty, listRow(list, row));
}

void putBack(QWidget* control) {
  if (!control) return;
  QList<QWidget*> changed{control};
  if (auto* radio = qobject_cast<QRadioButton*>(control)) {
    changed.clear();
    for (QRadioButton* r : exclusiveGroup(radio)) changed << r;
  }
  for (QWidget* c : changed) c->setProperty(LayoutHost::quietProperty, true);
  // The guard clears the quiet property on every way out, setting it to false rather than to any
  // earlier value.
  const auto loud = qScopeGuard([&] {
    for (QWidget* c : changed) c->setProperty(LayoutHost::quietProperty, false);
  });
  for (QWidget* c : changed) {
    const QVariant held = c->property(heldProperty);
    if (held.isValid()) show(c, held);
  }
}

bool settle(QWidget* control, bool queued) {
  if (queued)
    hold(control);
  else
    putBack(control);
  return queued;
}

}  // namespace heldsetting
