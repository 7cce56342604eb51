#include "ConnectedWindow.h"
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

}  // namespace

class TestIOPinDisplay : public QObject {
  Q_OBJECT
 private Q_SLOTS:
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
                                    << "Value" << QStringList{"IO1 MODE DIN", "IO1 VALUE ?"};
    QTest::newRow("DOUT already on row 2") << 2 << 2 << "dout" << 2 << QStringList{"title", "high", "low", "value", "units"}
                                           << "Output" << QStringList{"IO2 VALUE ?"};
    QTest::newRow("PWM on IO1 selects row 3") << 1 << 0 << "PWM" << 3
        << QStringList{"freqTitle", "freq", "freqText", "hz", "dutyTitle", "duty", "dutyText", "dutyUnits"} << ""
        << QStringList{"IO1 MODE AOUT"};
    QTest::newRow("AOUT on IO0 selects row 3") << 0 << 0 << "AOUT" << 3 << QStringList{"title", "out", "value", "units"}
                                               << "Value" << QStringList{"IO0 MODE PWM"};
    QTest::newRow("AIN") << 4 << 0 << "AIN" << 4 << QStringList{"title", "update", "value", "units"} << "Value"
                         << QStringList{"IO4 MODE AIN", "IO4 VALUE ?"};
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
