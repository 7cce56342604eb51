#include "mainwindow/enhanceTextField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

#include <exception>

#include "app/App.h"
#include "platform/KeyCodes.h"

enhanceTextField::enhanceTextField(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { raise(textChange_, "TextChange"); });
}

bool enhanceTextField::setEventHook(const QString& event, EventHandler handler) {
  EventHandler* slot = nullptr;
  if (event.compare(QLatin1StringView("ApplyValue"), Qt::CaseInsensitive) == 0) slot = &applyValue_;
  else if (event.compare(QLatin1StringView("KeyDown"), Qt::CaseInsensitive) == 0) slot = &keyDownHook_;
  else if (event.compare(QLatin1StringView("LostFocus"), Qt::CaseInsensitive) == 0) slot = &lostFocus_;
  else if (event.compare(QLatin1StringView("TextChange"), Qt::CaseInsensitive) == 0) slot = &textChange_;
  if (!slot) return false;
  *slot = std::move(handler);
  return true;
}

// Keys are taken here rather than in keyPressEvent so that Tab, which the
// widget would otherwise turn into a focus move before any key handling,
// reaches the KeyDown hook like every other key.
bool enhanceTextField::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress && keyDown(keys::keyText(*static_cast<QKeyEvent*>(e)))) {
    e->accept();
    return true;
  }
  return QLineEdit::event(e);
}

bool enhanceTextField::keyDown(const QString& key) {
  if (key == QChar(keys::Enter) || key == QChar(keys::Return)) {
    raise(applyValue_, "ApplyValue");
    return true;
  }
  // Keys that type nothing (bare modifiers, shortcuts such as paste) are
  // the line edit's own business.
  if (key.isEmpty() || !keyDownHook_) return false;
  const std::optional<QVariant> consumed = raise(keyDownHook_, "KeyDown", {key});
  // A filter that failed has not let the key through.
  return consumed ? consumed->toBool() : true;
}

void enhanceTextField::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // A popup (the context menu) or another window taking over leaves the
  // focus with this field; only a move to another control applies. This also
  // keeps an ApplyValue handler that opens a message box from raising
  // ApplyValue again underneath itself.
  if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
  QPointer<enhanceTextField> self(this);
  if (!raise(lostFocus_, "LostFocus") || !self) return;
  raise(applyValue_, "ApplyValue");
}

std::optional<QVariant> enhanceTextField::raise(const EventHandler& hook, const char* name,
                                                const QVariantList& args) {
  if (!hook) return QVariant();
  try {
    return hook(args);
  } catch (const std::exception& error) {
    App::DebugLog(QStringLiteral("%1_%2: %3").arg(objectName(), QLatin1StringView(name), QString::fromUtf8(error.what())));
  } catch (...) {
    App::DebugLog(QStringLiteral("%1_%2: unknown error").arg(objectName(), QLatin1StringView(name)));
  }
  return std::nullopt;
}
