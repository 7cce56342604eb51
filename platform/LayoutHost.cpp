#include "platform/LayoutHost.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QValidator>
#include <QWidget>

#include <stdexcept>

#include "platform/Controls.h"
#include "platform/EditRouting.h"
#include "platform/Seams.h"
#include "platform/TextArea.h"

namespace {

struct KindInfo {
  QString className;
  LayoutHost::Factory factory;
};

QHash<QString, KindInfo>& kinds() {
  static QHash<QString, KindInfo> table = [] {
    QHash<QString, KindInfo> t;
    auto widget = [](auto make) {
      return [make](QWidget* parent, QObject*) -> QObject* { return make(parent); };
    };
    t.insert("PushButton", {"QPushButton", widget([](QWidget* p) { return new QPushButton(p); })});
    t.insert("Label", {"QLabel", widget([](QWidget* p) {
                         auto* l = new QLabel(p);
                         l->setTextFormat(Qt::PlainText);  // never guess rich text
                         return l;
                       })});
    t.insert("TextField", {"QLineEdit", widget([](QWidget* p) { return new QLineEdit(p); })});
    t.insert("TextArea", {"TextArea", widget([](QWidget* p) { return new TextArea(p); })});
    t.insert("ComboBox", {"QComboBox", widget([](QWidget* p) {
                            auto* c = new QComboBox(p);
                            c->setEditable(true);  // a combo box has a text of its own
                            c->setInsertPolicy(QComboBox::NoInsert);
                            return c;
                          })});
    t.insert("GroupBox", {"QGroupBox", widget([](QWidget* p) { return new QGroupBox(p); })});
    t.insert("TabPanel", {"TabPanel", widget([](QWidget* p) { return new TabPanel(p); })});
    t.insert("Slider", {"QSlider", widget([](QWidget* p) { return new QSlider(Qt::Horizontal, p); })});
    t.insert("RadioButton", {"QRadioButton", widget([](QWidget* p) { return new QRadioButton(p); })});
    t.insert("CheckBox", {"QCheckBox", widget([](QWidget* p) { return new QCheckBox(p); })});
    t.insert("Listbox", {"Listbox", widget([](QWidget* p) { return new Listbox(p); })});
    t.insert("Canvas", {"Canvas", widget([](QWidget* p) { return new Canvas(p); })});
    t.insert("Timer", {"Timer", [](QWidget*, QObject* w) -> QObject* { return new Timer(w); }});
    return t;
  }();
  return table;
}

// The Change event of a combo box: once for every change of its selected
// row or of its text, whichever of the combo's signals reports it (picking a
// row changes both). When the user has typed a text and enters it (Return,
// or the focus moving on), a text that names a row selects that row; any
// other text gives way to the selected row's text, so the combo never goes
// on showing a value that was not applied.
class ComboChange : public QObject {
 public:
  ComboChange(QComboBox* combo, std::function<void()> change)
      : QObject(combo), combo_(combo), change_(std::move(change)), row_(combo->currentIndex()),
        text_(combo->currentText()) {
    connect(combo, &QComboBox::currentIndexChanged, this, &ComboChange::changed);
    connect(combo, &QComboBox::editTextChanged, this, &ComboChange::changed);
    if (QLineEdit* line = combo->lineEdit()) connect(line, &QLineEdit::editingFinished, this, &ComboChange::entered);
  }

 private:
  void changed() {
    const int row = combo_->currentIndex();
    const QString text = combo_->currentText();
    if (row == row_ && text == text_) return;
    row_ = row;
    text_ = text;
    change_();
  }
  void entered() {
    QLineEdit* line = combo_->lineEdit();
    if (!line || !line->isModified()) return;
    line->setModified(false);
    if (combo_->count() == 0) return;
    const int named = combo_->findText(combo_->currentText(), Qt::MatchFixedString);
    combo_->setCurrentIndex(named >= 0 ? named : combo_->currentIndex());
  }

  QComboBox* combo_;
  std::function<void()> change_;
  int row_;
  QString text_;
};

// Forwards any signal, whatever its arguments, to an EventHandler: the
// arguments arrive as QVariants in signal order.
class SignalRelay : public QObject {
 public:
  static inline const int kSlotIndex = QObject::staticMetaObject.methodCount();
  SignalRelay(QObject* parent, QMetaMethod signal, EventHandler handler)
      : QObject(parent), signal_(signal), handler_(std::move(handler)) {}
  int qt_metacall(QMetaObject::Call call, int id, void** argv) override {
    id = QObject::qt_metacall(call, id, argv);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
    if (id == 0) {
      QVariantList args;
      for (int i = 0; i < signal_.parameterCount(); ++i)
        args.append(QVariant(signal_.parameterMetaType(i), argv[i + 1]));
      handler_(args);
    }
    return id - 1;
  }

