// The command line and the run modes.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

// Takes the command tail as typed: its words upper-cased into run.commandTail, and the values
// of the words NODE and DROP (each the next blank-separated word) out of it, the drop file's
// path as typed. NODE and DROP count only as words of their own, and their values are no
// longer in the tail that the other words are looked for in: a path may hold any of them.
void TakeCommandTail(Door& door, const std::string& typed);
// The configuration, the command line and the caller of the drop file, in that order.
// Returns only in the door modes.
void DoorInit(Door& door);
// The local picture parting to both sides (the SPLIT switch).
void SplitEffect(Door& door);

}  // namespace pr
