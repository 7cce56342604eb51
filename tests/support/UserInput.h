#pragma once

// Input a person gives that QTest has no single call for: picking a combo
// box row from its popup, dropping text, dragging a slider's handle, an
// input method's text, and the context menu.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

#include "Patience.h"

namespace testsupport {

// Makes the widget's window the active one, as a click on its frame does,
// and waits until it is. (The offscreen platform leaves a closed popup menu
// the active window.)
inline bool activate(QWidget* widget) {
  QWidget* window = widget->window();
  window->activateWindow();
  return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); }, patienceMs);
}

// The widget that receives a control's mouse input: a text area's viewport,
// else the control itself.
inline QWidget* mouseTarget(QWidget* control) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) return area->viewport();
  if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) return combo->lineEdit();
  return control;
}

// Opens the combo box's list and clicks the row, as a person picks it.
inline bool pickRow(QComboBox* combo, int row) {
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  if (!QTest::qWaitForWindowExposed(view->window())) return false;
  const QRect rect = view->visualRect(view->model()->index(row, combo->modelColumn()));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
  if (view->isVisible()) {
    // A release right after the list opened counts as the click that opened
    // it; the second click picks.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
  }
  return !view->isVisible();
}

// Drags text onto the control and drops it there.
inline void dropText(QWidget* control, const QString& text) {
  QWidget* target = mouseTarget(control);
  QMimeData mime;
  mime.setText(text);
  const QPoint at(4, 4);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
}

// Double-clicks the word at `at` in the text area and drags it with the
// mouse onto `target`, in the same window: a press on the selected word and a
// move start the drag; the platform then runs it in a loop of its own, from
// which the moves over the target and the release are given. False when no
// drag ran.
inline bool dragWordOnto(QPlainTextEdit* area, QPoint at, QWidget* target) {
  QWidget* viewport = area->viewport();
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
  // A press soon after a double click would be a triple click.
  QTest::qWait(2 * QGuiApplication::styleHints()->mouseDoubleClickInterval());
  QWindow* window = target->window()->windowHandle();
  const QPoint over = target->mapTo(target->window(), target->rect().center());
  bool dragging = false;
  QTimer moves, release;
  moves.setSingleShot(true);
  release.setSingleShot(true);
  QObject::connect(&moves, &QTimer::timeout, [&] {
    dragging = true;
    QTest::mouseMove(window, over - QPoint(4, 0));
    QTest::mouseMove(window, over);
    release.start(0);
  });
  QObject::connect(&release, &QTimer::timeout, [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, over); });
  moves.start(0);
  QTest::mousePress(viewport, Qt::LeftButton, {}, at);
  QTest::mouseMove(viewport, at + QPoint(QGuiApplication::styleHints()->startDragDistance() + 8, 0));
  const bool ran = dragging;
  moves.stop();
  release.stop();
  if (!ran) QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  return ran;
}

// Drags a horizontal slider's handle with the mouse from its place to the
// far end and lets go; returns the values it went through. The moves are 3
// pixels apart, or, with `moves` given, that many over the way, `pauseMs`
// apart (the window answers events meanwhile, as while a person drags).
inline QList<int> dragToTheEnd(QSlider* slider, int moves = 0, int pauseMs = 0) {
  QList<int> values;
  const auto conn = QObject::connect(slider, &QSlider::valueChanged, [&](int v) { values << v; });
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = option.sliderValue = slider->value();
  const QPoint from =
      slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
  const int to = slider->width() + 3;
  const int step = moves > 0 ? std::max(1, (to - from.x() + moves - 1) / moves) : 3;
  QTest::mousePress(slider, Qt::LeftButton, {}, from);
  for (int x = from.x() + step; x < to + step; x += step) {
    if (pauseMs > 0) QTest::qWait(pauseMs);
    QTest::mouseMove(slider, QPoint(std::min(x, to), from.y()));
  }
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(to, from.y()));
  QObject::disconnect(conn);
  return values;
}

// Text committed by an input method (a compose key, an on-screen keyboard).
inline void inputMethodText(QWidget* control, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QCoreApplication::sendEvent(control, &commit);
}