 private:
  QMetaMethod signal_;
  EventHandler handler_;
};

EventHandler makeInvoker(QObject* target, const QMetaMethod& method, QObject* sender) {
  QPointer<QObject> targetPtr(target);
  QPointer<QObject> senderPtr(sender);
  return [targetPtr, method, senderPtr](const QVariantList& args) -> QVariant {
    if (!targetPtr || !senderPtr) return {};
    QObject* s = senderPtr.data();
    const QByteArray senderType = method.parameterTypeName(0);
    QGenericArgument a[10];
    a[0] = QGenericArgument(senderType.constData(), &s);
    QVariant converted[9];
    void* pointers[9] = {};
    QByteArray typeNames[9];
    const int extra = qMin(int(args.size()), method.parameterCount() - 1);
    for (int i = 0; i < extra && i < 9; ++i) {
      typeNames[i] = method.parameterTypeName(i + 1);
      if (args[i].metaType() == QMetaType::fromType<void*>()) {
        pointers[i] = args[i].value<void*>();
        a[i + 1] = QGenericArgument(typeNames[i].constData(), &pointers[i]);
      } else {
        converted[i] = args[i];
        converted[i].convert(method.parameterMetaType(i + 1));
        a[i + 1] = QGenericArgument(typeNames[i].constData(), converted[i].constData());
      }
    }
    if (method.returnMetaType() == QMetaType::fromType<bool>()) {
      bool result = false;
      method.invoke(targetPtr.data(), Qt::DirectConnection, QGenericReturnArgument("bool", &result),
                    a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
      return result;
    }
    method.invoke(targetPtr.data(), Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                  a[7], a[8], a[9]);
    return {};
  };
}

QMetaMethod findHandler(const QObject* target, const QByteArray& name) {
  const QMetaObject* mo = target->metaObject();
  for (int i = 0; i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.name() == name) return m;
  }
  return {};
}

// Font settings gathered from a blob and applied once, after all of them.
struct FontSettings {
  std::optional<QString> name;
  std::optional<float> size;
  std::optional<quint8> unit;
  std::optional<bool> bold, italic, underline;
  bool any() const { return name || size || unit || bold || italic || underline; }
};

// Every attribute is set explicitly, so a control's font never inherits
// from its container (a page of the bold tab panel, say).
QFont resolveFont(const FontSettings& f) {
  const QFont system = QApplication::font();
  QFont font = system;
  // "System" is the desktop's interface font; names this desktop lacks
  // ("Calibri", "Consolas") resolve through the application's substitutions.
  font.setFamily(f.name && *f.name != QLatin1String("System") ? *f.name : system.family());
  if (f.size && *f.size > 0) {
    // The default unit (0) and 1 are pixels: Carlito at 14 pixels fits the
    // design's 20-pixel labels, at 14 points its descenders would clip.
    // Unit 2 is points.
    if (f.unit.value_or(0) == 2) font.setPointSizeF(*f.size);
    else font.setPixelSize(qRound(*f.size));
  } else if (system.pixelSize() > 0) {
    font.setPixelSize(system.pixelSize());
  } else {
    font.setPointSizeF(system.pointSizeF());
  }
  font.setBold(f.bold.value_or(false));
  font.setItalic(f.italic.value_or(false));
  font.setUnderline(f.underline.value_or(false));
  return font;
}

// A validation mask: "#" takes a digit, any other character stands for
// itself; the text may be shorter than the mask, never longer.
class MaskValidator : public QValidator {
 public:
  MaskValidator(QString mask, QObject* parent) : QValidator(parent), mask_(std::move(mask)) {}
  State validate(QString& input, int&) const override {
    if (input.size() > mask_.size()) return Invalid;
    for (qsizetype i = 0; i < input.size(); ++i) {
      const QChar m = mask_[i];
      if (m == QLatin1Char('#') ? !input[i].isDigit() || input[i].unicode() > 127 : input[i] != m)
        return Invalid;
    }
    return Acceptable;
  }

 private:
  QString mask_;
};

// Colours of a control's enabled look; the disabled look stays the style's.
void setEnabledColor(QWidget* w, std::initializer_list<QPalette::ColorRole> roles, const QColor& c) {
  QPalette pal = w->palette();
  for (QPalette::ColorRole role : roles)
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) pal.setColor(group, role, c);
  w->setPalette(pal);
}

