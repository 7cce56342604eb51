/*
 * Checks the main window against its layout description: control and binding counts, the pin-row
 * arrays, each sampled control's geometry, parent, page, flags and text, how controls move as the
 * window grows, routing of pin-row events to per-array handlers, property order in the encoded
 * entries, input limits, Tab and Shift+Tab order on every page, and what a screen reader gets on
 * the UART page. kArrays pairs each pin-row array name with an accessor, tabOrderOfPage builds the
 * expected focus ring of each page, and find and controlNamed turn names such as "txtValueIO(2)"
 * into widgets. Two windows are built once, shared across data rows and freed in cleanupTestCase.
 */
#include "ConnectedWindow.h"
#include "UserInput.h"
#include "testmain.h"

#include <QAccessible>
#include <QScopedValueRollback>

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowLayout.h"

namespace {

using ArrayAccessor = QWidget* (*)(const MainWindow&, qint64);
// Expands an accessor name into its string paired with a lambda that calls that member, so each of
// the 19 arrays below is listed once.
#define ARRAY(name) {#name, [](const MainWindow& w, qint64 pin) -> QWidget* { return w.name(pin); }}
const QList<QPair<const char*, ArrayAccessor>> kArrays{
    ARRAY(gpbIOCtrl),        ARRAY(lblIOCtrlStatus),  ARRAY(btnSetHighIO),     ARRAY(btnSetLowIO),
    ARRAY(lblValueUnitsIO),  ARRAY(txtValueIO),       ARRAY(lblValueTitleIO),  ARRAY(btnUpdateValueIO),
    ARRAY(sldOutValueIO),    ARRAY(lblFreqTitleIO),   ARRAY(lblDutyTitleIO),   ARRAY(sldPWMDutyIO),
    ARRAY(sldPWMFreqIO),     ARRAY(lblPWMDutyUnitsIO), ARRAY(lblPWMFreqUnitsIO), ARRAY(txtPWMDutyIO),
    ARRAY(txtPWMFreqIO),     ARRAY(cboModeIO),        ARRAY(lblNameIO)};
#undef ARRAY

// A negative element looks up a single control by name; an element of 0 or more looks up that
// element of a named array. A missing or non-widget control gives null.
QWidget* find(const MainWindow& w, const QString& name, int element) {
  const QObject* o = element < 0 ? w.layoutHost().controlByName(name)
                                 : w.layoutHost().controlByNameIndex(name, element);
  // The const_cast only removes const so that the result can be used as a mutable QWidget*.
  return qobject_cast<QWidget*>(const_cast<QObject*>(o));
}

// Measured relative to the central widget, so rectangles match the design however deeply the
// control sits in pages and group boxes.
QRect windowRect(const MainWindow& w, QWidget* c) {
  return QRect(c->mapTo(w.centralWidget(), QPoint(0, 0)), c->size());
}

// Picks the visible text by widget kind, in this order; QAbstractButton covers push, radio and
// check buttons. Any other kind, such as a slider or a list view, gives an empty string.
QString shownText(QWidget* c) {
  if (auto* l = qobject_cast<QLabel*>(c)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(c)) return g->title();
  if (auto* e = qobject_cast<QLineEdit*>(c)) return e->text();
  if (auto* a = qobject_cast<QPlainTextEdit*>(c)) return a->toPlainText();
  if (auto* cb = qobject_cast<QComboBox*>(c)) return cb->currentText();
  return QString();
}


// The keyboard order of every control that takes the focus by Tab, as the
// design orders them, on each page of the tab panel; "name(i)" is element i
// of a pin-row array and "tabs" the tab panel's row of tabs. The window's own
// controls come first, then the page, and Tab goes round again to Exit.
QStringList tabOrderOfPage(int page) {
  // Every page starts with the five window-level stops. The data function wraps the last stop of a
  // page back to btnExit.
  QStringList order{"btnExit", "cboHostAdapterList", "btnConnDisconn", "btnRefresh", "tabs"};
  switch (page) {
    case 0:
      order << QStringList{"sldrRed", "sldrGreen", "sldrBlue", "btnCheckForFWUpdate", "btnReset", "btnBtldr"};
      break;
    case 1: {
      // Inside its group box row IO0 reaches its buttons before the value
      // and duty before frequency; the other rows the value first and
      // frequency before duty. Row IO0's group comes before its mode list,
      // the other rows' after theirs.
      const QStringList first{"btnSetHighIO", "btnSetLowIO", "txtValueIO", "btnUpdateValueIO", "sldOutValueIO",
                              "sldPWMDutyIO", "sldPWMFreqIO", "txtPWMDutyIO", "txtPWMFreqIO"};
      const QStringList others{"txtValueIO", "btnUpdateValueIO", "btnSetHighIO", "btnSetLowIO", "sldOutValueIO",
                               "sldPWMFreqIO", "sldPWMDutyIO", "txtPWMFreqIO", "txtPWMDutyIO"};
      // Page 1 thus has 5 + 10 + 4 × 10 = 55 stops: row IO0 lists its nine group controls and then
      // its mode list, and rows IO1 to IO4 list their mode list and then nine.
      for (const QString& n : first) order << n + "(0)";
      order << "cboModeIO(0)";
      for (int pin = 1; pin < 5; ++pin) {
        order << QStringLiteral("cboModeIO(%1)").arg(pin);
        for (const QString& n : others) order << QStringLiteral("%1(%2)").arg(n).arg(pin);
      }
      break;
    }
    case 2:
      order << QStringList{"btnActivateSPI", "cboSPIClockFreq", "rdoSPIMSBFirst", "cboSPIBitsPerTransfer",
                           "cboSPIMode", "cboSPITargetDevicePin", "cboSPITargetDevicePolarity", "csDelayPre",
                           "csDelayPost", "txtSPITransfer", "btnSPITransfer", "btnSPITransferClear",
                           "btnSPIClearLog", "btnSPISaveLog"};
      break;
    case 3:
      order << QStringList{"btnActivateI2C", "txtI2CClockFreqKHz", "rdoI2CPullUpsDisabled",
                           "txtI2CTargetDeviceAddress", "rdoAddress7bit", "btnI2CScan", "txtI2CBytesToRead",
                           "btnI2CReadBytes", "txtI2CWriteBytes", "chkI2CSendRepeatedStart", "btnI2CWriteBytes",
                           "txtI2CReadRegisterAddress", "txtI2CReadRegBytesToRead", "btnI2CReadRegister",
                           "btnI2CClearLog", "btnI2CSaveLog"};
      break;
    case 4:
      order << QStringList{"btnActivateUART", "txtUartBaudRate", "cboUARTDataBits", "cboUARTParity",
                           "cboUARTStopBits", "btnUARTStartStop", "txtUartTransmit", "btnUARTSend",
                           "rdoUartLineEndingNone", "btnUARTClearLog", "btnUARTSaveLog"};
      break;
  }
  return order;
}

QWidget* controlNamed(const MainWindow& w, const QString& name) {
  // "tabs" stands for the tab panel's own tab bar, which has no entry in the layout.
  if (name == QLatin1String("tabs")) return w.tabMain()->tabBar();
  const qsizetype open = name.indexOf('(');
  // For "txtValueIO(2)", open is 10, left(10) gives "txtValueIO", mid(11) gives "2)" and
  // chopped(1) gives "2".
  return open < 0 ? find(w, name, -1) : find(w, name.left(open), name.mid(open + 1).chopped(1).toInt());
}
}  // namespace

