#include "platform/EditRouting.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include "platform/KeyCodes.h"

namespace edits {
namespace {

// The widget that holds a control's text: the control itself (a text field
// or a text area of any kind) or an editable combo box's text field.
QWidget* textPart(QObject* control) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->lineEdit();
  if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)) return static_cast<QWidget*>(control);
  return nullptr;
}

// Keys that change no text: copying, selecting all, and moving the cursor or
// the selection, in the bindings of the desktop the program runs on.
bool editsNothing(QObject* control, const QKeyEvent& key) {
  static const QKeySequence::StandardKey kNoEdit[] = {
      QKeySequence::Copy, QKeySequence::SelectAll, QKeySequence::Deselect,
      QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextWord,
      QKeySequence::MoveToPreviousWord, QKeySequence::MoveToNextLine, QKeySequence::MoveToPreviousLine,
      QKeySequence::MoveToNextPage, QKeySequence::MoveToPreviousPage, QKeySequence::MoveToStartOfLine,
      QKeySequence::MoveToEndOfLine, QKeySequence::MoveToStartOfBlock, QKeySequence::MoveToEndOfBlock,
      QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextChar,
      QKeySequence::SelectPreviousChar, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
      QKeySequence::SelectNextLine, QKeySequence::SelectPreviousLine, QKeySequence::SelectNextPage,
      QKeySequence::SelectPreviousPage, QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,
      QKeySequence::SelectStartOfBlock, QKeySequence::SelectEndOfBlock, QKeySequence::SelectStartOfDocument,
      QKeySequence::SelectEndOfDocument,
  };
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // A combo box steps through its rows with the vertical keys, which
    // changes its text; only its text field moves a cursor.
    if (!combo->lineEdit()) return false;
    switch (key.key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        return false;
      default:
        break;
    }
  }
  for (QKeySequence::StandardKey k : kNoEdit)
    if (key.matches(k)) return true;
  return false;
}

class Route : public QObject {
 public:
  Route(QObject* control, EventHandler handler) : QObject(control), control_(control), handler_(std::move(handler)) {}

  // Whether the handler lets no text in at all.
  bool refusesEdits() const { return handler_({QString(QChar(keys::Command))}).toBool(); }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e == delivering_) return false;
    switch (e->type()) {
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (editsNothing(control_, *key)) return false;
        const QString text = keys::keyText(*key);
        return handler_({text.isEmpty() ? QString(QChar(keys::Command)) : text}).toBool();
      }
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        if (!refusesEdits()) return false;
        e->ignore();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton && refusesEdits();
      case QEvent::MouseMove:
        // The move that starts a drag of the selected text: a drag out of a
        // text that takes none copies, as out of a read-only one.
        return (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton) && refusesEdits() &&
               deliverReadOnly(watched, e);
      case QEvent::InputMethod:
        return !static_cast<QInputMethodEvent*>(e)->commitString().isEmpty() && refusesEdits();
      case QEvent::ContextMenu:
        // The control builds its menu as for a read-only text, so only
        // copying and selecting are offered.
        return refusesEdits() && deliverReadOnly(watched, e);
      default:
        return false;
    }
  }

 private:
  // Hands the event to the control while its text part is read-only. False
  // when that part already is (the event then goes on as it is).
  bool deliverReadOnly(QObject* watched, QEvent* e) {
    QPointer<QWidget> part = textPart(control_);
    auto* line = qobject_cast<QLineEdit*>(part);
    auto* area = qobject_cast<QPlainTextEdit*>(part);
    if ((!line && !area) || (line ? line->isReadOnly() : area->isReadOnly())) return false;
    const Qt::TextInteractionFlags flags = area ? area->textInteractionFlags() : Qt::TextInteractionFlags();
    if (line) line->setReadOnly(true);
    else area->setReadOnly(true);
    QPointer<Route> self(this);
    delivering_ = e;
    QCoreApplication::sendEvent(watched, e);
    if (!self) return true;
    delivering_ = nullptr;
    if (!part) return true;
    if (line) {
      line->setReadOnly(false);
    } else {
      area->setReadOnly(false);
      area->setTextInteractionFlags(flags);
    }
    return true;
  }

  QObject* control_;
  EventHandler handler_;
  QEvent* delivering_ = nullptr;  // handed on as to a read-only control
};

// What a screen reader gets for a routed text part: Qt's own interface for
// it, except that while the handler lets no text in the part says it is
// read-only and offers no editing (inserting, deleting or replacing text,
// setting the value).
class ProgramTextAccessible : public QAccessibleInterface {
 public:
  // `own` stays registered for the part too: Qt's registry deletes it.
  ProgramTextAccessible(QAccessibleInterface* own, Route* route) : own_(own), route_(route) {}

  bool isValid() const override { return own_->isValid(); }
  QObject* object() const override { return own_->object(); }
  QWindow* window() const override { return own_->window(); }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    return own_->relations(match);
  }
  QAccessibleInterface* focusChild() const override { return own_->focusChild(); }
  QAccessibleInterface* childAt(int x, int y) const override { return own_->childAt(x, y); }
  QAccessibleInterface* parent() const override { return own_->parent(); }
  QAccessibleInterface* child(int index) const override { return own_->child(index); }
  int childCount() const override { return own_->childCount(); }
  int indexOfChild(const QAccessibleInterface* child) const override { return own_->indexOfChild(child); }
  QString text(QAccessible::Text t) const override { return own_->text(t); }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t == QAccessible::Value && refusing()) return;
    own_->setText(t, text);
  }
  QRect rect() const override { return own_->rect(); }
  QAccessible::Role role() const override { return own_->role(); }
  QAccessible::State state() const override {
    QAccessible::State s = own_->state();
    if (refusing()) {
      s.readOnly = true;
      s.editable = false;
    }
    return s;
  }
  QColor foregroundColor() const override { return own_->foregroundColor(); }
  QColor backgroundColor() const override { return own_->backgroundColor(); }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::EditableTextInterface && refusing()) return nullptr;
    return own_->interface_cast(t);
  }
  void virtual_hook(int id, void* data) override { own_->virtual_hook(id, data); }

 private:
  bool refusing() const { return route_ && route_->refusesEdits(); }

  QAccessibleInterface* own_;
  QPointer<Route> route_;
};

}  // namespace

void route(QObject* control, EventHandler keyDown) {
  auto* route = new Route(control, std::move(keyDown));
  control->installEventFilter(route);
  // Mouse, drag and context-menu input goes to the part of the control
  // that shows the text.
  QWidget* part = textPart(control);
  if (part && part != control) part->installEventFilter(route);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) area->viewport()->installEventFilter(route);
  if (!part) return;
  // The part's interface for screen readers becomes ours. Qt may have made
  // one already (a widget's showing and hiding are reported as it is built):
  // that one goes, so that no reader keeps one that edits.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(part))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  if (QAccessibleInterface* own = QAccessible::queryAccessibleInterface(part))
    QAccessible::registerAccessibleInterface(new ProgramTextAccessible(own, route));
}

}  // namespace edits