Qt::Alignment alignmentOf(qint64 v) {
  switch (v) {
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    case 3: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

template <typename T>
T get(const blob::Value& v) {
  if (const T* x = std::get_if<T>(&v)) return *x;
  return T{};
}

Qt::ScrollBarPolicy scrollBarPolicy(bool shown) { return shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff; }

// What a control's design properties settle besides what they set on it at
// once: its place, its parent and page, whether it shows and its font, all
// taken up once every property is read.
struct DesignedControl {
  QWidget* w = nullptr;
  QRect design;
  bool lockLeft = true, lockTop = true, lockRight = false, lockBottom = false;
  qint64 tabIndex = 0;
  QString parentName;
  qint64 page = 0;
  bool visible = true;
  FontSettings font;
  // The control as a W; null when it is none.
  template <typename W>
  W* as() const { return qobject_cast<W*>(w); }
};

using PropertySetter = std::function<void(DesignedControl&, const blob::Value&)>;

// The setter of the property `name`, whose value is a T.
template <typename T, typename F>
std::pair<QString, PropertySetter> setter(const char* name, F set) {
  return {QString::fromLatin1(name), [set](DesignedControl& c, const blob::Value& v) { set(c, get<T>(v)); }};
}

// Every property a control's blob may carry, and what it does to the
// control. A property the blob reads that has no row here stops the build
// (LayoutHost::applyBlob says which), rather than being dropped unseen.
const QHash<QString, PropertySetter>& propertySetters() {
  using C = DesignedControl;
  static const QHash<QString, PropertySetter> table = [] {
    QHash<QString, PropertySetter> t{
        setter<QString>("Name", [](C& c, const QString& x) { c.w->setObjectName(x); }),
        setter<qint64>("Index", [](C& c, qint64 x) { c.w->setProperty("Index", x); }),
        setter<bool>("Enabled", [](C& c, bool x) { c.w->setEnabled(x); }),
        setter<bool>("Visible", [](C& c, bool x) { c.visible = x; }),
        setter<QString>("InitialParent", [](C& c, const QString& x) { c.parentName = x; }),
        setter<qint64>("TabPanelIndex", [](C& c, qint64 x) { c.page = x; }),
        setter<qint64>("Left", [](C& c, qint64 x) { c.design.moveLeft(int(x)); }),
        setter<qint64>("Top", [](C& c, qint64 x) { c.design.moveTop(int(x)); }),
        setter<qint64>("Width", [](C& c, qint64 x) { c.design.setWidth(int(x)); }),
        setter<qint64>("Height", [](C& c, qint64 x) { c.design.setHeight(int(x)); }),
        setter<bool>("LockLeft", [](C& c, bool x) { c.lockLeft = x; }),
        setter<bool>("LockTop", [](C& c, bool x) { c.lockTop = x; }),
        setter<bool>("LockRight", [](C& c, bool x) { c.lockRight = x; }),
        setter<bool>("LockBottom", [](C& c, bool x) { c.lockBottom = x; }),
        setter<qint64>("TabIndex", [](C& c, qint64 x) { c.tabIndex = x; }),
        setter<QString>("FontName", [](C& c, const QString& x) { c.font.name = x; }),
        setter<float>("FontSize", [](C& c, float x) { c.font.size = x; }),
        setter<quint8>("FontUnit", [](C& c, quint8 x) { c.font.unit = x; }),
        setter<bool>("Bold", [](C& c, bool x) { c.font.bold = x; }),
        setter<bool>("Italic", [](C& c, bool x) { c.font.italic = x; }),
        setter<bool>("Underline", [](C& c, bool x) { c.font.underline = x; }),
        setter<QString>("Tooltip", [](C& c, const QString& x) { c.w->setToolTip(x); }),
        setter<bool>("TabStop",
                     [](C& c, bool x) {
                       // Off: Tab passes the control by, a click still gives it the keyboard.
                       if (!x)
                         c.w->setFocusPolicy((c.w->focusPolicy() & Qt::ClickFocus) ? Qt::ClickFocus : Qt::NoFocus);
                     }),
        setter<blob::Color>("TextColor",
                            [](C& c, blob::Color x) {
                              setEnabledColor(c.w, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText},
                                              QColor::fromRgb(x.argb & 0xFFFFFF));
                            }),
        setter<blob::Color>("BackgroundColor",
                            [](C& c, blob::Color x) {
                              // Entry areas paint their background; on other kinds the colour only
                              // counts with HasBackgroundColor, which the design leaves off.
                              if (c.as<QLineEdit>() || c.as<QPlainTextEdit>())
                                setEnabledColor(c.w, {QPalette::Base}, QColor::fromRgb(x.argb & 0xFFFFFF));
                            }),
        setter<QString>("ValidationMask",
                        [](C& c, const QString& x) {
                          if (auto* e = c.as<QLineEdit>(); e && !x.isEmpty()) e->setValidator(new MaskValidator(x, e));
                        }),
        setter<bool>("AllowAutoComplete",
                     [](C& c, bool x) {
                       if (auto* b = c.as<QComboBox>(); b && b->isEditable() && !x) b->setCompleter(nullptr);
                     }),
        setter<bool>("AllowTabs",
                     [](C& c, bool x) {
                       if (auto* a = c.as<QPlainTextEdit>()) a->setTabChangesFocus(!x);
                     }),
        setter<bool>("HasVerticalScrollbar",
                     [](C& c, bool x) {
                       if (auto* a = c.as<QAbstractScrollArea>()) a->setVerticalScrollBarPolicy(scrollBarPolicy(x));
                     }),
        setter<bool>("HasHorizontalScrollbar",
                     [](C& c, bool x) {
                       if (auto* a = c.as<QAbstractScrollArea>()) a->setHorizontalScrollBarPolicy(scrollBarPolicy(x));
                     }),
        setter<qint64>("VisualState",
                       [](C& c, qint64 x) {
                         // 0 unchecked, 1 checked, 2 indeterminate.
                         auto* b = c.as<QCheckBox>();
                         if (!b) return;
                         if (x == 2) b->setTristate(true);
                         b->setCheckState(x == 1 ? Qt::Checked : x == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
                       }),
        setter<bool>("AllowResizableColumns",
                     [](C& c, bool x) {
                       if (auto* lb = c.as<Listbox>())
                         lb->header()->setSectionResizeMode(x ? QHeaderView::Interactive : QHeaderView::Fixed);
                     }),
        setter<QString>("Caption",
                        [](C& c, const QString& x) {
                          if (auto* b = c.as<QAbstractButton>()) {
                            b->setText(x);
                          } else if (auto* g = c.as<QGroupBox>()) {
                            g->setTitle(x);
                            // A caption sits on the frame's top line, as the design's coordinates
                            // expect, not above it; a box without one keeps its frame at its top.
                            if (!g->title().isEmpty())
                              g->setStyleSheet(QStringLiteral(
                                  "QGroupBox { border: 1px solid palette(mid); border-radius: 3px; margin-top: 0.6em; }"
                                  "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; }"));
                          }
                        }),
        setter<QString>("Text",
                        [](C& c, const QString& x) {
                          if (auto* l = c.as<QLabel>()) l->setText(x);
                          else if (auto* e = c.as<QLineEdit>()) e->setText(x);
                          else if (auto* a = c.as<QPlainTextEdit>()) a->setPlainText(x);
                          else if (auto* b = c.as<QComboBox>()) b->setEditText(x);
                        }),
        setter<qint64>("TextAlignment",
                       [](C& c, qint64 x) {
                         if (auto* l = c.as<QLabel>()) l->setAlignment(alignmentOf(x));
                         else if (auto* e = c.as<QLineEdit>()) e->setAlignment(alignmentOf(x));
                       }),
        setter<bool>("Multiline", [](C& c, bool x) { if (auto* l = c.as<QLabel>()) l->setWordWrap(x); }),
        setter<bool>("Selectable",
                     [](C& c, bool x) {
                       if (auto* l = c.as<QLabel>(); l && x) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
                     }),
        setter<bool>("ReadOnly",
                     [](C& c, bool x) {
                       if (auto* e = c.as<QLineEdit>()) e->setReadOnly(x);
                       else if (auto* a = c.as<QPlainTextEdit>()) a->setReadOnly(x);
                     }),
        setter<bool>("Password",
                     [](C& c, bool x) {
                       if (auto* e = c.as<QLineEdit>(); e && x) e->setEchoMode(QLineEdit::Password);
                     }),
        setter<QString>("Hint",
                        [](C& c, const QString& x) {
                          if (auto* e = c.as<QLineEdit>()) e->setPlaceholderText(x);
                        }),
        setter<qint64>("MaximumCharactersAllowed",
                       [](C& c, qint64 x) {
                         if (auto* e = c.as<QLineEdit>(); e && x > 0) e->setMaxLength(int(x));
                       }),
        setter<bool>("HasBorder",
                     [](C& c, bool x) {
                       if (auto* e = c.as<QLineEdit>()) e->setFrame(x);
                       else if (auto* f = c.as<QFrame>()) f->setFrameShape(x ? QFrame::StyledPanel : QFrame::NoFrame);
                     }),
        setter<QString>("InitialValue",
                        [](C& c, const QString& x) {
                          const QStringList items = blob::listItems(x);
                          if (auto* b = c.as<QComboBox>()) b->addItems(items);
                          else if (auto* lb = c.as<Listbox>())
                            for (const QString& r : items) lb->AddRow(r.split('\t'));
                        }),
        setter<qint64>("SelectedRowIndex",
                       [](C& c, qint64 x) {
                         if (auto* b = c.as<QComboBox>()) b->setCurrentIndex(int(x));
                       }),
        setter<QString>("TabDefinition",
                        [](C& c, const QString& x) {
                          if (auto* t = c.as<TabPanel>()) t->setPages(blob::listItems(x));
                        }),
        // An integer on a tab panel or a slider, a switch on a button.
        {QStringLiteral("Value"),
         [](C& c, const blob::Value& v) {
           if (auto* t = c.as<TabPanel>()) t->setValue(int(get<qint64>(v)));
           else if (auto* s = c.as<QSlider>()) s->setValue(int(get<qint64>(v)));
           else if (auto* b = c.as<QAbstractButton>()) b->setChecked(get<bool>(v));
         }},
        setter<qint64>("MinimumValue", [](C& c, qint64 x) { if (auto* s = c.as<QSlider>()) s->setMinimum(int(x)); }),
        setter<qint64>("MaximumValue", [](C& c, qint64 x) { if (auto* s = c.as<QSlider>()) s->setMaximum(int(x)); }),
        setter<qint64>("LineStep", [](C& c, qint64 x) { if (auto* s = c.as<QSlider>()) s->setSingleStep(int(x)); }),
        setter<qint64>("PageStep", [](C& c, qint64 x) { if (auto* s = c.as<QSlider>()) s->setPageStep(int(x)); }),
        setter<qint64>("TickMarkStyle",
                       [](C& c, qint64 x) {
                         if (auto* s = c.as<QSlider>()) s->setTickPosition(x ? QSlider::TicksBelow : QSlider::NoTicks);
                       }),
        setter<bool>("AllowLiveScrolling", [](C& c, bool x) { if (auto* s = c.as<QSlider>()) s->setTracking(x); }),
        setter<qint64>("ColumnCount",
                       [](C& c, qint64 x) {
                         if (auto* lb = c.as<Listbox>()) lb->setColumnCount(int(x));
                       }),
        setter<bool>("HasHeader", [](C& c, bool x) { if (auto* lb = c.as<Listbox>()) lb->setHeaderHidden(!x); }),
        setter<QString>("ColumnWidths",
                        [](C& c, const QString& x) {
                          auto* lb = c.as<Listbox>();
                          if (!lb) return;
                          const QStringList widths = x.split(',', Qt::SkipEmptyParts);
                          for (int i = 0; i < widths.size(); ++i) lb->setColumnWidth(i, widths[i].trimmed().toInt());
                        }),
    };
    // The design sets these, but they give a control no look or behaviour
    // of its own here: each stays only as its design<Name> property.
    for (const char* name :
         {"AllowAutoDeactivate", "AllowAutoHideScrollbars", "AllowExpandableRows", "AllowFocus", "AllowFocusRing",
          "AllowRowDragging", "AllowRowReordering", "AllowSpellChecking", "AllowStyledText", "Cancel", "DataField",
          "DataSource", "Default", "DefaultRowHeight", "DoubleBuffer", "DropIndicatorVisible", "Format",
          "GridLinesHorizontalStyle", "GridLinesVerticalStyle", "HasBackgroundColor", "HeadingIndex", "HideSelection",
          "LineHeight", "LineSpacing", "MacButtonStyle", "RequiresSelection", "RowSelectionType", "SmallTabs",
          "Transparent", "_ScrollOffset", "_ScrollWidth"})
      t.insert(QString::fromLatin1(name), [](C&, const blob::Value&) {});
    return t;
  }();
  return table;
}

}  // namespace

void LayoutHost::registerKind(const QString& kind, const QString& className, Factory factory) {
  kinds().insert(kind, {className, std::move(factory)});
}

QString LayoutHost::classNameOf(const QString& kind) {
  auto it = kinds().find(kind);
  return it == kinds().end() ? QString() : it->className;
}

ControlEntry makeEntry(const ControlSpec& design) {
  const QString platformKind = design.lookupKind.isEmpty() ? design.kind : design.lookupKind;
  const bool nonVisual = platformKind == QLatin1String("Serial") ||
                         platformKind == QLatin1String("Timer") ||
                         platformKind == QLatin1String("URLConnection");
  QList<blob::NamedValue> props = design.props;
  if (!nonVisual) {
    props.prepend({QStringLiteral("Index"), design.element ? qint64(*design.element) : blob::kNoIndex});
    props.prepend({QStringLiteral("Name"), design.name});
  }
  ControlEntry e;
  e.kind = design.kind;
  e.name = design.name;
  e.element = design.element;
  e.lookupKind = design.lookupKind;
  e.events = design.events;
  e.blob = blob::encode(platformKind, nonVisual ? blob::ObjectClass::NonVisual : blob::ObjectClass::Visible,
                        props, design.name);
  return e;
}

QByteArray makeWindowBlob(const QList<blob::NamedValue>& props) {
  return blob::encode(QStringLiteral("Window"), blob::ObjectClass::Window, props);
}

LayoutHost::LayoutHost(QObject* window, QWidget* content) : QObject(window), window_(window), content_(content) {
  content_->installEventFilter(this);
}

LayoutHost::~LayoutHost() = default;

bool LayoutHost::fail(const QString& why) {
  error_ = why;
  return false;
}

bool LayoutHost::applyWindowBlob(const QByteArray& data, QWidget* topLevel) {
  QString why;
  const auto props = blob::decode(QStringLiteral("Window"), data, &why);
  if (!props) return fail(why);
  int w = 0, h = 0, minW = 0, minH = 0, maxW = QWIDGETSIZE_MAX, maxH = QWIDGETSIZE_MAX;
  struct {
    bool has = false;
    quint32 color = 0xFFFFFF;
  } background;
  qint64 type = 0;
  Qt::WindowFlags buttons;  // of the title bar
  for (const blob::Property& p : *props) {
    const QString& n = p.name;
    if (n == "Width") w = int(get<qint64>(p.value));
    else if (n == "Height") h = int(get<qint64>(p.value));
    else if (n == "MinimumWidth") minW = int(get<qint64>(p.value));
    else if (n == "MinimumHeight") minH = int(get<qint64>(p.value));
    else if (n == "MaximumWidth") maxW = int(qMin<qint64>(get<qint64>(p.value), QWIDGETSIZE_MAX));
    else if (n == "MaximumHeight") maxH = int(qMin<qint64>(get<qint64>(p.value), QWIDGETSIZE_MAX));
    else if (n == "Title") topLevel->setWindowTitle(get<QString>(p.value));
    else if (n == "HasCloseButton") buttons.setFlag(Qt::WindowCloseButtonHint, get<bool>(p.value));
    else if (n == "HasMaximizeButton") buttons.setFlag(Qt::WindowMaximizeButtonHint, get<bool>(p.value));
    else if (n == "HasMinimizeButton") buttons.setFlag(Qt::WindowMinimizeButtonHint, get<bool>(p.value));
    else if (n == "Type") type = get<qint64>(p.value);
    else if (n == "HasBackgroundColor") background.has = get<bool>(p.value);
    else if (n == "BackgroundColor") background.color = get<blob::Color>(p.value).argb;
    topLevel->setProperty(n.toLatin1().constData(), std::visit([](auto x) { return QVariant::fromValue(x); }, p.value));
  }
  designSize_ = QSize(w, h);
  if (background.has) {
    // Only a window that asks for its own colour gets one; the others keep
    // the desktop's.
    QPalette pal = topLevel->palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(background.color & 0xFFFFFF));
    topLevel->setPalette(pal);
    topLevel->setAutoFillBackground(true);
  }
  // The frame type says what the window is to the window system. A
  // document window (type 0) stands on its own: it minimises, restores and
  // stacks by itself, and the window that opened it stays on the screen
  // when it is minimised, so the window system learns no owner of it. Any
  // other type is a dialog of the window that owns it: X records that
  // owner (WM_TRANSIENT_FOR), and the window manager keeps the dialog above
  // it and minimises it with it. Plain and shadowed boxes (types 4 and 5)
  // have no title bar at all.
  if (type == 0 && topLevel->parentWidget()) topLevel->setParent(nullptr);
  const Qt::WindowType kind = topLevel->parentWidget() ? Qt::Dialog : Qt::Window;
  const bool plainBox = type == 4 || type == 5;
  const bool resizeable = topLevel->property("Resizeable").toBool();
  topLevel->setWindowFlags(plainBox ? kind | Qt::FramelessWindowHint
                                    : kind | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | buttons);
  content_->setMinimumSize(resizeable ? QSize(minW, minH) : QSize(w, h));
  content_->setMaximumSize(resizeable ? QSize(maxW, maxH) : QSize(w, h));
  content_->resize(w, h);
  if (topLevel != content_) topLevel->adjustSize();
  return true;
}

