#pragma once

#include "platform/EventHooks.h"

class QObject;

// How the edits of a text control reach its KeyDown handler.
namespace edits {

// Binds `keyDown` as the control's KeyDown handler (a text area of any kind,
// a text field or an editable combo box): a True answer consumes the key.
//
// The handler decides about every action that would change the text. A key
// that types a character is asked about as that character; one that types
// none (a shortcut such as paste, cut or undo) as keys::Command, and so are
// the edits that need no key at all (a drop, a middle-button paste, an input
// method's text, the context menu's editing commands). The keys that change
// no text (copy, select all, and those that only move the cursor or the
// selection) are not put to it: they always work.
//
// A control whose handler consumes keys::Command takes no text by any route:
// its context menu offers only copying and selecting, a drag of its selected
// text copies, and its interface for screen readers says it is read-only and
// offers no editing.
void route(QObject* control, EventHandler keyDown);

}  // namespace edits
