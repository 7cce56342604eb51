#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>
#include <optional>

#include "platform/EventHooks.h"
#include "platform/PropertyBlob.h"

class QGroupBox;
class QKeyEvent;
class QWidget;

// One entry of a window's layout description.
struct ControlEntry {
  QString kind;                 // class to create: platform kind, own kind or non-visual kind
  QString name;                 // registry name (shared by an array's elements)
  std::optional<int> element;   // element number of a control-array element
  QString lookupKind;           // kind as which it is found and bound; empty = kind
  QByteArray blob;              // design-time properties
  QStringList events;           // bound in order to <name>_<Event>
  QString lookup() const { return lookupKind.isEmpty() ? kind : lookupKind; }
};

// A window's layout: its own property blob, whether it installs the menu bar,
// and its controls in creation order. Batches of 30 are derived from the order.
struct LayoutDescription {
  static constexpr int kBatchSize = 30;
  QByteArray windowBlob;
  bool menuBar = false;
  QList<ControlEntry> entries;
  int batchCount() const { return int((entries.size() + kBatchSize - 1) / kBatchSize); }
  QList<ControlEntry> batch(int i) const { return entries.mid(qsizetype(i) * kBatchSize, kBatchSize); }
};

// Readable form of an entry, encoded into a ControlEntry by makeEntry().
struct ControlSpec {
  QString kind;
  QString name;
  QList<blob::NamedValue> props;
  QStringList events = {};
  std::optional<int> element = std::nullopt;
  QString lookupKind = {};
};
ControlEntry makeEntry(const ControlSpec& design);
QByteArray makeWindowBlob(const QList<blob::NamedValue>& props);

// Creates a window's controls from its layout description, keeps the control
// registry, binds events to the window's `<control>_<Event>` methods (found by
// name through Qt's meta-object system) and keeps locked controls in place
// when the window is resized.
class LayoutHost : public QObject {
  Q_OBJECT
 public:
  // `window` receives the handlers; `content` is the widget whose top-left is
  // the origin of the design coordinates.
  LayoutHost(QObject* window, QWidget* content);
  ~LayoutHost() override;

  // Applies a window property blob to the top-level widget.
  bool applyWindowBlob(const QByteArray& data, QWidget* topLevel);
  // Runs every batch in order; stops at the first failure.
  bool createControls(const LayoutDescription& layout);
  // One batch; stops at its first failing entry (earlier ones stay).
  bool createBatch(const QList<ControlEntry>& entries);
  bool createControl(const ControlEntry& entry);

  QObject* controlByName(const QString& name) const;
  QObject* controlByNameIndex(const QString& name, qint64 index) const;
  template <typename T>
  T* control(const QString& name) const { return qobject_cast<T*>(controlByName(name)); }
  template <typename T>
  T* element(const QString& name, qint64 index) const {
    return qobject_cast<T*>(controlByNameIndex(name, index));
  }

  int controlCount() const { return int(order_.size()); }
  int bindingCount() const { return bindings_; }
  QList<QObject*> controls() const;
  // The events of `control` bound to the window's handlers, in binding order.
  QStringList boundEvents(QObject* control) const;
  QString lastError() const { return error_; }
  QSize designSize() const { return designSize_; }

  // Places every control for the content's current size.
  void applyAnchors();

  // While a control's property of this name is true, its events reach none
  // of the window's handlers: the window is changing the control itself and
  // nothing is to follow from that. Unlike blocked signals, the control's
  // own bookkeeping (a choice list's last row, which decides what counts as
  // its next change) stays in step.
  static constexpr const char* quietProperty = "changedQuietly";

  // Factory for an own control kind (e.g. a text field of the application's
  // own); `className` is the C++ class the lookup kind stands for.
  using Factory = std::function<QObject*(QWidget* parentWidget, QObject* window)>;
  static void registerKind(const QString& kind, const QString& className, Factory factory);
  static QString classNameOf(const QString& kind);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Placement {
    QPointer<QWidget> widget;
    QRect design;
    bool lockLeft = true, lockTop = true, lockRight = false, lockBottom = false;
    qint64 tabIndex = 0;
  };
  bool fail(const QString& why);
  // Sets the entry's design properties on `obj`, the control created for it.
  bool applyBlob(QObject* obj, const ControlEntry& entry);
  bool bindEvent(QObject* ctrl, const QString& name, const QString& event);
  QPoint originOf(QWidget* parent) const;
  QGroupBox* groupBeneath(const Placement& p) const;
  void applyTabOrder();
  void nameControlsOverGroups();

  QObject* window_;
  QWidget* content_;
  QSize designSize_{0, 0};
  QHash<QString, QObject*> singles_;
  QHash<QString, QMap<qint64, QObject*>> arrays_;
  QList<QObject*> order_;
  QList<Placement> placements_;
  int bindings_ = 0;
  QHash<QObject*, QStringList> events_;
  QString error_;
};
