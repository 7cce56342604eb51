/*
 * Encodes and decodes the property blob. encode checks each loosely typed value against the type
 * typeOf declares for its name, converts it, ranks the entries into the blob's order and passes
 * them to encodeExact, which writes each name, a blank and the little-endian value. decode walks
 * the bytes the other way: it reads a name up to the blank, asks typeOf for the value's type and
 * reads exactly that many bytes. No type tag is stored, so both directions must use the same
 * typeOf table or blobs stop round-tripping.
 */
#include "platform/PropertyBlob.h"

#include <QHash>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace blob {
namespace {

// Built once on first use (a function-local static). The lookup is by name alone, so "Left" is an
// Integer whatever kind asks.
const QHash<QString, ValueType>& fixedTypes() {
  static const QHash<QString, ValueType> table = [] {
    QHash<QString, ValueType> t;
    for (const char* n : {"Caption", "ColumnWidths", "DataField", "DataSource", "FontName", "Format",
                          "Hint", "InitialParent", "InitialValue", "Name", "TabDefinition", "Text",
                          "Title", "Tooltip", "ValidationMask"})
      t.insert(n, ValueType::String);
    for (const char* n : {"Enabled", "Visible", "Bold", "Italic", "Underline", "Transparent",
                          "TabStop", "LockLeft", "LockTop", "LockRight", "LockBottom", "Cancel",
                          "Default", "Multiline", "Selectable", "Password", "ReadOnly", "HasBorder",
                          "HideSelection", "SmallTabs", "DoubleBuffer", "DropIndicatorVisible",
                          "RequiresSelection", "CTS", "DTR", "XON", "Composite", "FullScreen",
                          "LiveResize", "MenuBarVisible", "Resizeable"})
      t.insert(n, ValueType::Boolean);
    for (const char* n :
         {"Index", "Left", "Top", "Width", "Height", "TabIndex", "TabPanelIndex", "TextAlignment",
          "MaximumCharactersAllowed", "MacButtonStyle", "SelectedRowIndex", "MinimumValue",
          "MaximumValue", "LineStep", "PageStep", "TickMarkStyle", "ColumnCount", "DefaultRowHeight",
          "HeadingIndex", "RowSelectionType", "GridLinesHorizontalStyle", "GridLinesVerticalStyle",
          "LineHeight", "UnicodeMode", "VisualState", "_ScrollOffset", "_ScrollWidth", "Baud", "Bits",
          "Parity", "Stop", "Mode", "Period", "Tolerance", "RunMode", "DefaultLocation", "MacProcID",
          "MinimumWidth", "MinimumHeight", "MaximumWidth", "MaximumHeight", "Type"})
      t.insert(n, ValueType::Integer);
    t.insert("FontUnit", ValueType::Byte);
    t.insert("FontSize", ValueType::Single);
    t.insert("LineSpacing", ValueType::Double);
    t.insert("BackgroundColor", ValueType::Color);
    t.insert("TextColor", ValueType::Color);
    return t;
  }();
  return table;
}

// Only ASCII letters, digits and '_' pass, and at least one is required. A blob that starts with a
// blank, or a name holding any other byte, is rejected before typeOf is asked.
bool isValidName(const QByteArray& n) {
  if (n.isEmpty()) return false;
  return std::all_of(n.begin(), n.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Checks the Loose alternative against the declared type. Single and Double also take an integer
// (FontSize 12 becomes 12.0f); String, Boolean and Integer take only their own alternative.
Value convert(const QString& kind, const QString& name, const Loose& in) {
  const auto type = typeOf(kind, name);
  if (!type) throw std::invalid_argument(("unknown property " + name + " of " + kind).toStdString());
  auto fail = [&] {
    throw std::invalid_argument(("wrong value type for " + name + " of " + kind).toStdString());
  };
  const auto* i = std::get_if<qint64>(&in.v);
  const auto* b = std::get_if<bool>(&in.v);
  const auto* s = std::get_if<QString>(&in.v);
  const auto* d = std::get_if<double>(&in.v);
  switch (*type) {
    case ValueType::String:
      if (!s) fail();
      return *s;
    case ValueType::Boolean:
      if (!b) fail();
      return *b;
    case ValueType::Integer:
      if (!i) fail();
      return *i;
    case ValueType::Byte:
      // The range check keeps the narrowing exact: 255 becomes 0xFF, while 256 or -1 throws
      // instead of wrapping.
      if (!i || *i < 0 || *i > 255) fail();
      return quint8(*i);
    case ValueType::Single:
      if (i) return float(*i);
      if (!d) fail();
      return float(*d);
    case ValueType::Double:
      if (i) return double(*i);
      if (!d) fail();
      return *d;
    case ValueType::Color:
      // Any value from 0 to 0xFFFFFFFF fits the 32-bit ARGB, e.g. 0xFF000000; a negative number or
      // anything larger throws.
      if (!i || *i < 0 || *i > 0xFFFFFFFFLL) fail();
      return Color{quint32(*i)};
  }
  // Reached only for a ValueType outside the listed enumerators; fail() throws, so the return
  // after it is never taken.
  fail();
  return {};
}

template <typename T>
void putLE(QByteArray& out, T v) {
  char buf[sizeof(T)];
  qToLittleEndian(v, buf);
  out.append(buf, sizeof(T));
}

// Wire forms of the values: a String is a 4-byte length of its UTF-8 followed by those bytes ("ab"
// gives 02 00 00 00 61 62). Boolean and Byte take one byte, Integer and Double eight, Single and
// Color four.
void putValue(QByteArray& out, const Value& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, QString>) {
          const QByteArray utf8 = x.toUtf8();
          putLE<quint32>(out, quint32(utf8.size()));
          out.append(utf8);
        } else if constexpr (std::is_same_v<T, bool>) {
          out.append(char(x ? 1 : 0));
        } else if constexpr (std::is_same_v<T, qint64>) {
          putLE<qint64>(out, x);
        } else if constexpr (std::is_same_v<T, quint8>) {
          out.append(char(x));
        } else if constexpr (std::is_same_v<T, float>) {
          // The float's bit pattern is copied, not converted, so the memcpy in decode restores the
          // same bits.
          quint32 bits;
          std::memcpy(&bits, &x, 4);
          putLE<quint32>(out, bits);
        } else if constexpr (std::is_same_v<T, double>) {
          quint64 bits;
          std::memcpy(&bits, &x, 8);
          putLE<quint64>(out, bits);
        } else {
          putLE<quint32>(out, x.argb);
        }
      },
      v);
}

