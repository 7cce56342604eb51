#pragma once

#include <QLineEdit>

#include <optional>

#include "platform/EventHooks.h"

// The one-line entry field of the numeric settings. It tells its owner when
// the typed value is to be applied, on Return or Enter and when the focus
// moves away, through one event, ApplyValue.
//
// Events (bind with setEventHook; an event without a hook is not raised):
//   ApplyValue  ()            apply the field's value now
//   KeyDown     (QString key) every key the field does not handle itself,
//                             as keys::keyText gives it; a true result
//                             consumes the key
//   LostFocus   ()            the focus has moved to another control
//   TextChange  ()            the text changed (typed or set)
class enhanceTextField : public QLineEdit, public EventHookTarget {
  Q_OBJECT
 public:
  explicit enhanceTextField(QWidget* parent = nullptr);

  bool setEventHook(const QString& event, EventHandler handler) override;

 protected:
  bool event(QEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  // True when the key is consumed and must not reach the line edit.
  bool keyDown(const QString& key);
  // Runs a bound hook. Nothing when it threw: the error is logged and the
  // event ends there, as an unhandled error in a handler would end it.
  std::optional<QVariant> raise(const EventHandler& hook, const char* name, const QVariantList& args = {});

  EventHandler applyValue_;
  EventHandler keyDownHook_;
  EventHandler lostFocus_;
  EventHandler textChange_;
};