// Opens the control's context menu with a right click and returns the
// captions of its commands (without "&" and shortcut), then closes it.
inline QStringList contextMenuCommands(QWidget* control) {
  QWidget* target = mouseTarget(control);
  auto commands = std::make_shared<QStringList>();
  QTimer::singleShot(0, [commands] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) *commands << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
      menu->close();
    }
  });
  const QPoint at(4, 4);
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QCoreApplication::sendEvent(target, &e);
  QCoreApplication::processEvents();
  if (control->isVisible()) activate(control);
  return *commands;
}

// Edits the control by one route, with `text` as what comes in: "typing"
// (the text, then Return), "Ctrl+V", "Shift+Insert", "Ctrl+X" (after
// Ctrl+A), "Delete" (after Ctrl+A), "Ctrl+Z", "drop" or "input method".
inline void edit(QWidget* control, const QString& route, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  if (route == QLatin1String("typing")) {
    QTest::keyClicks(control, text);
    QTest::keyClick(control, Qt::Key_Return);
  } else if (route == QLatin1String("Ctrl+V")) {
    QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
  } else if (route == QLatin1String("Shift+Insert")) {
    QTest::keyClick(control, Qt::Key_Insert, Qt::ShiftModifier);
  } else if (route == QLatin1String("Ctrl+X")) {
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(control, Qt::Key_X, Qt::ControlModifier);
  } else if (route == QLatin1String("Delete")) {
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(control, Qt::Key_Delete);
  } else if (route == QLatin1String("Ctrl+Z")) {
    QTest::keyClick(control, Qt::Key_Z, Qt::ControlModifier);
  } else if (route == QLatin1String("drop")) {
    dropText(control, text);
  } else {
    inputMethodText(control, text);
  }
}

// Whether the control's context menu offers no command that edits.
inline bool contextMenuEditsNothing(QWidget* control) {
  const QStringList offered = contextMenuCommands(control);
  for (const char* e : {"Undo", "Redo", "Cut", "Paste", "Delete"})
    if (offered.contains(QLatin1String(e))) return false;
  return true;
}

// The control the keyboard reaches from `control` with Tab (or, backwards,
// with Shift+Tab): the nearest one along the window's focus chain that takes
// the focus by Tab, is shown and enabled, and is not a part standing in for
// another (a combo box's text field).
inline QWidget* nextByTab(QWidget* control, bool forward) {
  QWidget* window = control->window();
  for (QWidget* w = forward ? control->nextInFocusChain() : control->previousInFocusChain(); w && w != control;
       w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(window) && w->isEnabled() &&
        !control->isAncestorOf(w))
      return w;
  }
  return nullptr;
}

// Gives the control the focus, in its active window, and checks that Tab
// takes the focus on to `next` and Shift+Tab back to `previous`. Empty when
// both do, else what went wrong.
inline QString tabsLeave(QWidget* control, QWidget* next, QWidget* previous) {
  if (!activate(control)) return QStringLiteral("the window does not become active");
  auto name = [](const QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    const qint64 element = w->property("Index").toLongLong();
    const QString own = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return element >= 0 ? QStringLiteral("%1(%2)").arg(own).arg(element) : own;
  };
  for (const bool forward : {true, false}) {
    const char* key = forward ? "Tab" : "Shift+Tab";
    QWidget* expected = forward ? next : previous;
    if (!expected) return QStringLiteral("no control to reach with %1").arg(QLatin1String(key));
    control->setFocus(Qt::OtherFocusReason);
    if (!control->hasFocus()) return QStringLiteral("%1 does not take the focus").arg(name(control));
    if (forward) QTest::keyClick(control, Qt::Key_Tab);
    else QTest::keyClick(control, Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget* landed = QApplication::focusWidget();
    if (landed != expected)
      return QStringLiteral("%1 from %2 took the focus to %3, not to %4")
          .arg(QLatin1String(key), name(control), name(landed), name(expected));
  }
  return {};
}

// As above, towards the controls next to it in the window's focus chain:
// the keys are not kept by the control.
inline QString tabsLeave(QWidget* control) {
  return tabsLeave(control, nextByTab(control, true), nextByTab(control, false));
}

}  // namespace testsupport
