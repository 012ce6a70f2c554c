// The sysop's chat with the caller (F7), in a window over the current screen.
#pragma once

#include "door/door.h"

namespace pr {

// Runs until the sysop presses ESC, or no sysop's keyboard is left (the last watcher of a door
// without a terminal of its own has gone), then puts back what the window covered on both
// screens.
void SysopChat(Door& door);

}  // namespace pr
