#include <QFile>
#include <QTemporaryDir>

#include "AdapterEmulator.h"
#include "ConnectedWindow.h"
#include "DiscoveryRig.h"
#include "UserInput.h"
#include "testmain.h"

namespace {

// Names of the row's mode widgets that are shown (inside its group box).
QStringList shownWidgets(MainWindow& w, int pin) {
  const QList<QPair<QString, QWidget*>> all{
      {"status", w.lblIOCtrlStatus(pin)}, {"title", w.lblValueTitleIO(pin)},  {"high", w.btnSetHighIO(pin)},
      {"low", w.btnSetLowIO(pin)},        {"update", w.btnUpdateValueIO(pin)}, {"out", w.sldOutValueIO(pin)},
      {"value", w.txtValueIO(pin)},       {"units", w.lblValueUnitsIO(pin)},   {"freqTitle", w.lblFreqTitleIO(pin)},
      {"freq", w.sldPWMFreqIO(pin)},      {"freqText", w.txtPWMFreqIO(pin)},   {"hz", w.lblPWMFreqUnitsIO(pin)},
      {"dutyTitle", w.lblDutyTitleIO(pin)}, {"duty", w.sldPWMDutyIO(pin)},     {"dutyText", w.txtPWMDutyIO(pin)},
      {"dutyUnits", w.lblPWMDutyUnitsIO(pin)}};
  QStringList shown;
  for (const auto& [name, widget] : all)
    if (widget->isVisibleTo(w.gpbIOCtrl(pin))) shown << name;
  return shown;
}

// The row's mode widgets that go with the text its mode list reads, as
// the user sees them: the status alone where no mode is chosen.
QStringList widgetsOfList(const QString& text) {
  if (text == "DIN" || text == "AIN") return {"title", "update", "value", "units"};
  if (text == "DOUT") return {"title", "high", "low", "value", "units"};
  if (text == "PWM") return {"freqTitle", "freq", "freqText", "hz", "dutyTitle", "duty", "dutyText", "dutyUnits"};
  if (text == "AOUT") return {"title", "out", "value", "units"};
  return {"status"};
}

// Each row whose shown widgets are not those of its list's text, as
// "IO1 (---): title out value units"; empty when every row matches.
QString rowsNotAsTheirLists(MainWindow& w) {
  QStringList wrong;
  for (int pin = 0; pin < 5; ++pin) {
    const QString text = w.cboModeIO(pin)->currentText();
    const QStringList shown = shownWidgets(w, pin);
    if (shown != widgetsOfList(text))
      wrong << QStringLiteral("IO%1 (%2): %3").arg(pin).arg(text, shown.join(QLatin1Char(' ')));
  }
  return wrong.join(QLatin1String("; "));
}

// Two adapters on emulators of their own, listed as the system lists them.
// The emulators go after the window.
struct TwoAdapters {
  testsupport::AdapterEmulator first, second;
  QTemporaryDir dir;
  testsupport::DiscoveryRig rig;

  TwoAdapters() {
    for (auto [emulator, name] : {std::pair{&first, "ttyACM0"}, std::pair{&second, "ttyACM1"}}) {
      const QString port = dir.path() + QLatin1Char('/') + QLatin1String(name);
      QFile::link(emulator->portPath(), port);
      rig.plug(port, QStringLiteral("ZR") + QLatin1String(name).right(1));
    }
    rig.window.updateDeviceList();
  }
  ~TwoAdapters() {
    if (rig.window.commandThread()) rig.window.commandThread()->stop();
    rig.window.commandQueue().removeAll();
    rig.window.COMPort().close();
  }
  MainWindow& window() { return rig.window; }
  // Every command sent has been answered and its answer dealt with, and
  // nothing waits to be sent.
  bool idle(const testsupport::AdapterEmulator& emulator) {
    return testsupport::waitFor([&] {
      return emulator.commandsAnswered() == int(emulator.commands().size()) && window().commandQueue().size() == 0 &&
             window().COMPort().receivedTotal() >= emulator.bytesWritten();
    });
  }
  // Connects the listed adapter `row` with the user's clicks and waits until
  // the exchange that connecting starts is through.
  bool connect(int row, const testsupport::AdapterEmulator& emulator) {
    if (!testsupport::pickRow(window().cboHostAdapterList(), row)) return false;
    QTest::mouseClick(window().btnConnDisconn(), Qt::LeftButton);
    return testsupport::waitFor([&] {
      return window().lblModeFooter()->text() == "Mode: IO" && emulator.commands().contains("IO0 MODE ?");
    }) && idle(emulator);
  }
  bool disconnect() {
    QTest::mouseClick(window().btnConnDisconn(), Qt::LeftButton);
    return testsupport::waitFor([&] { return window().btnConnDisconn()->text() == "Connect"; });
  }
};

}  // namespace

