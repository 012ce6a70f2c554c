// The sysop's data editor for the player file.
#pragma once

#include "door/door.h"

namespace pr {

void RunDataEditor(Door& door);

}  // namespace pr
