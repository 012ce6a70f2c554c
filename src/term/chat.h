// The sysop's chat with the caller (F7), in a window over the current screen.
#pragma once

#include "door/door.h"

namespace pr {

// Runs until the sysop presses ESC, then puts back what the window covered on both screens.
void SysopChat(Door& door);

}  // namespace pr