bool LayoutHost::createControls(const LayoutDescription& layout) {
  for (int i = 0; i < layout.batchCount(); ++i) {
    if (!createBatch(layout.batch(i))) return false;
  }
  applyTabOrder();
  nameControlsOverGroups();
  applyAnchors();
  return true;
}

bool LayoutHost::createBatch(const QList<ControlEntry>& entries) {
  for (const ControlEntry& e : entries) {
    if (!createControl(e)) return false;
  }
  return true;
}

bool LayoutHost::createControl(const ControlEntry& entry) {
  // 1-3: resolve the kind, create and construct (an element carries its
  // number before it is registered).
  auto it = kinds().find(entry.kind);
  if (it == kinds().end()) return fail(QStringLiteral("unknown control kind %1 for %2").arg(entry.kind, entry.name));
  QObject* obj = it->factory(content_, window_);
  if (!obj) return fail(QStringLiteral("cannot create %1").arg(entry.name));
  const qint64 index = entry.element ? qint64(*entry.element) : blob::kNoIndex;
  obj->setProperty("Index", index);
  if (auto* pane = dynamic_cast<PaneChild*>(obj)) {
    pane->_SetWindow(window_);
    pane->_SetIndex(index);
  }
  if (auto* w = qobject_cast<QWidget*>(obj)) w->hide();
  // 4: register.
  if (entry.element) {
    arrays_[entry.name].insert(*entry.element, obj);
  } else {
    if (singles_.contains(entry.name)) {
      delete obj;
      return fail(QStringLiteral("duplicate control %1").arg(entry.name));
    }
    singles_.insert(entry.name, obj);
  }
  order_.append(obj);
  // 5: find it again as its lookup kind.
  auto lookupAgain = [&]() -> QObject* {
    QObject* found = entry.element ? controlByNameIndex(entry.name, *entry.element) : controlByName(entry.name);
    const QString cls = classNameOf(entry.lookup());
    if (!found || cls.isEmpty() || !found->inherits(cls.toLatin1().constData())) return nullptr;
    return found;
  };
  QObject* found = lookupAgain();
  if (!found) return fail(QStringLiteral("%1 is not a %2").arg(entry.name, entry.lookup()));
  // 6: properties.
  if (!applyBlob(found, entry)) return false;
  // 7: events.
  for (const QString& ev : entry.events) {
    QObject* again = lookupAgain();
    if (!again) return fail(QStringLiteral("%1 is not a %2").arg(entry.name, entry.lookup()));
    if (!bindEvent(again, entry.name, ev)) return false;
  }
  return true;
}

