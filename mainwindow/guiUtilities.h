#pragma once

#include <QString>
#include <QtGlobal>

// Number handling for the numeric entry fields: a user may type a value in
// decimal, in hexadecimal after "0x" or in binary after "0b". Reads such
// text, tells its base, counts the items of a typed byte list, clamps an
// entry to a field's limits and writes it back in the base it was typed in,
// and filters keystrokes. Stateless; every input, however malformed, gives a
// defined result and nothing throws.
class guiUtilities {
 public:
  enum class numericBases : qint64 { binary = 0, decimal = 1, hexadecimal = 2, notNumeric = 3 };
  enum class keystrokeFIlters : qint64 { decimalDigits = 0, hexDigits = 1, hexByteList = 2 };

  virtual ~guiUtilities() = default;

  // The entry trimmed, clamped to [minimum, maximum] and written back in its
  // own base; the empty text for an entry that is no number. A hexadecimal
  // entry longer than four characters or a binary one longer than ten comes
  // back 16 bits wide, others 8 bits wide.
  virtual QString applyMinMaxLimits(const QString& text, quint32 minimum, quint32 maximum) const;

  // The value of a decimal, "0x" or "0b" text, read from its start after
  // leading blanks. A fraction is dropped, a negative value wraps modulo
  // 2^64 (-1 gives 2^64 - 1), and text that offers no number, or a number
  // whose size is 2^64 or more (either sign), reads 0.
  virtual quint64 convertMixedBaseStrToInt(const QString& text) const;

  // What convertMixedBaseStrToInt reads, and whether the number was too
  // large to hold: a size of 2^64 or more, either sign. Such a number reads
  // 0 there; callers that clamp take it as above any maximum instead.
  struct NumberReading {
    quint64 value = 0;
    bool tooLarge = false;
  };
  NumberReading readMixedBaseNumber(const QString& text) const;

  // The number of items of a byte list: any run of blanks, tabs and line
  // breaks separates two, and white space at either end adds none.
  virtual quint64 determineByteCountFromStr(const QString& text) const;

  // hexadecimal if the text holds "0x" anywhere, else binary if it holds
  // "0b", else decimal if the whole text is a decimal number, else
  // notNumeric. Case is ignored.
  virtual numericBases determineNumericBaseFromStr(const QString& text) const;

  // True rejects the key. The editing keys (Backspace, Delete, Home, End,
  // left and right arrows, Tab) pass every filter; the filter adds the
  // characters of its kind. Anything but a one-character key is rejected.
  virtual bool FilterKeyDown(const QString& key, keystrokeFIlters filter) const;

  // The value with prefix "0b" zero-filled to `width` binary digits, in
  // decimal without padding, or with prefix "0x" in upper case zero-filled
  // to width/4 digits; the empty text for notNumeric or an unknown base.
  // Padding stops at the 64 bits a value can have.
  virtual QString generatePaddedNumericString(quint64 value, numericBases base, quint64 width) const;
};
