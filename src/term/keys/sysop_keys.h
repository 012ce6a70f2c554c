// The sysop's keys, served while the door waits for a key: F1 more time, F2 less time,
// F7 chat, F10 back to the BBS, Alt-K the keyboard indicator.
#pragma once

#include "door/door.h"

namespace pr {

// Serves the key of this scan code if it is one of the sysop's; true when it was.
bool ServeSysopKey(Door& door, char scanCode);
// Ends the visit at once, without the record update.
[[noreturn]] void ForceBackToBBS(Door& door);
void ToggleKeyboardFlag(Door& door);

}  // namespace pr