// True for the listed text kinds unless the control has one of the listed names; encode then ranks
// Text after every other property.
bool textComesLast(const QString& kind, const QString& controlName) {
  static const QSet<QString> textKinds{"Label", "TextField", "TextArea", "enhanceTextField"};
  static const QSet<QString> exceptions{"lblSPITargetDeviceDelayPre", "lblSPITargetDeviceDelayPost",
                                        "csDelayPre", "csDelayPost"};
  return textKinds.contains(kind) && !exceptions.contains(controlName);
}

// Window properties are ranked by their place in this list. A name not in it gets rank 1000 and
// falls behind all listed ones, sorted by bytes.
const QStringList& windowOrder() {
  static const QStringList order{
      "Width",          "Height",           "MinimumWidth",      "MinimumHeight",
      "MaximumWidth",   "MaximumHeight",    "Type",              "Title",
      "HasCloseButton", "HasMaximizeButton", "HasMinimizeButton", "HasFullScreenButton",
      "Resizeable",     "Composite",        "MacProcID",         "FullScreen",
      "DefaultLocation", "Visible",         "HasBackgroundColor", "BackgroundColor",
      "MenuBarVisible", "LiveResize"};
  return order;
}

}  // namespace

// "Value" is typed per kind: Boolean for RadioButton and CheckBox, Integer for Slider and
// TabPanel, unknown elsewhere. Other names go to the fixed table first. After that, any name
// beginning "Allow" or "Has" is Boolean, e.g. "HasCloseButton".
std::optional<ValueType> typeOf(const QString& kind, const QString& name) {
  if (name == QLatin1String("Value")) {
    if (kind == QLatin1String("RadioButton") || kind == QLatin1String("CheckBox"))
      return ValueType::Boolean;
    if (kind == QLatin1String("Slider") || kind == QLatin1String("TabPanel")) return ValueType::Integer;
    return std::nullopt;
  }
  const auto& t = fixedTypes();
  auto it = t.find(name);
  if (it != t.end()) return *it;
  if (name.startsWith(QLatin1String("Allow")) || name.startsWith(QLatin1String("Has")))
    return ValueType::Boolean;
  return std::nullopt;
}

// The kind is ignored, and nothing is checked or reordered. Each name is written as Latin-1 bytes,
// followed by one blank and its value.
QByteArray encodeExact(const QString& /*kind*/, const QList<Property>& props) {
  QByteArray out;
  for (const Property& p : props) {
    out.append(p.name.toLatin1());
    out.append(' ');
    putValue(out, p.value);
  }
  return out;
}

