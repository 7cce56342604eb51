// The controls whose text only the program writes (the UART traffic view,
// the device list, a pin's mode list, the logs), on the real window: the
// user reads, selects and copies their text with the mouse, the keyboard
// and a screen reader, who is told where each line stands, and changes it
// by no route at all, neither by dragging text out, nor through the
// accessibility interface, nor by a middle-button paste. The fields the
// user types into stay editable to a screen reader.
//
// The offscreen platform runs no drag and keeps no selection to paste from;
// CTest runs this program a second time under a virtual X server
// (tst_editrouting_x11), where both are real.
#include <QAbstractItemView>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QStyleHints>
#include <QThread>

#include "PanelRig.h"
#include "ScreenReader.h"
#include "UserInput.h"
#include "testmain.h"

using namespace testsupport;

namespace {

const QString kTraffic = QStringLiteral("hellohello\nsecond line");

// The connected window with one of the three controls shown and holding a
// text, as the user finds it.
struct Window : PanelRig {
  QString text;  // what the control shows
  QWidget* show(const QString& control) {
    QWidget* shown = nullptr;
    if (control == QLatin1String("traffic view")) {
      if (!showPage(4)) return nullptr;
      window.btnUARTStartStop()->click();  // a running bridge's view
      window.updateUARTPanel(QStringLiteral("RXDATA"), 1, kTraffic);
      text = kTraffic;
      shown = window.txtUartTraffic();
    } else if (control == QLatin1String("device list")) {
      if (!showPage(0)) return nullptr;
      text = QStringLiteral("Zeru Host Adapter on /dev/ttyACM0");
      window.cboHostAdapterList()->addItem(text);  // as discovery lists an adapter
      window.cboHostAdapterList()->setCurrentIndex(0);
      shown = window.cboHostAdapterList();
    } else {
      window.updateTabsBasedOnMode(QStringLiteral("IO"));
      if (!showPage(1) || !pickRow(window.cboModeIO(3), 2)) return nullptr;
      text = QStringLiteral("DOUT");
      shown = window.cboModeIO(3);
    }
    takeTagged();
    return shown;
  }
};

void eachControl() {
  QTest::addColumn<QString>("control");
  for (const char* c : {"traffic view", "device list", "mode list"}) QTest::newRow(c) << c;
}

// A log on its page, shown, holding more lines than it shows and scrolled
// by the program to its newest ones: the SPI log and the traffic view as
// text, the I2C log as a list of rows.
QWidget* fillLog(Window& w, const QString& log) {
  if (log == QLatin1String("SPI log")) {
    if (!w.showPage(2)) return nullptr;
    w.window.txtSPITransfer()->setPlainText(QStringLiteral("9F 00"));
    for (int record = 0; record < 4; ++record)
      w.answer(QStringLiteral("SPI0 WHR 0 2 9F00"), tavriSerialCommManagerState::writeReadSPI,
               QStringLiteral("-SPI0 RXD C2%1").arg(record));
    return w.window.txtSPITransactionLog();
  }
  if (log == QLatin1String("traffic view")) {
    if (!w.showPage(4)) return nullptr;
    w.window.btnUARTStartStop()->click();
    for (int line = 0; line < 20; ++line)
      w.window.updateUARTPanel(QStringLiteral("RXDATA"), 1, QStringLiteral("line %1\n").arg(line));
    return w.window.txtUartTraffic();
  }
  if (!w.showPage(3)) return nullptr;
  for (int row = 0; row < 20; ++row)
    w.window.addI2CTransactionLogRow(QStringLiteral("0x50"), QStringLiteral("R"), QStringLiteral("1"),
                                     QStringLiteral("%1").arg(row));
  return w.window.lstI2CTransactionLog();
}

// Where a screen reader is told each line of a log begins, in screen
// coordinates, and whether it finds that line again at the middle of that
// place: the first character of each line of a text and the offset at its
// middle, or the first cell of each row of a list and the row of the cell
// at its middle.
struct LineStart {
  QRect rect;
  bool foundAgain = false;
};
QList<LineStart> lineStarts(QWidget* log) {
  QList<LineStart> starts;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(log);
  if (QAccessibleTableInterface* table = a->tableInterface()) {
    for (int row = 0; row < table->rowCount(); ++row) {
      const QRect rect = table->cellAt(row, 0)->rect();
      QAccessibleInterface* found = a->childAt(rect.center().x(), rect.center().y());
      starts.append({rect, found && found->tableCellInterface() && found->tableCellInterface()->rowIndex() == row});
    }
    return starts;
  }
  QAccessibleTextInterface* text = a->textInterface();
  const QStringList lines = text->text(0, text->characterCount()).split(QLatin1Char('\n'));
  int offset = 0;
  for (const QString& line : lines) {
    if (!line.isEmpty()) {
      const QRect rect = text->characterRect(offset);
      starts.append({rect, text->offsetAtPoint(rect.center()) == offset});
    }
    offset += int(line.size()) + 1;
  }
  return starts;
}

// Every interface a screen reader can reach, found by the ids Qt hands out
// one after the other: the objects that more than one of them stands for.
QStringList objectsWithTwoInterfaces() {
  QHash<QObject*, int> seen;
  QStringList twice;
  int misses = 0;
  for (QAccessible::Id id = QAccessible::Id(INT_MAX) + 1; misses < 100000; ++id) {
    QAccessibleInterface* a = QAccessible::accessibleInterface(id);
    if (!a) {
      ++misses;
      continue;
    }
    misses = 0;
    if (QObject* o = a->object(); o && ++seen[o] == 2)
      twice << QStringLiteral("%1 (%2)").arg(o->objectName(), QLatin1String(o->metaObject()->className()));
  }
  return twice;
}

// Asks for the interface of the control and of each of its descendants, as
// a screen reader walking the window does.
void readAll(QWidget* control) {
  QAccessible::queryAccessibleInterface(control);
  for (QObject* o : control->findChildren<QObject*>()) QAccessible::queryAccessibleInterface(o);
}

// Presses on the selected text at `at` in the view and moves the mouse
// along `path` (window positions) with the button held. A drag starts on
// the first move far enough from the press, or, when the mouse has left the
// view before that, once the view scrolls on by itself; the platform runs
// it in an event loop of its own, from which the rest of the path, the
// moves over `target` and the release there are given. False when no drag
// ran.
bool dragAlong(QPlainTextEdit* view, QPoint at, const QList<QPoint>& path, QWidget* target) {
  QWidget* viewport = view->viewport();
  QWindow* window = viewport->window()->windowHandle();
  const QPoint over = target->mapTo(target->window(), target->rect().center());
  const int outside = QThread::currentThread()->loopLevel();
  qsizetype next = 0;
  bool dragging = false;
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (dragging || QThread::currentThread()->loopLevel() <= outside) return;
    dragging = true;
    for (; next < path.size(); ++next) QTest::mouseMove(window, path[next]);
    QTest::mouseMove(window, over - QPoint(4, 0));
    QTest::mouseMove(window, over);
    QTest::mouseRelease(window, Qt::LeftButton, {}, over);
  });
  watch.start();
  QTest::mousePress(viewport, Qt::LeftButton, {}, at);
  // Before a drag, the moves go to the view, which holds the mouse.
  while (next < path.size() && !dragging)
    QTest::mouseMove(viewport, viewport->mapFrom(viewport->window(), path[next++]));
  const bool ran = waitFor([&] { return dragging; });
  watch.stop();
  if (!ran) QTest::mouseRelease(viewport, Qt::LeftButton, {}, viewport->mapFrom(viewport->window(), path.last()));
  return ran;
}

}  // namespace

