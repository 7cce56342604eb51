#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// The binary property blob of a layout entry: untagged "<name> <value>"
// entries laid end to end, little-endian, each value's type known from the
// property's name (and, for `Value`, from the object's kind).
namespace blob {

enum class ValueType { String, Boolean, Integer, Byte, Single, Double, Color };

struct Color {
  quint32 argb = 0;  // 0xAARRGGBB, AA = transparency (0 = opaque)
  bool operator==(const Color&) const = default;
};

using Value = std::variant<QString, bool, qint64, quint8, float, double, Color>;

struct Property {
  QString name;
  Value value;
  bool operator==(const Property&) const = default;
};

// Lowest 32-bit integer: the element number of every control that is not an
// element of a control array.
constexpr qint64 kNoIndex = -2147483648LL;

// The declared type of a property on an object of `kind` ("Window", "Serial",
// "Timer", "URLConnection" or a control kind); nullopt for an unknown name.
std::optional<ValueType> typeOf(const QString& kind, const QString& name);

// A loosely typed value as written in the readable layout tables; converted to
// the declared type when the blob is encoded.
struct Loose {
  std::variant<qint64, bool, QString, double> v;
  Loose(int x) : v(qint64(x)) {}
  Loose(long x) : v(qint64(x)) {}
  Loose(long long x) : v(qint64(x)) {}
  Loose(unsigned x) : v(qint64(x)) {}
  Loose(bool x) : v(x) {}
  Loose(double x) : v(x) {}
  Loose(const char* x) : v(QString::fromUtf8(x)) {}
  Loose(const QString& x) : v(x) {}
};

struct NamedValue {
  QString name;
  Loose value;
};

enum class ObjectClass { Visible, NonVisual, Window };

// Puts the entries in the blob's order and encodes them. The conversion to a
// property's declared type is strict: a mismatch or an unknown name throws
// std::invalid_argument, so a typo in a layout table fails loudly.
QByteArray encode(const QString& kind, ObjectClass cls, const QList<NamedValue>& values,
                  const QString& controlName = QString());
QByteArray encodeExact(const QString& kind, const QList<Property>& props);  // order as given

// Decodes a blob; on a truncated blob or an unknown property it returns
// nullopt and says why in *error. Never reads past the end.
std::optional<QList<Property>> decode(const QString& kind, const QByteArray& data,
                                      QString* error = nullptr);

// Items of a list value ("a\nb\nc"); the empty text is the empty list.
QStringList listItems(const QString& text);

}  // namespace blob
