// The command line and the run modes.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

// The configuration, the command line and the caller of the drop file, in that order.
// Returns only in the door modes.
void DoorInit(Door& door);
// The local picture parting to both sides (the SPLIT switch).
void SplitEffect(Door& door);

}  // namespace pr