QObject* LayoutHost::controlByName(const QString& name) const { return singles_.value(name, nullptr); }

QObject* LayoutHost::controlByNameIndex(const QString& name, qint64 index) const {
  auto it = arrays_.find(name);
  return it == arrays_.end() ? nullptr : it->value(index, nullptr);
}

QList<QObject*> LayoutHost::controls() const { return order_; }

QStringList LayoutHost::boundEvents(QObject* control) const { return events_.value(control); }

bool LayoutHost::applyBlob(QObject* obj, const ControlEntry& entry) {
  const QString kind = entry.lookup();
  // The control as its layout names it: the blob's own Name may be yet to come.
  const QString control = entry.element ? QStringLiteral("%1$%2").arg(entry.name).arg(*entry.element) : entry.name;
  QString why;
  const auto props = blob::decode(kind, entry.blob, &why);
  if (!props) return fail(QStringLiteral("%1: %2").arg(control, why));
  auto* w = qobject_cast<QWidget*>(obj);
  if (!w) {
    // Non-visual controls take their settings as Qt properties of the same names.
    for (const blob::Property& p : *props)
      obj->setProperty(p.name.toLatin1().constData(), std::visit([](auto x) { return QVariant::fromValue(x); }, p.value));
    return true;
  }
  DesignedControl c;
  c.w = w;
  for (const blob::Property& p : *props) {
    // Every design property is also kept on the object, so tests and later
    // code can read what the design said.
    w->setProperty(("design" + p.name).toLatin1().constData(), std::visit([](auto x) {
      if constexpr (std::is_same_v<decltype(x), blob::Color>) return QVariant::fromValue(x.argb);
      else return QVariant::fromValue(x);
    }, p.value));
    const auto set = propertySetters().constFind(p.name);
    if (set == propertySetters().cend())
      return fail(QStringLiteral("%1: no setter for the property %2 of %3").arg(control, p.name, kind));
    (*set)(c, p.value);
  }
  if (c.font.any()) w->setFont(resolveFont(c.font));
  // Parent: a named container ("gpbIOCtrl$2" for an array element), the
  // tab panel's page, or the content area itself.
  QWidget* parent = content_;
  if (!c.parentName.isEmpty()) {
    QObject* p = nullptr;
    const int dollar = int(c.parentName.indexOf('$'));
    if (dollar >= 0) p = controlByNameIndex(c.parentName.left(dollar), c.parentName.mid(dollar + 1).toLongLong());
    else p = controlByName(c.parentName);
    auto* pw = qobject_cast<QWidget*>(p);
    if (!pw) return fail(QStringLiteral("%1: parent %2 not found").arg(w->objectName(), c.parentName));
    parent = pw;
  }
  if (auto* panel = qobject_cast<TabPanel*>(parent); panel && c.page > 0) {
    QWidget* pg = panel->page(int(c.page - 1));
    if (!pg) return fail(QStringLiteral("%1: no page %2").arg(w->objectName()).arg(c.page));
    parent = pg;
  }
  w->setParent(parent);
  placements_.append({w, c.design, c.lockLeft, c.lockTop, c.lockRight, c.lockBottom, c.tabIndex});
  w->setVisible(c.visible);
  return true;
}

