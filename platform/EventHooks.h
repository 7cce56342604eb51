#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

// A bound event handler: takes the event's own arguments (the sender is
// implied) and gives the event's result (an invalid QVariant for none).
using EventHandler = std::function<QVariant(const QVariantList& args)>;

// Controls whose events carry a result (KeyDown answers whether the key is
// consumed) or must know whether anyone listens take their handlers through
// this interface instead of a signal. An event without a hook is not raised.
class EventHookTarget {
 public:
  virtual ~EventHookTarget() = default;
  // Returns false for an event the control does not have.
  virtual bool setEventHook(const QString& event, EventHandler handler) = 0;
};
