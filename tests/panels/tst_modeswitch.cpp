/*
 * Tests how the main window reacts to each mode word passed to updateTabsBasedOnMode: the captions
 * of the three Activate buttons, which settings groups are enabled, which IO pin rows a bus holds,
 * and the queries queued for the adapter. Fixture builds the real window through PanelRig, moves
 * it to DISCONNECT and empties the command queue, so each test compares only what its own switch
 * queues. Most tests switch once to set up, take that queue, then switch again and check. The last
 * test drives a ConnectRig emulator instead, so the adapter really answers.
 */
#include <QAccessible>

#include "ConnectRig.h"
#include "PanelRig.h"
#include "testmain.h"

namespace {

// Status text of a row no bus holds; taken() builds the text for a held row, e.g. taken("SPI
// (CS)") gives "[This channel is currently assigned to SPI (CS).]".
const QString kFree = QStringLiteral("[This channel is currently unassigned.]");
QString taken(const char* s) { return QStringLiteral("[This channel is currently assigned to %1.]").arg(s); }

// The real window, in the disconnected state, with an adapter connected on
// an emulator's pty (or none).
struct Fixture {
  // Declared first because members are built in declaration order: window and adapter below are
  // taken from rig, so rig must already exist.
  testsupport::PanelRig rig;
  MainWindow& window = rig.window;
  // A copy of the rig's pointer made at construction, so it keeps naming the adapter the fixture
  // started with.
  std::shared_ptr<tavriHostAdapter> adapter = rig.adapter;

  // Leaves the window disconnected with an empty queue, so no test sees commands from building the
  // rig.
  explicit Fixture(bool connect = true) : rig(QStringLiteral("5"), connect) {
    window.updateTabsBasedOnMode(QStringLiteral("DISCONNECT"));
    QVERIFY(rig.connected());
    rig.takeQueued();
  }
  QStringList takeQueued() { return rig.takeQueued(); }
  // Status label text of pins 0 to 4, in pin order.
  QStringList rowStatus() {
    QStringList s;
    for (int pin = 0; pin < 5; ++pin) s << window.lblIOCtrlStatus(pin)->text();
    return s;
  }
  // Whether each pin's control group is enabled, in pin order.
  QList<bool> rowEnabled() {
    QList<bool> e;
    for (int pin = 0; pin < 5; ++pin) e << window.gpbIOCtrl(pin)->isEnabled();
    return e;
  }
};

}  // namespace

