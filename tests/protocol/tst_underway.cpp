// Which of the window's controls are offered while something is under way,
// decided by the rule: a control whose press would change nothing then is
// withdrawn, every other stays offered.
#include "testmain.h"

#include "protocol/Underway.h"

namespace {

// The names of `list`, split at blanks, as the table's enumerators.
UnderwaySet underwayOf(const QString& list) {
  UnderwaySet set;
  for (const QString& word : list.split(' ', Qt::SkipEmptyParts)) {
    bool known = false;
    for (const Underway transition : allUnderway)
      if (word == QLatin1String(name(transition))) {
        set.set(transition, true);
        known = true;
      }
    if (!known) qFatal("no such transition: %s", qPrintable(word));
  }
  return set;
}

}  // namespace

class TestUnderway : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each row: what is under way, and the controls then offered.
  void table_data() {
    QTest::addColumn<QString>("underway");
    QTest::addColumn<QString>("offered");
    const QString all =
        "bridgeButton uartSettings modeButtons connectButton reset bootloader firmwareUpdate firmwareSwitch i2cWrite";
    QTest::newRow("nothing") << "" << all;
    // The first action asked for is done on the stop's answer: Disconnect,
    // Reset, Bootloader, Update FW, Switch and the mode buttons pressed
    // meanwhile are not; a start would be undone by it; a UART setting
    // goes to an adapter about to leave (or to leave UART mode). The I2C
    // page is not in use while the bridge runs: its write stays as it is.
    QTest::newRow("an action waits for the stop") << "stopAwaited" << "i2cWrite";
    // No start may follow a switch away from UART, and a second switch would
    // race the first; everything else acts on the adapter as it is.
    QTest::newRow("a mode change")
        << "modeChange" << "uartSettings connectButton reset bootloader firmwareUpdate firmwareSwitch i2cWrite";
    // A second buffered write is refused; nothing else waits on it.
    QTest::newRow("a buffered write")
        << "bufferedWrite"
        << "bridgeButton uartSettings modeButtons connectButton reset bootloader firmwareUpdate firmwareSwitch";
    // Every one of them would open again the port a disconnect has closed,
    // or (Disconnect) change nothing.
    QTest::newRow("a disconnect") << "disconnect" << "";
    // Together, only what each offers.
    QTest::newRow("a mode change waits for the stop") << "stopAwaited modeChange" << "i2cWrite";
    QTest::newRow("a mode change during a buffered write")
        << "modeChange bufferedWrite" << "uartSettings connectButton reset bootloader firmwareUpdate firmwareSwitch";
    QTest::newRow("a disconnect during a buffered write") << "bufferedWrite disconnect" << "";
  }
  void table() {
    QFETCH(QString, underway);
    const UnderwaySet set = underwayOf(underway);
    QStringList offeredNow;
    for (const GatedControl control : allGatedControls)
      if (offered(control, set)) offeredNow << QLatin1String(name(control));
    QTEST(offeredNow.join(' '), "offered");
  }

  // A transition that ends no longer withdraws anything, whatever else was
  // under way beside it.
  void endingATransitionGivesBackItsControls() {
    UnderwaySet set = underwayOf("stopAwaited modeChange");
    set.set(Underway::stopAwaited, false);
    QVERIFY(set == underwayOf("modeChange"));
    QVERIFY(offered(GatedControl::connectButton, set));
    QVERIFY(!offered(GatedControl::bridgeButton, set));
    set.set(Underway::modeChange, false);
    for (const GatedControl control : allGatedControls) QVERIFY2(offered(control, set), name(control));
  }
};

LUMAREX_TEST_MAIN(TestUnderway)
#include "tst_underway.moc"