bool LayoutHost::bindEvent(QObject* ctrl, const QString& name, const QString& event) {
  const QByteArray handlerName = (name + QLatin1Char('_') + event).toLatin1();
  const QMetaMethod method = findHandler(window_, handlerName);
  if (!method.isValid()) return fail(QStringLiteral("no handler %1").arg(QString::fromLatin1(handlerName)));
  const EventHandler call = [invoke = makeInvoker(window_, method, ctrl),
                             control = QPointer<QObject>(ctrl)](const QVariantList& args) {
    if (control && control->property(quietProperty).toBool()) return QVariant();
    // What the handler opens belongs to the window its control is on.
    auto* widget = qobject_cast<QWidget*>(control.data());
    seams::OwnerScope owner(widget ? widget->window() : nullptr);
    return invoke(args);
  };
  ++bindings_;
  events_[ctrl] << event;
  if (auto* hooks = dynamic_cast<EventHookTarget*>(ctrl); hooks && hooks->setEventHook(event, call)) return true;
  auto noArgs = [call] { call({}); };
  if (event == QLatin1String("KeyDown")) {
    edits::route(ctrl, call);
    return true;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(ctrl); b && event == QLatin1String("Action")) {
    connect(b, &QAbstractButton::clicked, this, noArgs);
    return true;
  }
  if (auto* c = qobject_cast<QComboBox*>(ctrl); c && event == QLatin1String("Change")) {
    new ComboChange(c, noArgs);
    return true;
  }
  if (auto* s = qobject_cast<QSlider*>(ctrl); s && event == QLatin1String("ValueChanged")) {
    connect(s, &QSlider::valueChanged, this, noArgs);
    return true;
  }
  if (event == QLatin1String("TextChange")) {
    if (auto* a = qobject_cast<QPlainTextEdit*>(ctrl)) {
      connect(a, &QPlainTextEdit::textChanged, this, noArgs);
      return true;
    }
    if (auto* e = qobject_cast<QLineEdit*>(ctrl)) {
      connect(e, &QLineEdit::textChanged, this, noArgs);
      return true;
    }
  }
  if (auto* lb = qobject_cast<Listbox*>(ctrl)) {
    if (event == QLatin1String("Change")) {
      connect(lb, &Listbox::itemSelectionChanged, this, noArgs);
      return true;
    }
    if (event == QLatin1String("DoubleClick")) {
      connect(lb, &Listbox::itemDoubleClicked, this, noArgs);
      return true;
    }
  }
  // Otherwise the control has a signal named like the event (TabPanel and
  // Timer: Change, Action; the serial port: DataAvailable, LineStateChanged).
  const QMetaObject* mo = ctrl->metaObject();
  for (int i = 0; i < mo->methodCount(); ++i) {
    const QMetaMethod sig = mo->method(i);
    if (sig.methodType() != QMetaMethod::Signal || sig.name() != event.toLatin1()) continue;
    auto* relay = new SignalRelay(ctrl, sig, call);
    QMetaObject::connect(ctrl, sig.methodIndex(), relay, SignalRelay::kSlotIndex);
    return true;
  }
  --bindings_;
  return fail(QStringLiteral("%1 has no event %2").arg(name, event));
}