class TestModeSwitch : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each row gives one mode word and the state it must leave. For "spi" the SPI roles take pins 0,
  // 2, 3 and 4, so only IO1 stays enabled, and five SPI commands are queued. The lower-case word
  // shows that case does not matter.
  void eachModeWord_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("captions");  // I2C, SPI, UART buttons
    QTest::addColumn<QList<bool>>("groups");    // I2C settings, I2C read, SPI settings, UART settings
    QTest::addColumn<QStringList>("status");
    QTest::addColumn<QList<bool>>("rows");
    QTest::addColumn<QStringList>("queued");
    const QStringList activate{"Activate I2C Mode", "Activate SPI Mode", "Activate UART Mode"};
    QTest::newRow("DISCONNECT") << "DISCONNECT" << activate << QList<bool>{false, false, false, false}
                                << QStringList(5, kFree) << QList<bool>(5, false) << QStringList{};
    // IO frees and enables all five rows and queues only the query for IO0.
    QTest::newRow("IO") << "IO" << activate << QList<bool>{false, false, false, false} << QStringList(5, kFree)
                        << QList<bool>(5, true) << QStringList{"IO0 MODE ?"};
    QTest::newRow("SPI, lower case") << "spi" << QStringList{"Activate I2C Mode", "Deactivate SPI Mode", "Activate UART Mode"}
                         << QList<bool>{false, false, true, false}
                         << QStringList{taken("SPI (CS)"), kFree, taken("SPI (MISO)"), taken("SPI (SCK)"), taken("SPI (MOSI)")}
                         << QList<bool>{false, true, false, false, false}
                         << QStringList{"SPI0 CLK ?", "SPI0 ORDER ?", "SPI0 MODE ?", "SPI0 TXBITS ?", "SPI0 WHRCS 0 0 0 0"};
    QTest::newRow("I2C") << "I2C" << QStringList{"Deactivate I2C Mode", "Activate SPI Mode", "Activate UART Mode"}
                         << QList<bool>{true, false, false, false}
                         << QStringList{taken("I2C (SDA)"), kFree, taken("I2C (SCL)"), kFree, kFree}
                         << QList<bool>{false, true, false, true, true} << QStringList{"I2C0 CLK ?"};
    QTest::newRow("UART") << "UART" << QStringList{"Activate I2C Mode", "Activate SPI Mode", "Deactivate UART Mode"}
                          << QList<bool>{false, false, false, true}
                          << QStringList{kFree, kFree, kFree, taken("UART (RX)"), taken("UART (TX)")}
                          << QList<bool>{true, true, true, false, false} << QStringList{"UART0 BAUD ?"};
  }
  void eachModeWord() {
    QFETCH(QString, word);
    QFETCH(QStringList, captions);
    QFETCH(QList<bool>, groups);
    QFETCH(QStringList, status);
    QFETCH(QList<bool>, rows);
    QFETCH(QStringList, queued);
    Fixture f;
    f.window.updateTabsBasedOnMode(QStringLiteral("IO"));  // IO1 free before the bus modes
    // Takes the query the IO switch queued, so only the mode word under test is compared.
    f.takeQueued();
    testsupport::LogCapture log;
    f.window.updateTabsBasedOnMode(word);
    // The log is captured after the setup switch, so its first entry belongs to the switch under
    // test.
    QCOMPARE(log.entries().first(), "[TAVRI] updateTabsBasedOnMode param: " + word);
    QCOMPARE((QStringList{f.window.btnActivateI2C()->text(), f.window.btnActivateSPI()->text(),
                          f.window.btnActivateUART()->text()}),
             captions);
    QCOMPARE((QList<bool>{f.window.gpbI2CSettings()->isEnabled(), f.window.gpbI2CRead()->isEnabled(),
                          f.window.gpbSPISettings()->isEnabled(), f.window.gpbUARTSettings()->isEnabled()}),
             groups);
    QCOMPARE(f.rowStatus(), status);
    QCOMPARE(f.rowEnabled(), rows);
    QCOMPARE(f.takeQueued(), queued);
  }

  // An empty word, an unknown word and " IO" with a leading space are all ignored. Case is not
  // significant, but padding is not trimmed.
  void otherWordsChangeNothing_data() {
    QTest::addColumn<QString>("word");
    QTest::newRow("empty") << "";
    QTest::newRow("garbage") << "BANANA";
    QTest::newRow("padded") << " IO";
  }
  void otherWordsChangeNothing() {
    QFETCH(QString, word);
    Fixture f;
    // Starts from I2C so that a word which changed anything would show in the captions, the groups
    // or the rows.
    f.window.updateTabsBasedOnMode(QStringLiteral("I2C"));
    f.takeQueued();
    const QStringList before = f.rowStatus();
    f.window.updateTabsBasedOnMode(word);
    QCOMPARE(f.rowStatus(), before);
    QCOMPARE(f.window.btnActivateI2C()->text(), QStringLiteral("Deactivate I2C Mode"));
    QVERIFY(f.window.gpbI2CSettings()->isEnabled());
    QCOMPARE(f.takeQueued(), QStringList{});
  }

  void disconnectNeedsNoAdapter() {
    // Built without an adapter: the switches may change only the window and must queue nothing.
    Fixture f(false);
    f.window.updateTabsBasedOnMode(QStringLiteral("IO"));  // no adapter: window changes only
    QCOMPARE(f.rowEnabled(), QList<bool>(5, true));
    f.window.updateTabsBasedOnMode(QStringLiteral("DISCONNECT"));
    for (int pin = 0; pin < 5; ++pin) QCOMPARE(f.window.cboModeIO(pin)->currentText(), QStringLiteral("---"));
    QVERIFY(!f.window.btnReset()->isEnabled());
    QCOMPARE(f.window.commandQueue().size(), 0);
  }

  // A bus taking a pin in use sets its row to "----", whose change handling
  // asks for "DIN" before the bus's own query.
  void busTakingAPinInUseResetsItFirst() {
    Fixture f;
    f.window.updateTabsBasedOnMode(QStringLiteral("IO"));
    // Set so that the row's change handling sends its mode. In SPI mode no pin mode goes out.
    f.adapter->operationMode = QStringLiteral("IO");
    // Row 2 puts IO0 in a mode other than the dashes, so the pin counts as in use.
    f.window.cboModeIO(0)->setCurrentIndex(2);
    f.takeQueued();
    f.window.updateTabsBasedOnMode(QStringLiteral("I2C"));
    QCOMPARE(f.window.cboModeIO(0)->currentIndex(), 0);
    QVERIFY(!f.window.cboModeIO(0)->isEnabled());
    QCOMPARE(f.takeQueued(), (QStringList{"IO0 MODE DIN", "I2C0 CLK ?"}));
  }

  void chipSelectOnEitherPin_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("chipSelect");
    QTest::newRow("none selected") << -1 << 0;
    QTest::newRow("SS0") << 0 << 0;
    QTest::newRow("SS1") << 1 << 1;
  }
  // Row -1 falls back to pin 0. other is the remaining chip-select pin: 1 - 0 gives 1, and 1 - 1
  // gives 0.
  void chipSelectOnEitherPin() {
    QFETCH(int, row);
    QFETCH(int, chipSelect);
    Fixture f;
    f.window.updateIOPinChipSelect(row);
    const int other = 1 - chipSelect;
    QCOMPARE(f.window.lblIOCtrlStatus(chipSelect)->text(), taken("SPI (CS)"));
    QVERIFY(!f.window.gpbIOCtrl(chipSelect)->isEnabled());
    QCOMPARE(f.window.lblIOCtrlStatus(other)->text(), kFree);
    QVERIFY(f.window.gpbIOCtrl(other)->isEnabled());
    QCOMPARE(f.takeQueued(), QStringList{});  // marks only; sends nothing itself
  }

  // The adapter answers a mode setting with the mode it is now in rather
  // than "-OK": the mode query follows all the same, and the footer reads
  // the mode the adapter reports.
  void modeSettingAnsweredWithTheMode() {
    testsupport::ConnectRig rig;
    MainWindow& w = rig.window;
    // The emulator starts in I2C, so the Activate I2C button reads "Deactivate I2C Mode" and
    // clicking it asks for IO.
    rig.emulator.setMode("I2C");
    QVERIFY(rig.connect() && rig.showPage(3));
    QAccessibleInterface* footer = QAccessible::queryAccessibleInterface(w.lblModeFooter());
    QVERIFY(footer);
    QCOMPARE(footer->text(QAccessible::Name), QStringLiteral("Mode: I2C"));
    using Rule = testsupport::AdapterEmulator::Rule;
    // The emulator answers the setting with the mode instead of "-OK".
    rig.emulator.setRule("+MODE 0 IO", Rule{.reply = "-MODE 0 IO"});
    rig.emulator.setMode("IO");  // what the setting leaves, which the query reports
    QTest::mouseClick(w.btnActivateI2C(), Qt::LeftButton);
    PATIENT_COMPARE(footer->text(QAccessible::Name), QStringLiteral("Mode: IO"));
    QVERIFY(rig.idle());
    // Finds the setting in the emulator's command log and checks that the mode query comes right
    // after it.
    QCOMPARE(rig.emulator.commands().mid(rig.emulator.commands().indexOf("+MODE 0 IO")).first(2),
             (QStringList{"+MODE 0 IO", "+MODE 0 ?"}));
    // Zero shows the unusual answer was taken as the reply, not left to time out.
    QCOMPARE(w.tavri()->repliesGivenUp(), 0);
    QCOMPARE(rig.boxes.shown, QStringList{});
  }
};

LUMAREX_TEST_MAIN(TestModeSwitch)
#include "tst_modeswitch.moc"
