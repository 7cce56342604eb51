#include "platform/EditRouting.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>
#include <optional>

#include "platform/KeyCodes.h"
#include "platform/TextArea.h"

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

// What a key does in a combo box whose text the program alone writes: the
// keys of a list that cannot be typed into, which choose a row or open the
// list. Up, Down, Page Up, Page Down, Alt+Down and F4 the combo box takes
// as such itself; End and Space it would give to its text. Home stays the
// text's (to its start), as do the keys that select text.
enum class RowKey { none, own, last, open };

RowKey rowKey(const QKeyEvent& key) {
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return mods & Qt::ControlModifier ? RowKey::none : RowKey::own;
    case Qt::Key_F4:
      return mods == Qt::NoModifier ? RowKey::own : RowKey::none;
    case Qt::Key_End:
      return mods == Qt::NoModifier ? RowKey::last : RowKey::none;
    case Qt::Key_Space:
      return mods == Qt::NoModifier ? RowKey::open : RowKey::none;
    default:
      return RowKey::none;
  }
}

// Puts each key to the control's handler, except those that change no text.
class Route : public QObject {
 public:
  Route(QObject* control, EventHandler handler) : QObject(control), control_(control), handler_(std::move(handler)) {}

  // Whether the handler lets no text in at all.
  bool refusesEdits() const { return handler_({QString(QChar(keys::Command))}).toBool(); }
  // From now on the control's text is read-only; a combo box is then a
  // list of rows that cannot be typed into.
  void keepReadOnly(QComboBox* combo) {
    readOnly_ = true;
    rows_ = combo;
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
        return watched == control_ && keyPress(*static_cast<QKeyEvent*>(e));
      // The edits that need no key are put to the handler as keys::Command
      // each time. A read-only text refuses them by itself, except that
      // Qt's text area takes the text of an input method's event sent to
      // it (no input method sends one to a read-only widget, but anything
      // may send one).
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        if (!refusing()) return false;
        e->ignore();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton && refusing();
      case QEvent::InputMethod:
        return !static_cast<QInputMethodEvent*>(e)->commitString().isEmpty() && refusing();
      default:
        return false;
    }
  }

 private:
  bool refusing() const { return readOnly_ || refusesEdits(); }

  bool keyPress(const QKeyEvent& key) {
    if (rows_) {
      switch (rowKey(key)) {
        case RowKey::none:
          break;
        case RowKey::own:
          return false;
        case RowKey::last:
          if (rows_->count() > 0) rows_->setCurrentIndex(rows_->count() - 1);
          rows_->lineEdit()->end(false);  // where End puts the text cursor
          return true;
        case RowKey::open:
          rows_->showPopup();
          return true;
      }
    }
    if (editsNothing(control_, key)) return false;
    const QString text = keys::keyText(key);
    return handler_({text.isEmpty() ? QString(QChar(keys::Command)) : text}).toBool();
  }

  QObject* control_;
  EventHandler handler_;
  bool readOnly_ = false;
  QComboBox* rows_ = nullptr;  // the control, once it only chooses rows
};

// What a screen reader gets for the text of a control that only the program
// writes: the text as the program wrote it, with the cursor and the
// selection, each character where it stands on the screen, read-only and
// offering no editing. Qt's own interfaces for text widgets edit them
// whether or not they are read-only, and place the characters of a text
// area as if each line stood at the top of its view.
class ProgramTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  using QAccessibleWidget::QAccessibleWidget;

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.editable = false;
    s.selectableText = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return text(0, characterCount());
    return QAccessibleWidget::text(t);
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t != QAccessible::Value) QAccessibleWidget::setText(t, text);
  }
  using QAccessibleTextInterface::text;

  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void scrollToSubstring(int startIndex, int endIndex) override { setSelection(0, startIndex, endIndex); }
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

 protected:
  int clamped(int offset) const { return qBound(0, offset, characterCount()); }
};

// A text field: offsets are its own.
class ProgramLineAccessible : public ProgramTextAccessible {
 public:
  explicit ProgramLineAccessible(QLineEdit* line) : ProgramTextAccessible(line, QAccessible::EditableText) {}
  using ProgramTextAccessible::text;  // the interface's text by role as well