QByteArray encode(const QString& kind, ObjectClass cls, const QList<NamedValue>& values,
                  const QString& controlName) {
  QList<Property> props;
  QSet<QString> seen;
  // A repeated name or a failed conversion throws before anything is encoded, so a call that
  // throws yields no blob.
  for (const NamedValue& nv : values) {
    if (seen.contains(nv.name))
      throw std::invalid_argument(("property given twice: " + nv.name).toStdString());
    seen.insert(nv.name);
    props.append(Property{nv.name, convert(kind, nv.name, nv.value)});
  }
  // Rank: leading fixed entries, then ascending byte order, with Text last
  // where the kind wants it.
  auto rank = [&](const Property& p) -> std::pair<int, QByteArray> {
    const QByteArray key = p.name.toLatin1();
    if (cls == ObjectClass::Window) {
      const int pos = windowOrder().indexOf(p.name);
      return {pos < 0 ? 1000 : pos, key};
    }
    // For a Visible Label with Text, Left and Name, the ranks are (20,"Text"), (10,"Left") and
    // (0,"Name"), giving Name, Left, Text.
    if (cls == ObjectClass::Visible) {
      static const QStringList lead{"Name", "Index", "Enabled", "Visible"};
      const int pos = lead.indexOf(p.name);
      if (pos >= 0) return {pos, key};
      if (p.name == QLatin1String("Text") && textComesLast(kind, controlName)) return {20, key};
      return {10, key};
    }
    // NonVisual objects rank every entry 10, so their order is plain ascending byte order:
    // uppercase before '_', and '_' before lowercase.
    return {10, key};
  };
  // The properties are put in order by their ranks and places, never moved
  // about themselves: a sort that swaps the values (a std::variant) has GCC
  // warn of an uninitialised member of the swap's temporary.
  std::vector<std::pair<std::pair<int, QByteArray>, qsizetype>> order;
  order.reserve(size_t(props.size()));
  for (qsizetype i = 0; i < props.size(); ++i) order.emplace_back(rank(props[i]), i);
  std::sort(order.begin(), order.end());  // the place breaks ties: stable
  QList<Property> sorted;
  sorted.reserve(props.size());
  // Each index appears once in order, so every property is moved out of props exactly once.
  for (const auto& entry : order) sorted.append(std::move(props[entry.second]));
  return encodeExact(kind, sorted);
}

// Each entry is appended as it is read, so a name repeated in the blob appears twice in the
// result. *error is written only when error is not null.
std::optional<QList<Property>> decode(const QString& kind, const QByteArray& data, QString* error) {
  QList<Property> out;
  qsizetype pos = 0;
  const qsizetype n = data.size();
  auto failWith = [&](const QString& why) -> std::optional<QList<Property>> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Compares the count with the bytes left after pos and rejects a negative count. Every read
  // below waits for this check.
  auto need = [&](qsizetype bytes) { return bytes >= 0 && n - pos >= bytes; };
  while (pos < n) {
    const qsizetype blank = data.indexOf(' ', pos);
    if (blank < 0) return failWith(QStringLiteral("truncated entry at byte %1").arg(pos));
    const QByteArray name = data.mid(pos, blank - pos);
    if (!isValidName(name)) return failWith(QStringLiteral("malformed property name at byte %1").arg(pos));
    const QString qname = QString::fromLatin1(name);
    const auto type = typeOf(kind, qname);
    if (!type) return failWith(QStringLiteral("unknown property %1 of %2").arg(qname, kind));
    pos = blank + 1;
    const char* p = data.constData() + pos;
    Value v;
    switch (*type) {
      case ValueType::String: {
        if (!need(4)) return failWith(QStringLiteral("truncated %1").arg(qname));
        // The length prefix is read before the text; a prefix larger than what remains fails at
        // the next check instead of being trusted.
        const quint32 len = qFromLittleEndian<quint32>(p);
        pos += 4;
        if (!need(qsizetype(len))) return failWith(QStringLiteral("truncated %1").arg(qname));
        v = QString::fromUtf8(data.constData() + pos, qsizetype(len));
        pos += len;
        break;
      }
      case ValueType::Boolean:
        if (!need(1)) return failWith(QStringLiteral("truncated %1").arg(qname));
        // Any nonzero byte reads as true, not only 1.
        v = (*p != 0);
        pos += 1;
        break;
      case ValueType::Integer:
        if (!need(8)) return failWith(QStringLiteral("truncated %1").arg(qname));
        v = qFromLittleEndian<qint64>(p);
        pos += 8;
        break;
      case ValueType::Byte:
        if (!need(1)) return failWith(QStringLiteral("truncated %1").arg(qname));
        v = quint8(*p);
        pos += 1;
        break;
      case ValueType::Single: {
        if (!need(4)) return failWith(QStringLiteral("truncated %1").arg(qname));
        const quint32 bits = qFromLittleEndian<quint32>(p);
        float f;
        std::memcpy(&f, &bits, 4);
        v = f;
        pos += 4;
        break;
      }
      case ValueType::Double: {
        if (!need(8)) return failWith(QStringLiteral("truncated %1").arg(qname));
        const quint64 bits = qFromLittleEndian<quint64>(p);
        double d;
        std::memcpy(&d, &bits, 8);
        v = d;
        pos += 8;
        break;
      }
      case ValueType::Color:
        if (!need(4)) return failWith(QStringLiteral("truncated %1").arg(qname));
        v = Color{qFromLittleEndian<quint32>(p)};
        pos += 4;
        break;
    }
    out.append(Property{qname, v});
  }
  return out;
}

QStringList listItems(const QString& text) {
  // split on an empty string would give one empty item, so "" is answered with the empty list.
  // "a\n" still gives "a" and "".
  if (text.isEmpty()) return {};
  return text.split(QLatin1Char('\n'));
}

}  // namespace blob
