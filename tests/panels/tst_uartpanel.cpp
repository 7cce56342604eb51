#include <QClipboard>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <algorithm>

#include "PanelRig.h"
#include "platform/KeyCodes.h"
#include "protocol/ReceiveFraming.h"
#include "protocol/SerialThread.h"
#include "testmain.h"
#include "ScreenReader.h"
#include "UserInput.h"

using testsupport::PanelRig;
namespace st = tavriSerialCommManagerState;

namespace {

QList<bool> settingsEnabled(MainWindow& w) {
  return {w.txtUartBaudRate()->isEnabled(), w.cboUARTDataBits()->isEnabled(), w.cboUARTParity()->isEnabled(),
          w.cboUARTStopBits()->isEnabled()};
}

// The bridge started by its button and opened by the adapter's answer.
void showBridgeRunning(PanelRig& rig) {
  rig.window.btnUARTStartStop()->click();
  rig.answer("UART0 BEGIN", st::uartStart, "-OK");
  rig.takeTagged();
}

// The page with the sender running against the emulator and the bridge
// started by its button.
struct LiveBridge : PanelRig {
  serialThread sender{window.commandQueue()};
  LiveBridge() {
    sender.start(adapter);
    window.btnUARTStartStop()->click();
  }
  ~LiveBridge() { sender.stop(); }
  // The adapter gets round to the bridge's stop `ms` late, bridging on
  // meanwhile.
  void stopAnsweredLate(int ms) {
    testsupport::AdapterEmulator::Rule late;
    late.delayMs = ms;
    emulator.setRule("+++UART0", late);
  }
  bool open() {
    return testsupport::waitFor([&] { return adapter->uart0BridgeOpen() && window.commandQueue().size() == 0; });
  }
};

using TargetText = QList<QPair<int, QByteArray>>;

}  // namespace