class TestIOPinDisplay : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A mode word selects its row and shows its view. A mode the adapter
  // reported is not sent back to it (only the value query of a view that
  // reads the pin goes out).
  void views_data() {
    QTest::addColumn<int>("pin");
    QTest::addColumn<int>("rowBefore");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("rowAfter");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("queued");
    const QStringList valueLine{"title", "value", "units"};
    QTest::newRow("DIN on row 0 stays") << 1 << 0 << "DIN" << 0 << QStringList{"status"} << "Value" << QStringList{};
    QTest::newRow("DIN from row 2") << 1 << 2 << "DIN" << 1 << QStringList{"title", "update", "value", "units"}
                                    << "Value" << QStringList{"IO1 VALUE ?"};
    QTest::newRow("DOUT already on row 2") << 2 << 2 << "dout" << 2 << QStringList{"title", "high", "low", "value", "units"}
                                           << "Output" << QStringList{"IO2 VALUE ?"};
    QTest::newRow("PWM on IO1 selects row 3") << 1 << 0 << "PWM" << 3
        << QStringList{"freqTitle", "freq", "freqText", "hz", "dutyTitle", "duty", "dutyText", "dutyUnits"} << ""
        << QStringList{};
    QTest::newRow("AOUT on IO0 selects row 3") << 0 << 0 << "AOUT" << 3 << QStringList{"title", "out", "value", "units"}
                                               << "Value" << QStringList{};
    QTest::newRow("AIN") << 4 << 0 << "AIN" << 4 << QStringList{"title", "update", "value", "units"} << "Value"
                         << QStringList{"IO4 VALUE ?"};
    QTest::newRow("Unassigned on row 0 sends nothing") << 3 << 0 << "Unassigned" << 0 << QStringList{"status"} << ""
                                                       << QStringList{};
    QTest::newRow("padded word changes nothing") << 3 << 2 << "DIN " << 2 << QStringList{"status"} << "" << QStringList{};
  }
  void views() {
    QFETCH(int, pin);
    QFETCH(int, rowBefore);
    QFETCH(QString, word);
    QFETCH(int, rowAfter);
    QFETCH(QStringList, shown);
    QFETCH(QString, title);
    QFETCH(QStringList, queued);
    testsupport::ConnectedWindow rig;
    QVERIFY(rig.connected());
    MainWindow& w = rig.window;
    w.setConnectedAdapter(nullptr, 0);
    w.cboModeIO(pin)->setCurrentIndex(rowBefore);  // before an adapter: sends nothing
    w.setConnectedAdapter(rig.adapter, 1);
    w.updateIOpinMode(pin, word);
    QCOMPARE(w.cboModeIO(pin)->currentIndex(), rowAfter);
    QCOMPARE(shownWidgets(w, pin), shown);
    if (!title.isEmpty()) QCOMPARE(w.lblValueTitleIO(pin)->text(), title);
    QCOMPARE(rig.takeQueued(), queued);
  }

  // A mode picked on the first adapter; after Disconnect, and after Connect
  // to the second adapter, every row shows the widgets of what its list
  // reads, as when the window opened.
  void rowsFollowTheirListsAcrossAReconnect_data() {
    QTest::addColumn<int>("pin");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("mode");
    QTest::newRow("DIN on IO2") << 2 << 1 << "DIN";
    QTest::newRow("DOUT on IO4") << 4 << 2 << "DOUT";
    QTest::newRow("PWM on IO0") << 0 << 3 << "PWM";
    QTest::newRow("AOUT on IO1") << 1 << 3 << "AOUT";
    QTest::newRow("AIN on IO3") << 3 << 4 << "AIN";
  }
  void rowsFollowTheirListsAcrossAReconnect() {
    QFETCH(int, pin);
    QFETCH(int, row);
    QFETCH(QString, mode);
    TwoAdapters two;
    MainWindow& w = two.window();
    w.show();
    QVERIFY(testsupport::activate(&w));
    QVERIFY(two.connect(0, two.first));
    w.tabMain()->setValue(1);
    QVERIFY(testsupport::pickRow(w.cboModeIO(pin), row));
    QVERIFY(two.idle(two.first));
    QCOMPARE(w.cboModeIO(pin)->currentText(), mode);
    QCOMPARE(shownWidgets(w, pin), widgetsOfList(mode));

    QVERIFY(two.disconnect());
    QCOMPARE(w.cboModeIO(pin)->currentText(), QStringLiteral("---"));
    QCOMPARE(rowsNotAsTheirLists(w), QString());

    QVERIFY(two.connect(1, two.second));
    QCOMPARE(w.tavri()->port, two.dir.path() + "/ttyACM1");
    QCOMPARE(rowsNotAsTheirLists(w), QString());
  }

  void filledFieldsShowTheirSliders() {
    MainWindow w(false);
    w.updateIOpinMode(2, QStringLiteral("PWM"));
    QCOMPARE(w.txtPWMFreqIO(2)->text(), QStringLiteral("10000"));
    QCOMPARE(w.txtPWMDutyIO(2)->text(), QStringLiteral("0"));
    w.updateIOpinMode(1, QStringLiteral("AOUT"));
    QCOMPARE(w.txtValueIO(1)->text(), QStringLiteral("0"));
  }

  void unassignedShowsTheStatusText() {
    MainWindow w(false);
    w.updateIOpinMode(0, QStringLiteral("DOUT"));
    w.updateIOpinMode(0, QStringLiteral("unassigned"));
    QCOMPARE(w.cboModeIO(0)->currentIndex(), 0);
    QCOMPARE(shownWidgets(w, 0), QStringList{"status"});
    QCOMPARE(w.lblIOCtrlStatus(0)->text(), QStringLiteral("[This channel is currently unassigned.]"));
    QVERIFY(w.lblIOCtrlStatus(0)->font().italic());
  }

  void pinValue_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one word") << "HIGH" << "HIGH";
    QTest::newRow("three words") << "IO2 512 mV" << "512";
    QTest::newRow("leading blank") << " 731" << "731";
    QTest::newRow("trailing blank") << "731 " << "";
    QTest::newRow("empty") << "" << "";
  }
  void pinValue() {
    QFETCH(QString, value);
    QFETCH(QString, shown);
    MainWindow w(false);
    w.txtValueIO(2)->setText("1");
    testsupport::LogCapture log;
    w.updateIOPinValue(2, value);
    QCOMPARE(w.txtValueIO(2)->text(), shown);
    QCOMPARE(log.entries(), QStringList{"[TAVRI] MainWindow.updateIOPinValue: pinNumber = 2, value = " + value});
  }
};

LUMAREX_TEST_MAIN(TestIOPinDisplay)
#include "tst_iopindisplay.moc"
