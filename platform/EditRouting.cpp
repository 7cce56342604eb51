#include "platform/EditRouting.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include "platform/KeyCodes.h"

namespace edits {
namespace {

class KeyDownFilter : public QObject {
 public:
  KeyDownFilter(QObject* control, EventHandler handler) : QObject(control), control_(control), handler_(std::move(handler)) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress: {
        const QString key = keys::keyText(*static_cast<QKeyEvent*>(e));
        return handler_({key.isEmpty() ? QString(QChar(keys::Command)) : key}).toBool();
      }
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        if (!consumesEdits()) return false;
        e->ignore();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton && consumesEdits();
      case QEvent::InputMethod:
        return !static_cast<QInputMethodEvent*>(e)->commitString().isEmpty() && consumesEdits();
      case QEvent::ContextMenu:
        if (inMenu_ || !consumesEdits()) return false;
        showMenuWithoutEdits(watched, e);
        return true;
      default:
        return false;
    }
  }

 private:
  bool consumesEdits() const { return handler_({QString(QChar(keys::Command))}).toBool(); }

  // The control builds its own menu as it would for a read-only text, so
  // only copying and selecting are offered.
  void showMenuWithoutEdits(QObject* watched, QEvent* e) {
    QPointer<QLineEdit> line = qobject_cast<QLineEdit*>(watched);
    QPointer<QPlainTextEdit> area = qobject_cast<QPlainTextEdit*>(control_);
    if (!line) {
      if (auto* combo = qobject_cast<QComboBox*>(control_)) line = combo->lineEdit();
    }
    const bool wasReadOnly = line ? line->isReadOnly() : area ? area->isReadOnly() : true;
    if (line) line->setReadOnly(true);
    else if (area) area->setReadOnly(true);
    else return;
    QPointer<KeyDownFilter> self(this);
    inMenu_ = true;
    QCoreApplication::sendEvent(watched, e);
    if (!self) return;
    inMenu_ = false;
    if (line) line->setReadOnly(wasReadOnly);
    else if (area) area->setReadOnly(wasReadOnly);
  }

  QObject* control_;
  EventHandler handler_;
  bool inMenu_ = false;
};

}  // namespace

void route(QObject* control, EventHandler keyDown) {
  auto* filter = new KeyDownFilter(control, std::move(keyDown));
  control->installEventFilter(filter);
  // Mouse, drag and context-menu input goes to the part of the control
  // that shows the text.
  if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
    combo->lineEdit()->installEventFilter(filter);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) area->viewport()->installEventFilter(filter);
}

}  // namespace edits
