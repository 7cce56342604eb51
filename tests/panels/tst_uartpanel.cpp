#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "PanelRig.h"
#include "platform/KeyCodes.h"
#include "protocol/SerialThread.h"
#include "testmain.h"

using testsupport::PanelRig;
namespace st = tavriSerialCommManagerState;

namespace {

QList<bool> settingsEnabled(MainWindow& w) {
  return {w.txtUartBaudRate()->isEnabled(), w.cboUARTDataBits()->isEnabled(), w.cboUARTParity()->isEnabled(),
          w.cboUARTStopBits()->isEnabled()};
}

void showBridgeRunning(MainWindow& w) {
  w.btnUARTStartStop()->setText("Stop UART Bridge");
  w.gpbUartBridge()->setEnabled(true);
  for (QWidget* c : {static_cast<QWidget*>(w.txtUartBaudRate()), static_cast<QWidget*>(w.cboUARTDataBits()),
                     static_cast<QWidget*>(w.cboUARTParity()), static_cast<QWidget*>(w.cboUARTStopBits())})
    c->setEnabled(false);
}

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
    if (bridgeRunning) showBridgeRunning(w);
    w.btnActivateUART()->click();
    QCOMPARE(rig.takeTagged(), queued);
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop, pending);
    QCOMPARE(w.btnActivateUART()->text(), caption);  // the mode answer sets it, not the press
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    QCOMPARE(settingsEnabled(w), QList<bool>(4, true));
    if (bridgeRunning) QVERIFY(!w.gpbUartBridge()->isEnabled());
  }

  void leavingWaitsForTheBridgeStop() {
    PanelRig rig;
    showBridgeRunning(rig.window);
    rig.window.btnActivateUART()->setText("Deactivate UART Mode");
    rig.window.btnActivateUART()->click();
    rig.takeTagged();
    rig.answer("+++UART0", st::uartStop, "-NG");
    QCOMPARE(rig.takeTagged(), QStringList{});
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop, QStringLiteral("IO"));
    rig.answer("+++UART0", st::uartStop, "-OK");
    QCOMPARE(rig.takeTagged(), QStringList{"+MODE 0 IO #4"});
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
    w.btnUARTStartStop()->click();
    QCOMPARE(w.btnUARTStartStop()->text(), QStringLiteral("Start UART Bridge"));
    QVERIFY(!w.gpbUartBridge()->isEnabled());
    QCOMPARE(settingsEnabled(w), QList<bool>(4, true));
    QCOMPARE(rig.takeTagged(), QStringList{"+++UART0 #70"});
    QCOMPARE(rig.adapter->ActivateModeAfterUARTBridgeStop, QStringLiteral("NONE"));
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

  void typingIntoTheTrafficView() {
    PanelRig rig;
    rig.window.txtUartTraffic()->setPlainText("kept");
    QTest::keyClicks(rig.window.txtUartTraffic(), "ab");
    QTest::keyClick(rig.window.txtUartTraffic(), Qt::Key_Return);
    QCOMPARE(rig.window.txtUartTraffic()->toPlainText(), QStringLiteral("kept"));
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
    QTRY_VERIFY(rig.adapter->uart0BridgeOpen);
    QVERIFY(rig.emulator.bridgeOpen());
    w.rdoUartLineEndingRN()->setChecked(true);
    w.txtUartTransmit()->setText("hello");
    w.btnUARTSend()->click();
    QTRY_COMPARE(rig.emulator.bridgeReceived(), QByteArray("hello\\r\\n"));
    rig.emulator.send("ab\\nc");
    QTRY_COMPARE(w.txtUartTraffic()->toPlainText(), QStringLiteral("hello\nab\nc"));
    w.btnUARTStartStop()->click();
    QTRY_VERIFY(!rig.adapter->uart0BridgeOpen);
    QVERIFY(!rig.emulator.bridgeOpen());
    sender.stop();
  }
};

LUMAREX_TEST_MAIN(TestUartPanel)
#include "tst_uartpanel.moc"