class TestUartPanel : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void modeButton_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("bridgeRunning");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QString>("pending");
    QTest::newRow("activate") << "Activate UART Mode" << false << QStringList{"+MODE 0 UART #4"} << "NONE";
    QTest::newRow("deactivate") << "Deactivate UART Mode" << false << QStringList{"+MODE 0 IO #4"} << "NONE";
    QTest::newRow("deactivate, bridge running") << "DEACTIVATE UART MODE" << true << QStringList{"+++UART0 #70"}
                                                << "IO";
    QTest::newRow("other caption") << "UART" << false << QStringList{} << "NONE";
  }
  void modeButton() {
    QFETCH(QString, caption);
    QFETCH(bool, bridgeRunning);
    QFETCH(QStringList, queued);
    QFETCH(QString, pending);
    PanelRig rig;
    MainWindow& w = rig.window;
    w.btnActivateUART()->setText(caption);
    if (bridgeRunning) showBridgeRunning(rig);
    w.btnActivateUART()->click();
    QCOMPARE(rig.takeTagged(), queued);
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), pending);
    QCOMPARE(w.btnActivateUART()->text(), caption);  // the mode answer sets it, not the press
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    // Withdrawn while the switch waits for the stop.
    QCOMPARE(settingsEnabled(w), QList<bool>(4, !bridgeRunning));
    if (bridgeRunning) QVERIFY(!w.gpbUartBridge()->isEnabled());
  }

  // Leaving UART mode waits for the adapter to confirm the stop; a stop it
  // refuses leaves it bridging, and the mode as it was.
  // Leaving UART mode waits for the adapter to confirm the stop; a stop it
  // refuses leaves it bridging, the mode as it was and the change pending
  // for the next stop that succeeds.
  void leavingWaitsForTheBridgeStop_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("pending");
    QTest::newRow("-OK") << "-OK" << QStringList{"+MODE 0 IO #4"} << "Start UART Bridge" << "NONE";
    QTest::newRow("-NG") << "-NG" << QStringList{} << "Stop UART Bridge" << "IO";
  }
  void leavingWaitsForTheBridgeStop() {
    QFETCH(QString, answer);
    QFETCH(QString, pending);
    PanelRig rig;
    showBridgeRunning(rig);
    rig.window.btnActivateUART()->setText("Deactivate UART Mode");
    rig.window.btnActivateUART()->click();
    QCOMPARE(rig.takeTagged(), QStringList{"+++UART0 #70"});
    rig.answer("+++UART0", st::uartStop, answer);
    QTEST(rig.takeTagged(), "queued");
    QTEST(rig.window.btnUARTStartStop()->text(), "caption");
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), pending);
    QCOMPARE(rig.window.uartBridgeRunning(), answer == "-NG");
    // The next stop that succeeds does what is left pending, once.
    rig.answer("+++UART0", st::uartStop, "-OK");
    QCOMPARE(rig.takeTagged(), answer == "-NG" ? QStringList{"+MODE 0 IO #4"} : QStringList{});
    QCOMPARE(rig.window.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
  }

  void baudRate_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<qint64>("cached");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("below") << true << qint64(0) << "250" << "300" << QStringList{"UART0 BAUD 300 #61"};
    QTest::newRow("above") << true << qint64(0) << "2000000" << "1000000" << QStringList{"UART0 BAUD 1000000 #61"};
    QTest::newRow("blanks") << true << qint64(0) << " 9600 " << "9600" << QStringList{"UART0 BAUD 9600 #61"};
    QTest::newRow("same as cached") << true << qint64(9600) << "9600" << "9600" << QStringList{};
    QTest::newRow("hexadecimal") << true << qint64(0) << "0x12C0" << "0x12C0" << QStringList{"UART0 BAUD 4800 #61"};
    QTest::newRow("no number") << true << qint64(0) << "fast" << "" << QStringList{};
    QTest::newRow("no adapter") << false << qint64(0) << "50" << "300" << QStringList{};
  }
  void baudRate() {
    QFETCH(bool, connected);
    QFETCH(qint64, cached);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, queued);
    PanelRig rig("5", connected);
    rig.adapter->uart0BaudRate = cached;
    rig.window.txtUartBaudRate()->setText(typed);
    QTest::keyClick(rig.window.txtUartBaudRate(), Qt::Key_Return);
    QCOMPARE(rig.window.txtUartBaudRate()->text(), shown);
    QCOMPARE(rig.takeTagged(), queued);
  }

  void settingCombos_data() {
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("Even") << "cboUARTParity" << 2 << QStringList{"UART0 PARITY Even #65"};
    QTest::newRow("7 data bits") << "cboUARTDataBits" << 2 << QStringList{"UART0 DATABITS 7 #63"};
    QTest::newRow("2 stop bits") << "cboUARTStopBits" << 1 << QStringList{"UART0 STOPBITS 2 #67"};
  }
  void settingCombos() {
    QFETCH(QString, combo);
    QFETCH(int, row);
    QFETCH(QStringList, queued);
    PanelRig rig;
    auto* c = rig.window.layoutHost().control<QComboBox>(combo);
    c->setCurrentIndex(row);
    QCOMPARE(rig.takeTagged(), queued);
    rig.window.setConnectedAdapter(nullptr, 0);
    c->setCurrentIndex(0);
    QCOMPARE(rig.takeTagged(), QStringList{});
  }

  void startAndStop() {
    PanelRig rig;
    MainWindow& w = rig.window;
    w.btnUARTStartStop()->click();
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Stop UART Bridge"));
    QVERIFY(w.gpbUartBridge()->isEnabled());
    QCOMPARE(settingsEnabled(w), QList<bool>(4, false));
    QCOMPARE(rig.takeTagged(), QStringList{"UART0 BEGIN #69"});
    rig.answer("UART0 BEGIN", st::uartStart, "-OK");
    w.btnUARTStartStop()->click();
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    QVERIFY(!w.gpbUartBridge()->isEnabled());
    QCOMPARE(settingsEnabled(w), QList<bool>(4, true));
    QCOMPARE(rig.takeTagged(), QStringList{"+++UART0 #70"});
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop(), QStringLiteral("NONE"));
  }

  // Stop pressed before the adapter has answered the start: the stop goes
  // once the start's answer is in, never queued behind it to meet an
  // adapter that did not open its bridge.
  void stopBeforeTheStartIsAnswered_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("-OK") << "-OK" << QStringList{"+++UART0 #70"};
    QTest::newRow("-NG") << "-NG" << QStringList{};
  }
  void stopBeforeTheStartIsAnswered() {
    QFETCH(QString, answer);
    PanelRig rig;
    MainWindow& w = rig.window;
    w.btnUARTStartStop()->click();
    w.btnUARTStartStop()->click();
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    QCOMPARE(rig.takeTagged(), QStringList{"UART0 BEGIN #69"});
    rig.answer("UART0 BEGIN", st::uartStart, answer);
    QTEST(rig.takeTagged(), "queued");
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    QCOMPARE(settingsEnabled(w), QList<bool>(4, true));
  }

  void noAdapterNoBridgeAction() {
    PanelRig rig("5", false);
    MainWindow& w = rig.window;
    w.gpbUartBridge()->setEnabled(true);
    w.txtUartTransmit()->setText("hi");
    w.btnUARTStartStop()->click();
    w.btnUARTSend()->click();
    w.btnActivateUART()->click();
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    QCOMPARE(w.txtUartTransmit()->text(), QStringLiteral("hi"));
    QCOMPARE(w.txtUartTraffic()->toPlainText(), QString());
    QCOMPARE(rig.takeTagged(), QStringList{});
  }

  void send_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("queued");
    QTest::addColumn<QString>("view");
    QTest::newRow("\\r\\n") << "RN" << "hello" << "hello\\r\\n #71" << "hello\n";
    QTest::newRow("none") << "None" << "hello" << "hello #71" << "hello";
    QTest::newRow("empty, \\n") << "N" << "" << "\\n #71" << "\n";
    QTest::newRow("\\r") << "R" << "a b" << "a b\\r #71" << "a b\n";
  }
  void send() {
    QFETCH(QString, ending);
    QFETCH(QString, typed);
    QFETCH(QString, queued);
    QFETCH(QString, view);
    PanelRig rig;
    MainWindow& w = rig.window;
    w.gpbUartBridge()->setEnabled(true);
    w.layoutHost().control<QRadioButton>("rdoUartLineEnding" + ending)->setChecked(true);
    w.txtUartTraffic()->setPlainText("> ");
    w.txtUartTransmit()->setText(typed);
    w.btnUARTSend()->click();
    QCOMPARE(rig.takeTagged(), QStringList{queued});
    QCOMPARE(w.txtUartTraffic()->toPlainText(), "> " + view);
    QCOMPARE(w.txtUartTransmit()->text(), QString());
  }

  void receivedTraffic_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("view");
    QTest::newRow("\\n") << "RXDATA" << R"(ab\nc)" << "ab\nc";
    QTest::newRow("\\n\\r is one") << "RXDATA" << R"(a\n\rb)" << "a\nb";
    QTest::newRow("\\r\\n is two") << "RXDATA" << R"(a\r\nb)" << "a\n\nb";
    QTest::newRow("capital N, lower-case kind") << "rxdata" << R"(a\Nb)" << "a\nb";
    QTest::newRow("framed CR LF") << "RXDATA" << "a\r\nb" << "a\nb";
    QTest::newRow("other kind") << "PARITY" << "x" << "";
  }
  void receivedTraffic() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, view);
    PanelRig rig;
    rig.window.txtUartTraffic()->setPlainText("1");
    rig.window.updateUARTPanel(kind, 1, text);
    QCOMPARE(rig.window.txtUartTraffic()->toPlainText(), "1" + view);
  }

  void baudAnswer_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");
    const QStringList error{"Error getting UART Baudrate"};
    QTest::newRow("9600") << 9600 << "9600" << QStringList{};
    QTest::newRow("0") << 0 << "1200" << error;
    QTest::newRow("above") << 1000001 << "1200" << error;
  }
  void baudAnswer() {
    QFETCH(int, rate);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);
    PanelRig rig;
    rig.window.txtUartBaudRate()->setText("1200");
    rig.window.updateUARTPanel("baud", rate, QString());
    QCOMPARE(rig.window.txtUartBaudRate()->text(), shown);
    QCOMPARE(rig.boxes.shown, messages);
  }

  // An answer to the baud query that holds no rate the page could show is
  // an error the user sees; nothing of it is taken as the rate.
  void unreadableBaudAnswer_data() {
    QTest::addColumn<QString>("reply");
    QTest::newRow("word") << "-UART0 BAUD fast";
    QTest::newRow("nothing after the keywords") << "-UART0 BAUD ";
    QTest::newRow("beyond any int") << "-UART0 BAUD 4295006592";
    QTest::newRow("answered -OK") << "-OK";
  }
  void unreadableBaudAnswer() {
    QFETCH(QString, reply);
    PanelRig rig;
    rig.window.txtUartBaudRate()->setText("1200");
    rig.answer("UART0 BAUD ?", st::getUARTBaudRate, reply);
    QCOMPARE(rig.window.txtUartBaudRate()->text(), QStringLiteral("1200"));
    QCOMPARE(rig.boxes.shown, QStringList{"Error getting UART Baudrate"});
  }

  // What a settings list shows is what the adapter was told: a typed value
  // that names a row is sent, any other gives way to the chosen row.
  void typedSettings_data() {
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("sent");
    QTest::newRow("9 data bits, Return") << "cboUARTDataBits" << "9" << true << "8" << "UART0 DATABITS 8 #63";
    QTest::newRow("9 data bits, Tab") << "cboUARTDataBits" << "9" << false << "8" << "UART0 DATABITS 8 #63";
    QTest::newRow("7 data bits") << "cboUARTDataBits" << "7" << true << "7" << "UART0 DATABITS 7 #63";
    QTest::newRow("parity Mark") << "cboUARTParity" << "Mark" << true << "None" << "UART0 PARITY None #65";
    QTest::newRow("parity even") << "cboUARTParity" << "even" << false << "Even" << "UART0 PARITY Even #65";
    QTest::newRow("3 stop bits") << "cboUARTStopBits" << "3" << true << "1" << "UART0 STOPBITS 1 #67";
  }
  void typedSettings() {
    QFETCH(QString, combo);
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(QString, shown);
    QFETCH(QString, sent);
    PanelRig rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.showPage(4));
    auto* c = w.layoutHost().control<QComboBox>(combo);
    c->setFocus();
    c->lineEdit()->selectAll();
    QTest::keyClicks(c, typed);
    if (byReturn) QTest::keyClick(c, Qt::Key_Return);
    else QTest::keyClick(c, Qt::Key_Tab);
    QCOMPARE(c->currentText(), shown);
    QCOMPARE(c->itemText(c->currentIndex()), shown);
    const QStringList queued = rig.takeTagged();
    QVERIFY(!queued.isEmpty());
    for (const QString& q : queued) QCOMPARE(q, sent);
  }

  void trafficTakesNoTyping_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("swallowed");
    QTest::newRow("letter") << "a" << true;
    QTest::newRow("return") << QString(QChar(keys::Return)) << true;
    QTest::newRow("tab") << QString(QChar(keys::Tab)) << false;
  }
  void trafficTakesNoTyping() {
    QFETCH(QString, key);
    QFETCH(bool, swallowed);
    PanelRig rig;
    QCOMPARE(rig.window.txtUartTraffic_KeyDown(rig.window.txtUartTraffic(), key), swallowed);
  }

  // The view of a running bridge, as the user finds it: neither typing nor
  // the editing shortcuts, a drop or the context menu change the traffic;
  // Tab and Shift+Tab move the focus on.
  void typingIntoTheTrafficView_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("letters and Return") << "typing";
    QTest::newRow("Ctrl+V") << "Ctrl+V";
    QTest::newRow("Shift+Insert") << "Shift+Insert";
    QTest::newRow("Ctrl+A, Ctrl+X") << "Ctrl+X";
    QTest::newRow("Ctrl+Z") << "Ctrl+Z";
    QTest::newRow("Ctrl+A, Delete") << "Delete";
    QTest::newRow("drop") << "drop";
    QTest::newRow("input method") << "input method";
  }
  void typingIntoTheTrafficView() {
    QFETCH(QString, edit);
    PanelRig rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.showPage(4));
    w.btnUARTStartStop()->click();
    QVERIFY(w.gpbUartBridge()->isEnabled());
    QPlainTextEdit* view = w.txtUartTraffic();
    w.updateUARTPanel("RXDATA", 1, "kept");
    view->setFocus();
    QVERIFY(view->hasFocus());
    testsupport::edit(view, edit, "forged");
    QCOMPARE(view->toPlainText(), QStringLiteral("kept"));
    QVERIFY(testsupport::contextMenuEditsNothing(view));
    QCOMPARE(testsupport::tabsLeave(view), QString());
  }

  void clearAndSave_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("text type") << "uart.txt";
    QTest::newRow("no extension") << "mylog";
    QTest::newRow("cancelled") << "";
  }
  void clearAndSave() {
    QFETCH(QString, name);
    PanelRig rig;
    testsupport::ScriptedFileDialogs dialogs;
    testsupport::TemporaryDesktop desktop;
    QTemporaryDir dir;
    MainWindow& w = rig.window;
    const QString traffic = "hello\nwörld, \"quoted\"\nno end";
    w.txtUartTraffic()->setPlainText(traffic);
    dialogs.answer = name.isEmpty() ? QString() : dir.filePath(name);
    w.btnUARTSaveLog()->click();
    QCOMPARE(dialogs.lastTitle, QStringLiteral("Save UART Transaction Log As..."));
    QCOMPARE(dialogs.lastSuggested, desktop.path() + "/UartLog");
    QCOMPARE(dialogs.lastFilters, (QStringList{"Text File (*.txt)", "CSV File (*.csv)"}));
    if (name.isEmpty()) {
      QCOMPARE(desktop.files(), QStringList{});
      QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    } else {
      QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
      QFile f(dialogs.answer);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(QString::fromUtf8(f.readAll()), traffic);
    }
    w.btnUARTClearLog()->click();
    QCOMPARE(w.txtUartTraffic()->toPlainText(), QString());
    QCOMPARE(rig.takeTagged(), QStringList{});
  }

  // Through the emulator: start, send, receive, stop.
  void bridgeRoundTrip() {
    PanelRig rig;
    MainWindow& w = rig.window;
    serialThread sender(w.commandQueue());
    sender.start(rig.adapter);
    w.btnUARTStartStop()->click();
    PATIENT_VERIFY(rig.adapter->uart0BridgeOpen());
    QVERIFY(rig.emulator.bridgeOpen());
    w.rdoUartLineEndingRN()->setChecked(true);
    w.txtUartTransmit()->setText("hello");
    w.btnUARTSend()->click();
    PATIENT_COMPARE(rig.emulator.bridgeReceived(), QByteArray("hello\\r\\n"));
    rig.emulator.send("ab\\nc");
    PATIENT_COMPARE(w.txtUartTraffic()->toPlainText(), QStringLiteral("hello\nab\nc"));
    w.btnUARTStartStop()->click();
    PATIENT_VERIFY(!rig.adapter->uart0BridgeOpen());
    QVERIFY(!rig.emulator.bridgeOpen());
    sender.stop();
  }

  // The target's own line breaks show in the traffic view as they came.
  void bridgeKeepsTheTargetsLineBreaks() {
    LiveBridge rig;
    QVERIFY(rig.open());
    rig.emulator.send("line1\r\nline2\r\n");
    PATIENT_COMPARE(rig.window.txtUartTraffic()->toPlainText(), QStringLiteral("line1\nline2\n"));
  }

  // A target that prints lines far longer than the view holds in one piece:
  // Save Log and copying give the text exactly as it came, line breaks
  // only where the target made them, characters whole.
  void longLinesSaveAndCopyWhole() {
    PanelRig rig;
    testsupport::ScriptedFileDialogs dialogs;
    QTemporaryDir dir;
    MainWindow& w = rig.window;
    QString line;
    while (line.size() < 3 * TextArea::blockChars)
      line += QString::fromUtf8("g\xC3\xA9n\xC3\xA9ral \xF0\x9D\x84\x9E \xC2\xA0ok ");
    const QString received = line + "\r\n" + line + "\rshort\n" + line;
    // In pieces that cut the line anywhere, even inside a surrogate pair.
    for (qsizetype at = 0; at < received.size(); at += 1001)
      w.updateUARTPanel("RXDATA", 1, received.mid(at, 1001));
    showBridgeRunning(rig);
    w.txtUartTransmit()->setText("sent");
    w.rdoUartLineEndingN()->setChecked(true);
    w.btnUARTSend()->click();
    const QString traffic = line + "\n" + line + "\nshort\n" + line + "sent\n";
    QCOMPARE(w.txtUartTraffic()->text(), traffic);
    dialogs.answer = dir.filePath("uart.txt");
    w.btnUARTSaveLog()->click();
    QFile f(dialogs.answer);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), traffic);
    QVERIFY(rig.showPage(4));
    TextArea* view = w.txtUartTraffic();
    QTest::mouseClick(view->viewport(), Qt::LeftButton);
    QVERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), traffic);
    w.btnUARTClearLog()->click();
    QCOMPARE(w.txtUartTraffic()->text(), QString());
  }

  // A target that talks without pause while a command written meanwhile
  // waits (an LED level: the adapter passes it to the target, and no reply
  // comes): the traffic view goes on showing every byte, nothing is held
  // back as that command's reply, and the command is given up in its time.
  void trafficFlowsWhileACommandWaits() {
    testsupport::LogCapture log;
    LiveBridge rig;
    QVERIFY(rig.open());
    MainWindow& w = rig.window;
    QVERIFY(rig.showPage(0));
    rig.emulator.startStream("Zeru target 0123456789 abcdefghijklmnopqrstuvwxyz\n", 1000, 10, 1500);
    PATIENT_VERIFY(w.txtUartTraffic()->textLength() > 0);
    QTest::mouseClick(w.sldrRed(), Qt::LeftButton, {}, QPoint(w.sldrRed()->width() - 4, w.sldrRed()->height() / 2));
    PATIENT_VERIFY(rig.emulator.bridgeReceived().startsWith("+LED "));
    PATIENT_VERIFY(!rig.emulator.streaming());
    PATIENT_COMPARE(w.txtUartTraffic()->text().toUtf8(), rig.emulator.streamed());
    PATIENT_COMPARE(w.commandQueue().size(), 0);
    QVERIFY(rig.adapter->uart0BridgeOpen());
    for (const QString& e : log.entries()) QVERIFY2(!e.contains("dropped"), qPrintable(e.left(200)));
  }

  // While the bridge runs, the adapter answers no command but its stop: a
  // command written meanwhile (an LED level) goes to the target, and every
  // line the target prints, a "-OK" or "-NG" among them, reaches the view.
  void targetRepliesReachTheView_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("-OK") << QByteArray("-OK");
    QTest::newRow("-NG") << QByteArray("-NG");
    QTest::newRow("-ok") << QByteArray("-ok");
  }
  void targetRepliesReachTheView() {
    QFETCH(QByteArray, reply);
    LiveBridge rig;
    QVERIFY(rig.open());
    MainWindow& w = rig.window;
    QVERIFY(rig.showPage(0));
    rig.emulator.targetPrints("+LED ", {{100, "line 1 before\r\n"}, {200, reply + "\r\n"}, {400, "line 1 after\r\n"}});
    QTest::mouseClick(w.sldrRed(), Qt::LeftButton, {}, QPoint(w.sldrRed()->width() - 4, w.sldrRed()->height() / 2));
    PATIENT_VERIFY(rig.emulator.bridgeReceived().startsWith("+LED "));
    const QString shown = "line 1 before\n" + QString::fromLatin1(reply) + "\nline 1 after\n";
    PATIENT_COMPARE(w.txtUartTraffic()->toPlainText(), shown);
    QCOMPARE(w.commandQueue().size(), 0);
    QVERIFY(rig.adapter->uart0BridgeOpen());
  }

  // The adapter gets round to the stop late, and meanwhile passes on what
  // the target prints, "-OK" lines too. Once it has left the bridge nothing
  // of the target's comes any more, so its answer is the last "-OK" before
  // the line goes quiet, never one the target's bytes follow: however many
  // "-OK" lines come in a row, and though a pause falls inside a character,
  // every line of the target's stays in the view and the bridge closes on
  // the adapter's answer.
  void lateStopAnswer_data() {
    QTest::addColumn<TargetText>("target");
    QTest::addColumn<int>("lateMs");
    QTest::newRow("T1, -OK, T2 at once") << TargetText{{15, "T1 first\r\n-OK\r\nT2 second\r\n"}} << 300;
    QTest::newRow("a line at a time")
        << TargetText{{15, "T1 first\r\n"}, {18, "-OK\r\n"}, {21, "T2 second\r\n"}} << 300;
    QTest::newRow("a pause after the -OK") << TargetText{{15, "T1 first\r\n-OK\r\n"}, {115, "T2 second\r\n"}} << 300;
    QTest::newRow("-NG, then -ok") << TargetText{{15, "T1 first\r\n-NG\r\n"}, {60, "-ok\r\nT2 second\r\n"}} << 300;
    TargetText oks;
    for (int i = 0; i < 40; ++i) oks << qMakePair(15 + 10 * i, QByteArray("-OK\r\n"));
    QTest::newRow("-OK after -OK") << oks << 600;
    QTest::newRow("a character split by a pause")
        << TargetText{{15, "T1 first\r\n-OK\r\n\xC3"}, {715, "\xA9 T2 second\r\n"}} << 1200;
  }
  void lateStopAnswer() {
    QFETCH(TargetText, target);
    QFETCH(int, lateMs);
    LiveBridge rig;
    QVERIFY(rig.open());
    MainWindow& w = rig.window;
    rig.stopAnsweredLate(lateMs);
    rig.emulator.targetPrints("+++UART0", target);
    QVERIFY(rig.showPage(4));
    QTest::mouseClick(w.btnUARTStartStop(), Qt::LeftButton);
    PATIENT_VERIFY(!rig.adapter->uart0BridgeOpen());
    QByteArray printed;
    for (const auto& [at, text] : target) printed += text;
    QCOMPARE(w.txtUartTraffic()->toPlainText(), QString::fromUtf8(printed).replace("\r\n", "\n"));
    PATIENT_COMPARE(w.commandQueue().size(), 0);
  }

  // The adapter answers the stop only after it was given up: the window
  // showed the bridge running meanwhile, and the late "-OK" closes it
  // without showing as the target's text.
  void stopAnsweredAfterItWasGivenUp() {
    LiveBridge rig;
    QVERIFY(rig.open());
    MainWindow& w = rig.window;
    rig.emulator.holdReply("+++UART0");
    QVERIFY(rig.showPage(4));
    QTest::mouseClick(w.btnUARTStartStop(), Qt::LeftButton);
    PATIENT_COMPARE(rig.adapter->repliesGivenUp(), 1);
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Stop UART Bridge"));
    QVERIFY(w.uartBridgeRunning());
    rig.emulator.send("T1\r\n");
    rig.emulator.releaseHeldReply();
    PATIENT_VERIFY(!rig.adapter->uart0BridgeOpen());
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    QVERIFY(!w.uartBridgeRunning());
    QVERIFY(w.txtUartBaudRate()->isEnabled());
    QCOMPARE(w.txtUartTraffic()->toPlainText(), QStringLiteral("T1\n"));
  }

  // A "-OK" of the target's that came in before the stop was written is
  // no answer to it, however late the adapter's own comes.
  void targetReplyBeforeTheStopIsTheTargets() {
    LiveBridge rig;
    QVERIFY(rig.open());
    MainWindow& w = rig.window;
    rig.stopAnsweredLate(300);
    QVERIFY(rig.showPage(4));
    const quint64 before = w.COMPort().receivedTotal();
    rig.emulator.send("-OK\r\n");
    // In the port, not yet looked at by the framing (no event has run) when
    // the stop goes out.
    QVERIFY(testsupport::waitAsleep([&] { return w.COMPort().receivedTotal() >= before + 5; }));
    w.btnUARTStartStop()->click();
    QVERIFY(testsupport::waitAsleep([&] { return rig.emulator.commands().contains("+++UART0"); }));
    PATIENT_VERIFY(!rig.adapter->uart0BridgeOpen());
    QCOMPARE(w.txtUartTraffic()->toPlainText(), QStringLiteral("-OK\n"));
    QCOMPARE(w.commandQueue().size(), 0);
  }

  // A drag across the LED slider while the bridge runs and the target
  // talks, then Stop at once. The adapter passes each level on to the
  // target and answers none, so none is waited for (and no text of the
  // target's can hold one back): they go out in the order they came, a
  // level still waiting when a newer one comes given up for it, the last
  // one always, and the stop right behind them.
  void dragThenStop() {
    LiveBridge rig;
    QVERIFY(rig.open());
    MainWindow& w = rig.window;
    rig.emulator.startStream("Zeru target 0123456789 abcdefghijklmnopqrstuvwxyz\n", 200, 10, 60000);
    PATIENT_VERIFY(w.txtUartTraffic()->textLength() > 0);
    QVERIFY(rig.showPage(0));
    const QList<int> levels = testsupport::dragToTheEnd(w.sldrRed());
    QVERIFY(levels.size() > 10);
    QVERIFY(rig.showPage(4));
    QTest::mouseClick(w.btnUARTStartStop(), Qt::LeftButton);
    PATIENT_VERIFY(!rig.adapter->uart0BridgeOpen());
    QCOMPARE(rig.adapter->repliesGivenUp(), 0);
    QList<QByteArray> passedOn = rig.emulator.bridgeReceived().split('\n');
    QCOMPARE(passedOn.takeLast(), QByteArray());
    qsizetype at = -1;
    for (const QByteArray& line : passedOn) {
      const qsizetype next = levels.indexOf(line.split(' ').value(1).toInt(), at + 1);
      QVERIFY2(line.startsWith("+LED ") && line.endsWith(" 0 0") && next > at, line.constData());
      at = next;
    }
    QCOMPARE(at, levels.size() - 1);
    QCOMPARE(rig.emulator.commands().last(), QStringLiteral("+++UART0"));
    PATIENT_COMPARE(w.txtUartTraffic()->text().toUtf8(), rig.emulator.streamed());
    QCOMPARE(w.commandQueue().size(), 0);
  }

  // Stop UART Bridge while the target talks: the adapter's "-OK" comes in
  // the middle of the target's text. The bridge closes on it, and every
  // byte the target sent before is shown, the adapter's answer not.
  void stopWhileTheTargetTalks() {
    LiveBridge rig;
    QVERIFY(rig.open());
    MainWindow& w = rig.window;
    QVERIFY(rig.showPage(4));
    rig.emulator.startStream("Zeru target 0123456789 abcdefghijklmnopqrstuvwxyz ", 1000, 10, 60000);
    PATIENT_VERIFY(w.txtUartTraffic()->textLength() > 5000);
    QTest::mouseClick(w.btnUARTStartStop(), Qt::LeftButton);
    PATIENT_VERIFY(!rig.adapter->uart0BridgeOpen());
    QVERIFY(!rig.emulator.streaming());
    PATIENT_COMPARE(w.txtUartTraffic()->text().toUtf8(), rig.emulator.streamed());
    PATIENT_COMPARE(w.commandQueue().size(), 0);
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
  }

  // A target already talking when the bridge opens: its text follows the
  // adapter's "-OK" at once. The bridge opens, and every byte after the
  // reply is shown.
  void targetTalkingAsTheBridgeOpens() {
    PanelRig rig;
    MainWindow& w = rig.window;
    serialThread sender(w.commandQueue());
    sender.start(rig.adapter);
    rig.emulator.streamWhenBridgeBegins("Zeru target 0123456789\n", 500, 10, 1000);
    QVERIFY(rig.showPage(4));
    QTest::mouseClick(w.btnUARTStartStop(), Qt::LeftButton);
    PATIENT_VERIFY(rig.adapter->uart0BridgeOpen());
    PATIENT_VERIFY(!rig.emulator.streamed().isEmpty() && !rig.emulator.streaming());
    PATIENT_COMPARE(w.txtUartTraffic()->text().toUtf8(), rig.emulator.streamed());
    PATIENT_COMPARE(w.commandQueue().size(), 0);
    sender.stop();
  }

  // Once the bridge stops, its group is disabled, but the traffic view
  // stays readable: it scrolls by the wheel and by its scroll bar, and the
  // user selects and copies its text with the keys.
  void trafficReadableAfterStop() {
    PanelRig rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.showPage(4));
    w.btnUARTStartStop()->click();
    QString traffic;
    for (int i = 0; i < 200; ++i) traffic += QStringLiteral("line %1\n").arg(i);
    w.updateUARTPanel("RXDATA", 1, traffic);
    w.btnUARTStartStop()->click();
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    QVERIFY(!w.gpbUartBridge()->isEnabled());
    for (QWidget* c : std::initializer_list<QWidget*>{w.txtUartTransmit(), w.btnUARTSend(), w.lblUartLineEndings(),
                                                      w.rdoUartLineEndingNone(), w.rdoUartLineEndingN(),
                                                      w.rdoUartLineEndingR(), w.rdoUartLineEndingRN()})
      QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    TextArea* view = w.txtUartTraffic();
    QScrollBar* bar = view->verticalScrollBar();
    PATIENT_VERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    // The wheel, a notch up.
    const QPoint middle = view->viewport()->rect().center();
    QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(bar->value() < bar->maximum());
    // A click on the scroll bar's track above its handle.
    const int before = bar->value();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->width() + 2));
    PATIENT_VERIFY(bar->value() < before);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(view->hasFocus());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), traffic);
    QCOMPARE(testsupport::accessibleSelection(view), traffic);
  }

  // A line far longer than a block reads to a screen reader as it came:
  // no line break where the view holds it in pieces, and the reader's
  // offsets count the characters received.
  void longLineReadsAsReceived() {
    PanelRig rig;
    MainWindow& w = rig.window;
    const QString line(100000, QLatin1Char('x'));
    const QString traffic = line + "\nend";
    w.updateUARTPanel("RXDATA", 1, traffic);
    QVERIFY(rig.showPage(4));
    TextArea* view = w.txtUartTraffic();
    QVERIFY(testsupport::accessibleText(view) == traffic);
    QAccessibleTextInterface* text = testsupport::accessibleTextParts(view).first()->textInterface();
    QCOMPARE(text->characterCount(), int(traffic.size()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(text->cursorPosition(), int(traffic.size()));
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(testsupport::accessibleSelection(view), QStringLiteral("end"));
    // Set by the reader past the joins of the line, read back as set.
    text->setSelection(0, 99990, 100002);
    QCOMPARE(view->textCursor().selectedText(), QString(10, QLatin1Char('x')) + QChar::ParagraphSeparator + "e");
    QCOMPARE(testsupport::accessibleSelection(view), QString(10, QLatin1Char('x')) + "\ne");
    text->setCursorPosition(100001);
    QCOMPARE(text->cursorPosition(), 100001);
    QCOMPARE(text->text(99998, 100003), QStringLiteral("xx\nen"));
    int start = 0, end = 0;
    QCOMPARE(text->textAtOffset(50000, QAccessible::LineBoundary, &start, &end).size(), line.size() + 1);
    QCOMPARE(start, 0);
  }

  // Appends that each hold part of the text show it whole: a CR that ends
  // one and the LF that begins the next make one line break, and a
  // character of two UTF-16 units stays whole where a long line is held
  // as several blocks.
  void appendsShowTheTextWhole_data() {
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("shown");
    const QString fill(TextArea::blockChars - 1, QLatin1Char('f'));
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    QTest::newRow("CR, then LF") << QStringList{"a\r", "\nb"} << "a\nb";
    QTest::newRow("CR, then CR LF") << QStringList{"a\r", "\r\nb"} << "a\n\nb";
    QTest::newRow("CR LF, then LF") << QStringList{"a\r\n", "\nb"} << "a\n\nb";
    QTest::newRow("pair at a block's end") << QStringList{fill + clef + "x"} << fill + clef + "x";
    QTest::newRow("pair after a full block") << QStringList{fill, clef + "x"} << fill + clef + "x";
    QTest::newRow("pair cut between appends") << QStringList{fill + clef.left(1), clef.mid(1) + "x"}
                                              << fill + clef + "x";
  }
  void appendsShowTheTextWhole() {
    QFETCH(QStringList, pieces);
    QFETCH(QString, shown);
    PanelRig rig;
    MainWindow& w = rig.window;
    for (const QString& piece : pieces) w.updateUARTPanel("RXDATA", 1, piece);
    TextArea* view = w.txtUartTraffic();
    QCOMPARE(view->text(), shown);
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
      QVERIFY2(QStringView(b.text()).isValidUtf16(), qPrintable(QStringLiteral("block %1").arg(b.blockNumber())));
    QVERIFY(testsupport::accessibleText(view) == shown);
  }

  // A slow target (300 baud: a byte every 33 ms) pauses inside characters,
  // inside CR LF and inside the escape texts. Each piece waits until the
  // framing has seen the pause after the one before; the view shows the
  // text whole all the same.
  void pausesCutNothingInTwo_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two-byte character") << QList<QByteArray>{"caf\xC3", "\xA9!"} << QString::fromUtf8("caf\xC3\xA9!");
    QTest::newRow("four-byte character")
        << QList<QByteArray>{"\xF0\x9D", "\x84", "\x9E"} << QString::fromUtf8("\xF0\x9D\x84\x9E");
    QTest::newRow("CR LF") << QList<QByteArray>{"a\r", "\nb"} << "a\nb";
    QTest::newRow("escape \\n") << QList<QByteArray>{"x\\", "ny"} << "x\ny";
    QTest::newRow("escape \\n\\r") << QList<QByteArray>{"x\\n", "\\ry"} << "x\ny";
  }
  void pausesCutNothingInTwo() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, shown);
    LiveBridge rig;
    QVERIFY(rig.open());
    MainWindow& w = rig.window;
    // The framing's timer found the line quiet after the piece had come.
    quint64 piecesEnd = 0;
    int pauses = 0;
    QObject::connect(w.pollTimer(), &Timer::Action, [&] {
      if (w.COMPort().receivedTotal() >= piecesEnd && w.COMPort().bytesAvailable() == 0) ++pauses;
    });
    for (const QByteArray& piece : pieces) {
      piecesEnd = w.COMPort().receivedTotal() + quint64(piece.size());
      pauses = 0;
      rig.emulator.send(piece);
      if (piece != pieces.last()) PATIENT_VERIFY(pauses > 0);
    }
    PATIENT_COMPARE(w.txtUartTraffic()->toPlainText(), shown);
    QTest::qWait(2 * ReceiveFraming::heldTailMs);
    QCOMPARE(w.txtUartTraffic()->toPlainText(), shown);
  }

  // A target that pauses inside a character for longer than a held tail
  // waits (a stalled or very slow target): the character waits for its
  // last bytes however long they take and shows whole, in the view and in
  // the saved log. A byte that cannot go on with it lets it go at once.
  void aPauseInsideACharacterCutsNothing_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("shown");
    QTest::newRow("C3 / A9 z") << QList<QByteArray>{"\xC3", "\xA9z"} << QString::fromUtf8("\xC3\xA9z");
    QTest::newRow("E2 82 / AC") << QList<QByteArray>{"\xE2\x82", "\xAC"} << QString::fromUtf8("\xE2\x82\xAC");
    QTest::newRow("E2 / 82 AC") << QList<QByteArray>{"\xE2", "\x82\xAC"} << QString::fromUtf8("\xE2\x82\xAC");
    QTest::newRow("F0 9D / 84 / 9E") << QList<QByteArray>{"a\xF0\x9D", "\x84", "\x9E"}
                                     << QString::fromUtf8("a\xF0\x9D\x84\x9E");
    QTest::newRow("C3 / z: no character") << QList<QByteArray>{"\xC3", "z"} << QString::fromUtf8("\xEF\xBF\xBDz");
  }
  void aPauseInsideACharacterCutsNothing() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, shown);
    testsupport::ScriptedFileDialogs dialogs;
    QTemporaryDir dir;
    LiveBridge rig;
    QVERIFY(rig.open());
    MainWindow& w = rig.window;
    for (const QByteArray& piece : pieces) {
      const quint64 end = w.COMPort().receivedTotal() + quint64(piece.size());
      rig.emulator.send(piece);
      if (piece == pieces.last()) break;
      QVERIFY(testsupport::waitAsleep([&] { return w.COMPort().receivedTotal() >= end; }));
      // The target is silent for longer than a held tail waits, and the
      // framing has looked at the quiet line since.
      QElapsedTimer silent;
      silent.start();
      PATIENT_VERIFY(silent.elapsed() > 2 * ReceiveFraming::heldTailMs && w.COMPort().bytesAvailable() == 0 &&
                     !w.pollTimer()->isActive());
    }
    PATIENT_COMPARE(w.txtUartTraffic()->toPlainText(), shown);
    dialogs.answer = dir.filePath("uart.txt");
    w.btnUARTSaveLog()->click();
    QFile saved(dialogs.answer);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), shown.toUtf8());
  }

  // The adapter answers the bridge's start with "-OK" and CR, and the LF of
  // that line ending comes only once the bridge is open (after a pause of
  // any length): the LF is the answer's, and the view shows no line break
  // that the target never sent.
  void theStartAnswersLineEndingIsNoTraffic() {
    PanelRig rig;
    MainWindow& w = rig.window;
    testsupport::AdapterEmulator::Rule crThenLf;
    crThenLf.pauseAfterBytes = 4;  // "-OK" CR
    crThenLf.pauseMs = testsupport::AdapterEmulator::untilReleased;
    rig.emulator.setRule("UART0 BEGIN", crThenLf);
    serialThread sender(w.commandQueue());
    sender.start(rig.adapter);
    w.btnUARTStartStop()->click();
    PATIENT_VERIFY(rig.adapter->uart0BridgeOpen());
    rig.emulator.releaseHeldReply();
    PATIENT_VERIFY(rig.emulator.commandsAnswered() == rig.emulator.commands().size());
    rig.emulator.send("target");
    PATIENT_COMPARE(w.txtUartTraffic()->toPlainText(), QStringLiteral("target"));
    sender.stop();
  }

  // However a long line comes, in one append or in pieces, the traffic view
  // holds it in blocks of at most blockChars each, so that no append lays
  // out more than that; its text is the line all the same.
  void longLineIsHeldInBoundedBlocks_data() {
    QTest::addColumn<int>("pieceChars");
    QTest::newRow("one append") << 0;
    QTest::newRow("pieces shorter than a block") << 1000;
    QTest::newRow("pieces longer than a block") << 3 * TextArea::blockChars / 2;
  }
  void longLineIsHeldInBoundedBlocks() {
    QFETCH(int, pieceChars);
    PanelRig rig;
    MainWindow& w = rig.window;
    QString line;
    while (line.size() < 7 * TextArea::blockChars / 2) line += QStringLiteral("0123456789abcdef ");
    const QString received = "first\r\n" + line + "\r\n" + line;
    const qsizetype step = pieceChars ? pieceChars : received.size();
    for (qsizetype at = 0; at < received.size(); at += step) w.updateUARTPanel("RXDATA", 1, received.mid(at, step));
    TextArea* view = w.txtUartTraffic();
    QCOMPARE(view->text(), "first\n" + line + "\n" + line);
    int longest = 0;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) longest = std::max(longest, b.length() - 1);
    QCOMPARE(longest, TextArea::blockChars);
    QVERIFY(view->document()->blockCount() >= 1 + 2 * 4);
  }
};

LUMAREX_TEST_MAIN(TestUartPanel)
#include "tst_uartpanel.moc"
