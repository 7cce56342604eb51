/*
 * Table-driven tests of guiUtilities' number helpers: the mixed-base reader, base detection,
 * byte-list counting, padded formatting, min/max clamping and the per-key filter. Each *_data slot
 * fills rows that its paired test fetches by column name. Enum values travel through qint64
 * columns and are cast back. The rows pin edge cases such as blanks, signs that wrap modulo 2^64,
 * exponents, input past 64 bits and non-ASCII digits. One test overrides the reader, base detector
 * and formatter to show that clamping is built only on those three.
 */
#include "testmain.h"

#include "mainwindow/guiUtilities.h"
#include "platform/KeyCodes.h"

#include <limits>

using Base = guiUtilities::numericBases;
using Filter = guiUtilities::keystrokeFIlters;

namespace {
// 2^64 − 1, the value "-1" wraps to.
constexpr quint64 kMax = std::numeric_limits<quint64>::max();
QString ch(char16_t code) { return QString(QChar(code)); }
}  // namespace

class TestGuiUtilities : public QObject {
  Q_OBJECT
  guiUtilities g;

 private Q_SLOTS:
  // Rows that set tooLarge expect a value of 0. Negative values wrap modulo 2^64 after the
  // fraction is cut toward zero: "-3" gives 2^64 − 3 = kMax − 2, "-0.5" gives 0 and "-1.9" gives
  // kMax. Spaces before the number are skipped, but a tab is not.
  void readsMixedBaseText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("expected");
    QTest::addColumn<bool>("tooLarge");  // a number the reader cannot hold
    auto row = [](const char* tag, const QString& text, quint64 expected, bool tooLarge = false) {
      QTest::newRow(tag) << text << expected << tooLarge;
    };
    row("hex", "0x1F", 31);
    row("hex upper-case marker", "0X1F", 31);
    row("hex lower-case digits", "0x1f", 31);
    row("binary", "0b101", 5);
    row("decimal", "42", 42);
    row("leading blank", " 0x1F", 31);
    row("leading blanks before decimal", "   42", 42);
    row("marker alone", "0x", 0);
    row("binary marker alone", "0b", 0);
    row("empty", "", 0);
    row("fraction dropped", "1.9", 1);
    row("minus one wraps", "-1", kMax);
    row("binary stops at 2", "0b102", 2);
    // The hex marker counts only at the start here, so reading stops at the blank after 12.
    row("marker not at start", "12 0x5", 12);
    // The hex marker wins and 'b' is then a hex digit, so the text reads as 0xB1 = 177.
    row("hex marker wins over binary", "0x0b1", 0xB1);
    row("hex marker elsewhere hides binary one", "0b1 0x2", 0);
    row("trailing junk after hex", "0x1F zz", 31);
    row("hex marker, no digit", "0xG", 0);
    row("exponent", "1e3", 1000);
    row("exponent with sign", "1E+2", 100);
    row("fraction with exponent", "2.5e1", 25);
    // The exponent −10 drops the last ten digits: 12345678901234567890 becomes 1234567890 exactly,
    // with no rounding through a double.
    row("exponent shifts fraction out", "12345678901234567890e-10", 1234567890);
    row("small fraction scaled up", "0.0000001e7", 1);
    row("exponent without digits", "1e", 1);
    row("exponent sign without digits", "1e+", 1);
    row("plus sign", "+7", 7);
    row("minus zero", "-0", 0);
    row("negative fraction truncates to zero", "-0.5", 0);
    row("negative fraction truncates then wraps", "-1.9", kMax);
    row("negative after blanks", "  -3", kMax - 2);
    row("point first", ".5", 0);
    row("point last", "5.", 5);
    row("thousands separator stops", "1,000", 1);
    row("letters", "abc", 0);
    row("sign alone", "-", 0);
    row("blank after sign", "- 5", 0);
    row("two signs", "--5", 0);
    row("tab is no blank", "\t42", 0);
    // 2^53 + 1 cannot be held by a double, so the reader must keep the value integral.
    row("beyond double precision kept exact", "9007199254740993", 9007199254740993ULL);
    row("largest value", "18446744073709551615", kMax);
    // One past kMax is flagged as too large and gives 0, not a wrapped value.
    row("2^64", "18446744073709551616", 0, true);
    row("twenty nines", "99999999999999999999", 0, true);
    // −(2^64 − 1) wraps to 1.
    row("largest negative that wraps", "-18446744073709551615", 1);
    row("minus 2^64", "-18446744073709551616", 0, true);
    row("huge positive exponent", "1e400", 0, true);
    row("huge negative", "-1e400", 0, true);
    row("negative beyond 2^64", "-1e30", 0, true);
    // An underflow reads as 0 without being flagged as too large.
    row("tiny", "1e-400", 0);
    row("zero with huge exponent", "0e99999999999999", 0);
    row("exponent overflowing 64 bits", "1e99999999999999999999", 0, true);
    row("negative exponent overflowing 64 bits", "1e-99999999999999999999", 0);
    row("large fraction", "1.5e300", 0, true);
    row("inf", "inf", 0);
    row("minus inf", "-inf", 0);
    row("infinity", "infinity", 0);
    row("nan", "nan", 0);
    // Reading stops at 'p', so the digit 1 is the value; there is no binary exponent.
    row("hex float", "0x1p3", 1);
    row("64-bit hex", "0xFFFFFFFFFFFFFFFF", kMax);
    row("17 hex digits", "0x" + QString(17, u'F'), 0, true);
    row("2^64 in hex", "0x1" + QString(16, u'0'), 0, true);
    // Leading zeros do not count toward the 64-bit limit, so 22 hex digits still give 31.
    row("leading zeros do not count as bits", "0x" + QString(20, u'0') + "1F", 31);
    row("64 binary digits", "0b" + QString(64, u'1'), kMax);
    row("65 binary digits", "0b" + QString(65, u'1'), 0, true);
    // Only ASCII digits count; other scripts' digits read as no number.
    row("non-ASCII digit", QStringLiteral("\u0663"), 0);
    row("full-width digits", QStringLiteral("\uFF11\uFF12"), 0);
  }
  void readsMixedBaseText() {
    QFETCH(QString, text);
    QFETCH(quint64, expected);
    QFETCH(bool, tooLarge);
    // Both entry points must agree on the value; only readMixedBaseNumber reports the overflow.
    QCOMPARE(g.convertMixedBaseStrToInt(text), expected);
    const guiUtilities::NumberReading reading = g.readMixedBaseNumber(text);
    QCOMPARE(reading.value, expected);
    QCOMPARE(reading.tooLarge, tooLarge);
  }

  // A marker anywhere decides the base, and hex beats binary. Without one, the whole text must be
  // a decimal number with no blanks at either end. "FF" is therefore not numeric, while "1e400" is
  // decimal even though it cannot be held.
  void tellsTheBase_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");
    auto row = [](const char* tag, const QString& text, Base expected) {
      QTest::newRow(tag) << text << qint64(expected);
    };
    row("hex with binary inside", "0x0b1", Base::hexadecimal);
    row("binary", "0b11", Base::binary);
    row("decimal", "255", Base::decimal);
    row("hex digits without marker", "FF", Base::notNumeric);
    row("empty", "", Base::notNumeric);
    row("hex marker without digits", "0xZZ", Base::hexadecimal);
    row("upper-case hex marker", "0X1", Base::hexadecimal);
    row("upper-case binary marker", "0B1", Base::binary);
    row("binary marker anywhere", "x0b", Base::binary);
    row("hex marker anywhere", "12 0x5", Base::hexadecimal);
    row("negative", "-5", Base::decimal);
    row("fraction and exponent", "1.5e3", Base::decimal);
    row("huge exponent is still a number", "1e400", Base::decimal);
    row("point first", ".5", Base::decimal);
    row("point last", "5.", Base::decimal);
    row("exponent without digits", "1e", Base::notNumeric);
    row("point alone", ".", Base::notNumeric);
    row("sign alone", "+", Base::notNumeric);
    row("leading blank", " 255", Base::notNumeric);
    row("trailing blank", "255 ", Base::notNumeric);
    row("inf", "inf", Base::notNumeric);
    row("nan", "nan", Base::notNumeric);
    row("infinity", "-infinity", Base::notNumeric);
    row("non-ASCII digit", QStringLiteral("\u0663"), Base::notNumeric);
  }
  void tellsTheBase() {
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QCOMPARE(qint64(g.determineNumericBaseFromStr(text)), expected);
  }

  // Items are separated by runs of any white space and both ends are trimmed; a comma separates
  // nothing.
  void countsByteListItems_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("expected");
    QTest::newRow("three items") << "01 02 03" << quint64(3);
    QTest::newRow("blanks at both ends") << "  01 02 03  " << quint64(3);
    QTest::newRow("a run of blanks is one separator") << "01  02" << quint64(2);
    QTest::newRow("empty") << "" << quint64(0);
    QTest::newRow("blanks only") << "    " << quint64(0);
    QTest::newRow("comma does not separate") << "0x01,0x02" << quint64(1);
    QTest::newRow("tab and line break trimmed") << "\t01 02\n" << quint64(2);
    QTest::newRow("tab separates") << "01\t02" << quint64(2);
    QTest::newRow("line break separates") << "01\n02" << quint64(2);
    QTest::newRow("mixed run of white space") << " 01 \r\n\t 02\n\n03 " << quint64(3);
    QTest::newRow("one item") << "AA" << quint64(1);
  }
  void countsByteListItems() {
    QFETCH(QString, text);
    QFETCH(quint64, expected);
    QCOMPARE(g.determineByteCountFromStr(text), expected);
  }

  // Width counts bits. Binary pads to `width` digits and hex to width/4 digits, rounded down: 14
  // gives 3 digits, "0x00A". Neither form ever drops a digit, and padding stops at 64 binary or 16
  // hex digits. Decimal ignores the width, and notNumeric or an unknown base gives an empty
  // string.
  void formatsPadded_data() {
    QTest::addColumn<quint64>("value");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<quint64>("width");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* tag, quint64 value, Base base, quint64 width, const QString& expected) {
      QTest::newRow(tag) << value << qint64(base) << width << expected;
    };
    row("binary width 8", 5, Base::binary, 8, "0b00000101");
    row("binary zero", 0, Base::binary, 8, "0b00000000");
    row("binary width 16", 1, Base::binary, 16, "0b0000000000000001");
    row("binary width 0", 1, Base::binary, 0, "0b1");
    row("binary wider than width", 0x1FF, Base::binary, 8, "0b111111111");
    row("binary huge width stops at 64 digits", 1, Base::binary, kMax, "0b" + QString(63, u'0') + "1");
    row("hex width 8", 255, Base::hexadecimal, 8, "0xFF");
    row("hex width 16", 255, Base::hexadecimal, 16, "0x00FF");
    row("hex upper case", 0xabc, Base::hexadecimal, 16, "0x0ABC");
    row("hex keeps every digit", 300, Base::hexadecimal, 8, "0x12C");
    row("hex width not a multiple of 4", 10, Base::hexadecimal, 14, "0x00A");
    row("hex width 0", 10, Base::hexadecimal, 0, "0xA");
    row("hex largest", kMax, Base::hexadecimal, 8, "0xFFFFFFFFFFFFFFFF");
    row("hex huge width stops at 16 digits", 1, Base::hexadecimal, kMax, "0x0000000000000001");
    row("decimal ignores width", 300, Base::decimal, 16, "300");
    row("decimal zero", 0, Base::decimal, 0, "0");
    row("decimal largest", kMax, Base::decimal, 8, "18446744073709551615");
    row("not numeric", 1, Base::notNumeric, 8, "");
    row("unknown base", 1, Base(7), 8, "");
  }
  void formatsPadded() {
    QFETCH(quint64, value);
    QFETCH(qint64, base);
    QFETCH(quint64, width);
    QFETCH(QString, expected);
    QCOMPARE(g.generatePaddedNumericString(value, Base(base), width), expected);
  }

  // The result keeps the input's base and, for hex, its digit count where the value fits: "0x10"
  // becomes "0x64" and "0x0010" becomes "0x0064". Values too large to read go to the maximum.
  // Negatives wrap to a huge value and so also go to the maximum. Unreadable text gives an empty
  // string.
  void clampsEntries_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("minimum");
    QTest::addColumn<quint32>("maximum");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* tag, const QString& text, quint32 minimum, quint32 maximum, const QString& expected) {
      QTest::newRow(tag) << text << minimum << maximum << expected;
    };
    row("in range", "400", 100, 3400, "400");
    row("below minimum", "50", 100, 3400, "100");
    row("hex below minimum", "0x10", 100, 3400, "0x64");
    row("wide hex below minimum", "0x0010", 100, 3400, "0x0064");
    row("hex above maximum", "0xFFFF", 100, 3400, "0x0D48");
    row("hex marker with no digits", "0xZZ", 100, 3400, "0x64");
    row("exponent in range", "1e3", 100, 3400, "1000");
    row("binary padded to 8", "0b1", 1, 255, "0b00000001");
    row("long binary padded to 16", "0b00000000001", 1, 255, "0b0000000000000001");
    row("blanks trimmed", " 300 ", 1, 255, "255");
    row("tabs and line breaks trimmed", "\t400\n", 100, 3400, "400");
    row("negative gives maximum", "-5", 1, 255, "255");
    row("fraction dropped", "1.9", 1, 255, "1");
    row("letters", "abc", 1, 255, "");
    row("empty", "", 0, 255, "");
    row("hex marker alone", "0x", 0, 255, "0x00");
    row("zero", "0", 0, 255, "0");
    row("minimum keeps every hex digit", "0x1", 300, 1000000, "0x12C");
    row("five hex digits in range unchanged", "0x1E240", 300, 1000000, "0x1E240");
    row("decimal above maximum", "2000000", 300, 1000000, "1000000");
    row("decimal 2^64 is too large", "18446744073709551616", 300, 1000000, "1000000");
    row("twenty-three nines are too large", "99999999999999999999999", 0, 255, "255");
    // 2^32 − 1, the top of the quint32 limits.
    row("top of the range", "4294967295", 0, 4294967295u, "4294967295");
    row("inf", "inf", 300, 1000000, "");
    row("nan", "nan", 0, 255, "");
    row("huge exponent is too large", "1e400", 300, 1000000, "1000000");
    row("negative beyond 2^64 gives maximum", "-1e30", 1, 255, "255");
    row("17 hex digits are too large", "0x" + QString(17, u'F'), 1, 255, "0x00FF");
    row("too large for 64 bits, register field", "0x1FFFFFFFFFFFFFFFFF", 0, 65535, "0xFFFF");
    row("65 binary digits are too large", "0b" + QString(65, u'1'), 0, 255, "0b0000000011111111");
    row("trailing junk after hex", "0x10 junk", 100, 3400, "0x0064");
    // With minimum above maximum, the minimum check comes first: 0 and 5 become 10, and only 50,
    // which is above both, becomes 1.
    row("minimum above maximum, value below both", "0", 10, 1, "10");
    row("minimum above maximum, value between", "5", 10, 1, "10");
    row("minimum above maximum, value above both", "50", 10, 1, "1");
  }
  void clampsEntries() {
    QFETCH(QString, text);
    QFETCH(quint32, minimum);
    QFETCH(quint32, maximum);
    QFETCH(QString, expected);
    QCOMPARE(g.applyMinMaxLimits(text, minimum, maximum), expected);
  }

  // The clamp reads and writes through the overridable operations, so a
  // field with its own reading rules needs to override only those.
  void clampGoesThroughOverridableOperations() {
    // The reader always gives 7 and the base is always hex, so "400" never exceeds 255. The
    // trailing "!" in the result proves that even an in-range value is written back through the
    // overridden formatter.
    struct Fixed : guiUtilities {
      quint64 convertMixedBaseStrToInt(const QString&) const override { return 7; }
      numericBases determineNumericBaseFromStr(const QString&) const override { return numericBases::hexadecimal; }
      QString generatePaddedNumericString(quint64 v, numericBases b, quint64 w) const override {
        return guiUtilities::generatePaddedNumericString(v, b, w) + "!";
      }
    } fixed;
    QCOMPARE(fixed.applyMinMaxLimits("400", 0, 255), QStringLiteral("0x07!"));
  }

  // True means rejected. The first loop shows digits pass all three filters, while Return, Enter,
  // minus, comma, up, down, Escape, g, empty and two-character keys are rejected by each. The
  // second loop shows editing and navigation keys and keys::Command pass every filter, even the
  // unknown Filter(7), which rejects the digit 7. A blank passes only hexByteList, and x passes
  // hex and list, which lets the 0x marker be typed.
  void filtersKeys_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("filter");
    QTest::addColumn<bool>("rejected");
    const Filter dec = Filter::decimalDigits, hex = Filter::hexDigits, list = Filter::hexByteList;
    const Filter other = Filter(7);
    auto row = [](const QString& name, const QString& key, Filter f, bool rejected) {
      const QString tag = QStringLiteral("%1 / filter %2").arg(name).arg(qint64(f));
      QTest::newRow(qPrintable(tag)) << key << qint64(f) << rejected;
    };
    for (Filter f : {dec, hex, list}) {
      row("7", "7", f, false);
      row("0", "0", f, false);
      row("9", "9", f, false);
      row("Return", ch(13), f, true);
      row("Enter", ch(3), f, true);
      row("minus", "-", f, true);
      row("comma", ",", f, true);
      row("up", ch(30), f, true);
      row("down", ch(31), f, true);
      row("Escape", ch(27), f, true);
      row("g", "g", f, true);
      row("empty", "", f, true);
      row("two characters", "12", f, true);
    }
    for (Filter f : {dec, hex, list, other}) {
      row("Backspace", ch(8), f, false);
      row("Delete", ch(127), f, false);
      row("Home", ch(1), f, false);
      row("End", ch(4), f, false);
      row("left", ch(28), f, false);
      row("right", ch(29), f, false);
      row("Tab", ch(9), f, false);
      row("a key that types nothing (paste)", ch(keys::Command), f, false);
    }
    row("a", "a", dec, true);
    row("a", "a", hex, false);
    row("a", "a", list, false);
    row("F", "F", dec, true);
    row("F", "F", hex, false);
    row("x", "x", dec, true);
    row("x", "x", hex, false);
    row("X", "X", hex, false);
    row("x", "x", list, false);
    row("blank", " ", dec, true);
    row("blank", " ", hex, true);
    row("blank", " ", list, false);
    row("7", "7", other, true);
    row("non-ASCII digit", QStringLiteral("\u0663"), dec, true);
  }
  // FilterKeyDown returns true for a key that must not be typed.
  void filtersKeys() {
    QFETCH(QString, key);
    QFETCH(qint64, filter);
    QFETCH(bool, rejected);
    QCOMPARE(g.FilterKeyDown(key, Filter(filter)), rejected);
  }
};

LUMAREX_TEST_MAIN(TestGuiUtilities)
#include "tst_guiutilities.moc"
