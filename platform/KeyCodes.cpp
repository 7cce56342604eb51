#include "platform/KeyCodes.h"

#include <QKeyEvent>

namespace keys {

QString keyText(const QKeyEvent& event) {
  char16_t code = 0;
  switch (event.key()) {
    case Qt::Key_Return: code = Return; break;
    case Qt::Key_Enter: code = Enter; break;
    case Qt::Key_Backspace: code = Backspace; break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: code = Tab; break;
    case Qt::Key_Delete: code = Delete; break;
    case Qt::Key_Home: code = Home; break;
    case Qt::Key_End: code = End; break;
    case Qt::Key_Left: code = Left; break;
    case Qt::Key_Right: code = Right; break;
    case Qt::Key_Up: code = Up; break;
    case Qt::Key_Down: code = Down; break;
    case Qt::Key_Escape: code = Escape; break;
    default: break;
  }
  if (code != 0) return QString(QChar(code));

  // The same test a line edit makes before it inserts typed text: with Ctrl
  // or Ctrl+Shift held the key is a shortcut and types nothing.
  const Qt::KeyboardModifiers mods = event.modifiers();
  if (mods == Qt::ControlModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier)) return {};

  const QString text = event.text();
  if (text.isEmpty()) return {};
  const char16_t first = text.front().unicode();
  if (first < 32 || first == Delete) return {};
  return text;
}

}  // namespace keys
