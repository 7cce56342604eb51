/*
 * Tests LayoutHost, which builds a window's controls from a LayoutDescription of property blobs
 * and binds their events to methods of a handler object whose names join control and event, as in
 * btnGo_Action. Most tests build a Fixture, a Probe window plus a host, then drive the controls
 * and compare the lines Probe's handlers append to calls. The cases cover look-up by name and
 * index, window coordinates mapped into parents, tab pages, edge locks on resize, key-down
 * handlers that may consume edits, combo box Change events, what a screen reader is told, and how
 * a failing entry stops a build.
 */
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include "platform/Controls.h"
#include "platform/LayoutHost.h"
#include "testmain.h"
#include "UserInput.h"

// A small window with handlers named like the layout's bindings.
class Probe : public QWidget {
  Q_OBJECT
 public:
  // Each handler appends one line here; tests compare the list against the expected order of
  // events.
  QStringList calls;
  // Returned by txtArea_KeyDown: true consumes the key, so the text area does not edit.
  bool consumeKeys = false;
  // Q_INVOKABLE puts these methods in the meta-object, where the host can find and call them by
  // name.
  Q_INVOKABLE void btnGo_Action(QPushButton* sender) { calls << "btnGo " + sender->objectName(); }
  Q_INVOKABLE void btnPin_Action(QPushButton* sender) {
    // Controls of an array carry their position in the Index property; single controls such as
    // btnGo hold blob::kNoIndex there.
    calls << QStringLiteral("btnPin %1").arg(sender->property("Index").toLongLong());
  }
  Q_INVOKABLE void sldPin_ValueChanged(QSlider* sender) {
    calls << QStringLiteral("sldPin %1 = %2").arg(sender->property("Index").toLongLong()).arg(sender->value());
  }
  Q_INVOKABLE bool txtArea_KeyDown(QPlainTextEdit*, QString key) {
    calls << "key " + key;
    return consumeKeys;
  }
  Q_INVOKABLE void cbo_Change(QComboBox* sender) {
    calls << QStringLiteral("cbo %1 %2").arg(sender->currentIndex()).arg(sender->currentText());
  }
  // Records the caption of the page now chosen, so switching to value 1 gives "tab Two".
  Q_INVOKABLE void tabs_Change(TabPanel* sender) { calls << "tab " + sender->pageCaption(sender->value()); }
  Q_INVOKABLE void tick_Action(Timer*) { calls << "tick"; }
  // Only the number of lines is recorded, which is enough to show the signal's argument reached
  // the handler.
  Q_INVOKABLE void line_Changed(QObject*, QList<int> lines) {
    calls << QStringLiteral("lines %1").arg(lines.size());
  }
};

// A non-visual control with a signal that carries arguments.
class LineWatcher : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  // A control named line with event Changed is bound to Probe::line_Changed, which takes the same
  // QList<int>.
  void Changed(QList<int> lines);
};

// Lets ControlEntry be held in a QVariant, which QTest::addColumn and QFETCH need for the rows of
// failingBatchKeepsWhatWasCreated.
Q_DECLARE_METATYPE(ControlEntry)

