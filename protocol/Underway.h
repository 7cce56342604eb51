#pragma once

#include <QString>

#include <array>

// What is under way on the connected adapter, from the press that asked for
// it to its end, and which of the window's controls it withdraws meanwhile.
// The adapter keeps it (tavriHostAdapter::underway) where every command the
// window sends passes; the window shows what it says. A control is withdrawn
// (reads unavailable) while its press would change nothing, or would reach
// an adapter that is taken elsewhere.
//
// Two transitions hold the adapter whole: while an action waits for the
// bridge's stop (the first action asked for stands, and the stop is the
// only command it lets through) and while the user's own ending runs (a
// disconnect, a reset, a reboot into the bootloader: nothing but its final
// command, and the end of a bus transaction the adapter has open, reaches
// the adapter, and nothing opens its port again); tavriHostAdapter::admits
// refuses the rest. An Exit that waits for the action before it withdraws
// as they do, but lets through what that action still sends as its
// answers come (its next steps, the queries they ask), without which it
// would never end. Those three withdraw every control whose press sends
// something, on every page, whatever control is added later; Exit and the
// log buttons (Save, Clear) always stay usable. The rest withdraw the few
// controls their own rule refuses.
enum class Underway {
  // An action (Disconnect, Exit, Reset, Bootloader, Update FW, Switch, a
  // mode button) waits for the answer to the bridge's stop on its way.
  stopAwaited,
  // From the press of a mode button until the adapter reports its mode, but
  // for a time its stop failed: the bridge does not start meanwhile, and a
  // second switch behind the first would be overtaken at once.
  modeChange,
  // The buffered I2C write of command set 0, from its first command to its
  // end: a second write is refused while it runs.
  bufferedWrite,
  // The user's disconnect, reset or reboot into the bootloader, from the
  // press (or the stop's answer it waited for) until the window shows the
  // adapter disconnected.
  disconnect,
  // Exit asked while an action's commands are on their way: from the press
  // (or, after the bridge's stop, from the action that waited for it) until
  // every command queued has been answered or given up, when the
  // application quits.
  exitFollows,
};

// The table's columns: the controls a transition may withdraw. Every
// control whose press sends something is in one of them: a few by name,
// the rest (named by no other column) ordinary.
enum class Withdrawn : unsigned {
  ordinary = 1u << 0,
  bridgeButton = 1u << 1,  // Start UART Bridge (it reads so whenever it is withdrawn)
  modeButtons = 1u << 2,   // Activate (or Deactivate) I2C, SPI and UART Mode
  i2cWrite = 1u << 3,      // Write n Bytes
};

// One row of the table: a transition, its name for the debug log and the
// tests, and what it withdraws.
struct UnderwayRow {
  Underway transition;
  const char* name;
  unsigned withdraws;
};

inline constexpr unsigned operator|(Withdrawn a, Withdrawn b) {
  return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
inline constexpr unsigned operator|(unsigned a, Withdrawn b) { return a | static_cast<unsigned>(b); }

// Every column (a column added joins it): what a transition that holds the
// adapter whole withdraws.
inline constexpr unsigned kEveryControl =
    Withdrawn::ordinary | Withdrawn::bridgeButton | Withdrawn::modeButtons | Withdrawn::i2cWrite;

// A row names its transition once: the log's name is the enumerator's.
#define LUMAREX_UNDERWAY_ROW(transition, withdraws) \
  UnderwayRow { Underway::transition, #transition, static_cast<unsigned>(withdraws) }

// The table; its order is the enumeration's.
inline constexpr std::array<UnderwayRow, 5> kUnderway{{
    LUMAREX_UNDERWAY_ROW(stopAwaited, kEveryControl),
    LUMAREX_UNDERWAY_ROW(modeChange, Withdrawn::bridgeButton | Withdrawn::modeButtons),
    LUMAREX_UNDERWAY_ROW(bufferedWrite, Withdrawn::i2cWrite),
    LUMAREX_UNDERWAY_ROW(disconnect, kEveryControl),
    LUMAREX_UNDERWAY_ROW(exitFollows, kEveryControl),
}};

#undef LUMAREX_UNDERWAY_ROW

static_assert(
    [] {
      for (std::size_t i = 0; i < kUnderway.size(); ++i)
        if (static_cast<std::size_t>(kUnderway[i].transition) != i) return false;
      return true;
    }(),
    "kUnderway lists the transitions in their order");

// What is under way now: any of the transitions above, each on or off.
class UnderwaySet {
 public:
  void set(Underway transition, bool underway) {
    bits_ = underway ? bits_ | bit(transition) : bits_ & ~bit(transition);
  }
  bool has(Underway transition) const { return bits_ & bit(transition); }
  bool operator==(const UnderwaySet&) const = default;

  // Whether what is under way withdraws `control`: one of the transitions
  // under way withdraws it.
  bool withdraws(Withdrawn control) const {
    for (const UnderwayRow& row : kUnderway)
      if (has(row.transition) && (row.withdraws & static_cast<unsigned>(control))) return true;
    return false;
  }
  // The names of the transitions under way, for the debug log.
  QString names() const;

 private:
  static unsigned bit(Underway transition) { return 1u << static_cast<unsigned>(transition); }
  unsigned bits_ = 0;
};

const char* name(Underway transition);
