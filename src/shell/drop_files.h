// Drop files and the caller.
#pragma once

#include "door/door.h"

namespace pr {

// Sets up the local player for "LOCAL", or reads the drop file; opens the comm link for a
// remote caller.
void ReadDropFile(Door& door);
// Turns the minutes the caller has left into secondsLeft, startTime, endTime and
// adjustedMinutes.
void SetCallerTime(Door& door, int minutes);

}  // namespace pr
