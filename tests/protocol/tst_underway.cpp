// What is under way withdraws controls by one rule: a control is withdrawn
// while any transition under way withdraws it (one that holds the adapter
// withdraws every column); and with nothing under way, none is.
#include "testmain.h"

#include "protocol/Underway.h"

namespace {
constexpr Withdrawn kColumns[] = {Withdrawn::ordinary, Withdrawn::bridgeButton, Withdrawn::modeButtons,
                                  Withdrawn::i2cWrite};
}  // namespace

class TestUnderway : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void nothingUnderwayWithdrawsNothing() {
    for (const Withdrawn column : kColumns) QVERIFY(!UnderwaySet{}.withdraws(column));
  }

  // A transition that holds the adapter whole withdraws every column, alone
  // or with every other transition under way besides.
  void holdingTheAdapterWithdrawsEveryColumn() {
    UnderwaySet everything;
    for (const UnderwayRow& row : kUnderway) everything.set(row.transition, true);
    for (const UnderwayRow& row : kUnderway) {
      if (!(row.withdraws & static_cast<unsigned>(Withdrawn::ordinary))) continue;
      UnderwaySet alone;
      alone.set(row.transition, true);
      for (const Withdrawn column : kColumns)
        QVERIFY2(alone.withdraws(column) && everything.withdraws(column), row.name);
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
