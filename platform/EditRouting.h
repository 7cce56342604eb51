#pragma once

#include "platform/EventHooks.h"

class QObject;

// How the edits of a text control reach its KeyDown handler.
namespace edits {

// Binds `keyDown` as the control's KeyDown handler (a text area of any kind,
// a text field or an editable combo box): a True answer consumes the key.
//
// The handler decides about every key that would change the text. A key
// that types a character is asked about as that character; one that types
// none (a shortcut such as paste, cut or undo) as keys::Command, and so are,
// each time, the edits that need no key (a drop, a middle-button paste, an
// input method's text). The keys that change no text (copy, select all, and
// those that only move the cursor or the selection) are not put to it: they
// always work.
//
// Whether the handler consumes keys::Command is asked once, here. A control
// whose handler does takes no text by any route, for good: its text part is
// a read-only widget whose text stays selectable, so Qt itself keeps every
// edit out (a drop, a drag out that would move the text, a middle-button
// paste, an input method, the context menu's editing commands), and its
// interface for screen readers, made by an accessibility factory, reads its
// text as the program wrote it, says it is read-only and offers no editing.
// The factory serves every read-only text area and text field alike, also
// one read-only by its design (a log), and places each character where it
// stands on the screen; a field the user types into keeps Qt's own.
// Such a combo box is a list to choose from: the keys of a list that cannot
// be typed into (Up, Down, Page Up, Page Down, End, Alt+Down, F4, Space)
// choose a row or open the list, and are not put to the handler either.
void route(QObject* control, EventHandler keyDown);

}  // namespace edits
