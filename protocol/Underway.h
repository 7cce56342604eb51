#pragma once

#include <array>

// What is under way on the connected adapter, and which of the window's
// controls it leaves on offer: one table, which the window applies on top
// of the enables its pages give (a gated control is enabled only while its
// page enables it and the table offers it).
//
// A control whose press would change nothing while something is under way
// is withdrawn. Pressed, it would be dropped (the action first asked for
// stands until the bridge's stop is answered: a second one, Disconnect or
// a mode button, say, is not done), be overtaken at once (a start of the
// bridge, or a setting of its UART, while the action waiting for the stop
// takes the adapter elsewhere; a start while the adapter leaves UART mode;
// a second switch of mode behind the first), be refused (a second buffered
// write), or open again the port a disconnect has closed. Exit always acts
// (after an action that waits for the stop it follows that action), and
// the log buttons (Save, Clear) always stay usable: neither is in the
// table.
//
// under way \ control  bridge  UART      mode     Connect/    Reset  Boot-   Update  Switch  I2C
//                      button  settings  buttons  Disconnect         loader  FW              write
// stopAwaited          -       -         -        -           -      -       -       -       +
// modeChange           -       +         -        +           +      +       +       +       +
// bufferedWrite        +       +         +        +           +      +       +       +       -
// disconnect           -       -         -        -           -      -       -       -       -
//
// stopAwaited: an action (Disconnect, Exit, Reset, Bootloader, Update FW,
// Switch, a mode button) waits for the answer to the bridge's stop on its
// way. modeChange: from the press of a mode button until the adapter
// reports its mode, but for a time its stop failed. bufferedWrite: the I2C
// write of command set 0, from its start until it ends. disconnect: from
// the moment Disconnect closes the port until the window has disconnected.
// Where several are under way, a control is offered only if each offers it.
// (While an action waits for the bridge's stop the I2C page is not in use:
// its write is left as it is.)
enum class Underway { stopAwaited, modeChange, bufferedWrite, disconnect };

// The controls the table gates (each may stand for several widgets).
enum class GatedControl {
  bridgeButton,    // Start UART Bridge (it reads so whenever it is gated)
  uartSettings,    // the baud rate, data bits, parity and stop bits
  modeButtons,     // Activate (or Deactivate) I2C, SPI and UART Mode
  connectButton,   // Connect / Disconnect
  reset,
  bootloader,
  firmwareUpdate,  // Update FW
  firmwareSwitch,  // Switch to DAPLink / Zeru
  i2cWrite,        // Write n Bytes
};

inline constexpr std::array allUnderway{Underway::stopAwaited, Underway::modeChange, Underway::bufferedWrite,
                                        Underway::disconnect};
inline constexpr std::array allGatedControls{
    GatedControl::bridgeButton,   GatedControl::uartSettings,   GatedControl::modeButtons,
    GatedControl::connectButton,  GatedControl::reset,          GatedControl::bootloader,
    GatedControl::firmwareUpdate, GatedControl::firmwareSwitch, GatedControl::i2cWrite};

// What is under way now: any of the transitions above, each on or off.
class UnderwaySet {
 public:
  void set(Underway transition, bool underway) {
    bits_ = underway ? bits_ | bit(transition) : bits_ & ~bit(transition);
  }
  bool has(Underway transition) const { return bits_ & bit(transition); }
  bool operator==(const UnderwaySet&) const = default;

 private:
  static unsigned bit(Underway transition) { return 1u << static_cast<unsigned>(transition); }
  unsigned bits_ = 0;
};

// Whether the window offers `control` while `underway` is under way.
bool offered(GatedControl control, const UnderwaySet& underway);

const char* name(Underway transition);
const char* name(GatedControl control);
