// The menus that a key typed while they are drawn answers at once.
#pragma once

#include "door/door.h"
#include "door/key.h"
#include "term/keys/keys.h"

namespace pr {

// The next key that passes the filter, upper-cased.
Key NextKey(Door& door, KeyFilter filter);

// Draws a hot-key menu and returns the first choice, upper-cased: the key read while drawing
// (a hot key stops it), or the next key when none was read.
Key ShowHotKeyMenu(Door& door, int msgNo, const char* keys);

}  // namespace pr
