// What the adapter's answers to I2C commands change on the page: the clock
// and pull-up controls, the scan windows and the target they pick, and the
// transaction log with its export.
#include <QApplication>
#include <algorithm>
#include <functional>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryDir>

#include "PanelRig.h"
#include "ScreenReader.h"
#include "UserInput.h"
#include "panels/i2c/I2CScanResultsWindow.h"
#include "protocol/SerialThread.h"
#include "testmain.h"

namespace {

QList<bool> targetGroups(MainWindow& w) {
  return {w.gpbI2CRead()->isEnabled(), w.gpbI2CReadRegister()->isEnabled(), w.gpbI2CWrite()->isEnabled()};
}

// Log rows without their time cell, each as "addr|R/W|len|data", as a
// screen reader reads them.
QStringList logRows(MainWindow& w) {
  QStringList rows = testsupport::accessibleRows(w.lstI2CTransactionLog());
  for (QString& row : rows) row = row.section(QLatin1Char('|'), 1);
  return rows;
}

// Reads comma-separated text whose fields are joined by ", ": a field in
// quotes runs to its closing quote (doubled quotes are one quote, commas and
// line ends inside belong to it); an unquoted field loses the one blank of
// its separator.
QList<QStringList> readCsv(const QString& text) {
  QList<QStringList> records;
  QStringList record;
  qsizetype i = 0;
  while (i < text.size()) {
    QString field;
    if (!record.isEmpty() && text[i] == u' ' && (i + 1 >= text.size() || text[i + 1] != u'"')) ++i;
    if (i < text.size() && text[i] == u'"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] != u'"') {
          field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    }
    while (i < text.size() && text[i] != u',' && text[i] != u'\n') field += text[i++];
    record << field;
    if (i < text.size() && text[i] == u',') {
      ++i;
      continue;
    }
    records << record;
    record.clear();
    ++i;
  }
  return records;
}

struct Fixture {
  testsupport::PanelRig rig;
  MainWindow& w = rig.window;
  std::shared_ptr<tavriHostAdapter> adapter = rig.adapter;
  // Command set "0", the one a new adapter assumes until it is told.
  Fixture() : rig(QStringLiteral("0")) {
    w.openSetUpI2cLog();  // the five columns the window's opening gives the log
    w.updateTabsBasedOnMode(QStringLiteral("I2C"));
    rig.takeQueued();
  }
  ~Fixture() { I2CScanResultsWindow::modalHook = nullptr; }
  // The adapter answers the head command, as the sender would have written it.
  void reply(const QString& text) {
    w.commandQueue().takeForSending();
    adapter->receiveSerial(text, w);
  }
  // The adapter answers a read of the target 0x50.
  void readReply(const QString& text) {
    w.commandQueue().add(makeCommand(QStringLiteral("I2C0 REQ 0xA0 1"), tavriSerialCommManagerState::requestBytesI2C));
    reply(text);
  }
  // The window shown on the I2C page, the target 0x50 typed.
  bool showI2CPage() {
    w.resize(640, 700);
    w.show();
    w.tabMain()->setValue(3);
    w.txtI2CTargetDeviceAddress()->setText(QStringLiteral("0x50"));
    return QTest::qWaitForWindowExposed(&w);
  }
};

// The same window with the sender running against the emulator on the
// given command set, and the target 0x50 (7-bit form) confirmed.
struct LiveFixture : Fixture {
  serialThread sender{w.commandQueue()};
  explicit LiveFixture(const QString& version) {
    adapter->setCMDVersion(version);
    rig.emulator.setCommandSetVersion(version);
    w.txtI2CTargetDeviceAddress()->setText(QStringLiteral("0x50"));
    w.rdoAddress7bit()->setChecked(true);
    w.updateI2CPanel(QStringLiteral("SCAN"), 1);
    sender.start(adapter);
  }
  ~LiveFixture() { sender.stop(); }
  // A whole-bus scan, started as the user does on the shown I2C page.
  bool scanWithTheMouse() {
    w.txtI2CTargetDeviceAddress()->setText(QString());
    w.show();
    w.tabMain()->setValue(3);
    if (!QTest::qWaitForWindowExposed(&w)) return false;
    QTest::mouseClick(w.btnI2CScan(), Qt::LeftButton);
    return true;
  }
  void write(const QString& text) {
    w.txtI2CWriteBytes()->setPlainText(text);
    w.btnI2CWriteBytes()->click();
  }
};

// What a scan window looked like when it was shown, and what the test's
// stand-in user then did with it.
struct Shown {
  QStringList rows;
  bool closeEnabled = false;
  bool scanComplete = false;
  bool targetEnabledAfterSelect = false;
};

// The rows of a scan window's list, as a screen reader reads them.
QStringList rowsOf(I2CScanResultsWindow& win) { return testsupport::accessibleRows(win.lstDevices()); }

// The scan windows shown, for a failure's message: "[Scanning...] [0x50, 0x77]".
QString shownText(const QList<QStringList>& shown) {
  QStringList windows;
  for (const QStringList& rows : shown) windows << QLatin1Char('[') + rows.join(QStringLiteral(", ")) + QLatin1Char(']');
  return windows.join(QLatin1Char(' '));
}

// Stands in for the user at the scan windows as they really show, modally:
// notes the rows of each when it first appears and clicks Close on it with
// the mouse once Close is enabled. A window still up after `stuckAfterMs`
// with Close disabled is shut through its frame, and noted as stuck; by
// default half the ceiling of the test's own waits, so that they end with
// the window shut and counted. Windows are known by a guarded pointer: a
// new window may be built where a deleted one was.
struct ScanWindowUser {
  struct Seen {
    QPointer<I2CScanResultsWindow> window;
    QElapsedTimer since;
  };
  QTimer look;
  QList<QStringList> shown;
  QList<Seen> seen;
  int stuck = 0;
  int modalWhileShown = 0;
  // Runs when a progress window first shows (the test's code waits meanwhile
  // behind the window's modal loop).
  std::function<void()> onProgress;

  explicit ScanWindowUser(int stuckAfterMs = testsupport::patienceMs / 2) {
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [this, stuckAfterMs] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* win = qobject_cast<I2CScanResultsWindow*>(top);
        if (!win || !win->isVisible()) continue;
        const auto known = std::find_if(seen.cbegin(), seen.cend(), [win](const Seen& s) { return s.window == win; });
        const qsizetype index = known - seen.cbegin();
        if (known == seen.cend()) {
          seen.append(Seen{win, {}});
          seen.last().since.start();
          shown << rowsOf(*win);
          if (QApplication::activeModalWidget() == win) ++modalWhileShown;
          if (!win->btnClose()->isEnabled() && onProgress) onProgress();
        }
        if (win->btnClose()->isEnabled()) {
          QTest::mouseClick(win->btnClose(), Qt::LeftButton);
        } else if (seen[index].since.elapsed() > stuckAfterMs) {
          ++stuck;
          win->close();
        }
      }
    });
    look.start();
  }
};

}  // namespace

