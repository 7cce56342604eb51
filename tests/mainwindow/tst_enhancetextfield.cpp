/*
 * Tests the enhanceTextField line edit's event hooks by driving real keys, clicks and focus moves
 * and comparing the hook names recorded in `raised`, in order. Each test gets a fresh Window
 * holding the field and a second QLineEdit, built by init and deleted by cleanup, so no hook
 * outlives its test. The Window records any key that escapes the field to its parent, which is how
 * tests show that Return and rejected keys stop at the field. Hooks that throw are expected to be
 * logged as "[TAVRI] <objectName>_<event>: <message>", so the field's object name is set in init.
 */
#include "testmain.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <stdexcept>

#include "mainwindow/enhanceTextField.h"
#include "mainwindow/guiUtilities.h"

using Filter = guiUtilities::keystrokeFIlters;

namespace {

// The window holding the field; records the keys that the field lets
// through to its parent, as a line edit does with Return.
class Window : public QWidget {
 public:
  // Keys that reached the parent window; an empty list means the field handled or swallowed every
  // key sent to it.
  QList<int> keysReached;

 protected:
  // Records the key without passing it on, so the list holds exactly the keys the field did not
  // accept.
  void keyPressEvent(QKeyEvent* e) override { keysReached << e->key(); }
};

// Builds a one-character string from a code, so a hook's key argument such as Tab can be matched
// as ch(9).
QString ch(char16_t code) { return QString(QChar(code)); }

}  // namespace

class TestEnhanceTextField : public QObject {
  Q_OBJECT
  std::unique_ptr<Window> window;
  // Owned by the window through its parent chain; the pointer is valid only from init until
  // cleanup resets the window.
  enhanceTextField* field = nullptr;
  QLineEdit* other = nullptr;
  QStringList raised;  // "ApplyValue", "LostFocus", "KeyDown <key>", "TextChange"
  guiUtilities helper;

  // Returns a hook that appends `name` and returns an empty QVariant, so the hook raises its event
  // without deciding anything for the field.
  EventHandler recorder(const QString& name) {
    return [this, name](const QVariantList&) {
      raised << name;
      return QVariant();
    };
  }
  // QVERIFY inside a helper only returns from the helper, so a failed bind is reported but the
  // calling test carries on.
  void bindApplyValue() { QVERIFY(field->setEventHook("ApplyValue", recorder("ApplyValue"))); }
  // The hook's return value is what the field acts on: FilterKeyDown returns true for a rejected
  // key, and the field then drops it. The key is logged first, so even rejected keys show up in
  // `raised`.
  void bindFilter(Filter filter) {
    QVERIFY(field->setEventHook("KeyDown", [this, filter](const QVariantList& args) {
      raised << "KeyDown " + args.value(0).toString();
      return QVariant(helper.FilterKeyDown(args.value(0).toString(), filter));
    }));
  }

 private Q_SLOTS:
  // Focus checks are only reliable once the window is active, so the wait comes before setFocus
  // and the hasFocus check.
  void init() {
    raised.clear();
    window = std::make_unique<Window>();
    auto* layout = new QVBoxLayout(window.get());
    field = new enhanceTextField(window.get());
    field->setObjectName("txtField");
    other = new QLineEdit(window.get());
    layout->addWidget(field);
    layout->addWidget(other);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    field->setFocus(Qt::OtherFocusReason);
    QVERIFY(field->hasFocus());
  }
  void cleanup() { window.reset(); }

