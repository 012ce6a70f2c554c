// The configuration file PIP-RUSH.CFG.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"

namespace pr {

// Fills lines 1-11 of the configuration, or runs the setup tool when the file is missing.
void ReadConfig(Door& door);
// Reads the file again for handsPerDay, extraDaysPerDay and playAheadStartDay.
void ReadGameSettings(Door& door);

// The clamping rules of lines 12-14.
int ClampHandsPerDay(int value);
int ClampExtraDaysPerDay(int value);
int ClampPlayAheadStartDay(int value);

}  // namespace pr
