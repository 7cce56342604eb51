#include "mainwindow/guiUtilities.h"

#include "platform/KeyCodes.h"
#include "protocol/ReplyText.h"

#include <QLatin1StringView>
#include <QStringView>

#include <limits>
#include <optional>

namespace {

constexpr quint64 kMaxValue = std::numeric_limits<quint64>::max();
// Far beyond any exponent that still changes the result (a value needs at
// most 20 integer digits), small enough that no arithmetic on it overflows.
constexpr qint64 kExponentCap = 1000000;

bool isDecimalDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The digit's value in the radix (2 or 16), or -1 for no such digit.
int radixDigit(QChar c, int radix) {
  const char16_t u = c.unicode();
  int d = -1;
  if (u >= u'0' && u <= u'9') d = u - u'0';
  else if (u >= u'a' && u <= u'f') d = u - u'a' + 10;
  else if (u >= u'A' && u <= u'F') d = u - u'A' + 10;
  return d < radix ? d : -1;
}

// A decimal number as read from the text, kept as its digits and decimal
// exponent so that the integer part comes out exact: no rounding through a
// double, and no text such as "inf", "nan" or a hex float can slip in.
struct DecimalNumber {
  qsizetype end = -1;  // one past its last character; -1 when there is none
  bool negative = false;
  QStringView intDigits;
  QStringView fracDigits;
  qint64 exponent = 0;
};

// The longest decimal number that starts at `from`: an optional sign, digits
// with an optional fraction (".5" and "5." count), and an optional exponent
// that is taken only when digits follow it ("1e" reads as 1).
DecimalNumber scanDecimal(QStringView s, qsizetype from) {
  DecimalNumber n;
  const qsizetype size = s.size();
  qsizetype i = from;
  if (i < size && (s[i] == u'+' || s[i] == u'-')) {
    n.negative = s[i] == u'-';
    ++i;
  }
  const qsizetype intStart = i;
  while (i < size && isDecimalDigit(s[i])) ++i;
  n.intDigits = s.sliced(intStart, i - intStart);
  if (i < size && s[i] == u'.') {
    qsizetype j = i + 1;
    while (j < size && isDecimalDigit(s[j])) ++j;
    if (!n.intDigits.isEmpty() || j > i + 1) {
      n.fracDigits = s.sliced(i + 1, j - i - 1);
      i = j;
    }
  }
  if (n.intDigits.isEmpty() && n.fracDigits.isEmpty()) return {};

  if (i < size && (s[i] == u'e' || s[i] == u'E')) {
    qsizetype j = i + 1;
    bool negativeExponent = false;
    if (j < size && (s[j] == u'+' || s[j] == u'-')) {
      negativeExponent = s[j] == u'-';
      ++j;
    }
    const qsizetype digitsStart = j;
    qint64 e = 0;
    for (; j < size && isDecimalDigit(s[j]); ++j) {
      if (e < kExponentCap) e = e * 10 + (s[j].unicode() - u'0');
    }
    if (j > digitsStart) {
      n.exponent = negativeExponent ? -e : e;
      i = j;
    }
  }
  n.end = i;
  return n;
}

// The magnitude truncated toward zero, or nothing when it is 2^64 or more.
std::optional<quint64> integerPart(const DecimalNumber& n) {
  const qint64 intCount = n.intDigits.size();
  const qint64 total = intCount + n.fracDigits.size();
  // Digits of intDigits+fracDigits that stand before the decimal point once
  // the exponent is applied; past the last digit the exponent adds zeros.
  const qint64 pointAt = intCount + n.exponent;
  quint64 value = 0;
  for (qint64 k = 0; k < pointAt; ++k) {
    if (k >= total && value == 0) break;
    const QChar c = k < intCount ? n.intDigits[k] : k < total ? n.fracDigits[k - intCount] : QChar(u'0');
    const unsigned digit = c.unicode() - u'0';
    if (value > (kMaxValue - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Radix digits from `from` up to the first character that is none; too
// large when the value needs more than 64 bits.
guiUtilities::NumberReading readRadixDigits(QStringView s, qsizetype from, int radix, int bitsPerDigit) {
  quint64 value = 0;
  for (qsizetype i = from; i < s.size(); ++i) {
    const int digit = radixDigit(s[i], radix);
    if (digit < 0) break;
    if ((value >> (64 - bitsPerDigit)) != 0) return {0, true};
    value = (value << bitsPerDigit) | static_cast<quint64>(digit);
  }
  return {value, false};
}

bool isEditingKey(char16_t code) {
  switch (code) {
    case keys::Backspace:
    case keys::Delete:
    case keys::Home:
    case keys::End:
    case keys::Left:
    case keys::Right:
    case keys::Tab:
    case keys::Command:
      return true;
    default:
      return false;
  }
}

bool isHexKey(char16_t c) {
  return radixDigit(QChar(c), 16) >= 0 || c == u'x' || c == u'X';
}

}  // namespace

QString guiUtilities::applyMinMaxLimits(const QString& text, quint32 minimum, quint32 maximum) const {
  const QString trimmed = text.trimmed();
  const quint64 value = convertMixedBaseStrToInt(trimmed);
  const numericBases base = determineNumericBaseFromStr(trimmed);

  const bool wide = (base == numericBases::hexadecimal && trimmed.size() > 4) ||
                    (base == numericBases::binary && trimmed.size() > 10);
  const quint64 width = wide ? 16 : 8;

  quint64 clamped = value;
  const qint64 asSigned = static_cast<qint64>(value);
  // A number too large to hold reads 0, but is above any maximum.
  if (readMixedBaseNumber(trimmed).tooLarge) {
    clamped = maximum;
  } else if (asSigned < qint64(minimum) || asSigned > qint64(maximum)) {
    clamped = value < minimum ? minimum : maximum;
  }
  return generatePaddedNumericString(clamped, base, width);
}

quint64 guiUtilities::convertMixedBaseStrToInt(const QString& text) const { return readMixedBaseNumber(text).value; }

guiUtilities::NumberReading guiUtilities::readMixedBaseNumber(const QString& text) const {
  const QStringView s(text);
  qsizetype start = 0;
  while (start < s.size() && s[start] == u' ') ++start;

  // Only the first marker found counts, "0x" before "0b", and only where the
  // number starts.
  const qsizetype hexAt = text.indexOf(QLatin1StringView("0x"), 0, Qt::CaseInsensitive);
  if (hexAt >= 0) {
    if (hexAt == start) return readRadixDigits(s, start + 2, 16, 4);
  } else if (text.indexOf(QLatin1StringView("0b"), 0, Qt::CaseInsensitive) == start) {
    return readRadixDigits(s, start + 2, 2, 1);
  }

  const DecimalNumber n = scanDecimal(s, start);
  if (n.end < 0) return {};
  const std::optional<quint64> magnitude = integerPart(n);
  if (!magnitude) return {0, true};
  return {n.negative ? quint64(0) - *magnitude : *magnitude, false};
}

quint64 guiUtilities::determineByteCountFromStr(const QString& text) const {
  // Counted as the write and the transfer split their lists, so that a
  // caption never names other bytes than go out.
  return static_cast<quint64>(replytext::byteItems(text).size());
}

guiUtilities::numericBases guiUtilities::determineNumericBaseFromStr(const QString& text) const {
  if (text.contains(QLatin1StringView("0x"), Qt::CaseInsensitive)) return numericBases::hexadecimal;
  if (text.contains(QLatin1StringView("0b"), Qt::CaseInsensitive)) return numericBases::binary;
  if (!text.isEmpty() && scanDecimal(text, 0).end == text.size()) return numericBases::decimal;
  return numericBases::notNumeric;
}

bool guiUtilities::FilterKeyDown(const QString& key, keystrokeFIlters filter) const {
  if (key.size() != 1) return true;
  const char16_t c = key.front().unicode();
  if (isEditingKey(c)) return false;
  switch (filter) {
    case keystrokeFIlters::decimalDigits:
      return !isDecimalDigit(QChar(c));
    case keystrokeFIlters::hexDigits:
      return !isHexKey(c);
    case keystrokeFIlters::hexByteList:
      return !(isHexKey(c) || c == u' ');
  }
  return true;
}

QString guiUtilities::generatePaddedNumericString(quint64 value, numericBases base, quint64 width) const {
  switch (base) {
    case numericBases::binary:
      return QStringLiteral("0b") + QString::number(value, 2).rightJustified(qsizetype(qMin<quint64>(width, 64)), u'0');
    case numericBases::decimal:
      return QString::number(value);
    case numericBases::hexadecimal:
      return QStringLiteral("0x") +
             QString::number(value, 16).toUpper().rightJustified(qsizetype(qMin<quint64>(width / 4, 16)), u'0');
    case numericBases::notNumeric:
      break;
  }
  return {};
}
