// The sysop's data editor for the player file.
#pragma once

#include "door/door.h"

namespace pr {

// The list of players and the form of one record, on the sysop's terminal. Returns when the
// sysop leaves the list; ends the program itself when the file holds no record, or when the
// terminal goes away (nothing unsaved is written then).
void RunDataEditor(Door& door);

}  // namespace pr