class TestI2CReplies : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void kinds_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<bool>("pullUpsOn");
    QTest::addColumn<QList<bool>>("groups");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");
    const QList<bool> off{false, false, false}, on{true, true, true};
    QTest::newRow("CLK 400") << "CLK" << 400 << "400" << false << off << QStringList{} << QStringList{};
    QTest::newRow("CLK 3400") << "clk" << 3400 << "3400" << false << off << QStringList{} << QStringList{};
    QTest::newRow("PULL 1") << "PULL" << 1 << "123" << true << off << QStringList{} << QStringList{};
    QTest::newRow("PULL 2 changes nothing") << "PULL" << 2 << "123" << false << off << QStringList{} << QStringList{};
    QTest::newRow("SCAN 1") << "SCAN" << 1 << "123" << false << on << QStringList{} << QStringList{};
    QTest::newRow("SCAN 0") << "SCAN" << 0 << "123" << false << off << QStringList{} << QStringList{};
    QTest::newRow("SCAN 2") << "SCAN" << 2 << "123" << false << off << QStringList{} << QStringList{};
    QTest::newRow("RXDBytes 1") << "RXDBytes" << 1 << "123" << false << off
                                << QStringList{"0x50|R|3| 0x01 0x02 0x03"} << QStringList{};
    QTest::newRow("RXDBytes 0") << "rxdbytes" << 0 << "123" << false << off << QStringList{}
                                << QStringList{"No Bytes Received!"};
    QTest::newRow("TXDBytes 1") << "TXDBytes" << 1 << "123" << false << off << QStringList{"0x50|W|1| 0x7F"}
                                << QStringList{};
    QTest::newRow("TXDBytes 0") << "TXDBytes" << 0 << "123" << false << off << QStringList{}
                                << QStringList{"Failed to write bytes!"};
    QTest::newRow("TXDWHRBytes") << "TXDWHRBytes" << 1 << "123" << false << off << QStringList{"0x50|W|2|1234"}
                                 << QStringList{};
    QTest::newRow("RXDWHRBytes") << "RXDWHRBytes" << 1 << "123" << false << off << QStringList{"0x50|R|2|1234"}
                                 << QStringList{};
    QTest::newRow("unknown kind") << "BOGUS" << 1 << "123" << false << off << QStringList{} << QStringList{};
  }
  void kinds() {
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, clock);
    QFETCH(bool, pullUpsOn);
    QFETCH(QList<bool>, groups);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    Fixture f;
    f.w.txtI2CClockFreqKHz()->setText(QStringLiteral("123"));
    f.w.txtI2CTargetDeviceAddress()->setText(QStringLiteral("0x50"));
    f.adapter->receivedBytesI2C = QStringList{"0x01", "0x02", "0x03"};
    f.adapter->sentBytesI2C = kind.contains("WHR") ? QStringList{"2", "1234"} : QStringList{"0x7F"};
    f.w.updateI2CPanel(kind, status);
    QCOMPARE(f.w.txtI2CClockFreqKHz()->text(), clock);
    QCOMPARE(f.w.rdoI2CPullUpsEnabled()->isChecked(), pullUpsOn);
    QCOMPARE(f.w.rdoI2CPullUpsDisabled()->isChecked(), !pullUpsOn);
    QCOMPARE(targetGroups(f.w), groups);
    QCOMPARE(logRows(f.w), rows);
    QCOMPARE(f.rig.boxes.shown, messages);
    QCOMPARE(f.rig.takeQueued(), QStringList{});  // the reply side sends nothing
    if (!rows.isEmpty()) {
      static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
      QVERIFY(stamp.match(f.w.lstI2CTransactionLog()->CellTextAt(0, 0)).hasMatch());
    }
  }

  // Commands and replies end to end through the dispatcher: each transfer
  // adds its rows, the newest selected.
  void transfersReachTheLog() {
    Fixture f;
    f.adapter->setCMDVersion(QStringLiteral("5"));
    f.w.txtI2CTargetDeviceAddress()->setText(QStringLiteral("0x50"));
    f.w.txtI2CBytesToRead()->setText(QStringLiteral("2"));
    f.w.btnI2CReadBytes_Action(f.w.btnI2CReadBytes());
    f.reply(QStringLiteral("-I2C0 RXD 0x12 0x34"));
    f.w.txtI2CReadRegisterAddress()->setText(QStringLiteral("0x10"));
    f.w.btnI2CReadRegister_Action(f.w.btnI2CReadRegister());
    f.reply(QStringLiteral("-I2C0 RXD 0xAB"));
    f.w.btnI2CReadBytes_Action(f.w.btnI2CReadBytes());
    f.reply(QStringLiteral("-I2C0 RXD "));
    QCOMPARE(logRows(f.w), (QStringList{"0x50|R|2| 0x12 0x34", "0x50|W|1|10", "0x50|R|1|0xAB"}));
    QCOMPARE(f.w.lstI2CTransactionLog()->SelectedRowIndex(), 2);
    QCOMPARE(f.rig.boxes.shown, QStringList{"No Bytes Received!"});
  }

  // On either command set the bytes that reach the target are the bytes the
  // caption counts: blanks, tabs and line breaks around and between items
  // add none. The buffered write's row shows the text as typed, each line
  // break and tab a blank.
  void writtenBytesAreTheBytesCounted_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("received");  // what the target got, as the emulator reads the items
    QTest::addColumn<QString>("row");
    // The buffer takes the items as typed, so it reads unprefixed ones as decimal.
    QTest::newRow("buffered") << "0" << "0xA0: 0C 22 38" << "0x50|W|3| 12  34 56 ";
    QTest::newRow("one-line write") << "5" << "0xA0: 12 34 56" << "0x50|W|3|123456";
  }
  void writtenBytesAreTheBytesCounted() {
    QFETCH(QString, version);
    QFETCH(QString, received);
    QFETCH(QString, row);
    LiveFixture f(version);
    f.write(QStringLiteral(" 12  34\n56\t"));
    QCOMPARE(f.w.btnI2CWriteBytes()->text(), QStringLiteral("Write 3 Bytes"));
    PATIENT_COMPARE(f.w.lstI2CTransactionLog()->RowCount(), 1);
    QCOMPARE(f.rig.emulator.i2cWrites(), QStringList{received});
    QCOMPARE(logRows(f.w), QStringList{row});
    QVERIFY(f.rig.boxes.shown.isEmpty());
  }

  // A buffered write whose reply never comes withdraws Write only while it
  // is really waiting (a press meanwhile sends and tells nothing); once the
  // reply is given up the user is told the write failed, Write is offered
  // again, and the next Write starts afresh.
  void lostReplyEndsTheBufferedWrite() {
    LiveFixture f(QStringLiteral("0"));
    testsupport::AdapterEmulator::Rule silentOnce{.kind = testsupport::AdapterEmulator::Rule::Silent, .times = 1};
    f.rig.emulator.setRule(QStringLiteral("I2C0 START"), silentOnce);
    f.write(QStringLiteral("12 34"));
    QVERIFY(!f.w.btnI2CWriteBytes()->isEnabled());
    f.w.btnI2CWriteBytes()->click();  // still in progress
    QCOMPARE(f.rig.boxes.shown, QStringList{});
    PATIENT_COMPARE(f.rig.boxes.shown.size(), 1);
    QCOMPARE(f.rig.boxes.shown[0], QStringLiteral("Failed to write bytes!"));
    QVERIFY(f.w.btnI2CWriteBytes()->isEnabled());
    QVERIFY(!f.adapter->activeSequence);
    QCOMPARE(f.w.lstI2CTransactionLog()->RowCount(), 0);
    f.w.btnI2CWriteBytes()->click();
    PATIENT_COMPARE(f.w.lstI2CTransactionLog()->RowCount(), 1);
    QCOMPARE(f.rig.boxes.shown.size(), 1);
    QCOMPARE(f.rig.emulator.commands().count(QStringLiteral("BUF0 CLEAR")), 2);
    QCOMPARE(f.rig.emulator.i2cWrites(), QStringList{"0xA0: 0C 22"});
    QCOMPARE(logRows(f.w), QStringList{"0x50|W|2|12 34"});
  }

  // A buffered write whose first command found no room in a full queue
  // (the user told so), or was dropped unsent by a Reset whose own command
  // then could not go out (the adapter stays, the user told so), waits for
  // nothing: Write is offered again, and the next Write goes out instead of
  // being refused.
  void writeWhoseCommandLeftTheQueueHoldsNothingBack_data() {
    QTest::addColumn<bool>("reset");
    QTest::newRow("dropped from a full queue") << false;
    QTest::newRow("dropped by a Reset that could not go out") << true;
  }
  void writeWhoseCommandLeftTheQueueHoldsNothingBack() {
    QFETCH(bool, reset);
    LiveFixture f(QStringLiteral("0"));
    serialQueue& queue = f.w.commandQueue();
    f.sender.stop();  // the queue moves only when the test lets it
    if (!reset)
      while (queue.size() < serialQueue::maxSize) f.adapter->getIOpinValue(1);
    f.write(QStringLiteral("12 34"));
    QCOMPARE(queue.size(), reset ? 1 : serialQueue::maxSize);
    QStringList told{"Too many commands are waiting for the adapter: the I2C write was not sent. Please try again in "
                     "a moment."};
    if (reset) {
      QVERIFY(!f.w.btnI2CWriteBytes()->isEnabled());
      f.adapter->sleep = [](int) {};
      f.w.btnReset_Action(nullptr);
      told = QStringList{"The adapter could not be sent +RESET. It is still connected."};
      QCOMPARE(f.w.tavri(), f.adapter);
    }
    QCOMPARE(f.rig.boxes.shown, told);
    f.sender.start(f.adapter);
    PATIENT_COMPARE(queue.size(), 0);
    QVERIFY(!f.rig.emulator.commands().contains(QStringLiteral("BUF0 CLEAR")));
    PATIENT_VERIFY(f.w.btnI2CWriteBytes()->isEnabled());
    f.w.btnI2CWriteBytes()->click();
    PATIENT_COMPARE(f.w.lstI2CTransactionLog()->RowCount(), 1);
    QCOMPARE(f.rig.boxes.shown, told);
    QCOMPARE(f.rig.emulator.i2cWrites(), QStringList{"0xA0: 0C 22"});
    QCOMPARE(logRows(f.w), QStringList{"0x50|W|2|12 34"});
  }

  // A whole-bus scan over several replies: one progress window, then the
  // results, from which the stand-in user targets the first device.
  void wholeBusScanPicksATarget() {
    Fixture f;
    QList<Shown> shown;
    QPointer<I2CScanResultsWindow> progress;
    I2CScanResultsWindow::modalHook = [&](I2CScanResultsWindow& win) {
      Shown s{rowsOf(win), win.btnClose()->isEnabled(), win.scanComplete, false};
      if (!win.scanComplete) {
        progress = &win;  // left open: the scan's end closes it
      } else {
        win.lstDevices()->setSelectedRowIndex(0);
        s.targetEnabledAfterSelect = win.btnTargetDevice()->isEnabled();
        win.btnTargetDevice()->click();
      }
      shown << s;
    };
    f.w.txtI2CTargetDeviceAddress()->setText(QString());
    f.w.btnI2CScan_Action(f.w.btnI2CScan());
    QCOMPARE(f.w.commandQueue().size(), 1);  // the scan, waiting for its replies
    f.reply(QStringLiteral("-I2C0 SCAN 0xA0 OK"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(f.w.i2CScanResultsWindow.data(), progress.data());
    f.reply(QStringLiteral("-I2C0 SCAN 0xEE OK"));
    QCOMPARE(shown.size(), 1);  // the second reply finds the progress window
    f.reply(QStringLiteral("-I2C0 SCAN OK"));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].rows, QStringList{"Scanning..."});
    QVERIFY(!shown[0].closeEnabled);
    QCOMPARE(shown[1].rows, (QStringList{"0x50", "0x77"}));
    QVERIFY(shown[1].closeEnabled && shown[1].targetEnabledAfterSelect);
    QVERIFY(!f.w.i2CScanResultsWindow);
    QVERIFY(!progress || !progress->isVisible());
    QCOMPARE(f.w.txtI2CTargetDeviceAddress()->text(), QStringLiteral("0x50"));
    QCOMPARE(f.w.btnI2CScan()->text(), QStringLiteral("Scan Bus For Device at 0x50"));
    QCOMPARE(targetGroups(f.w), (QList<bool>{true, true, true}));
  }

  void resultsWindow_data() {
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<bool>("sevenBit");
    QTest::addColumn<QString>("action");  // what the stand-in user does
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("target");  // the field afterwards
    QTest::addColumn<bool>("groupsOn");
    QTest::newRow("8-bit, double click") << QStringList{"0xA0", "0xEE"} << false << "doubleClick1"
                                         << QStringList{"0xA0", "0xEE"} << "0xEE" << true;
    QTest::newRow("7-bit short address") << QStringList{"0x08"} << true << "target0" << QStringList{"0x4"} << "0x4"
                                         << true;
    QTest::newRow("closed without a pick") << QStringList{"0xA0"} << true << "selectThenClose" << QStringList{"0x50"}
                                           << "0x33" << false;
    QTest::newRow("Escape without a pick") << QStringList{"0xA0"} << true << "selectThenEscape"
                                           << QStringList{"0x50"} << "0x33" << false;
    QTest::newRow("nothing found") << QStringList{} << true << "tryEverything" << QStringList{"None found"} << "0x33"
                                   << false;
  }
  void resultsWindow() {
    QFETCH(QStringList, found);
    QFETCH(bool, sevenBit);
    QFETCH(QString, action);
    QFETCH(QStringList, rows);
    QFETCH(QString, target);
    QFETCH(bool, groupsOn);
    Fixture f;
    f.w.txtI2CTargetDeviceAddress()->setText(QStringLiteral("0x33"));
    (sevenBit ? f.w.rdoAddress7bit() : f.w.rdoAddress8bit())->setChecked(true);
    // A found-nothing scan locks groups that were open.
    if (found.isEmpty()) f.w.updateI2CPanel(QStringLiteral("SCAN"), 1);
    f.adapter->scanDeviceList = found;
    QStringList seen;
    bool targetEnabled = false;
    bool stillOpen = false;
    I2CScanResultsWindow::modalHook = [&](I2CScanResultsWindow& win) {
      seen = rowsOf(win);
      Listbox* list = win.lstDevices();
      if (action == "doubleClick1") {
        list->setSelectedRowIndex(1);
        Q_EMIT list->itemDoubleClicked(1);
      } else if (action == "target0") {
        list->setSelectedRowIndex(0);
        win.btnTargetDevice()->click();
      } else if (action == "selectThenClose") {
        list->setSelectedRowIndex(0);
        win.btnClose()->click();
      } else if (action == "selectThenEscape") {
        list->setSelectedRowIndex(0);
        QTest::keyClick(&win, Qt::Key_Escape);
      } else if (action == "tryEverything") {
        list->setSelectedRowIndex(0);
        Q_EMIT list->itemDoubleClicked(0);
        targetEnabled = win.btnTargetDevice()->isEnabled();
        stillOpen = win.isVisible();
        QVERIFY(win.btnClose()->isEnabled());
        win.btnClose()->click();
      }
    };
    f.w.updateI2CPanel(QStringLiteral("SCANCOMPLETE"), 1);
    QCOMPARE(seen, rows);
    QCOMPARE(f.w.txtI2CTargetDeviceAddress()->text(), target);
    QCOMPARE(targetGroups(f.w), (QList<bool>(3, groupsOn)));
    if (action == "tryEverything") {
      QVERIFY(!targetEnabled);
      QVERIFY(stillOpen);
    }
  }

  void scanWindowAsDesigned() {
    QCOMPARE(I2CScanResultsWindow::layoutDescription().batchCount(), 1);
    I2CScanResultsWindow win;
    QVERIFY(!win.constructionFailed());
    QCOMPARE(win.windowTitle(), QStringLiteral("I2C Scan Results"));
    QCOMPARE(win.layoutHost().controlCount(), 6);
    QCOMPARE(win.btnClose()->text(), QStringLiteral("Close"));
    QCOMPARE(win.btnTargetDevice()->text(), QStringLiteral("Target Selected Device"));
    QVERIFY(!win.btnClose()->isEnabled() && !win.btnTargetDevice()->isEnabled());
    QCOMPARE(win.lstDevices()->RowCount(), 0);
    QVERIFY(!win.scanComplete && win.selectedTarget.isEmpty() && !win.isVisible());
  }

  // The progress window cannot be closed with Escape, and a pick in it
  // counts for nothing. Closed through its frame, it stays on record until
  // the scan's end, so the scan's later replies open no second one.
  void progressWindowTakesNoPick() {
    Fixture f;
    bool stillOpen = false;
    int shown = 0;
    I2CScanResultsWindow::modalHook = [&](I2CScanResultsWindow& win) {
      ++shown;
      win.lstDevices()->setSelectedRowIndex(0);
      Q_EMIT win.lstDevices()->itemDoubleClicked(0);
      QTest::keyClick(&win, Qt::Key_Escape);
      stillOpen = win.isVisible() && !win.btnTargetDevice()->isEnabled();
    };
    f.w.updateI2CPanel(QStringLiteral("SCANNING"), 0);
    QVERIFY(stillOpen);
    QVERIFY(f.w.i2CScanResultsWindow);
    QCOMPARE(f.w.i2CScanResultsWindow->selectedTarget, QString());
    QVERIFY(f.w.i2CScanResultsWindow->close());  // the user's close box
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.w.i2CScanResultsWindow);  // the record stays
    QVERIFY(!f.w.i2CScanResultsWindow->isVisible());
    f.w.updateI2CPanel(QStringLiteral("SCANNING"), 0);  // a later reply of the same scan
    QCOMPARE(shown, 1);
    f.adapter->scanDeviceList = QStringList{"0xA0"};
    QStringList results;
    I2CScanResultsWindow::modalHook = [&](I2CScanResultsWindow& win) {
      results = rowsOf(win);
      win.btnClose()->click();
    };
    f.w.updateI2CPanel(QStringLiteral("SCANCOMPLETE"), 1);  // clears the record
    QVERIFY(!f.w.i2CScanResultsWindow);
    QCOMPARE(results, QStringList{"0x50"});
  }

  // Through the emulator: the user closes the progress window as soon as it
  // shows; the scan's later device line opens no other, and its results
  // come. The adapter goes on after each line only once the window has
  // read it, so each comes alone however busy the machine.
  void closedProgressWindowStaysOnePerScan() {
    LiveFixture f(QStringLiteral("5"));
    f.rig.emulator.setI2CDevices({"0xA0", "0xEE"});
    f.rig.emulator.pauseScanAfter(1);
    QList<QStringList> shown;
    I2CScanResultsWindow::modalHook = [&](I2CScanResultsWindow& win) {
      shown << rowsOf(win);
      if (win.scanComplete) return win.btnClose()->click();
      win.close();  // through the frame
      // The next line comes, and the scan's end once that has been read.
      f.rig.emulator.pauseScanAfter(2);
      f.rig.emulator.releaseHeldReply();
    };
    f.w.txtI2CTargetDeviceAddress()->setText(QString());
    f.w.btnI2CScan()->click();
    PATIENT_COMPARE(f.adapter->scanDeviceList.value_or(QStringList()).size(), 2);
    f.rig.emulator.releaseHeldReply();  // the scan's end
    PATIENT_COMPARE(shown.size(), 2);
    PATIENT_COMPARE(f.w.commandQueue().size(), 0);
    QCOMPARE(shown, (QList<QStringList>{{"Scanning..."}, {"0x50", "0x77"}}));
    QVERIFY(!f.w.i2CScanResultsWindow);
  }

  // On the shown page, each read reply's row becomes the selected row and is
  // in view as soon as it is added, long after the list has filled its
  // height; the user can still pick an older row with the mouse and keys.
  void newestRowSelectedAndInView() {
    Fixture f;
    QVERIFY(f.showI2CPage());
    Listbox* log = f.w.lstI2CTransactionLog();
    for (int i = 0; i < 300; ++i) {
      f.readReply(QStringLiteral("-I2C0 RXD 0x%1").arg(i % 256, 2, 16, QLatin1Char('0')));
      QCOMPARE(log->RowCount(), i + 1);
      QCOMPARE(log->SelectedRowIndex(), i);
      const QRect newest = log->visualRect(log->model()->index(i, log->columnCount() - 1));
      QVERIFY2(log->viewport()->rect().contains(newest), qPrintable(QStringLiteral("%1: %2,%3 %4x%5 in %6x%7").arg(i).arg(newest.x()).arg(newest.y()).arg(newest.width()).arg(newest.height()).arg(log->viewport()->width()).arg(log->viewport()->height())));
    }
    QCOMPARE(log->CellTextAt(299, 4), QStringLiteral(" 0x2b"));
    QTest::qWait(0);
    const int top = log->firstVisibleRow();
    QVERIFY(top > 0);
    QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, log->visualRect(log->model()->index(top, 0)).center());
    QCOMPARE(log->SelectedRowIndex(), top);
    log->setFocus();
    QTest::keyClick(log, Qt::Key_Up);
    QCOMPARE(log->SelectedRowIndex(), top - 1);
    QVERIFY(log->viewport()->rect().contains(log->visualRect(log->model()->index(top - 1, 0))));
    QTest::keyClick(log, Qt::Key_End);
    QCOMPARE(log->SelectedRowIndex(), 299);
    f.w.btnI2CClearLog()->click();
    QCOMPARE(log->RowCount(), 0);
    QCOMPARE(log->SelectedRowIndex(), -1);
    f.w.addI2CTransactionLogRow("0x51", "R", "1", " 0x03");
    QCOMPARE(log->SelectedRowIndex(), 0);
    QCOMPARE(log->firstVisibleRow(), 0);
  }

  // Every row of the log and of the scan results is read out, cell by cell,
  // and the last column of each list reaches the list's right edge, so a
  // row's highlight spans the list and a long last cell is not cut short.
  void listsAreReadAndFillTheirWidth() {
    Fixture f;
    QVERIFY(f.showI2CPage());
    f.readReply(QStringLiteral("-I2C0 RXD 0x01 0x02"));
    f.readReply(QStringLiteral("-I2C0 RXD 0xFF"));
    Listbox* log = f.w.lstI2CTransactionLog();
    QCOMPARE(testsupport::accessibleRows(log),
             (QStringList{log->CellTextAt(0, 0) + "|0x50|R|2| 0x01 0x02", log->CellTextAt(1, 0) + "|0x50|R|1| 0xFF"}));
    auto fills = [](Listbox* list) {
      const int last = list->columnCount() - 1;
      const QRect cell = list->visualRect(list->model()->index(0, last));
      return cell.right() == list->viewport()->width() - 1 && cell.width() > 0;
    };
    QVERIFY(fills(log));
    f.w.resize(800, 760);
    PATIENT_VERIFY(fills(log));

    I2CScanResultsWindow results;
    results.lstDevices()->AddRow({QStringLiteral("0x50")});
    results.lstDevices()->AddRow({QStringLiteral("0x77")});
    results.show();
    QVERIFY(QTest::qWaitForWindowExposed(&results));
    QCOMPARE(rowsOf(results), (QStringList{"0x50", "0x77"}));
    QVERIFY(fills(results.lstDevices()));
    results.btnClose()->setEnabled(true);  // as the results come
    QCOMPARE(testsupport::tabsLeave(results.lstDevices()), QString());
  }

  // A scan whose lines come seconds apart (weak pull-ups, a slow bus) is
  // healthy: it runs to its end, its progress window gives way to the
  // results, and nobody is told it stopped. (The adapter goes on after the
  // first line only once the progress window shows, however busy the
  // machine.)
  void slowScanRunsToItsEnd() {
    LiveFixture f(QStringLiteral("5"));
    f.rig.emulator.setI2CDevices({"0xA0", "0xEE"}, 1500);
    f.rig.emulator.pauseScanAfter(1);
    ScanWindowUser user;
    user.onProgress = [&] { f.rig.emulator.releaseHeldReply(); };
    QVERIFY(f.scanWithTheMouse());
    PATIENT_COMPARE(user.shown.size(), 2);
    QCOMPARE(user.shown, (QList<QStringList>{{"Scanning..."}, {"0x50", "0x77"}}));
    QCOMPARE(user.modalWhileShown, 2);
    QCOMPARE(user.stuck, 0);
    QCOMPARE(f.rig.boxes.shown, QStringList{});
    PATIENT_COMPARE(f.w.commandQueue().size(), 0);
  }

  // A scan that stops halfway is given up once no line has come for the
  // scan's limit (shortened here): its progress window closes as at an
  // unplug, the user is told, and the main window takes the mouse again:
  // the next scan shows a progress window of its own and its results.
  void stoppedScanLeavesTheWindowUsable() {
    LiveFixture f(QStringLiteral("5"));
    f.adapter->stallLimitMs = 600;
    f.rig.emulator.setI2CDevices({"0xA0", "0xA2"});
    f.rig.emulator.stopScanAfter(1);
    ScanWindowUser user;
    QVERIFY(f.scanWithTheMouse());
    PATIENT_COMPARE(f.rig.boxes.shown.size(), 1);
    QCOMPARE(f.rig.boxes.shown[0], QStringLiteral("The I2C bus scan stopped before it was complete. Please scan again."));
    PATIENT_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(!f.w.i2CScanResultsWindow);
    QCOMPARE(user.stuck, 0);
    QCOMPARE(user.shown, QList<QStringList>{{"Scanning..."}});
    QCOMPARE(targetGroups(f.w), (QList<bool>{false, false, false}));
    f.rig.emulator.stopScanAfter(-1);
    f.rig.emulator.pauseScanAfter(1);  // the rest once the progress window shows
    user.onProgress = [&] { f.rig.emulator.releaseHeldReply(); };
    f.adapter->stallLimitMs = ReplyWait::scanStallMs;
    QTest::mouseClick(f.w.btnI2CScan(), Qt::LeftButton);
    PATIENT_COMPARE(user.shown.size(), 3);
    QCOMPARE(user.shown.mid(1), (QList<QStringList>{{"Scanning..."}, {"0x50", "0x51"}}));
    QCOMPARE(user.stuck, 0);
    PATIENT_COMPARE(f.w.commandQueue().size(), 0);
    QCOMPARE(f.rig.boxes.shown.size(), 1);
  }

  // The adapter was still scanning when the scan was given up: its last
  // lines come after the next command went out, ahead of that command's
  // reply. They are no reply of it; the clock query gets its own.
  void lateScanLinesAreNoOtherReply() {
    testsupport::LogCapture log;
    LiveFixture f(QStringLiteral("5"));
    f.adapter->stallLimitMs = 600;
    f.rig.emulator.setI2CDevices({"0xA0", "0xA2"});
    f.rig.emulator.pauseScanAfter(1);
    ScanWindowUser user;
    f.w.txtI2CTargetDeviceAddress()->setText(QString());
    f.w.txtI2CClockFreqKHz()->setText(QStringLiteral("123"));
    f.w.btnI2CScan()->click();
    f.adapter->getI2CFrequencyKHz();  // goes out once the scan is given up
    PATIENT_COMPARE(f.rig.boxes.shown.size(), 1);
    PATIENT_VERIFY(log.sentCommands().contains("I2C0 CLK ?"));
    f.rig.emulator.releaseHeldReply();  // the rest of the scan, then the clock
    PATIENT_COMPARE(f.w.txtI2CClockFreqKHz()->text(), QStringLiteral("400"));
    PATIENT_COMPARE(f.w.commandQueue().size(), 0);
    for (const QString& e : log.entries()) QVERIFY2(!e.contains("Unexpected reply"), qPrintable(e));
    QCOMPARE(user.shown, QList<QStringList>{{"Scanning..."}});
    QCOMPARE(f.adapter->scanDeviceList.value_or(QStringList()), QStringList{"0xA0"});
  }

  // The adapter begins its answer to a whole-bus scan only after the scan
  // was given up (a slow bus, a first device high in the range): the user
  // who pressed Scan is told the scan got no answer, the target groups are
  // left as a failed scan leaves them, and the scan's lines, when they come,
  // are an earlier exchange's: no scan window shows, and the query sent
  // next gets its own reply.
  void scanWhoseFirstLineComesLateIsTold() {
    testsupport::LogCapture log;
    LiveFixture f(QStringLiteral("5"));
    f.rig.emulator.setI2CDevices({"0xA0", "0xA2"});
    f.rig.emulator.pauseScanAfter(0);
    ScanWindowUser user;
    f.w.txtI2CClockFreqKHz()->setText(QStringLiteral("123"));
    QCOMPARE(targetGroups(f.w), (QList<bool>{true, true, true}));
    QVERIFY(f.scanWithTheMouse());
    f.adapter->getI2CFrequencyKHz();  // goes out once the scan is given up
    PATIENT_COMPARE(f.rig.boxes.shown,
                    QStringList{"The I2C bus scan got no answer from the adapter. Please scan again."});
    QCOMPARE(targetGroups(f.w), (QList<bool>{false, false, false}));
    PATIENT_VERIFY(log.sentCommands().contains("I2C0 CLK ?"));
    f.rig.emulator.releaseHeldReply();  // the scan's lines, then the clock
    PATIENT_COMPARE(f.w.txtI2CClockFreqKHz()->text(), QStringLiteral("400"));
    PATIENT_COMPARE(f.w.commandQueue().size(), 0);
    QVERIFY(log.entries().filter("not the reply to I2C0 CLK ?: -I2C0 SCAN 0xA0 OK").size() == 1);
    QCOMPARE(user.shown, QList<QStringList>{});
    QCOMPARE(f.adapter->scanDeviceList.value_or(QStringList()), QStringList{});
    QCOMPARE(f.rig.boxes.shown.size(), 1);
  }

  // A whole-bus scan is given up before its answer begins; the user types
  // the absent target 0x30 and scans for it while the old scan's lines
  // come: they name other addresses, and the one-address scan takes only
  // the line that names its own ("-I2C0 SCAN 0x60 NG"): the target is not
  // found, and the read and write groups stay unavailable.
  void oneAddressScanTakesOnlyItsOwnAnswer() {
    testsupport::LogCapture log;
    LiveFixture f(QStringLiteral("5"));
    f.rig.emulator.setI2CDevices({"0xA0", "0xD0"});
    f.rig.emulator.pauseScanAfter(0);
    QVERIFY(f.scanWithTheMouse());
    PATIENT_COMPARE(f.rig.boxes.shown,
                    QStringList{"The I2C bus scan got no answer from the adapter. Please scan again."});
    QCOMPARE(targetGroups(f.w), (QList<bool>{false, false, false}));
    enhanceTextField* field = f.w.txtI2CTargetDeviceAddress();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("0x30"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(f.w.btnI2CScan()->text(), QStringLiteral("Scan Bus For Device at 0x30"));
    QTest::mouseClick(f.w.btnI2CScan(), Qt::LeftButton);
    PATIENT_VERIFY(log.sentCommands().contains("I2C0 SCAN 96"));
    f.rig.emulator.releaseHeldReply();  // the old scan's lines, then the one-address scan's
    PATIENT_COMPARE(f.rig.boxes.shown.size(), 2);
    QCOMPARE(f.rig.boxes.shown[1], QStringLiteral("Target Device not found"));
    PATIENT_COMPARE(f.w.commandQueue().size(), 0);
    QCOMPARE(targetGroups(f.w), (QList<bool>{false, false, false}));
    const QStringList setAside = log.entries().filter("not the reply to I2C0 SCAN 96: ");
    QVERIFY2(setAside.join('\n').contains("-I2C0 SCAN 0xD0 OK"), qPrintable(log.entries().join('\n')));
  }

  // A one-address scan is answered in words the adapter chooses, but for
  // "OK" (found) and "NG" (not found): the address in the form the
  // adapter's whole-bus lines name it (the even 8-bit form of an odd
  // address), zero-padded decimal, the 7-bit form, hex without "0x". The
  // user clears the target field, types the address in the form given,
  // and scans with the mouse; the adapter answers 300 ms late. A target
  // found opens the read and write groups; one not found is told.
  void oneAddressScanTakesAnyAnswerForm_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sevenBit");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("found");
    const auto rows = [](const char* name, const char* typed, bool sevenBit, const char* command, const char* address) {
      for (const bool found : {true, false})
        QTest::addRow("%s, %s", name, found ? "found" : "not found")
            << typed << sevenBit << command
            << QStringLiteral("-I2C0 SCAN %1 %2").arg(QLatin1String(address), found ? "OK" : "NG") << found;
    };
    rows("odd address named in its even form", "0xA1", false, "I2C0 SCAN 161", "0xA0");
    rows("zero-padded decimal", "64", false, "I2C0 SCAN 64", "064");
    rows("7-bit form", "0x50", true, "I2C0 SCAN 160", "0x50");
    rows("hex without 0x", "0x50", true, "I2C0 SCAN 160", "A0");
    rows("as asked", "0x50", true, "I2C0 SCAN 160", "160");
    QTest::newRow("both words: not found") << "0x50" << true << "I2C0 SCAN 160" << "-I2C0 SCAN 0x50 NG OK" << false;
  }
  void oneAddressScanTakesAnyAnswerForm() {
    QFETCH(QString, typed);
    QFETCH(bool, sevenBit);
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(bool, found);
    LiveFixture f(QStringLiteral("5"));
    QVERIFY(f.showI2CPage());
    f.rig.emulator.setRule(command, testsupport::AdapterEmulator::Rule{.reply = answer, .delayMs = 300});
    QTest::mouseClick(sevenBit ? f.w.rdoAddress7bit() : f.w.rdoAddress8bit(), Qt::LeftButton);
    enhanceTextField* field = f.w.txtI2CTargetDeviceAddress();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);  // no target: the read and write groups close
    QCOMPARE(targetGroups(f.w), (QList<bool>{false, false, false}));
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::mouseClick(f.w.btnI2CScan(), Qt::LeftButton);
    PATIENT_VERIFY(f.rig.emulator.commands().contains(command));
    PATIENT_COMPARE(f.w.commandQueue().size(), 0);
    QCOMPARE(f.adapter->repliesGivenUp(), 0);
    QCOMPARE(f.rig.boxes.shown, found ? QStringList{} : QStringList{"Target Device not found"});
    QCOMPARE(targetGroups(f.w), (QList<bool>{found, found, found}));
  }

  // A one-address scan the adapter answers in two lines, the target's "NG"
  // and the scan's end, together: the target was not found.
  void oneAddressScanAnsweredInTwoLines() {
    LiveFixture f(QStringLiteral("5"));
    QVERIFY(f.showI2CPage());
    f.rig.emulator.setRule("I2C0 SCAN 160",
                           testsupport::AdapterEmulator::Rule{.reply = "-I2C0 SCAN 0xA0 NG\r\n-I2C0 SCAN OK"});
    QCOMPARE(targetGroups(f.w), (QList<bool>{true, true, true}));
    QTest::mouseClick(f.w.btnI2CScan(), Qt::LeftButton);
    PATIENT_VERIFY(f.rig.emulator.commands().contains("I2C0 SCAN 160"));
    PATIENT_COMPARE(f.w.commandQueue().size(), 0);
    QCOMPARE(f.rig.boxes.shown, QStringList{"Target Device not found"});
    QCOMPARE(targetGroups(f.w), (QList<bool>{false, false, false}));
  }

  // Each scan line pauses halfway (a busy host, a slow adapter): the lines
  // are still whole, the scan ends with its results and nobody is told it
  // stopped. The progress window shows when the window reads the first
  // line before the next has come; a busy machine may hand it all over at
  // once, and then the results show alone.
  void scanLinesSplitByAPause() {
    LiveFixture f(QStringLiteral("5"));
    f.adapter->stallLimitMs = 3000;
    f.rig.emulator.setI2CDevices({"0xA0", "0xEE"}, 0, 60);
    ScanWindowUser user(8000);
    QVERIFY(f.scanWithTheMouse());
    const QStringList progress{"Scanning..."}, found{"0x50", "0x77"};
    PATIENT_VERIFY(!user.shown.isEmpty() && user.shown.last() != progress);
    QVERIFY2(user.shown == QList<QStringList>{found} || user.shown == (QList<QStringList>{progress, found}),
             qPrintable(shownText(user.shown)));
    QCOMPARE(user.stuck, 0);
    PATIENT_COMPARE(f.w.commandQueue().size(), 0);
    QCOMPARE(f.rig.boxes.shown, QStringList{});
  }

  // Scan pressed again while a scan runs (its progress window closed by
  // the user): each results window lists that scan's devices, each once.
  void secondScanKeepsItsOwnResults() {
    LiveFixture f(QStringLiteral("5"));
    f.rig.emulator.setI2CDevices({"0xA0", "0xD0", "0xEE"}, 300);
    // Each scan goes on after its first line once its progress window
    // shows, however busy the machine.
    f.rig.emulator.pauseScanAfter(1);
    ScanWindowUser user(8000);
    bool again = false;
    user.onProgress = [&] {
      if (!again) {
        again = true;
        QApplication::activeModalWidget()->close();
        QTest::mouseClick(f.w.btnI2CScan(), Qt::LeftButton);
      }
      f.rig.emulator.releaseHeldReply();
    };
    QVERIFY(f.scanWithTheMouse());
    PATIENT_COMPARE(user.shown.size(), 4);
    const QStringList found{"0x50", "0x68", "0x77"};
    QCOMPARE(user.shown, (QList<QStringList>{{"Scanning..."}, found, {"Scanning..."}, found}));
    QCOMPARE(f.rig.emulator.commands().filter("I2C0 SCAN"), (QStringList{"I2C0 SCAN", "I2C0 SCAN"}));
    PATIENT_COMPARE(f.w.commandQueue().size(), 0);
  }

  void clearLog() {
    Fixture f;
    f.w.btnI2CClearLog_Action(f.w.btnI2CClearLog());  // empty: nothing to do
    f.w.addI2CTransactionLogRow("0x50", "R", "1", " 0x01");
    f.w.addI2CTransactionLogRow("0x50", "W", "1", " 0x02");
    f.w.btnI2CClearLog()->click();
    QCOMPARE(f.w.lstI2CTransactionLog()->RowCount(), 0);
    f.w.addI2CTransactionLogRow("0x51", "R", "1", " 0x03");
    QCOMPARE(logRows(f.w), QStringList{"0x51|R|1| 0x03"});
  }

  void exportLog_data() {
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("lines");  // after the time cell and its ", "
    QTest::newRow("empty") << QList<QStringList>{} << QStringList{};
    QTest::newRow("read and write-then-read")
        << QList<QStringList>{{"0x50", "R", "2", " 0x01 0x02"}, {"0x50", "W", "1", "10"}, {"0x50", "R", "1", "AB"}}
        << QStringList{"0x50, R, 2,  0x01 0x02", "0x50, W, 1, 10", "0x50, R, 1, AB"};
    QTest::newRow("comma and quote quoted") << QList<QStringList>{{"0x50", "W", "2", "12,34"}, {"0x50", "W", "1", "a\"b"}}
                                            << QStringList{"0x50, W, 2,\"12,34\"", "0x50, W, 1,\"a\"\"b\""};
  }
  void exportLog() {
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, lines);
    Fixture f;
    for (const QStringList& r : rows) f.w.addI2CTransactionLogRow(r[0], r[1], r[2], r[3]);
    QTemporaryDir dir;
    testsupport::ScriptedFileDialogs dialogs;
    QByteArray written[2];
    const QStringList names{"log.txt", "log.csv"};
    for (int i = 0; i < 2; ++i) {
      dialogs.answer = dir.filePath(names[i]);
      dialogs.answerFilter = i == 0 ? "Text File (*.txt)" : "CSV File (*.csv)";
      f.w.btnI2CSaveLog_Action(f.w.btnI2CSaveLog());
      QFile file(dialogs.answer);
      QVERIFY(file.open(QIODevice::ReadOnly));
      written[i] = file.readAll();
    }
    QCOMPARE(written[0], written[1]);  // the type chosen changes nothing
    QCOMPARE(dialogs.lastTitle, QStringLiteral("Save I2C Transaction Log As..."));
    QCOMPARE(QFileInfo(dialogs.lastSuggested).fileName(), QStringLiteral("I2CLog"));
    {
      // The dialog starts on the desktop where there is one, else at home.
      testsupport::TemporaryDesktop desktop;
      dialogs.answer.clear();
      f.w.btnI2CSaveLog_Action(f.w.btnI2CSaveLog());
      QCOMPARE(dialogs.lastSuggested, QDir(desktop.path()).filePath(QStringLiteral("I2CLog")));
      QVERIFY(QDir(desktop.path()).removeRecursively());
      f.w.btnI2CSaveLog_Action(f.w.btnI2CSaveLog());
      QCOMPARE(dialogs.lastSuggested, QDir(QDir::homePath()).filePath(QStringLiteral("I2CLog")));
    }
    QCOMPARE(dialogs.lastFilters, (QStringList{"Text File (*.txt)", "CSV File (*.csv)"}));
    QVERIFY(written[0].endsWith('\n'));
    const QStringList fileLines = QString::fromUtf8(written[0]).split('\n');
    QCOMPARE(fileLines.first(), QStringLiteral("Time, Address, R/W, Len, Data"));
    QCOMPARE(fileLines.size(), lines.size() + 2);  // header, rows, and the empty text after the last line end
    for (int i = 0; i < lines.size(); ++i) {
      const QString time = f.w.lstI2CTransactionLog()->CellTextAt(i, 0);
      QCOMPARE(fileLines[i + 1], time + ", " + lines[i]);
    }
    QVERIFY(f.rig.boxes.shown.isEmpty());
    QCOMPARE(f.w.lstI2CTransactionLog()->RowCount(), rows.size());
  }

  // Cells holding a comma, a quote or a pasted line break come back whole
  // when the file is read as comma-separated data.
  void exportReadsBackAsCsv_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("comma") << QStringList{"0x50", "W", "2", "12,34"};
    QTest::newRow("quote") << QStringList{"a\"b", "W", "1", "1"};
    QTest::newRow("line break") << QStringList{"0x50", "W", "2", "12\n34"};
    QTest::newRow("carriage return") << QStringList{"0x50", "W", "2", "12\r\n34"};
    QTest::newRow("leading blank") << QStringList{"0x50", "R", "2", " 0x01 0x02"};
  }
  void exportReadsBackAsCsv() {
    QFETCH(QStringList, cells);
    Fixture f;
    f.w.addI2CTransactionLogRow(cells[0], cells[1], cells[2], cells[3]);
    QTemporaryDir dir;
    testsupport::ScriptedFileDialogs dialogs;
    dialogs.answer = dir.filePath("log.csv");
    f.w.btnI2CSaveLog_Action(f.w.btnI2CSaveLog());
    QFile file(dialogs.answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QStringList> records = readCsv(QString::fromUtf8(file.readAll()));
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0], (QStringList{"Time", "Address", "R/W", "Len", "Data"}));
    QCOMPARE(records[1].mid(1), cells);
  }

  void exportReplacesAFileAndCancelWritesNothing() {
    Fixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("I2CLog.csv");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content that is longer than the new file\n");
    old.close();
    testsupport::ScriptedFileDialogs dialogs;
    dialogs.answer = QString();  // cancelled
    f.w.btnI2CSaveLog_Action(f.w.btnI2CSaveLog());
    QVERIFY(QFile::exists(path));
    dialogs.answer = path;
    f.w.btnI2CSaveLog_Action(f.w.btnI2CSaveLog());
    QFile now(path);
    QVERIFY(now.open(QIODevice::ReadOnly));
    QCOMPARE(now.readAll(), QByteArray("Time, Address, R/W, Len, Data\n"));
  }

  // A file that cannot be written is reported; the log stays as it was.
  void exportFailureIsReported() {
    Fixture f;
    f.w.addI2CTransactionLogRow("0x50", "R", "1", " 0x01");
    QTemporaryDir dir;
    testsupport::ScriptedFileDialogs dialogs;
    dialogs.answer = dir.filePath("missing/folder/log.txt");
    f.w.btnI2CSaveLog_Action(f.w.btnI2CSaveLog());
    QCOMPARE(f.rig.boxes.shown, QStringList{"Unable to save the log to " + dialogs.answer + ": No such file or directory"});
    QCOMPARE(f.w.lstI2CTransactionLog()->RowCount(), 1);
  }

  // The log scrolls by whole rows: at its end, however it got there (the
  // newest row shown as it comes, End, the scroll bar dragged down), the
  // row at its top is whole and the newest row shows whole at its bottom.
  void logEndShowsWholeRows_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("newest row") << "newest";
    QTest::newRow("End") << "end";
    QTest::newRow("mouse wheel") << "wheel";
  }
  void logEndShowsWholeRows() {
    QFETCH(QString, how);
    Fixture f;
    QVERIFY(f.showI2CPage());
    Listbox* log = f.w.lstI2CTransactionLog();
    for (int i = 0; i < 40; ++i) f.w.addI2CTransactionLogRow("0x50", "R", "1", QStringLiteral(" 0x%1").arg(i, 2, 16, QLatin1Char('0')));
    const int rowHeight = log->visualRect(log->model()->index(0, 0)).height();
    // A view whose height is no whole number of rows, or a cut row could not show.
    QVERIFY2(log->viewport()->height() % rowHeight != 0, qPrintable(QString::number(log->viewport()->height())));
    if (how == "end") {
      QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, log->visualRect(log->model()->index(0, 1)).center());
      QTest::keyClick(log, Qt::Key_Home);
      QCOMPARE(log->verticalScrollBar()->value(), 0);
      QTest::keyClick(log, Qt::Key_End);
    } else if (how == "wheel") {
      log->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
      QCOMPARE(log->verticalScrollBar()->value(), 0);
      // The mouse wheel turned down to the end.
      QScrollBar* bar = log->verticalScrollBar();
      const QPoint at = log->viewport()->rect().center();
      for (int notch = 0; notch < log->RowCount(); ++notch) {
        QWheelEvent wheel(at, log->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(log->viewport(), &wheel);
      }
      QCOMPARE(bar->value(), bar->maximum());
    }
    const QModelIndex top = log->indexAt(QPoint(1, 0));
    QVERIFY(top.isValid());
    QCOMPARE(log->visualRect(top).top(), 0);
    const QRect newest = log->visualRect(log->model()->index(39, 0));
    QVERIFY2(newest.bottom() < log->viewport()->height(), qPrintable(QString::number(newest.bottom())));
    QCOMPARE(log->indexAt(QPoint(1, newest.center().y())).row(), 39);
  }
};

LUMAREX_TEST_MAIN(TestI2CReplies)
#include "tst_i2creplies.moc"