  QString text(int startOffset, int endOffset) const override {
    return line()->text().mid(startOffset, qMax(0, endOffset - startOffset));
  }
  int characterCount() const override { return int(line()->text().size()); }
  int cursorPosition() const override { return line()->cursorPosition(); }
  void setCursorPosition(int position) override { line()->setCursorPosition(clamped(position)); }
  int selectionCount() const override { return line()->hasSelectedText() ? 1 : 0; }
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !line()->hasSelectedText()) return;
    *startOffset = line()->selectionStart();
    *endOffset = line()->selectionEnd();
  }
  void setSelection(int, int startOffset, int endOffset) override {
    line()->setSelection(clamped(startOffset), clamped(endOffset) - clamped(startOffset));
  }
  void removeSelection(int) override { line()->deselect(); }
  QRect characterRect(int offset) const override {
    const QString t = line()->text();
    if (offset < 0 || offset >= t.size()) return {};
    const QFontMetrics metrics(line()->font());
    const QMargins margins = line()->textMargins();
    const QRect inside = line()->contentsRect().marginsRemoved(margins);
    const QPoint at(inside.left() + metrics.horizontalAdvance(t.left(offset)),
                    inside.top() + (inside.height() - metrics.height()) / 2);
    return QRect(line()->mapToGlobal(at), QSize(metrics.horizontalAdvance(t.at(offset)), metrics.height()));
  }
  int offsetAtPoint(const QPoint& point) const override {
    return line()->cursorPositionAt(line()->mapFromGlobal(point));
  }

 private:
  QLineEdit* line() const { return static_cast<QLineEdit*>(widget()); }
};

// A text area: offsets count the characters of its text as the program
// wrote it, which a TextArea holds in blocks that may split a line.
class ProgramAreaAccessible : public ProgramTextAccessible {
 public:
  explicit ProgramAreaAccessible(QPlainTextEdit* area) : ProgramTextAccessible(area, QAccessible::EditableText) {}
  using ProgramTextAccessible::text;  // the interface's text by role as well

  QAccessible::State state() const override {
    QAccessible::State s = ProgramTextAccessible::state();
    s.multiLine = true;
    return s;
  }
  QString text(int startOffset, int endOffset) const override {
    const int from = position(startOffset);
    const int to = position(qMax(startOffset, endOffset));
    if (auto* t = textArea()) return t->textBetween(from, to);
    QTextCursor c(area()->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  }
  int characterCount() const override {
    if (auto* t = textArea()) return int(t->textLength());
    return area()->document()->characterCount() - 1;
  }
  int cursorPosition() const override { return offset(area()->textCursor().position()); }
  void setCursorPosition(int position) override {
    QTextCursor c = area()->textCursor();
    c.setPosition(this->position(position));
    area()->setTextCursor(c);
  }
  int selectionCount() const override { return area()->textCursor().hasSelection() ? 1 : 0; }
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    const QTextCursor c = area()->textCursor();
    if (selectionIndex != 0 || !c.hasSelection()) return;
    *startOffset = offset(c.selectionStart());
    *endOffset = offset(c.selectionEnd());
  }
  void setSelection(int, int startOffset, int endOffset) override {
    QTextCursor c = area()->textCursor();
    c.setPosition(position(startOffset));
    c.setPosition(position(endOffset), QTextCursor::KeepAnchor);
    area()->setTextCursor(c);
  }
  void removeSelection(int) override {
    QTextCursor c = area()->textCursor();
    c.clearSelection();
    area()->setTextCursor(c);
  }
  QRect characterRect(int offset) const override {
    const int at = position(offset);
    const std::optional<Anchor> top = anchor();
    const Line line = lineAt(at);
    if (!top || !line.line.isValid()) return {};
    const QPointF topLeft(top->origin.x() + line.line.cursorToX(at - line.block.position()),
                          top->origin.y() + (number(line) - top->number) * top->lineHeight);
    const QChar ch = area()->document()->characterAt(at);
    const QSize size(QFontMetrics(area()->font()).horizontalAdvance(ch), qRound(line.line.height()));
    return QRect(area()->viewport()->mapToGlobal(topLeft.toPoint()), size);
  }
  int offsetAtPoint(const QPoint& point) const override {
    const std::optional<Anchor> top = anchor();
    if (!top) return 0;
    const QPointF at = area()->viewport()->mapFromGlobal(QPointF(point));
    const int wanted = top->number + int(std::floor((at.y() - top->origin.y()) / top->lineHeight));
    QTextDocument* document = area()->document();
    QTextBlock block = document->findBlockByLineNumber(qMax(0, wanted));
    if (!block.isValid()) block = document->lastBlock();  // below the last line
    layOut(block);
    const QTextLayout* layout = block.layout();
    if (layout->lineCount() == 0) return this->offset(block.position());
    const QTextLine line = layout->lineAt(qBound(0, wanted - block.firstLineNumber(), layout->lineCount() - 1));
    return this->offset(block.position() + line.xToCursor(at.x() - top->origin.x()));
  }