namespace {

// A group box entry at the given window position; extra properties follow the four position ones,
// so callers can add a parent, page or caption.
ControlEntry group(const QString& name, int left, int top, int w, int h, QList<blob::NamedValue> extra = {}) {
  QList<blob::NamedValue> props{{"Left", left}, {"Top", top}, {"Width", w}, {"Height", h}};
  props += extra;
  return makeEntry({"GroupBox", name, props});
}

// The layout most tests use: a two-page tab panel, a group with a field on its first page, a
// button locked to the lower right edges, a text area and three rows of a control array on the
// second page, and a timer.
LayoutDescription sampleLayout() {
  LayoutDescription d;
  d.windowBlob = makeWindowBlob({{"Width", 400}, {"Height", 300}, {"MinimumWidth", 400},
                                 {"MinimumHeight", 300}, {"Title", "Probe"}, {"Resizeable", true}});
  // TabPanelIndex 1 puts a control on the page shown at Value 0 and 2 on the one shown at Value 1,
  // as pagesShowTheirControlsOnly checks.
  d.entries << makeEntry({"TabPanel", "tabs",
                          {{"Left", 10}, {"Top", 10}, {"Width", 380}, {"Height", 250},
                           {"TabDefinition", "One\nTwo"}, {"Value", 0}, {"LockRight", true}, {"LockBottom", true}},
                          {"Change"}})
            << group("grp", 40, 125, 200, 100, {{"InitialParent", "tabs"}, {"TabPanelIndex", 1}})
            << makeEntry({"TextField", "txtInGroup",
                          {{"Left", 225}, {"Top", 144}, {"Width", 10}, {"Height", 20}, {"InitialParent", "grp"},
                           {"TabPanelIndex", 1}, {"Text", "inside"}}})
            << makeEntry({"PushButton", "btnGo",
                          {{"Left", 300}, {"Top", 270}, {"Width", 80}, {"Height", 24}, {"Caption", "Go"},
                           {"LockLeft", false}, {"LockTop", false}, {"LockRight", true}, {"LockBottom", true}},
                          {"Action"}})
            << makeEntry({"TextArea", "txtArea",
                          {{"Left", 20}, {"Top", 60}, {"Width", 100}, {"Height", 40}, {"InitialParent", "tabs"},
                           {"TabPanelIndex", 2}},
                          {"KeyDown"}})
            << makeEntry({"Timer", "tick", {{"Mode", 0}, {"Period", 5}}, {"Action"}});
  // Each row i holds a group box, button and slider sharing index i; the children name their
  // parent as gpbRow$i, and their tops step by 40, so row 2's button sits at top 50+80=130.
  for (int i = 0; i < 3; ++i) {
    d.entries << makeEntry({"GroupBox", "gpbRow", {{"Left", 20}, {"Top", 40 + 40 * i}, {"Width", 150}, {"Height", 36},
                                                   {"InitialParent", "tabs"}, {"TabPanelIndex", 2}},
                            {}, i})
              << makeEntry({"PushButton", "btnPin", {{"Left", 30}, {"Top", 50 + 40 * i}, {"Width", 40}, {"Height", 20},
                                                     {"InitialParent", QStringLiteral("gpbRow$%1").arg(i)},
                                                     {"TabPanelIndex", 2}},
                              {"Action"}, i})
              << makeEntry({"Slider", "sldPin", {{"Left", 80}, {"Top", 50 + 40 * i}, {"Width", 60}, {"Height", 20},
                                                 {"InitialParent", QStringLiteral("gpbRow$%1").arg(i)},
                                                 {"TabPanelIndex", 2}, {"MaximumValue", 100}},
                              {"ValueChanged"}, i});
  }
  return d;
}

// One editable choice list with a Change handler.
LayoutDescription comboLayout() {
  LayoutDescription d;
  d.windowBlob = makeWindowBlob({{"Width", 200}, {"Height", 100}});
  // The rows come from InitialValue split at newlines; txtOther gives the focus somewhere to move
  // to.
  d.entries << makeEntry({"ComboBox", "cbo",
                          {{"Left", 10}, {"Top", 10}, {"Width", 120}, {"Height", 24},
                           {"InitialValue", "One\nTwo\nThree"}, {"SelectedRowIndex", 0}},
                          {"Change"}})
            << makeEntry({"TextField", "txtOther", {{"Left", 10}, {"Top", 50}, {"Width", 120}, {"Height", 24}}});
  return d;
}

// The probe window built from the layout. `refuseEdits`: the text area's
// handler consumes every key from the start, so the area is bound as one
// whose text only the program writes.
struct Fixture {
  Probe window;
  // window is declared before host, so it is built first and its address is already valid here;
  // host is destroyed before it.
  LayoutHost host{&window, &window};
  bool ok = false;
  // ok is true only when the window blob and every control were applied.
  explicit Fixture(const LayoutDescription& d = sampleLayout(), bool refuseEdits = false) {
    // Set before createControls, because binding asks the KeyDown handler then.
    window.consumeKeys = refuseEdits;
    ok = host.applyWindowBlob(d.windowBlob, &window) && host.createControls(d);
    // Binding asked the handler once whether it refuses every edit.
    window.calls.clear();
    window.show();
  }
};

}  // namespace

