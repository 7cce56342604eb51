// The controls whose text only the program writes (the UART traffic view,
// the device list, a pin's mode list), on the real window: the user reads,
// selects and copies their text with the mouse, the keyboard and a screen
// reader, and changes it by no route at all, neither by dragging text out,
// nor through the accessibility interface, nor by a middle-button paste.
//
// The offscreen platform runs no drag and keeps no selection to paste from;
// CTest runs this program a second time under a virtual X server
// (tst_editrouting_x11), where both are real.
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>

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
};

LUMAREX_TEST_MAIN(TestEditRouting)
#include "tst_editrouting.moc"
