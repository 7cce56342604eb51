// The IO page's pin rows worked as a person works them: modes picked from
// the lists, keys typed into them, frequency sliders moved.
#include <QDir>
#include <QSlider>

#include "ConnectRig.h"
#include "PanelRig.h"
#include "ScreenReader.h"
#include "UserInput.h"
#include "testmain.h"

using testsupport::PanelRig;

namespace {

// The window connected to the emulator in IO mode, its IO page shown, with
// the adapter answering each command after 150 ms and each pin-mode query
// after 200 ms, as a busy adapter does.
struct SlowModesRig : testsupport::ConnectRig {
  // From now on the adapter is slow.
  void slow() {
    using Rule = testsupport::AdapterEmulator::Rule;
    emulator.setRule("", Rule{.delayMs = 150});
    for (int pin = 0; pin < 5; ++pin) emulator.setRule(QStringLiteral("IO%1 MODE ?").arg(pin), Rule{.delayMs = 200});
  }
  // Every command answered and read, and nothing waiting to go out.
  bool quiet() {
    return testsupport::waitFor([&] {
             return emulator.commandsAnswered() == emulator.commands().size() &&
                    window.COMPort().receivedTotal() >= emulator.bytesWritten() && window.commandQueue().size() == 0;
           }) &&
           idle();
  }
  // The modes the adapter was told for `pin`, in order.
  QStringList modesSent(int pin) const {
    QStringList modes;
    const QString set = QStringLiteral("IO%1 MODE ").arg(pin);
    for (const QString& c : emulator.commands())
      if (c.startsWith(set) && !c.endsWith('?')) modes << c.mid(set.size());
    return modes;
  }
  // The number of mode queries for `pin` the adapter has had.
  qsizetype modeQueries(int pin) const { return emulator.commands().count(QStringLiteral("IO%1 MODE ?").arg(pin)); }
};

// Counts the times a widget is shown.
class ShowCounter : public QObject {
 public:
  explicit ShowCounter(QWidget* watched) { watched->installEventFilter(this); }
  int shown = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shown;
    return false;
  }
};

// The IO page of a connected adapter in IO mode, shown and active, with the
// mode switch's own query taken.
struct IORig : PanelRig {
  IORig() {
    window.updateTabsBasedOnMode("IO");
    takeTagged();
    shown = showPage(1);
  }
  bool shown = false;
  bool active() const { return shown; }
  // Shows pin n in PWM mode as a mode answer does, the command it queues taken.
  void showPwm(int pin) {
    *adapter->pinOpModeIO(pin) = 3;
    window.updateIOpinMode(pin, "PWM");
    takeTagged();
  }
  // A new adapter object on the same port, as a reconnect makes one.
  void reconnect() {
    window.updateTabsBasedOnMode("DISCONNECT");
    takeTagged();
    adapter = tavriHostAdapter::create(emulator.portPath(), QStringLiteral("ZR1"), 0xED33, false);
    adapter->operationMode = QStringLiteral("IO");
    adapter->setCMDVersion("5");
    if (adapter->connect(window.COMPort())) window.setConnectedAdapter(adapter, 1);
    window.updateTabsBasedOnMode("IO");
    takeTagged();
  }
};

}  // namespace