  void knowsItsEvents_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("known");
    QTest::newRow("ApplyValue") << "ApplyValue" << true;
    QTest::newRow("KeyDown") << "KeyDown" << true;
    QTest::newRow("LostFocus") << "LostFocus" << true;
    QTest::newRow("TextChange") << "TextChange" << true;
    // Event names are matched without regard to case.
    QTest::newRow("case ignored") << "applyvalue" << true;
    QTest::newRow("Action") << "Action" << false;
    QTest::newRow("KeyUp") << "KeyUp" << false;
    QTest::newRow("empty") << "" << false;
  }
  void knowsItsEvents() {
    QFETCH(QString, event);
    QFETCH(bool, known);
    QCOMPARE(field->setEventHook(event, recorder(event)), known);
  }

  void returnAndEnterApplyOnceAndGoNoFurther_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("bound");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Return, nothing bound") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    QTest::newRow("Enter, nothing bound") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
  }
  // With hooks bound, a hex filter is bound as well, so `raised` holding only "ApplyValue" shows
  // that Return and Enter never pass through KeyDown. The field must also keep "250", emit no
  // returnPressed, keep focus and not hand the key to the window.
  void returnAndEnterApplyOnceAndGoNoFurther() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, bound);
    if (bound) {
      bindApplyValue();
      bindFilter(Filter::hexDigits);
    }
    QTest::keyClicks(field, "250");
    // Clears the KeyDown entries from typing "250", so only the Return or Enter effects are
    // compared.
    raised.clear();
    QSignalSpy returnPressed(field, &QLineEdit::returnPressed);

    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers::fromInt(modifiers));

    QCOMPARE(raised, bound ? QStringList{"ApplyValue"} : QStringList{});
    QCOMPARE(field->text(), QStringLiteral("250"));
    QCOMPARE(returnPressed.count(), 0);
    QVERIFY(!window->keysReached.contains(key));
    QVERIFY(field->hasFocus());
  }

  // Tab goes through the key filter like any key; the filter lets it
  // through, the focus moves and the move applies the value.
  void tabGoesThroughKeyDownThenMovesFocus_data() {
    QTest::addColumn<bool>("hookConsumes");
    QTest::newRow("decimal filter lets Tab through") << false;
    QTest::newRow("hook consumes Tab") << true;
  }
  // A KeyDown hook that returns true consumes Tab, so the focus stays and nothing is applied. The
  // decimal filter lets ch(9) through, so the focus moves and the move raises ApplyValue after the
  // KeyDown.
  void tabGoesThroughKeyDownThenMovesFocus() {
    QFETCH(bool, hookConsumes);
    bindApplyValue();
    if (hookConsumes) {
      field->setEventHook("KeyDown", [this](const QVariantList& args) {
        raised << "KeyDown " + args.value(0).toString();
        return QVariant(true);
      });
    } else {
      bindFilter(Filter::decimalDigits);
    }
    QTest::keyClick(field, Qt::Key_Tab);
    if (hookConsumes) {
      QCOMPARE(raised, (QStringList{"KeyDown " + ch(9)}));
      QVERIFY(field->hasFocus());
    } else {
      QCOMPARE(raised, (QStringList{"KeyDown " + ch(9), "ApplyValue"}));
      QVERIFY(other->hasFocus());
    }
  }

  void keyFilterDecidesWhatIsTyped_data() {
    QTest::addColumn<qint64>("filter");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    const qint64 dec = qint64(Filter::decimalDigits), hex = qint64(Filter::hexDigits);
    QTest::newRow("x rejected by decimal") << dec << int(Qt::Key_X) << "12";
    QTest::newRow("a rejected by decimal") << dec << int(Qt::Key_A) << "12";
    QTest::newRow("minus rejected") << dec << int(Qt::Key_Minus) << "12";
    QTest::newRow("blank rejected") << dec << int(Qt::Key_Space) << "12";
    QTest::newRow("digit typed") << dec << int(Qt::Key_7) << "127";
    QTest::newRow("Backspace edits") << dec << int(Qt::Key_Backspace) << "1";
    QTest::newRow("x typed in hex") << hex << int(Qt::Key_X) << "12x";
    QTest::newRow("g rejected by hex") << hex << int(Qt::Key_G) << "12";
  }
  // Exactly one entry shows that each key raises one KeyDown and no ApplyValue. The empty
  // keysReached shows that rejected keys are swallowed rather than passed to the parent.
  void keyFilterDecidesWhatIsTyped() {
    QFETCH(qint64, filter);
    QFETCH(int, key);
    QFETCH(QString, expected);
    bindApplyValue();
    bindFilter(Filter(filter));
    QTest::keyClicks(field, "12");
    QCOMPARE(field->text(), QStringLiteral("12"));
    raised.clear();

    QTest::keyClick(field, Qt::Key(key));

    QCOMPARE(field->text(), expected);
    QCOMPARE(raised.size(), 1);
    QVERIFY(raised.first().startsWith("KeyDown "));
    QVERIFY(window->keysReached.isEmpty());
  }

  // With no KeyDown hook, any printable character is typed, and Return still applies without
  // reaching the window.
  void unfilteredFieldTakesLettersButNotReturn() {
    bindApplyValue();
    QTest::keyClicks(field, "ab-");
    QCOMPARE(field->text(), QStringLiteral("ab-"));
    QVERIFY(raised.isEmpty());
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(raised, QStringList{"ApplyValue"});
    QCOMPARE(field->text(), QStringLiteral("ab-"));
    QVERIFY(!window->keysReached.contains(Qt::Key_Return));
  }

  // Return and the later focus move each apply; the second is not suppressed because the text is
  // unchanged.
  void returnThenFocusMoveAppliesTwice() {
    bindApplyValue();
    QTest::keyClicks(field, "9600");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::mouseClick(other, Qt::LeftButton);
    QVERIFY(other->hasFocus());
    QCOMPARE(raised, (QStringList{"ApplyValue", "ApplyValue"}));
  }

  // LostFocus is raised before ApplyValue on the same focus move.
  void focusLossRaisesLostFocusThenApplyValue() {
    QVERIFY(field->setEventHook("LostFocus", recorder("LostFocus")));
    bindApplyValue();
    other->setFocus(Qt::MouseFocusReason);
    QCOMPARE(raised, (QStringList{"LostFocus", "ApplyValue"}));
  }

  // When the LostFocus hook throws, the focus still moves but ApplyValue is not raised, and the
  // error is logged under the field's object name.
  void errorInLostFocusEndsTheFocusLoss() {
    testsupport::LogCapture log;
    field->setEventHook("LostFocus", [](const QVariantList&) -> QVariant { throw std::runtime_error("boom"); });
    bindApplyValue();
    other->setFocus(Qt::MouseFocusReason);
    QVERIFY(other->hasFocus());
    QVERIFY(raised.isEmpty());
    QVERIFY(log.contains("[TAVRI] txtField_LostFocus: boom"));
  }

  // A KeyDown hook that throws counts as a rejection, so the field stays empty.
  void failingKeyFilterConsumesTheKey() {
    testsupport::LogCapture log;
    field->setEventHook("KeyDown", [](const QVariantList&) -> QVariant { throw std::runtime_error("bad"); });
    QTest::keyClick(field, Qt::Key_X);
    QCOMPARE(field->text(), QString());
    QVERIFY(log.contains("[TAVRI] txtField_KeyDown: bad"));
  }

  // A dialog or another window taking over leaves the focus with the field;
  // only a move to another control applies.
  void anotherWindowTakingOverDoesNotApply() {
    // Another window taking activation removes focus from the field without raising anything. Once
    // the window is active again and the field has focus back, a real move to `other` raises
    // exactly one ApplyValue.
    bindApplyValue();
    QWidget popupWindow;
    popupWindow.show();
    popupWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&popupWindow));
    QVERIFY(!field->hasFocus());
    QVERIFY(raised.isEmpty());
    popupWindow.close();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    PATIENT_VERIFY(field->hasFocus());
    other->setFocus(Qt::MouseFocusReason);
    QCOMPARE(raised, QStringList{"ApplyValue"});
  }

  // Two typed characters plus one setText give three TextChange entries, so programmatic changes
  // raise the event too.
  void textChangeFollowsTypingAndSetText() {
    QVERIFY(field->setEventHook("TextChange", recorder("TextChange")));
    QTest::keyClicks(field, "12");
    field->setText("5");
    QCOMPARE(raised, (QStringList{"TextChange", "TextChange", "TextChange"}));
  }

  // Shortcuts type nothing and are the line edit's own; a paste is not
  // filtered, which is why the readers take any text.
  void shortcutsBypassTheKeyFilter() {
    // "zz" would be rejected key by key by the hex filter, yet Ctrl+V pastes it and Ctrl+A selects
    // it with nothing in `raised`: shortcuts never reach KeyDown.
    bindFilter(Filter::hexDigits);
    QGuiApplication::clipboard()->setText("zz");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("zz"));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(field->selectedText(), QStringLiteral("zz"));
    QVERIFY(raised.isEmpty());
  }

  // With no hooks bound, typing, Return and a focus move leave the text as typed, and Return still
  // does not reach the window.
  void unboundEventsAreNotRaised() {
    QTest::keyClicks(field, "1");
    QTest::keyClick(field, Qt::Key_Return);
    other->setFocus(Qt::MouseFocusReason);
    QCOMPARE(field->text(), QStringLiteral("1"));
    QVERIFY(window->keysReached.isEmpty());
  }
};

LUMAREX_TEST_MAIN(TestEnhanceTextField)
#include "tst_enhancetextfield.moc"
