#include "protocol/Underway.h"

#include <algorithm>
#include <initializer_list>

namespace {

using C = GatedControl;

constexpr unsigned controls(std::initializer_list<GatedControl> list) {
  unsigned bits = 0;
  for (const GatedControl c : list) bits |= 1u << static_cast<unsigned>(c);
  return bits;
}

// What each transition withdraws; the rest it leaves on offer.
struct Withdrawn {
  Underway transition;
  unsigned controls;
};

constexpr unsigned kEveryGated = controls({C::bridgeButton, C::uartSettings, C::modeButtons, C::connectButton,
                                             C::reset, C::bootloader, C::firmwareUpdate, C::firmwareSwitch,
                                             C::i2cWrite});

constexpr Withdrawn kWithdrawn[] = {
    {Underway::stopAwaited, controls({C::bridgeButton, C::uartSettings, C::modeButtons, C::connectButton, C::reset,
                                      C::bootloader, C::firmwareUpdate, C::firmwareSwitch})},
    {Underway::modeChange, controls({C::bridgeButton, C::modeButtons})},
    {Underway::bufferedWrite, controls({C::i2cWrite})},
    {Underway::disconnect, kEveryGated},
};

}  // namespace

bool offered(GatedControl control, const UnderwaySet& underway) {
  const unsigned bit = 1u << static_cast<unsigned>(control);
  return std::none_of(std::begin(kWithdrawn), std::end(kWithdrawn),
                      [&](const Withdrawn& row) { return underway.has(row.transition) && (row.controls & bit); });
}

const char* name(Underway transition) {
  switch (transition) {
    case Underway::stopAwaited: return "stopAwaited";
    case Underway::modeChange: return "modeChange";
    case Underway::bufferedWrite: return "bufferedWrite";
    case Underway::disconnect: return "disconnect";
  }
  return "?";
}

const char* name(GatedControl control) {
  switch (control) {
    case C::bridgeButton: return "bridgeButton";
    case C::uartSettings: return "uartSettings";
    case C::modeButtons: return "modeButtons";
    case C::connectButton: return "connectButton";
    case C::reset: return "reset";
    case C::bootloader: return "bootloader";
    case C::firmwareUpdate: return "firmwareUpdate";
    case C::firmwareSwitch: return "firmwareSwitch";
    case C::i2cWrite: return "i2cWrite";
  }
  return "?";
}