 private:
  QPlainTextEdit* area() const { return static_cast<QPlainTextEdit*>(widget()); }

  // Characters are placed by their line: the lines of a plain text all
  // stand one line height apart, so a line out of sight stands as many
  // lines above or below the top line in sight as their numbers say. (Qt's
  // own placing stops counting a view's height away from the view.)
  struct Line {
    QTextBlock block;
    QTextLine line;
  };
  struct Anchor {
    int number = 0;      // of the top line in sight
    QPointF origin;      // where that line and every line begins, in the viewport
    qreal lineHeight = 0;
  };
  void layOut(const QTextBlock& block) const { area()->document()->documentLayout()->blockBoundingRect(block); }
  Line lineAt(int position) const {
    const QTextBlock block = area()->document()->findBlock(position);
    if (!block.isValid()) return {};
    layOut(block);
    return {block, block.layout()->lineForTextPosition(position - block.position())};
  }
  static int number(const Line& line) { return line.block.firstLineNumber() + line.line.lineNumber(); }
  std::optional<Anchor> anchor() const {
    const QTextCursor top = area()->cursorForPosition(QPoint(0, 0));
    const Line line = lineAt(top.position());
    if (!line.line.isValid() || line.line.height() <= 0) return std::nullopt;
    const QRect r = area()->cursorRect(top);
    return Anchor{number(line), QPointF(r.left() - line.line.cursorToX(top.position() - line.block.position()), r.top()),
                  line.line.height()};
  }
  TextArea* textArea() const { return qobject_cast<TextArea*>(widget()); }
  int offset(int position) const {
    if (auto* t = textArea()) return int(t->offsetAt(position));
    return position;
  }
  int position(int offset) const {
    offset = clamped(offset);
    if (auto* t = textArea()) return t->positionAt(offset);
    return offset;
  }
};

// Whether only the program writes the text of this widget: a text area or
// a text field that takes no edits, made so by its design (a log) or by a
// KeyDown handler that refuses every edit (makeReadOnly below). A field the
// user types into keeps Qt's own interface, which edits it.
bool programText(QObject* object) {
  if (auto* area = qobject_cast<QPlainTextEdit*>(object)) return area->isReadOnly();
  if (auto* line = qobject_cast<QLineEdit*>(object)) return line->isReadOnly();
  return false;
}

QAccessibleInterface* programTextFactory(const QString&, QObject* object) {
  if (!object || !programText(object)) return nullptr;
  if (auto* area = qobject_cast<QPlainTextEdit*>(object)) return new ProgramAreaAccessible(area);
  if (auto* line = qobject_cast<QLineEdit*>(object)) return new ProgramLineAccessible(line);
  return nullptr;
}

// Makes the control's text part read-only for good: its text stays
// selectable and copyable by mouse and keyboard, and Qt's own handling of
// a read-only text then keeps out every edit (a drop, a drag out that
// would move the text, a middle-button paste, an input method, the
// context menu's editing commands). A combo box keeps its text field, so
// its text can be selected and the program can write one that is no row.
void makeReadOnly(QObject* control, Route* route) {
  QWidget* part = textPart(control);
  if (!part) return;
  if (auto* area = qobject_cast<QPlainTextEdit*>(part)) {
    area->setReadOnly(true);
    area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  } else {
    static_cast<QLineEdit*>(part)->setReadOnly(true);
  }
  route->keepReadOnly(qobject_cast<QComboBox*>(control));
  // An interface Qt made for the part while it was built (its showing and
  // hiding are reported) gives way to the factory's.
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(part);
  if (made && !dynamic_cast<ProgramTextAccessible*>(made))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace

void route(QObject* control, EventHandler keyDown) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(programTextFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  auto* route = new Route(control, std::move(keyDown));
  control->installEventFilter(route);
  // Drops, middle-button and input method text go to the part of the
  // control that shows the text.
  QWidget* part = textPart(control);
  if (part && part != control) part->installEventFilter(route);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) area->viewport()->installEventFilter(route);
  // Decided once: a handler that refuses every edit makes the control's
  // text the program's alone.
  if (route->refusesEdits()) makeReadOnly(control, route);
}

}  // namespace edits