QPoint LayoutHost::originOf(QWidget* parent) const {
  return parent == content_ ? QPoint(0, 0) : parent->mapTo(content_, QPoint(0, 0));
}

void LayoutHost::applyAnchors() {
  if (designSize_.isEmpty()) designSize_ = content_->size();
  const QSize windowGrowth = content_->size() - designSize_;
  // A control inside a group box keeps its distances to the edges of the box,
  // which are the window's distances wherever the box follows the window. A
  // box that does not grow downwards then keeps a bottom-locked content (the
  // pin rows' status text) inside it instead of stretching it out of sight.
  QHash<const QWidget*, QSize> containerDesign;
  // Creation order puts every container before its contents, so a parent is
  // placed before its children are mapped into it.
  for (const Placement& p : placements_) {
    QWidget* w = p.widget.data();
    if (!w) continue;
    QWidget* parent = w->parentWidget();
    const auto box = containerDesign.constFind(parent);
    const QSize growth = box == containerDesign.cend() ? windowGrowth : parent->size() - *box;
    const int dx = growth.width();
    const int dy = growth.height();
    QRect r = p.design;
    if (p.lockRight) {
      if (p.lockLeft) r.setWidth(r.width() + dx);
      else r.moveLeft(r.left() + dx);
    }
    if (p.lockBottom) {
      if (p.lockTop) r.setHeight(r.height() + dy);
      else r.moveTop(r.top() + dy);
    }
    r.translate(-originOf(parent));
    w->setGeometry(r);
    if (qobject_cast<QGroupBox*>(w)) containerDesign.insert(w, p.design.size());
    if (auto* panel = qobject_cast<TabPanel*>(w)) panel->layoutPages();
  }
}

