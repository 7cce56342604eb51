#pragma once

// Stand-in for the numeric entry field until its own class arrives: a
// one-line field that takes the ApplyValue, KeyDown and LostFocus handlers
// and raises ApplyValue on Return, Enter and focus loss.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/EventHooks.h"
#include "platform/LayoutHost.h"

class enhanceTextField : public QLineEdit, public EventHookTarget {
  Q_OBJECT
 public:
  explicit enhanceTextField(QWidget* parent = nullptr) : QLineEdit(parent) {}

  bool setEventHook(const QString& event, EventHandler handler) override {
    if (event == QLatin1String("ApplyValue")) applyValue_ = std::move(handler);
    else if (event == QLatin1String("KeyDown")) keyDown_ = std::move(handler);
    else if (event == QLatin1String("LostFocus")) lostFocus_ = std::move(handler);
    else return false;
    return true;
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const QString key = LayoutHost::keyText(e);
    if (key == QString(QChar(13)) || key == QString(QChar(3))) {
      if (applyValue_) applyValue_({});
      e->accept();
      return;
    }
    if (keyDown_ && !key.isEmpty() && keyDown_({key}).toBool()) {
      e->accept();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    if (lostFocus_) lostFocus_({});
    if (applyValue_) applyValue_({});
  }

 private:
  EventHandler applyValue_, keyDown_, lostFocus_;
};
