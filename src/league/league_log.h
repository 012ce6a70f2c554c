// The league's lines for the sysop in the activity log.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

// Appends "IBBS: hh:mm mm-dd-yyyy " and the text to PIP-RUSH.LOG when the door keeps its log.
void WriteLeagueLog(Door& door, const std::string& text);

}  // namespace pr
