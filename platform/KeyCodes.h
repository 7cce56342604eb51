#pragma once

#include <QString>

class QKeyEvent;

// Key-down handlers in this application see a key as a one-character text.
// Keys that type no character of their own are told apart by these codes.
namespace keys {

inline constexpr char16_t Home = 1;
inline constexpr char16_t Enter = 3;  // the keypad's Enter
inline constexpr char16_t End = 4;
inline constexpr char16_t Backspace = 8;
inline constexpr char16_t Tab = 9;
inline constexpr char16_t Return = 13;
inline constexpr char16_t Escape = 27;
inline constexpr char16_t Left = 28;
inline constexpr char16_t Right = 29;
inline constexpr char16_t Up = 30;
inline constexpr char16_t Down = 31;
inline constexpr char16_t Delete = 127;
// What a key-down handler is asked about for an edit that types no
// character: a key that gives the empty text below (a shortcut such as paste,
// cut or undo, a function key, a bare modifier), and the edits that come
// without a key (a drop, a middle-button paste, an input method's text, the
// context menu's editing commands). A noncharacter, so no typed text is ever
// taken for it. A handler that consumes it lets no text in by any route; the
// key filters of the numeric entries let it pass like an editing key, so a
// paste reaches them unfiltered.
inline constexpr char16_t Command = 0xFFFF;

// The key of a key event as a key-down handler sees it: the code above for
// the named keys (whatever modifiers are held; Shift+Tab is Tab too), else
// the text the key types. Keys that type nothing give the empty text: a bare
// modifier, a function key, and a Ctrl or Ctrl+Shift combination, which a
// text field takes as a shortcut (copy, paste, select all) rather than as
// typing. A stray control character in the event's text also gives the empty
// text, so that Ctrl+C (text 0x03 on X11) can never pass for Enter.
QString keyText(const QKeyEvent& event);

}  // namespace keys