class TestEditRouting : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A click puts the keyboard into the control; select all, copy and the
  // keys that move the cursor or the selection work there.
  void keysThatEditNothingPass_data() { eachControl(); }
  void keysThatEditNothingPass() {
    QFETCH(QString, control);
    Window w;
    QWidget* c = w.show(control);
    QVERIFY(c);
    QCOMPARE(accessibleText(c), w.text);
    QTest::mouseClick(mouseTarget(c), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(c->hasFocus());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(accessibleSelection(c), w.text);
    QTest::keyClick(c, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), w.text);
    // Home goes to the start of the last line, Shift+End selects that line.
    const int lastLine = int(w.text.lastIndexOf(QLatin1Char('\n'))) + 1;
    QTest::keyClick(c, Qt::Key_Home);
    QCOMPARE(accessibleCursor(c), lastLine);
    QTest::keyClick(c, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(accessibleSelection(c), w.text.mid(lastLine));
    QCOMPARE(accessibleText(c), w.text);
    QCOMPARE(w.takeTagged(), QStringList{});
  }

  // Whatever the route, the text stays the program's: a screen reader is
  // told the control is read-only and its editing actions change nothing;
  // a middle-button click pastes nothing; a word dragged out onto the
  // transmit field arrives there as a copy.
  void noRouteChangesTheText_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("route");
    for (const char* c : {"traffic view", "device list", "mode list"}) {
      QTest::addRow("%s, accessibility", c) << c << "accessibility";
      QTest::addRow("%s, middle button", c) << c << "middle button";
    }
    QTest::newRow("traffic view, dragged out") << "traffic view" << "drag";
  }
  void noRouteChangesTheText() {
    QFETCH(QString, control);
    QFETCH(QString, route);
    Window w;
    QWidget* c = w.show(control);
    QVERIFY(c);
    if (route == QLatin1String("accessibility")) {
      editThroughAccessibility(c, QStringLiteral("forged"));
    } else if (route == QLatin1String("middle button")) {
      QClipboard* clipboard = QGuiApplication::clipboard();
      if (!clipboard->supportsSelection()) QSKIP("no selection to paste from on this platform");
      clipboard->setText(QStringLiteral("forged"), QClipboard::Selection);
      QTest::mouseClick(mouseTarget(c), Qt::MiddleButton, {}, QPoint(4, 4));
    } else {
      if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("the offscreen platform ends every drag before it starts");
      auto* view = qobject_cast<QPlainTextEdit*>(c);
      QVERIFY(dragWordOnto(view, view->cursorRect(QTextCursor(view->document())).center() + QPoint(8, 0),
                           w.window.txtUartTransmit()));
      QCOMPARE(w.window.txtUartTransmit()->text(), QStringLiteral("hellohello"));
    }
    QCOMPARE(accessibleText(c), w.text);
    QCOMPARE(w.takeTagged(), QStringList{});
    if (route == QLatin1String("accessibility")) QVERIFY(accessibleReadOnly(c));
  }

  // However the selected text leaves the traffic view, at any speed and in
  // any direction, and even when the first move is already outside it (the
  // view then scrolls on by itself while the button is held), the drag
  // copies: the log keeps its text, the transmit field gets the copy, and
  // no second drag lingers to drop the text at the next click or swallow
  // what the user types next.
  void dragsOutCopy_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("flick onto the transmit field") << "flick";
    QTest::newRow("up out of the top line") << "up";
    QTest::newRow("left out of the view") << "left";
    QTest::newRow("slowly down") << "down";
  }
  void dragsOutCopy() {
    QFETCH(QString, path);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
      QSKIP("the offscreen platform ends every drag before it starts");
    Window w;
    auto* view = qobject_cast<QPlainTextEdit*>(w.show(QStringLiteral("traffic view")));
    QVERIFY(view);
    QLineEdit* transmit = w.window.txtUartTransmit();
    const QRect first = view->cursorRect(QTextCursor(view->document()));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, first.center() + QPoint(8, 0));
    QCOMPARE(accessibleSelection(view), QStringLiteral("hellohello"));
    QTest::qWait(2 * QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // Pressed on the selected word: at its middle, at the top of its line,
    // or at its first letter; the first moves from there stay nearer than a
    // drag starts from, unless they flick far away.
    QPoint press = first.center() + QPoint(8, 0);
    if (path == QLatin1String("up")) press.setY(first.top() + 1);
    if (path == QLatin1String("left")) press.setX(first.left() + 2);
    const QPoint from = view->viewport()->mapTo(&w.window, press);
    const QPoint origin = view->viewport()->mapTo(&w.window, QPoint(0, 0));
    const int near = QGuiApplication::styleHints()->startDragDistance() - 2;
    QList<QPoint> moves;
    if (path == QLatin1String("flick")) {
      moves << transmit->mapTo(&w.window, transmit->rect().center());
    } else if (path == QLatin1String("up")) {
      QVERIFY(from.y() - origin.y() < near);
      moves << QPoint(from.x(), origin.y() - 1);
    } else if (path == QLatin1String("left")) {
      QVERIFY(from.x() - origin.x() < near);
      moves << QPoint(origin.x() - 1, from.y());
    } else {
      for (int dy = 2; dy <= 40; dy += 2) moves << from + QPoint(0, dy);
    }
    QVERIFY(dragAlong(view, press, moves, transmit));
    QCOMPARE(transmit->text(), QStringLiteral("hellohello"));
    QCOMPARE(accessibleText(view), w.text);
    // After a pause as people make, the next clicks and keys reach the
    // controls they are aimed at. They come from a timer, so that they
    // would reach a drag that holds the mouse meanwhile, as they would
    // reach it from the user.
    bool given = false;
    QTimer::singleShot(4 * QGuiApplication::styleHints()->mouseDoubleClickInterval(), [&] {
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, view->viewport()->height() - 4));
      QTest::mouseClick(transmit, Qt::LeftButton, {}, QPoint(4, 4));
      QTest::keyClick(transmit, Qt::Key_End);
      QTest::keyClicks(transmit, QStringLiteral("!"));
      given = true;
    });
    PATIENT_VERIFY(given);
    QVERIFY(transmit->hasFocus());
    QCOMPARE(transmit->text(), QStringLiteral("hellohello!"));
    QCOMPARE(accessibleText(view), w.text);
    QCOMPARE(view->toPlainText(), w.text);
  }

  // A screen reader is told where each line of a log stands: one below
  // the other, the lines scrolled out of sight outside the view, and each
  // line in sight found again at the place it is told of.
  void linesStandWhereTheyAre_data() {
    QTest::addColumn<QString>("log");
    for (const char* log : {"SPI log", "traffic view", "I2C log"}) QTest::newRow(log) << log;
  }
  void linesStandWhereTheyAre() {
    QFETCH(QString, log);
    Window w;
    QWidget* view = fillLog(w, log);
    QVERIFY(view);
    const QWidget* viewport = qobject_cast<QAbstractScrollArea*>(view)->viewport();
    const QRect seen(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QList<LineStart> starts = lineStarts(view);
    QVERIFY(starts.size() >= 16);
    int inSight = 0;
    for (qsizetype i = 0; i < starts.size(); ++i) {
      const QString where = QStringLiteral("line %1 at %2").arg(i).arg(starts[i].rect.top());
      QVERIFY2(starts[i].rect.isValid(), qPrintable(where));
      if (i > 0) QVERIFY2(starts[i].rect.top() > starts[i - 1].rect.top(), qPrintable(where));
      if (!seen.contains(starts[i].rect)) continue;
      ++inSight;
      QVERIFY2(starts[i].foundAgain, qPrintable(where));
    }
    // Scrolled to the newest lines: the first is above the view, the last in it.
    QVERIFY(starts.first().rect.bottom() < seen.top());
    QVERIFY(seen.contains(starts.last().rect));
    QVERIFY(inSight >= 2);
    QVERIFY(accessibleReadOnly(view) || log == QLatin1String("I2C log"));
  }

  // The fields the user types into are editable to a screen reader: Qt's
  // own interface, which edits them.
  void typedFieldsStayEditable_data() {
    QTest::addColumn<QString>("field");
    for (const char* f : {"txtUartTransmit", "txtSPITransfer", "txtI2CWriteBytes", "txtI2CBytesToRead", "csDelayPre"})
      QTest::newRow(f) << f;
  }
  void typedFieldsStayEditable() {
    QFETCH(QString, field);
    Window w;
    QVERIFY(w.showPage(0));
    auto* typed = w.window.findChild<QWidget*>(field);
    QVERIFY(typed);
    const QList<QAccessibleInterface*> parts = accessibleTextParts(typed);
    QCOMPARE(parts.size(), 1);
    QVERIFY(parts.first()->state().editable);
    QVERIFY(!parts.first()->state().readOnly);
    QVERIFY(parts.first()->editableTextInterface());
    QVERIFY(!accessibleReadOnly(typed));
  }

  // A screen reader finds one interface for each object, however it walks
  // the window, and those of the controls here are read-only.
  void oneInterfacePerObject_data() { eachControl(); }
  void oneInterfacePerObject() {
    QFETCH(QString, control);
    Window w;
    QWidget* c = w.show(control);
    QVERIFY(c);
    readAll(&w.window);
    QCOMPARE(accessibleText(c), w.text);
    QVERIFY(accessibleReadOnly(c));
    QCOMPARE(objectsWithTwoInterfaces(), QStringList{});
  }

  // With two adapters listed, the keys that only move the selection choose
  // a row, those that open the list open it (where Down and Return then
  // choose); typing changes nothing. The same holds for a pin's mode list.
  void listKeysChooseARow_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("row");  // -1: the list opens
    const int none = Qt::NoModifier;
    QTest::newRow("Down") << "device list" << 0 << int(Qt::Key_Down) << none << 1;
    QTest::newRow("Up") << "device list" << 1 << int(Qt::Key_Up) << none << 0;
    QTest::newRow("PageDown") << "device list" << 0 << int(Qt::Key_PageDown) << none << 1;
    QTest::newRow("PageUp") << "device list" << 1 << int(Qt::Key_PageUp) << none << 0;
    QTest::newRow("End") << "device list" << 0 << int(Qt::Key_End) << none << 1;
    QTest::newRow("Alt+Down") << "device list" << 0 << int(Qt::Key_Down) << int(Qt::AltModifier) << -1;
    QTest::newRow("F4") << "device list" << 0 << int(Qt::Key_F4) << none << -1;
    QTest::newRow("Space") << "device list" << 0 << int(Qt::Key_Space) << none << -1;
    QTest::newRow("typing") << "device list" << 0 << int(Qt::Key_Z) << none << 0;
    QTest::newRow("mode list, End") << "mode list" << 2 << int(Qt::Key_End) << none << 4;
    QTest::newRow("mode list, PageDown") << "mode list" << 2 << int(Qt::Key_PageDown) << none << 3;
    QTest::newRow("mode list, Space") << "mode list" << 2 << int(Qt::Key_Space) << none << -1;
    QTest::newRow("mode list, typing") << "mode list" << 2 << int(Qt::Key_A) << none << 2;
  }
  void listKeysChooseARow() {
    QFETCH(QString, control);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, row);
    Window w;
    auto* list = qobject_cast<QComboBox*>(w.show(control));
    QVERIFY(list);
    if (control == QLatin1String("device list")) list->addItem(QStringLiteral("Zeru Host Adapter on /dev/ttyACM1"));
    list->setCurrentIndex(from);
    const QString before = list->currentText();
    QTest::mouseClick(mouseTarget(list), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (row < 0) {
      PATIENT_VERIFY(list->view()->isVisible());
      QTest::keyClick(list->view(), Qt::Key_Down);
      QTest::keyClick(list->view(), Qt::Key_Return);
      PATIENT_VERIFY(!list->view()->isVisible());
      row = from + 1;
    }
    QCOMPARE(list->currentIndex(), row);
    QCOMPARE(list->currentText(), row == from ? before : list->itemText(row));
    QCOMPARE(accessibleText(list), list->itemText(row));
  }
};

LUMAREX_TEST_MAIN(TestEditRouting)
#include "tst_editrouting.moc"