class TestMainWindowDesign : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void registryHoldsEveryControlAndBinding() {
    testsupport::LogCapture log;
    MainWindow w(false);
    QVERIFY2(!w.constructionFailed(), qPrintable(w.layoutHost().lastError()));
    QCOMPARE(w.layoutHost().controlCount(), 206);
    QCOMPARE(w.layoutHost().bindingCount(), 106);
    const LayoutDescription d = mainWindowLayout();
    QCOMPARE(d.batchCount(), 7);
    QCOMPARE(d.batch(6).size(), 26);
    // Design selections (the tab panel's page among them) are set before any
    // handler is bound, so building the window raises none.
    QVERIFY(!log.entries().join('\n').contains("tabMain.Change"));

    QCOMPARE(kArrays.size(), 19);
    for (const auto& [name, accessor] : kArrays) {
      for (qint64 pin = 0; pin < 5; ++pin) {
        QWidget* e = accessor(w, pin);
        QVERIFY2(e, name);
        QCOMPARE(e->property("Index").toLongLong(), pin);
        QCOMPARE(accessor(w, pin), e);
        // Only the group box, the mode list and the name label stand outside the row's group box;
        // the other 16 arrays are its children.
        if (QString::fromLatin1(name) != "gpbIOCtrl" && QString::fromLatin1(name) != "cboModeIO" &&
            QString::fromLatin1(name) != "lblNameIO")
          QCOMPARE(e->parentWidget(), w.gpbIOCtrl(pin));
      }
    }
    // Every other visible control carries the lowest 32-bit index.
    int singles = 0;
    for (QObject* o : w.layoutHost().controls()) {
      // Only widgets that controlByName resolves by their name alone are counted and checked.
      if (!qobject_cast<QWidget*>(o) || !w.layoutHost().controlByName(o->objectName())) continue;
      QCOMPARE(o->property("Index").toLongLong(), -2147483648LL);
      ++singles;
    }
    QCOMPARE(singles, 111 - 4);
    QCOMPARE(w.COMPort().property("Baud").toLongLong(), 115200);
    QCOMPARE(w.COMPort().property("DTR").toBool(), false);
    QCOMPARE(w.pollTimer()->Period(), 20);
    QCOMPARE(w.disconnectTimer()->Period(), 100);
    QVERIFY(!w.pollTimer()->isActive() && !w.disconnectTimer()->isActive());
    QVERIFY(w.tavriCDN()->allowCertificateValidation());
  }

  void controlsStandAsDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("element");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");
    // The page column is 0 for controls outside the tab panel and 1 to 5 for its pages.
    auto row = [](const char* tag, const char* name, int element, QRect r, int page, const char* parent,
                  bool enabled, bool visible, const char* text) {
      QTest::newRow(tag) << QString(name) << element << r << page << QString(parent) << enabled << visible
                         << QString(text);
    };
    row("exit", "btnExit", -1, {528, 665, 80, 28}, 0, "", true, true, "Exit");
    row("footer", "lblModeFooter", -1, {23, 669, 142, 20}, 0, "", true, true, "Mode : Disconnected");
    row("connect", "btnConnDisconn", -1, {412, 21, 104, 28}, 0, "", false, true, "Connect");
    row("switch dap", "btnSwitchDap", -1, {367, 220, 130, 28}, 1, "tabMain", false, false, "Switch to DAPLink");
    row("cmd version", "lblCMDVer", -1, {208, 192, 33, 20}, 1, "GroupBox2", true, true, "CMD:");
    row("io4 box", "gpbIOCtrl", 4, {230, 540, 375, 100}, 2, "tabMain", true, true, "");
    row("io4 freq", "sldPWMFreqIO", 4, {320, 561, 175, 24}, 2, "gpbIOCtrl$4", true, false, "");
    row("io2 status", "lblIOCtrlStatus", 2, {250, 360, 335, 20}, 2, "gpbIOCtrl$2", true, true,
        "This channel is currently unassigned.");
    row("io1 mode", "cboModeIO", 1, {110, 248, 100, 24}, 2, "tabMain", true, true, "----");
    row("io3 name", "lblNameIO", 3, {50, 465, 40, 30}, 2, "tabMain", true, true, "IO3");
    row("spi settings", "gpbSPISettings", -1, {40, 125, 560, 150}, 3, "tabMain", false, true, "SPI Settings");
    row("spi delay", "csDelayPre", -1, {372, 299, 60, 22}, 3, "gpbSPITargetDevice", true, true, "0");
    row("spi msb", "rdoSPIMSBFirst", -1, {225, 180, 100, 20}, 3, "gpbSPISettings", true, true, "MSB-First");
    row("i2c log", "lstI2CTransactionLog", -1, {40, 504, 560, 102}, 4, "tabMain", true, true, "");
    row("i2c clock", "txtI2CClockFreqKHz", -1, {225, 144, 80, 28}, 4, "gpbI2CSettings", true, true, "400");
    row("i2c register", "btnI2CReadRegister", -1, {60, 465, 245, 28}, 4, "gpbI2CReadRegister", true, true,
        "Read Register 0x00");
    row("uart traffic", "txtUartTraffic", -1, {60, 344, 520, 196}, 5, "tabMain", true, true, "");
    row("uart crlf", "rdoUartLineEndingRN", -1, {515, 586, 65, 20}, 5, "gpbUartBridge", true, true, "\\r\\n");
    row("uart save", "btnUARTSaveLog", -1, {506, 618, 85, 28}, 5, "tabMain", true, true, "Save Log...");
  }
  void controlsStandAsDesigned() {
    QFETCH(QString, name);
    QFETCH(int, element);
    QFETCH(QRect, rect);
    QFETCH(int, page);
    QFETCH(QString, parent);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    QFETCH(QString, text);
    MainWindow w(false);
    QWidget* c = find(w, name, element);
    QVERIFY(c);
    QCOMPARE(windowRect(w, c), rect);
    QWidget* expectedParent = w.centralWidget();
    // "tabMain" means the tab page itself, hence page - 1. A "$" parent such as "gpbIOCtrl$4"
    // names element 4 of the IO group array, and any other name is a single control.
    if (parent == "tabMain") expectedParent = w.tabMain()->page(page - 1);
    else if (parent.contains('$')) expectedParent = w.gpbIOCtrl(parent.section('$', 1).toInt());
    else if (!parent.isEmpty()) expectedParent = find(w, parent, -1);
    QCOMPARE(c->parentWidget(), expectedParent);
    // Only the expected page may contain the control. For page 0, i == -1 never matches, so no
    // page may contain it.
    for (int i = 0; i < w.tabMain()->pageCount(); ++i)
      QCOMPARE(w.tabMain()->page(i)->isAncestorOf(c), i == page - 1);
    // Its own flag; a disabled group box makes it unusable all the same.
    QCOMPARE(!c->testAttribute(Qt::WA_ForceDisabled), enabled);
    // The enabled state also depends on the parent: "spi delay" is enabled itself, yet it is
    // usable only if gpbSPITargetDevice is enabled.
    QCOMPARE(c->isEnabled(), enabled && expectedParent->isEnabled());
    QCOMPARE(!c->isHidden(), visible);
    QCOMPARE(shownText(c), text);
  }

  void lockedControlsFollowTheGrowingWindow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("element");
    QTest::addColumn<QRect>("grown");
    QTest::newRow("tab panel stretches") << "tabMain" << -1 << QRect(20, 60, 700, 700);
    QTest::newRow("exit follows the corner") << "btnExit" << -1 << QRect(628, 765, 80, 28);
    QTest::newRow("footer stays bottom-left") << "lblModeFooter" << -1 << QRect(23, 769, 142, 20);
    QTest::newRow("refresh stays") << "btnRefresh" << -1 << QRect(516, 21, 104, 28);
    QTest::newRow("spi log grows") << "txtSPITransactionLog" << -1 << QRect(40, 500, 660, 202);
    QTest::newRow("spi save widens") << "btnSPISaveLog" << -1 << QRect(496, 718, 185, 28);
    QTest::newRow("spi clear moves down") << "btnSPIClearLog" << -1 << QRect(402, 718, 85, 28);
    QTest::newRow("spi transfer stays") << "txtSPITransfer" << -1 << QRect(60, 364, 520, 80);
    QTest::newRow("i2c write widens") << "gpbI2CWrite" << -1 << QRect(320, 292, 380, 206);
    QTest::newRow("uart group stays") << "gpbUartBridge" << -1 << QRect(40, 317, 560, 294);
    QTest::newRow("io box widens") << "gpbIOCtrl" << 2 << QRect(230, 320, 475, 100);
    QTest::newRow("io field follows right") << "txtValueIO" << 2 << QRect(610, 360, 50, 28);
    QTest::newRow("io status stays in its row") << "lblIOCtrlStatus" << 2 << QRect(250, 360, 435, 20);
  }
  void lockedControlsFollowTheGrowingWindow() {
    QFETCH(QString, name);
    QFETCH(int, element);
    QFETCH(QRect, grown);
    MainWindow w(false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.centralWidget()->size(), QSize(640, 700));
    // The window cannot become smaller than its design.
    w.resize(w.width() - 50, w.height() - 50);
    PATIENT_COMPARE(w.centralWidget()->size(), QSize(640, 700));
    w.resize(w.width() + 100, w.height() + 100);
    // Growing by 100 pixels each way moves or stretches the locked controls by that amount; for
    // example, Exit moves from (528, 665) to (628, 765).
    PATIENT_COMPARE(w.centralWidget()->size(), QSize(740, 800));
    QCOMPARE(windowRect(w, find(w, name, element)), grown);
  }

  void pinRowEventsReachTheirArrayHandler_data() {
    QTest::addColumn<int>("pin");
    QTest::newRow("IO0") << 0;
    QTest::newRow("IO3") << 3;
    QTest::newRow("IO4") << 4;
  }
  void pinRowEventsReachTheirArrayHandler() {
    QFETCH(int, pin);
    testsupport::ConnectedWindow rig;
    QVERIFY(rig.connected());
    MainWindow& w = rig.window;
    // Page 1 is the IO page, which holds the pin rows.
    w.tabMain()->setValue(1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPushButton* high = w.btnSetHighIO(pin);
    high->show();  // the design hides it until the pin is an output
    // One handler per array; each acted on the pin of the element pressed.
    QTest::mouseClick(high, Qt::LeftButton);
    // The click and the slider change each queue exactly one command, naming the pin of the
    // element that was used. The fields then show the resulting values.
    QCOMPARE(rig.takeQueued(), QStringList{QStringLiteral("IO%1 VALUE HIGH").arg(pin)});
    w.sldPWMDutyIO(pin)->setValue(500);
    QCOMPARE(rig.takeQueued(), QStringList{QStringLiteral("IO%1 VALUE 500").arg(pin)});
    QCOMPARE(w.txtValueIO(pin)->text(), QStringLiteral("1"));
    QCOMPARE(w.txtPWMDutyIO(pin)->text(), QStringLiteral("500"));
  }

  void textStandsLastExceptInTheFourDelayBlobs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("before");  // the entry right before Text
    QTest::newRow("footer") << "lblModeFooter" << "Width";
    QTest::newRow("i2c field") << "txtI2CBytesToRead" << "Width";
    QTest::newRow("delay field") << "csDelayPre" << "TabStop";
    QTest::newRow("delay label") << "lblSPITargetDeviceDelayPost" << "TabStop";
  }
  void textStandsLastExceptInTheFourDelayBlobs() {
    QFETCH(QString, name);
    QFETCH(QString, before);
    // Reads the raw layout entries rather than the widgets, because only the encoded blob keeps
    // its properties in their stored order.
    for (const ControlEntry& e : mainWindowLayout().entries) {
      if (e.name != name) continue;
      const auto props = blob::decode(e.lookup(), e.blob);
      QVERIFY(props);
      QCOMPARE(props->at(0).name, QStringLiteral("Name"));
      QCOMPARE(props->at(1).name, QStringLiteral("Index"));
      QStringList names;
      for (const blob::Property& p : *props) names << p.name;
      // The property that comes just before Text is compared; it shows where Text sits in the
      // stored order.
      QCOMPARE(names.at(names.indexOf("Text") - 1), before);
      // Stops at the first entry with that name; if no entry matches, the loop ends and the test
      // fails below.
      return;
    }
    QFAIL("no such entry");
  }

  void entryFieldsKeepTheirMasksAndLimits() {
    MainWindow w(false);
    // Page 2 is the SPI page; its target-device group is enabled so that the delay field takes
    // typing.
    w.tabMain()->setValue(2);
    w.gpbSPITargetDevice()->setEnabled(true);
    w.gpbI2CSettings()->setEnabled(true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    enhanceTextField* delay = w.csDelayPre();
    delay->selectAll();  // an emptied delay reads "0" at once; typing replaces it
    // Letters are dropped and the field stops at five digits, so "12a34567" leaves "12345".
    QTest::keyClicks(delay, "12a34567");
    QCOMPARE(delay->text(), QStringLiteral("12345"));
    w.tabMain()->setValue(3);
    enhanceTextField* clock = w.txtI2CClockFreqKHz();
    clock->clear();
    // The clock field holds four characters, so "34000" becomes "3400".
    QTest::keyClicks(clock, "34000");
    QCOMPARE(clock->text(), QStringLiteral("3400"));
    // The other fields take text of any length.
    w.txtUartTransmit()->setText(QString(300, 'x'));
    QCOMPARE(w.txtUartTransmit()->text().size(), 300);
  }

  void tabKeyWalksTheSpiPageInDesignOrder() {
    MainWindow w(false);
    // These groups are enabled so that their controls count in the enabled check below.
    for (QGroupBox* g : {w.gpbSPISettings(), w.gpbSPITargetDevice(), w.gpbSPITransfer()}) g->setEnabled(true);
    QWidget* page = w.tabMain()->page(2);
    QStringList order;
    QWidget* start = w.btnActivateSPI();
    // Walks at most 40 steps of the focus chain from the Activate button. It keeps named, enabled,
    // Tab-focusable widgets on the SPI page and stops before the chain returns to the start.
    for (QWidget* x = start; order.size() < 40; x = x->nextInFocusChain()) {
      if (page->isAncestorOf(x) && (x->focusPolicy() & Qt::TabFocus) && x->isEnabled() && !x->objectName().isEmpty())
        order << x->objectName();
      if (x->nextInFocusChain() == start) break;
    }
    // The chain lists both radio buttons of a pair; the Tab key itself stops
    // only at the checked one.
    const QStringList expected{"btnActivateSPI", "cboSPIClockFreq", "rdoSPIMSBFirst", "rdoSPILSBFirst",
                               "cboSPIBitsPerTransfer", "cboSPIMode", "cboSPITargetDevicePin",
                               "cboSPITargetDevicePolarity", "csDelayPre", "csDelayPost", "txtSPITransfer",
                               "btnSPITransfer", "btnSPITransferClear", "btnSPIClearLog", "btnSPISaveLog"};
    QCOMPARE(order, expected);
  }

  void tabChangeLogsThePageCaption() {
    MainWindow w(false);
    testsupport::LogCapture log;
    w.tabMain()->setValue(3);
    QCOMPARE(log.entries(), QStringList{"[TAVRI] tabMain.Change: ActiveTab = I2C"});
  }

  // Tab and Shift+Tab from every control that can hold the keyboard focus,
  // with every group open and every pin-row widget shown (each pin mode
  // shows a part of them, in this same order). A radio button pair is one
  // stop, at its checked button; from the unchecked one the keys go on as
  // from the pair. The logs and the traffic view take the focus only by a
  // click, and the keys go on from their place in the design.
  void tabKeysFollowTheDesignOrder_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");
    auto row = [](int page, const QString& control, const QString& next, const QString& previous) {
      QTest::addRow("page %d %s", page, qPrintable(control)) << page << control << next << previous;
    };
    // Pages here are 0-based tab indexes. Each stop's next is the following entry and its previous
    // the one before, wrapping round: on page 2, btnSPISaveLog's next is btnExit and btnExit's
    // previous is btnSPISaveLog.
    for (int page = 0; page < 5; ++page) {
      const QStringList order = tabOrderOfPage(page);
      for (qsizetype i = 0; i < order.size(); ++i)
        row(page, order[i], order[(i + 1) % order.size()], order[(i + order.size() - 1) % order.size()]);
    }
    // Extra rows for stops outside the ring: the unchecked button of each radio pair, and the logs
    // and traffic view that take the focus only by a click.
    row(2, "rdoSPILSBFirst", "cboSPIBitsPerTransfer", "cboSPIClockFreq");
    row(3, "rdoI2CPullUpsEnabled", "txtI2CTargetDeviceAddress", "txtI2CClockFreqKHz");
    row(3, "rdoAddress8bit", "btnI2CScan", "txtI2CTargetDeviceAddress");
    row(4, "rdoUartLineEndingRN", "btnUARTClearLog", "btnUARTSend");
    row(2, "txtSPITransactionLog", "btnSPIClearLog", "btnSPITransferClear");
    row(3, "lstI2CTransactionLog", "btnI2CClearLog", "btnI2CReadRegister");
    row(4, "txtUartTraffic", "txtUartTransmit", "btnUARTStartStop");
  }
  void tabKeysFollowTheDesignOrder() {
    QFETCH(int, page);
    QFETCH(QString, control);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    // Built on the first row and kept in tabWindow_. Buttons and groups are enabled and pin-row
    // children shown so that every expected stop can take the focus.
    if (!tabWindow_) {
      // One window serves every row.
      tabWindow_ = std::make_unique<MainWindow>(false);
      MainWindow& w = *tabWindow_;
      for (QPushButton* b : {w.btnConnDisconn(), w.btnCheckForFWUpdate(), w.btnReset(), w.btnBtldr()})
        b->setEnabled(true);
      for (QGroupBox* g : w.findChildren<QGroupBox*>()) g->setEnabled(true);
      // With a target the I2C transfer groups stay open when the address
      // field gives up the focus.
      w.txtI2CTargetDeviceAddress()->setText("0x50");
      for (int pin = 0; pin < 5; ++pin)
        for (QWidget* c : w.gpbIOCtrl(pin)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) c->show();
      w.show();
    }
    MainWindow& w = *tabWindow_;
    // Each row selects its own page, because the shared window may still show the page of the
    // previous row.
    w.tabMain()->setValue(page);
    QWidget* from = controlNamed(w, control);
    QVERIFY2(from, qPrintable(control));
    // An empty string from tabsLeave means both keys reached the expected neighbours.
    QCOMPARE(testsupport::tabsLeave(from, controlNamed(w, next), controlNamed(w, previous)), QString());
  }

  // The UART page as a screen reader finds it: each control's name and
  // role. A control in a group box without a caption of its own is named
  // after the group; the traffic view lies over its group, not in it, and
  // is named after it all the same.
  void uartPageReadsByNameAndRole_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    auto row = [](const char* control, const char* name, QAccessible::Role role) {
      QTest::newRow(control) << control << name << int(role);
    };
    row("btnActivateUART", "Activate UART Mode", QAccessible::Button);
    row("gpbUARTSettings", "UART Settings", QAccessible::Grouping);
    row("txtUartBaudRate", "UART Settings", QAccessible::EditableText);
    row("cboUARTDataBits", "UART Settings", QAccessible::ComboBox);
    row("cboUARTParity", "UART Settings", QAccessible::ComboBox);
    row("cboUARTStopBits", "UART Settings", QAccessible::ComboBox);
    row("lblUartBaudRate", "Baudrate:", QAccessible::StaticText);
    row("lblUartBaudUnits", "baud", QAccessible::StaticText);
    row("lblUartDataBits", "Data Bits:", QAccessible::StaticText);
    row("lblUartParity", "Parity:", QAccessible::StaticText);
    row("lblUartStopBits", "Stop Bits:", QAccessible::StaticText);
    row("btnUARTStartStop", "Start UART Bridge", QAccessible::Button);
    row("gpbUartBridge", "UART Bridge", QAccessible::Grouping);
    row("txtUartTraffic", "UART Bridge", QAccessible::EditableText);
    row("txtUartTransmit", "UART Bridge", QAccessible::EditableText);
    row("btnUARTSend", "Send", QAccessible::Button);
    row("lblUartLineEndings", "Line Endings:", QAccessible::StaticText);
    row("rdoUartLineEndingNone", "None", QAccessible::RadioButton);
    row("rdoUartLineEndingN", "\\n", QAccessible::RadioButton);
    row("rdoUartLineEndingR", "\\r", QAccessible::RadioButton);
    row("rdoUartLineEndingRN", "\\r\\n", QAccessible::RadioButton);
    row("btnUARTClearLog", "Clear", QAccessible::Button);
    row("btnUARTSaveLog", "Save Log...", QAccessible::Button);
  }
  void uartPageReadsByNameAndRole() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, role);
    // Built once with the UART page selected and shown; each later row reuses it.
    if (!uartWindow_) {
      uartWindow_ = std::make_unique<MainWindow>(false);
      uartWindow_->tabMain()->setValue(4);
      uartWindow_->show();
    }
    QWidget* c = find(*uartWindow_, control, -1);
    QVERIFY2(c, qPrintable(control));
    // The name and role are read from the accessibility interface, as a screen reader would read
    // them.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), name);
    QCOMPARE(int(a->role()), role);
  }

  void cleanupTestCase() {
    // Deletes the windows shared across rows once every test function has run.
    tabWindow_.reset();
    uartWindow_.reset();
  }

 private:
  // Shared by every row of tabKeysFollowTheDesignOrder; built on first use.
  std::unique_ptr<MainWindow> tabWindow_;
  // Shared by every row of uartPageReadsByNameAndRole; built on first use.
  std::unique_ptr<MainWindow> uartWindow_;
};

LUMAREX_TEST_MAIN(TestMainWindowDesign)
#include "tst_mainwindowdesign.moc"
