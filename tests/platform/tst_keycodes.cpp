/*
 * Checks keys::keyText, the mapping from a key press to the text a key-down handler gets, by
 * sending synthetic presses to a shown widget that records the mapped text of each one. Each data
 * row gives a key, its modifiers and either a null text, so the test library derives the text
 * itself, or a set text like the one X11 delivers, plus the single string expected. The recorder
 * is one widget shared by all rows, so init empties its list before each row.
 */
#include "testmain.h"

#include <QKeyEvent>
#include <QWidget>

#include "platform/KeyCodes.h"

namespace {

// Records every key press that reaches it, as a key-down handler sees it.
// Taken in event() so that Tab is seen before it could move the focus.
class KeyRecorder : public QWidget {
 public:
  // Filled in arrival order, so presses of the modifier keys come before the key itself.
  QStringList keys;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      // A KeyPress event is a QKeyEvent, so the downcast matches; returning true marks the press
      // handled so no default handling runs after it.
      keys << keys::keyText(*static_cast<QKeyEvent*>(e));
      return true;
    }
    return QWidget::event(e);
  }
};

// Builds a one-character string from a code, used for the control characters in texts and expected
// values.
QString ch(char16_t code) { return QString(QChar(code)); }

}  // namespace

class TestKeyCodes : public QObject {
  Q_OBJECT
  KeyRecorder recorder;

 private Q_SLOTS:
  void initTestCase() {
    // Without a focus policy that accepts focus the widget would not get key events; it is shown
    // and waited on until exposed so the test library can deliver them.
    recorder.setFocusPolicy(Qt::StrongFocus);
    recorder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&recorder));
  }
  void init() { recorder.keys.clear(); }

  // A null text lets the test library make the text a keyboard would give;
  // a set one stands for what the X11 platform delivers.
  void mapsKeyEvents_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* tag, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text,
                  const QString& expected) {
      // Modifiers travel as an int column and are rebuilt with fromInt when fetched.
      QTest::newRow(tag) << int(key) << int(mods.toInt()) << text << expected;
    };
    // A default-built QString is null, unlike "", and that is how mapsKeyEvents picks keyClick
    // over sendKeyEvent.
    const QString derived;  // null
    row("Return", Qt::Key_Return, Qt::NoModifier, derived, ch(13));
    row("Return as X11 sends it", Qt::Key_Return, Qt::NoModifier, "\r", ch(13));
    row("keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, derived, ch(3));
    row("Backspace", Qt::Key_Backspace, Qt::NoModifier, derived, ch(8));
    row("Tab", Qt::Key_Tab, Qt::NoModifier, derived, ch(9));
    row("Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, derived, ch(9));
    row("Delete", Qt::Key_Delete, Qt::NoModifier, derived, ch(127));
    row("Home", Qt::Key_Home, Qt::NoModifier, derived, ch(1));
    row("End", Qt::Key_End, Qt::NoModifier, derived, ch(4));
    row("Left", Qt::Key_Left, Qt::NoModifier, derived, ch(28));
    row("Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, derived, ch(28));
    row("Right", Qt::Key_Right, Qt::NoModifier, derived, ch(29));
    row("Up", Qt::Key_Up, Qt::NoModifier, derived, ch(30));
    row("Down", Qt::Key_Down, Qt::NoModifier, derived, ch(31));
    row("Escape", Qt::Key_Escape, Qt::NoModifier, derived, ch(27));
    row("digit", Qt::Key_7, Qt::NoModifier, derived, "7");
    row("keypad digit", Qt::Key_5, Qt::KeypadModifier, derived, "5");
    row("letter", Qt::Key_A, Qt::NoModifier, "a", "a");
    row("capital", Qt::Key_X, Qt::ShiftModifier, "X", "X");
    row("blank", Qt::Key_Space, Qt::NoModifier, derived, " ");
    row("minus", Qt::Key_Minus, Qt::NoModifier, derived, "-");
    row("Alt+letter types the letter", Qt::Key_A, Qt::AltModifier, "a", "a");
    // An empty expected string means the key types nothing.
    row("bare Shift", Qt::Key_Shift, Qt::ShiftModifier, derived, "");
    row("function key", Qt::Key_F5, Qt::NoModifier, derived, "");
    row("Ctrl+V", Qt::Key_V, Qt::ControlModifier, derived, "");
    // The same code 3 expected for keypad Enter, and code 1 expected for Home, give nothing here
    // because Control is held.
    row("Ctrl+C as X11 sends it is no Enter", Qt::Key_C, Qt::ControlModifier, ch(3), "");
    row("Ctrl+Shift+A as X11 sends it is no Home", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, ch(1), "");
    // With Key_unknown the text alone decides: control and DEL characters give nothing, while the
    // non-ASCII letter passes through.
    row("stray control character", Qt::Key_unknown, Qt::NoModifier, ch(13), "");
    row("stray DEL character", Qt::Key_unknown, Qt::NoModifier, ch(127), "");
    row("non-ASCII character", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u00E9"), QStringLiteral("\u00E9"));
  }
  void mapsKeyEvents() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const auto mods = Qt::KeyboardModifiers::fromInt(modifiers);
    if (text.isNull())
      QTest::keyClick(&recorder, Qt::Key(key), mods);
    else
      QTest::sendKeyEvent(QTest::Click, &recorder, Qt::Key(key), text, mods);
    // With modifiers held the test library presses the modifier keys first;
    // they type nothing.
    QVERIFY(!recorder.keys.isEmpty());
    QCOMPARE(recorder.keys.takeLast(), expected);
    // Whatever is left came from the modifier presses and must be empty.
    for (const QString& modifierKey : std::as_const(recorder.keys)) QCOMPARE(modifierKey, QString());
  }
};

LUMAREX_TEST_MAIN(TestKeyCodes)
#include "tst_keycodes.moc"