QGroupBox* LayoutHost::groupBeneath(const Placement& p) const {
  // A control laid over a group box of its parent, not in it (kept out of
  // the group so that it stays enabled with the group disabled), belongs to
  // the group all the same. The group's design rectangle holds the
  // control's and is larger: a box on the very same rectangle is no frame
  // around it but another group in the same place, shown instead of it.
  // Of several such groups the innermost counts.
  QGroupBox* beneath = nullptr;
  QRect beneathRect;
  for (const Placement& g : placements_) {
    auto* box = qobject_cast<QGroupBox*>(g.widget.data());
    if (!box || &g == &p || box->parentWidget() != p.widget->parentWidget() || g.design == p.design ||
        !g.design.contains(p.design))
      continue;
    if (!beneath || beneathRect.contains(g.design)) {
      beneath = box;
      beneathRect = g.design;
    }
  }
  return beneath;
}

void LayoutHost::nameControlsOverGroups() {
  // Inside a group box, a control with no name of its own is read by a
  // screen reader under the group's title (Qt names it so); laid over the
  // group it is given that name, so it reads the same. Buttons and labels
  // are named by their own captions, and lists only by a name set on them,
  // wherever they lie.
  for (const Placement& p : placements_) {
    QWidget* w = p.widget.data();
    if (!w || !w->accessibleName().isEmpty() || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
        qobject_cast<QAbstractItemView*>(w))
      continue;
    if (QGroupBox* box = groupBeneath(p)) w->setAccessibleName(box->title());
  }
}

void LayoutHost::applyTabOrder() {
  // TabIndex orders the controls of one parent; the keyboard walks a
  // container's contents where the container stands in its parent's order.
  // Every control that takes the focus is chained, also one that takes it
  // only by a click (a log): the keys go on from its place in the order.
  // Labels and group boxes stay out, so they cannot bend the chain. A
  // control laid over a group box is walked as the group's own.
  QHash<QWidget*, QList<const Placement*>> byParent;
  for (const Placement& p : placements_) {
    if (!p.widget) continue;
    QWidget* group = groupBeneath(p);
    byParent[group ? group : p.widget->parentWidget()].append(&p);
  }
  QList<QWidget*> chain;
  std::function<void(QWidget*)> walk = [&](QWidget* container) {
    auto it = byParent.find(container);
    if (it == byParent.end()) return;
    QList<const Placement*> siblings = *it;
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const Placement* a, const Placement* b) { return a->tabIndex < b->tabIndex; });
    for (const Placement* p : siblings) {
      QWidget* w = p->widget.data();
      if (w->focusPolicy() != Qt::NoFocus) chain.append(w);
      if (auto* panel = qobject_cast<TabPanel*>(w)) {
        chain.append(panel->tabBar());
        for (int i = 0; i < panel->pageCount(); ++i) walk(panel->page(i));
      } else {
        walk(w);
      }
    }
  };
  walk(content_);
  for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

bool LayoutHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize && !placements_.isEmpty()) applyAnchors();
  return QObject::eventFilter(watched, event);
}