class TestLayoutHost : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void registryByNameAndElement() {
    Fixture f;
    QVERIFY2(f.ok, qPrintable(f.host.lastError()));
    // 15 is the six single entries plus three rows of three; 10 bindings are tabs Change, btnGo
    // Action, txtArea KeyDown, tick Action and the six events of the array rows.
    QCOMPARE(f.host.controlCount(), 15);
    QCOMPARE(f.host.bindingCount(), 10);
    QVERIFY(f.host.control<TabPanel>("tabs"));
    QVERIFY(!f.host.control<QPushButton>("tabs"));  // wrong kind gives nothing
    QVERIFY(!f.host.controlByName("nothere"));
    for (int i = 0; i < 3; ++i) {
      QPushButton* b = f.host.element<QPushButton>("btnPin", i);
      QVERIFY(b);
      QCOMPARE(b->property("Index").toLongLong(), qint64(i));
      // Each button's parent is the group box of the same index, named by its InitialParent
      // gpbRow$i.
      QCOMPARE(b->parentWidget(), f.host.element<QGroupBox>("gpbRow", i));
      QCOMPARE(f.host.element<QPushButton>("btnPin", i), b);  // same control on every look-up
    }
    // Index 7 was never created, so the look-up finds nothing rather than another element.
    QVERIFY(!f.host.controlByNameIndex("btnPin", 7));
    QCOMPARE(f.host.control<QPushButton>("btnGo")->property("Index").toLongLong(), blob::kNoIndex);
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Probe"));
  }

  // Positions are window coordinates whatever the parent.
  void windowCoordinatesMapIntoParents() {
    Fixture f;
    QVERIFY(f.ok);
    auto* field = f.host.control<QLineEdit>("txtInGroup");
    QCOMPARE(field->parentWidget(), f.host.control<QGroupBox>("grp"));
    // Left 225 and Top 144 land there in the window although the field's parent is grp, itself on
    // a tab page.
    QCOMPARE(field->mapTo(&f.window, QPoint(0, 0)), QPoint(225, 144));
    QCOMPARE(field->text(), QStringLiteral("inside"));
    QCOMPARE(f.host.element<QPushButton>("btnPin", 2)->mapTo(&f.window, QPoint(0, 0)), QPoint(30, 130));
  }

  void pagesShowTheirControlsOnly() {
    Fixture f;
    QVERIFY(f.ok);
    auto* tabs = f.host.control<TabPanel>("tabs");
    // Two pages from TabDefinition "One\nTwo".
    QCOMPARE(tabs->pageCount(), 2);
    // At Value 0 the page with grp and txtInGroup shows; txtArea, on the other page, stays hidden
    // until Value 1.
    QVERIFY(f.host.control<QLineEdit>("txtInGroup")->isVisible());
    QVERIFY(!f.host.control<QPlainTextEdit>("txtArea")->isVisible());
    tabs->setValue(1);
    QVERIFY(!f.host.control<QLineEdit>("txtInGroup")->isVisible());
    QVERIFY(f.host.control<QPlainTextEdit>("txtArea")->isVisible());
    QCOMPARE(f.window.calls, QStringList{"tab Two"});
  }

  void lockedControlsFollowTheEdges() {
    Fixture f;
    QVERIFY(f.ok);
    // The window grows by 100 each way. tabs, locked right and bottom, stretches from 380 by 250
    // to 480 by 350; btnGo, locked right and bottom only, moves from (300,270) to (400,370)
    // keeping its size; txtInGroup keeps its place.
    f.window.resize(500, 400);
    // Lets the resize be handled before geometries are read.
    QCoreApplication::processEvents();
    QCOMPARE(f.host.control<TabPanel>("tabs")->geometry(), QRect(10, 10, 480, 350));    // stretched
    QCOMPARE(f.host.control<QPushButton>("btnGo")->geometry(), QRect(400, 370, 80, 24));  // moved
    QCOMPARE(f.host.control<QLineEdit>("txtInGroup")->mapTo(&f.window, QPoint()), QPoint(225, 144));  // stays
  }

  void eventsReachNamedHandlers() {
    Fixture f;
    QVERIFY(f.ok);
    QTest::mouseClick(f.host.control<QPushButton>("btnGo"), Qt::LeftButton);
    // The array buttons live on the second page, so it must be shown before one can be clicked;
    // the switch also records "tab Two".
    f.host.control<TabPanel>("tabs")->setValue(1);
    QTest::mouseClick(f.host.element<QPushButton>("btnPin", 2), Qt::LeftButton);
    // Setting the value from code also fires ValueChanged, recorded with index 1 and value 42.
    f.host.element<QSlider>("sldPin", 1)->setValue(42);
    QCOMPARE(f.window.calls, (QStringList{"btnGo btnGo", "tab Two", "btnPin 2", "sldPin 1 = 42"}));
  }

  void keyDownAnswerConsumesTheKey() {
    Fixture f;
    QVERIFY(f.ok);
    // txtArea sits on the second page and must be visible to take the focus.
    f.host.control<TabPanel>("tabs")->setValue(1);
    auto* area = f.host.control<QPlainTextEdit>("txtArea");
    area->setFocus();
    f.window.consumeKeys = true;
    QTest::keyClick(area, Qt::Key_A);
    // The consumed A leaves the text empty although the handler was asked about it as "key a".
    QCOMPARE(area->toPlainText(), QString());
    f.window.consumeKeys = false;
    QTest::keyClick(area, Qt::Key_B);
    QCOMPARE(area->toPlainText(), QStringLiteral("b"));
    QVERIFY(f.window.calls.contains("key a") && f.window.calls.contains("key b"));
  }

  // A handler that consumes keys is asked about every key that can edit, the
  // shortcuts that edit without typing included, and about the edits that
  // need no key: what it consumes changes nothing; what it lets through edits
  // as usual.
  void keyDownHandlerDecidesEveryEdit_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("consume");
    QTest::addColumn<QString>("edited");
    const QStringList edits{"Ctrl+V", "Shift+Insert", "Ctrl+Z", "Ctrl+X", "drop", "input method"};
    // The text expected when each edit of the same position is let through; Ctrl+Z gives "kept"
    // because setPlainText clears the undo history, so only the appended "+" can be undone.
    const QStringList results{"kept+zz", "kept+zz", "kept", "", "zzkept+", "kept+zz"};
    for (int i = 0; i < edits.size(); ++i) {
      // A consumed edit leaves the text as set up, "kept+".
      QTest::addRow("%s, consumed", qPrintable(edits[i])) << edits[i] << true << "kept+";
      QTest::addRow("%s, let through", qPrintable(edits[i])) << edits[i] << false << results[i];
    }
  }
  void keyDownHandlerDecidesEveryEdit() {
    QFETCH(QString, edit);
    QFETCH(bool, consume);
    QFETCH(QString, edited);
    Fixture f;
    QVERIFY(f.ok);
    f.host.control<TabPanel>("tabs")->setValue(1);
    auto* area = f.host.control<QPlainTextEdit>("txtArea");
    area->setPlainText("kept");
    QTextCursor end(area->document());
    end.movePosition(QTextCursor::End);
    // Unlike setPlainText, a cursor insert goes on the undo stack, which the Ctrl+Z row needs.
    end.insertText("+");  // an undoable append, as a log view gets them
    area->moveCursor(QTextCursor::End);
    area->setFocus();
    f.window.consumeKeys = consume;
    // Drops the call from switching pages, so the later check shows the handler was asked during
    // the edit itself.
    f.window.calls.clear();
    testsupport::edit(area, edit, "zz");
    QCOMPARE(area->toPlainText(), edited);
    QVERIFY(!f.window.calls.isEmpty());  // the handler was asked
  }

  // A text area whose handler refuses every edit when it is bound is
  // read-only for good: its context menu offers copying, not editing; one
  // whose handler lets edits in offers them.
  void contextMenuOffersEditsOnlyWhereTextGoesIn_data() {
    QTest::addColumn<bool>("refuseEdits");
    QTest::newRow("every edit refused") << true;
    QTest::newRow("edits let in") << false;
  }
  void contextMenuOffersEditsOnlyWhereTextGoesIn() {
    QFETCH(bool, refuseEdits);
    // refuseEdits decides what the handler answers when binding asks it.
    Fixture f(sampleLayout(), refuseEdits);
    QVERIFY(f.ok);
    f.host.control<TabPanel>("tabs")->setValue(1);
    auto* area = f.host.control<QPlainTextEdit>("txtArea");
    area->setPlainText("kept");
    area->selectAll();
    const QStringList offered = testsupport::contextMenuCommands(area);
    QVERIFY2(offered.contains("Copy"), qPrintable(offered.join('|')));
    if (refuseEdits) {
      for (const char* e : {"Undo", "Redo", "Cut", "Paste", "Delete"})
        QVERIFY2(!offered.contains(QLatin1String(e)), qPrintable(offered.join('|')));
      // Refused at binding, the area is read-only itself, not only through its handler.
      QVERIFY(area->isReadOnly());
    } else {
      QVERIFY2(offered.contains("Paste") && offered.contains("Cut"), qPrintable(offered.join('|')));
    }
  }

  // Change follows the selected row and the text: once per change, however
  // the change is made, and not at all when nothing changes.
  void comboChangeFollowsRowAndText() {
    Fixture f(comboLayout());
    QVERIFY2(f.ok, qPrintable(f.host.lastError()));
    auto* combo = f.host.control<QComboBox>("cbo");
    // Trace: the edited text "---" keeps row 0 and gives "cbo 0 ---"; choosing row 0 again brings
    // "One" back and gives "cbo 0 One"; the repeat changes nothing; row 2 gives "cbo 2 Three";
    // picking the row already shown adds nothing.
    combo->setEditText("---");
    combo->setCurrentIndex(0);  // same row, its text back
    combo->setCurrentIndex(0);  // nothing changes
    combo->setCurrentIndex(2);
    QVERIFY(testsupport::pickRow(combo, 2));  // the shown row again
    QCOMPARE(f.window.calls, (QStringList{"cbo 0 ---", "cbo 0 One", "cbo 2 Three"}));
  }

  // A typed text stands once it is entered only when it names a row: that
  // row is chosen; any other text gives way to the chosen row's text.
  void typedComboTextNamesARowOrGivesWay_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no row, Return") << "zz" << true << 1 << "Two";
    QTest::newRow("no row, focus moves on") << "zz" << false << 1 << "Two";
    QTest::newRow("a row, Return") << "Three" << true << 2 << "Three";
    QTest::newRow("a row in other case, focus moves on") << "three" << false << 2 << "Three";
  }
  void typedComboTextNamesARowOrGivesWay() {
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(int, row);
    QFETCH(QString, shown);
    Fixture f(comboLayout());
    QVERIFY(f.ok);
    auto* combo = f.host.control<QComboBox>("cbo");
    // Without a completer the typed "zz" or "three" stays exactly as typed, which the next compare
    // checks.
    combo->setCompleter(nullptr);
    combo->setCurrentIndex(1);
    // The window must be active for the later focus move to give the combo box a focus-out.
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    combo->setFocus();
    // Selecting all makes the typed text replace "Two" instead of adding to it.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, typed);
    QCOMPARE(combo->currentText(), typed);
    // Either way the text is entered: "zz" names no row and gives way to row 1, "Two"; "three"
    // matches "Three" in another case and chooses row 2.
    if (byReturn) QTest::keyClick(combo, Qt::Key_Return);
    else f.host.control<QLineEdit>("txtOther")->setFocus(Qt::TabFocusReason);
    QCOMPARE(combo->currentIndex(), row);
    QCOMPARE(combo->currentText(), shown);
    QCOMPARE(f.window.calls.last(), QStringLiteral("cbo %1 %2").arg(row).arg(shown));
  }

  void signalsWithArgumentsReachHandlers() {
    // Registers a factory for a kind the host does not know by itself; the factory ignores its
    // arguments.
    LayoutHost::registerKind("LineWatcher", "LineWatcher",
                             [](QWidget*, QObject*) -> QObject* { return new LineWatcher; });
    LayoutDescription d;
    d.windowBlob = makeWindowBlob({{"Width", 100}, {"Height", 100}});
    ControlEntry e;
    e.kind = "LineWatcher";
    e.name = "line";
    e.events = {"Changed"};
    // The single-shot timer (Mode 1, Period 1) gives a later event to wait for; once its tick is
    // recorded, the Changed call made before it is checked too.
    d.entries << e << makeEntry({"Timer", "tick", {{"Mode", 1}, {"Period", 1}}, {"Action"}});
    Fixture f(d);
    QVERIFY2(f.ok, qPrintable(f.host.lastError()));
    auto* watcher = qobject_cast<LineWatcher*>(f.host.controlByName("line"));
    QVERIFY(watcher);
    Q_EMIT watcher->Changed({4, 5});
    PATIENT_VERIFY(f.window.calls.contains("tick"));
    QVERIFY(f.window.calls.contains("lines 2"));
    // After firing once, the timer reads back as switched off.
    QCOMPARE(f.host.control<Timer>("tick")->Mode(), qint64(Timer::ModeOff));  // single shot switched off
    delete watcher;
  }

  // A control laid over a group box (beside it, not in it) reads to a
  // screen reader as it reads inside the group: the same name, which Qt
  // takes from the group's title for a control without a caption of its
  // own, and the same role.
  void aControlOverAGroupReadsAsInsideIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<blob::NamedValue>>("props");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("name");
    using Props = QList<blob::NamedValue>;
    QTest::newRow("text field") << "TextField" << Props{} << QStringList{} << "Bridge";
    QTest::newRow("text area") << "TextArea" << Props{} << QStringList{} << "Bridge";
    // Its handler refuses every edit: text only the program writes.
    QTest::newRow("program's text area") << "TextArea" << Props{} << QStringList{"KeyDown"} << "Bridge";
    QTest::newRow("empty combo box") << "ComboBox" << Props{} << QStringList{} << "Bridge";
    QTest::newRow("combo box with rows")
        << "ComboBox" << Props{{"InitialValue", "8\n9"}, {"SelectedRowIndex", 0}} << QStringList{} << "8";
    QTest::newRow("slider") << "Slider" << Props{} << QStringList{} << "Bridge";
    QTest::newRow("canvas") << "Canvas" << Props{} << QStringList{} << "Bridge";
    QTest::newRow("tab panel") << "TabPanel" << Props{{"TabDefinition", "One"}} << QStringList{} << "Bridge";
    QTest::newRow("list box") << "Listbox" << Props{} << QStringList{} << "";
    QTest::newRow("push button") << "PushButton" << Props{{"Caption", "Send"}} << QStringList{} << "Send";
    QTest::newRow("radio button") << "RadioButton" << Props{{"Caption", "None"}} << QStringList{} << "None";
    QTest::newRow("check box") << "CheckBox" << Props{{"Caption", "Repeat"}} << QStringList{} << "Repeat";
    QTest::newRow("label") << "Label" << Props{{"Text", "Line Endings:"}} << QStringList{} << "Line Endings:";
    // Qt reads a group box inside another by the outer one's title.
    QTest::newRow("smaller group box") << "GroupBox" << Props{{"Caption", "Inner"}} << QStringList{} << "Bridge";
  }
  void aControlOverAGroupReadsAsInsideIt() {
    QFETCH(QString, kind);
    QFETCH(QList<blob::NamedValue>, props);
    QFETCH(QStringList, events);
    QFETCH(QString, name);
    // Builds a group with a control of the row's kind either inside it (InitialParent grp) or laid
    // over it at the same place, and returns "name, role N" or an error text, so any failure shows
    // in the compare.
    auto reading = [&](bool inside) {
      LayoutDescription d;
      d.windowBlob = makeWindowBlob({{"Width", 300}, {"Height", 200}});
      QList<blob::NamedValue> control{{"Left", 30}, {"Top", 40}, {"Width", 120}, {"Height", 60}};
      if (inside) control << blob::NamedValue{"InitialParent", "grp"};
      d.entries << group("grp", 10, 10, 280, 180, {{"Caption", "Bridge"}})
                << makeEntry({kind, "txtArea", control + props, events});
      // With a KeyDown binding, consumeKeys is true when binding asks, so the area is bound as one
      // whose text only the program writes.
      Fixture f(d, !events.isEmpty());
      if (!f.ok) return QStringLiteral("not built: ") + f.host.lastError();
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.host.controlByName("txtArea"));
      return a ? QStringLiteral("%1, role %2").arg(a->text(QAccessible::Name)).arg(int(a->role()))
               : QStringLiteral("no interface");
    };
    const QString inside = reading(true);
    // section keeps what comes before ", role": the accessible name alone.
    QCOMPARE(inside.section(QStringLiteral(", role"), 0, 0), name);
    // The whole reading is compared, so the role must match as well as the name.
    QCOMPARE(reading(false), inside);
  }

  // A failing entry ends the run: everything before it exists, nothing after,
  // and the error names it.
  void failingBatchKeepsWhatWasCreated_data() {
    QTest::addColumn<ControlEntry>("bad");
    ControlEntry unknownKind = makeEntry({"PushButton", "bad", {{"Left", 0}}});
    // The kind is changed after makeEntry so the blob itself stays well formed.
    unknownKind.kind = "Teapot";
    // Probe has no bad_Action for the Action binding to find.
    ControlEntry missingHandler = makeEntry({"PushButton", "bad", {{"Left", 0}}, {"Action"}});
    ControlEntry wrongLookup = makeEntry({"PushButton", "bad", {{"Left", 0}}});
    wrongLookup.lookupKind = "Slider";
    ControlEntry truncated = makeEntry({"PushButton", "bad", {{"Left", 0}}});
    // Dropping the last three bytes cuts the final value short.
    truncated.blob.chop(3);
    ControlEntry unknownProperty = makeEntry({"PushButton", "bad", {{"Left", 0}}});
    // Appended after a valid blob, so only the added property fails.
    unknownProperty.blob += "Colour \x01";
    ControlEntry missingParent = makeEntry({"PushButton", "bad", {{"InitialParent", "nowhere"}}});
    QTest::newRow("unknown kind") << unknownKind;
    QTest::newRow("no handler method") << missingHandler;
    QTest::newRow("wrong lookup kind") << wrongLookup;
    QTest::newRow("truncated blob") << truncated;
    QTest::newRow("unknown property") << unknownProperty;
    QTest::newRow("missing parent") << missingParent;
  }
  void failingBatchKeepsWhatWasCreated() {
    QFETCH(ControlEntry, bad);
    LayoutDescription d;
    d.windowBlob = makeWindowBlob({{"Width", 100}, {"Height", 100}});
    // Seventy labels with the bad entry at position 65, spread over three batches: labels before
    // it must exist and those after it must not.
    for (int i = 0; i < 70; ++i) {
      if (i == 65) d.entries << bad;
      else d.entries << makeEntry({"Label", QStringLiteral("lbl%1").arg(i), {{"Left", i}}});
    }
    QCOMPARE(d.batchCount(), 3);
    Fixture f(d);
    QVERIFY(!f.ok);
    QVERIFY2(f.host.lastError().contains("bad"), qPrintable(f.host.lastError()));  // names the failing entry
    QVERIFY(f.host.controlByName("lbl0"));
    QVERIFY(f.host.controlByName("lbl64"));  // third batch, before the failure
    QVERIFY(!f.host.controlByName("lbl66"));
    QVERIFY(!f.host.controlByName("lbl69"));
  }

  // A property the blob knows ("Has..." names are all read as switches) but
  // that no setter takes stops the build and is named, rather than being
  // dropped without a word.
  void propertyWithoutSetterStopsTheBuild() {
    LayoutDescription d;
    d.windowBlob = makeWindowBlob({{"Width", 100}, {"Height", 100}});
    // The name starts with Has, so the blob takes it as a boolean and decodes; the failure comes
    // when no setter takes it.
    d.entries << makeEntry({"PushButton", "btnOdd", {{"Left", 0}, {"HasSparkles", true}}});
    Fixture f(d);
    QVERIFY(!f.ok);
    QVERIFY2(f.host.lastError().contains("HasSparkles"), qPrintable(f.host.lastError()));
  }
};

LUMAREX_TEST_MAIN(TestLayoutHost)
#include "tst_layouthost.moc"
