// What is under way withdraws controls by one rule: a control is withdrawn
// while any transition under way withdraws it (one that holds the adapter
// withdraws every column); and with nothing under way, none is.
#include "testmain.h"

#include "protocol/Underway.h"

namespace {
constexpr Withdrawn kColumns[] = {Withdrawn::ordinary, Withdrawn::bridgeButton, Withdrawn::modeButtons,
                                  Withdrawn::i2cWrite};

// What each transition withdraws alone, said here and not read from the
// table it checks: which of an ordinary control that sends, the bridge
// button, the mode buttons and Write n Bytes.
struct Expected {
  Underway transition;
  const char* name;
  bool ordinary, bridge, mode, write;
};
constexpr Expected kExpected[] = {
    {Underway::stopAwaited, "stopAwaited", true, true, true, true},
    {Underway::modeChange, "modeChange", false, true, true, false},
    {Underway::bufferedWrite, "bufferedWrite", false, false, false, true},
    {Underway::disconnect, "disconnect", true, true, true, true},
    {Underway::exitFollows, "exitFollows", true, true, true, true},
};

QList<bool> withdrawnColumns(const UnderwaySet& set) {
  QList<bool> columns;
  for (const Withdrawn column : kColumns) columns << set.withdraws(column);
  return columns;
}
}  // namespace

class TestUnderway : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void nothingUnderwayWithdrawsNothing() {
    for (const Withdrawn column : kColumns) QVERIFY(!UnderwaySet{}.withdraws(column));
  }

  // Each transition alone withdraws its own columns and no other, and is
  // named so in the debug log; every transition has its row.
  void eachTransitionWithdrawsItsColumns_data() {
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(std::size(kExpected)); ++row) QTest::newRow(kExpected[row].name) << row;
  }
  void eachTransitionWithdrawsItsColumns() {
    QFETCH(int, row);
    QCOMPARE(std::size(kExpected), kUnderway.size());
    const Expected& expected = kExpected[row];
    UnderwaySet alone;
    alone.set(expected.transition, true);
    QCOMPARE(withdrawnColumns(alone), QList<bool>({expected.ordinary, expected.bridge, expected.mode, expected.write}));
    QCOMPARE(alone.names(), QString::fromLatin1(expected.name));
  }

  // A transition that holds the adapter whole withdraws every column, alone
  // or with every other transition under way besides.
  void holdingTheAdapterWithdrawsEveryColumn() {
    UnderwaySet everything;
    for (const Expected& row : kExpected) everything.set(row.transition, true);
    for (const Underway holding : {Underway::stopAwaited, Underway::disconnect, Underway::exitFollows}) {
      UnderwaySet alone;
      alone.set(holding, true);
      for (const Withdrawn column : kColumns)
        QVERIFY2(alone.withdraws(column) && everything.withdraws(column), qPrintable(alone.names()));
    }
  }

  // Together, transitions withdraw what any of them does; ended, what they
  // withdrew returns.
  void transitionsWithdrawTheirUnion() {
    UnderwaySet set;
    set.set(Underway::modeChange, true);
    set.set(Underway::bufferedWrite, true);
    QVERIFY(set.withdraws(Withdrawn::modeButtons) && set.withdraws(Withdrawn::i2cWrite));
    QVERIFY(!set.withdraws(Withdrawn::ordinary));
    set.set(Underway::modeChange, false);
    QVERIFY(!set.withdraws(Withdrawn::modeButtons) && set.withdraws(Withdrawn::i2cWrite));
    set.set(Underway::bufferedWrite, false);
    QVERIFY(set == UnderwaySet{});
    QCOMPARE(set.names(), QStringLiteral("nothing"));
  }
};

LUMAREX_TEST_MAIN(TestUnderway)
#include "tst_underway.moc"
