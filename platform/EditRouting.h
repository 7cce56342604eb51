#pragma once

#include "platform/EventHooks.h"

class QObject;

// How the edits of a text control reach its KeyDown handler.
namespace edits {

// Binds `keyDown` as the control's KeyDown handler (a text area, a text
// field or an editable combo box): a True answer consumes the key. The
// handler decides about every key: one that types no character (a shortcut
// such as paste, cut or undo) is asked about as keys::Command, and so are
// the edits that need no key at all (a drop, a middle-button paste, an input
// method's text, the context menu's editing commands). A control whose
// handler consumes keys::Command thus takes no text by any route; its
// context menu keeps the commands that edit nothing.
void route(QObject* control, EventHandler keyDown);

}  // namespace edits