class TestIOPins : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Picking a row sends its mode unless the adapter is known to use it.
  void pickedModesAreSent_data() {
    QTest::addColumn<int>("pin");
    QTest::addColumn<int>("row");
    QTest::addColumn<qint64>("cached");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("DIN on IO2") << 2 << 1 << qint64(0) << QStringList{"IO2 MODE DIN #8"};
    QTest::newRow("DOUT on IO4") << 4 << 2 << qint64(0) << QStringList{"IO4 MODE DOUT #10"};
    QTest::newRow("PWM on IO0") << 0 << 3 << qint64(0) << QStringList{"IO0 MODE PWM #6"};
    QTest::newRow("AOUT on IO1") << 1 << 3 << qint64(0) << QStringList{"IO1 MODE AOUT #7"};
    QTest::newRow("AIN on IO3") << 3 << 4 << qint64(0) << QStringList{"IO3 MODE AIN #9"};
    QTest::newRow("DOUT already used") << 4 << 2 << qint64(2) << QStringList{};
    QTest::newRow("AIN, cache on DIN") << 3 << 4 << qint64(1) << QStringList{"IO3 MODE AIN #9"};
  }
  void pickedModesAreSent() {
    QFETCH(int, pin);
    QFETCH(int, row);
    QFETCH(qint64, cached);
    IORig rig;
    *rig.adapter->pinOpModeIO(pin) = cached;
    QVERIFY(rig.window.cboModeIO(pin)->isEnabled());
    QVERIFY(testsupport::pickRow(rig.window.cboModeIO(pin), row));
    QCOMPARE(rig.window.cboModeIO(pin)->currentIndex(), row);
    QTEST(rig.takeTagged(), "queued");
  }

  // Each pin, IO4 the last of them, keeps the mode the adapter is known to
  // use in a field of its own: picking that mode again sends nothing, and a
  // refused mode query forgets that pin's mode alone. No pin lies past IO4.
  void eachPinKnowsItsOwnMode_data() {
    QTest::addColumn<int>("pin");
    for (int pin = 0; pin < 5; ++pin) QTest::newRow(qPrintable(QStringLiteral("IO%1").arg(pin))) << pin;
  }
  void eachPinKnowsItsOwnMode() {
    QFETCH(int, pin);
    IORig rig;
    tavriHostAdapter& adapter = *rig.adapter;
    qint64* const known[] = {&adapter.pinOpModeIO0, &adapter.pinOpModeIO1, &adapter.pinOpModeIO2,
                             &adapter.pinOpModeIO3, &adapter.pinOpModeIO4};
    for (qint64* mode : known) *mode = tavriHostAdapter::DOUT;
    QVERIFY(testsupport::pickRow(rig.window.cboModeIO(pin), 2));
    QCOMPARE(rig.window.cboModeIO(pin)->currentText(), QStringLiteral("DOUT"));
    QCOMPARE(rig.takeTagged(), QStringList{});
    rig.answer(QStringLiteral("IO%1 MODE ?").arg(pin), tavriSerialCommManagerState::getIOPinMode0 + pin, "-NG");
    for (int other = 0; other < 5; ++other)
      QCOMPARE(*known[other], qint64(other == pin ? tavriHostAdapter::unassigned : tavriHostAdapter::DOUT));
    QVERIFY(!adapter.pinOpModeIO(-1));
    QVERIFY(!adapter.pinOpModeIO(5));
  }

  void dashesSendDin() {
    IORig rig;
    QVERIFY(testsupport::pickRow(rig.window.cboModeIO(2), 2));
    rig.takeTagged();
    QVERIFY(testsupport::pickRow(rig.window.cboModeIO(2), 0));
    QCOMPARE(rig.takeTagged(), QStringList{"IO2 MODE DIN #8"});
  }

  // A mode picked while the adapter's port will not open (closed, and the
  // device gone meanwhile): the user is told why, as every other setting
  // tells it, nothing is queued, and the list goes back to the mode the
  // adapter was sent last.
  void modeThroughAPortThatWillNotOpen_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("AIN") << 4;
    QTest::newRow("the dashes, sent as DIN") << 0;
  }
  void modeThroughAPortThatWillNotOpen() {
    QFETCH(int, row);
    IORig rig;
    QVERIFY(rig.active());
    QComboBox* list = rig.window.cboModeIO(2);
    QVERIFY(testsupport::pickRow(list, 2));
    QCOMPARE(rig.takeTagged(), QStringList{"IO2 MODE DOUT #8"});
    rig.window.COMPort().close();
    const QString gone = QDir::temp().filePath("lumarex-no-such-port");
    rig.window.COMPort().setPortName(gone);
    QVERIFY(testsupport::pickRow(list, row));
    QCOMPARE(rig.boxes.shown, QStringList{"Unable to open serial port, please check connection\n\n" + gone +
                                          ": No such file or directory"});
    QCOMPARE(rig.takeTagged(), QStringList{});
    QCOMPARE(testsupport::accessibleText(list), QStringLiteral("DOUT"));
  }

  // In SPI mode no pin mode goes out; the choice is still logged.
  void noModeIsSentInSpiMode() {
    IORig rig;
    testsupport::LogCapture log;
    rig.adapter->operationMode = "spi";
    QVERIFY(testsupport::pickRow(rig.window.cboModeIO(4), 2));
    QCOMPARE(rig.takeTagged(), QStringList{});
    QVERIFY(log.contains("[TAVRI] cboModeIO.Change: new Value = DOUT"));
  }

  // A frequency set on one pin of a pair goes to the other too while that
  // one shows PWM; IO1 has no partner.
  void pwmFrequencyPartners_data() {
    QTest::addColumn<int>("pin");
    QTest::addColumn<QList<int>>("inPwm");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<int>("partner");
    QTest::addColumn<int>("partnerValue");
    QTest::newRow("IO0 to IO2") << 0 << QList<int>{2} << QStringList{"IO0 PWMFREQ 11000 #27", "IO2 PWMFREQ 11000 #29"}
                                << 2 << 11000;
    QTest::newRow("IO2 hidden") << 0 << QList<int>{} << QStringList{"IO0 PWMFREQ 11000 #27"} << 2 << 10000;
    QTest::newRow("IO4 to IO3") << 4 << QList<int>{3} << QStringList{"IO4 PWMFREQ 11000 #31", "IO3 PWMFREQ 11000 #30"}
                                << 3 << 11000;
    QTest::newRow("IO3 hidden") << 4 << QList<int>{} << QStringList{"IO4 PWMFREQ 11000 #31"} << 3 << 10000;
    QTest::newRow("IO1 has none") << 1 << QList<int>{0, 2} << QStringList{"IO1 PWMFREQ 11000 #28"} << 0 << 10000;
  }
  void pwmFrequencyPartners() {
    QFETCH(int, pin);
    QFETCH(QList<int>, inPwm);
    QFETCH(int, partner);
    QFETCH(int, partnerValue);
    IORig rig;
    QVERIFY(rig.active());
    rig.showPwm(pin);
    for (int other : inPwm) rig.showPwm(other);
    QSlider* slider = rig.window.sldPWMFreqIO(pin);
    QVERIFY(slider->isVisible());
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_PageUp);
    QTEST(rig.takeTagged(), "queued");
    QCOMPARE(rig.window.txtPWMFreqIO(pin)->text(), QStringLiteral("11000"));
    QCOMPARE(rig.window.sldPWMFreqIO(partner)->value(), partnerValue);
  }

  // Modes are picked or stepped with the arrows, never typed, pasted or
  // dropped; Tab and Shift+Tab move on.
  void modeListKeys_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("queued");
    QTest::newRow("letters") << "typing" << "DOUT" << QStringList{};
    QTest::newRow("Ctrl+V") << "Ctrl+V" << "DOUT" << QStringList{};
    QTest::newRow("Shift+Insert") << "Shift+Insert" << "DOUT" << QStringList{};
    QTest::newRow("Ctrl+A, Ctrl+X") << "Ctrl+X" << "DOUT" << QStringList{};
    QTest::newRow("Ctrl+A, Delete") << "Delete" << "DOUT" << QStringList{};
    QTest::newRow("drop") << "drop" << "DOUT" << QStringList{};
    QTest::newRow("input method") << "input method" << "DOUT" << QStringList{};
    QTest::newRow("arrow down") << "Down" << "PWM" << QStringList{"IO3 MODE PWM #9"};
    QTest::newRow("arrow up") << "Up" << "DIN" << QStringList{"IO3 MODE DIN #9"};
  }
  void modeListKeys() {
    QFETCH(QString, edit);
    IORig rig;
    QVERIFY(rig.active());
    QComboBox* list = rig.window.cboModeIO(3);
    QVERIFY(testsupport::pickRow(list, 2));
    rig.takeTagged();
    list->setFocus();
    QVERIFY(list->hasFocus());
    if (edit == "Down" || edit == "Up") QTest::keyClick(list, edit == "Down" ? Qt::Key_Down : Qt::Key_Up);
    else testsupport::edit(list, edit, "banana");
    QTEST(list->currentText(), "shown");
    QTEST(rig.takeTagged(), "queued");
    QVERIFY(testsupport::contextMenuEditsNothing(list));
    QCOMPARE(testsupport::tabsLeave(list), QString());
  }

  // After a reconnect the lists read "---"; picking the mode a pin had
  // before sends it to the new connection.
  void previousModeAfterAReconnect() {
    IORig rig;
    QVERIFY(testsupport::pickRow(rig.window.cboModeIO(2), 2));
    QCOMPARE(rig.takeTagged(), QStringList{"IO2 MODE DOUT #8"});
    rig.reconnect();
    QCOMPARE(rig.window.cboModeIO(2)->currentText(), QStringLiteral("---"));
    QVERIFY(testsupport::pickRow(rig.window.cboModeIO(2), 2));
    QCOMPARE(rig.window.cboModeIO(2)->currentText(), QStringLiteral("DOUT"));
    QCOMPARE(rig.takeTagged(), QStringList{"IO2 MODE DOUT #8"});
  }

  // A pin in AOUT (IO1) or PWM (IO0) with an adapter answering in 150 to
  // 200 ms: DOUT picked, then, while the adapter is still asked which mode
  // the pin now has, the first mode again. The answer that reports DOUT
  // neither brings DOUT back to the list nor sends it again, and Set High
  // never appears under the pointer: the pin ends in the mode picked last,
  // and the list reads it.
  void lastPickedModeStands_data() {
    QTest::addColumn<int>("pin");
    QTest::addColumn<QString>("mode");
    QTest::newRow("IO1 AOUT, DOUT, AOUT") << 1 << "AOUT";
    QTest::newRow("IO0 PWM, DOUT, PWM") << 0 << "PWM";
  }
  void lastPickedModeStands() {
    QFETCH(int, pin);
    QFETCH(QString, mode);
    SlowModesRig rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.connect() && rig.showPage(1));
    QComboBox* list = w.cboModeIO(pin);
    QVERIFY(testsupport::pickRow(list, 3));
    QVERIFY(rig.quiet());
    QCOMPARE(list->currentText(), mode);
    rig.slow();
    const qsizetype sent = rig.modesSent(pin).size();
    const qsizetype queries = rig.modeQueries(pin);
    QVERIFY(testsupport::pickRow(list, 2));  // DOUT
    // The adapter has carried DOUT out and is asked for the pin's mode: its
    // answer is on its way as the user steps back.
    PATIENT_VERIFY(rig.modeQueries(pin) > queries);
    ShowCounter setHigh(w.btnSetHighIO(pin));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), mode);
    QVERIFY(rig.quiet());
    QCOMPARE(rig.modesSent(pin).mid(sent), (QStringList{"DOUT", mode}));
    QCOMPARE(list->currentText(), mode);
    QCOMPARE(setHigh.shown, 0);
    QVERIFY(!w.btnSetHighIO(pin)->isVisible());
    QVERIFY(pin == 1 ? w.sldOutValueIO(pin)->isVisible() : w.sldPWMFreqIO(pin)->isVisible());
    QCOMPARE(rig.boxes.shown, QStringList{});
  }

  // IO1's list stepped six times with the keyboard, each step once the
  // adapter has had the one before (it answers in 150 to 200 ms): the pin
  // ends in the sixth pick, and the list reads it.
  void keyboardStepsEndOnTheLastPick() {
    SlowModesRig rig;
    MainWindow& w = rig.window;
    QVERIFY(rig.connect() && rig.showPage(1));
    QComboBox* list = w.cboModeIO(1);
    QVERIFY(testsupport::pickRow(list, 1));  // DIN
    QVERIFY(rig.quiet());
    rig.slow();
    list->setFocus();
    const QList<Qt::Key> steps{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up};
    QStringList picked;
    for (const Qt::Key key : steps) {
      const qsizetype heard = rig.emulator.commands().size();
      QTest::keyClick(list, key);
      picked << list->currentText();
      PATIENT_VERIFY(rig.emulator.commands().size() > heard);
    }
    QCOMPARE(picked, (QStringList{"DOUT", "AOUT", "DOUT", "AOUT", "AIN", "AOUT"}));
    QVERIFY(rig.quiet());
    QCOMPARE(list->currentText(), QStringLiteral("AOUT"));
    QCOMPARE(rig.modesSent(1).last(), QStringLiteral("AOUT"));
    QVERIFY(w.sldOutValueIO(1)->isVisible());
  }

  // A pin that reports its old mode after a reconnect shows it, and the
  // mode is not sent back to the adapter that reported it.
  void reportedModeAfterAReconnectIsShown() {
    IORig rig;
    QVERIFY(testsupport::pickRow(rig.window.cboModeIO(0), 2));
    rig.reconnect();
    rig.answer("IO0 MODE ?", tavriSerialCommManagerState::getIOPinMode0, "-IO0 MODE DOUT");
    QCOMPARE(rig.window.cboModeIO(0)->currentText(), QStringLiteral("DOUT"));
    QVERIFY(rig.window.btnSetHighIO(0)->isVisible());
    QCOMPARE(rig.takeTagged(), QStringList{"IO0 VALUE ? #22"});
  }
};

LUMAREX_TEST_MAIN(TestIOPins)
#include "tst_iopins.moc"
