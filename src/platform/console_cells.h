// A cell of the screen model as a Windows console shows it. Pure, so it is tested on any
// system.
#pragma once

#include <cstdint>

#include "platform/screen_model.h"

namespace pr {

struct ConsoleCell {
  char16_t ch = u' ';
  uint16_t attr = 7;  // the console's attribute: the PC's colour bits, which it shares
  bool operator==(const ConsoleCell&) const = default;
};

// The CP437 byte as its glyph, the attribute as the console's (the blink bit, which the
// console would show as a bright background, is dropped). Without colour the foreground is
// grey or white and a background other than black is shown in reverse.
ConsoleCell ConsoleCellOf(Cell cell, bool colour);

}  // namespace pr
