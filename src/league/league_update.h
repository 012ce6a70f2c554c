// The league processing of the "IBBS" run: the member file rebuilt from the league file and
// this month's node files merged into the master score file.
#pragma once

#include "door/door.h"

namespace pr {

// Prints its progress and result on the local screen; a damaged league file or node file is
// reported (screen and activity log) and changes nothing.
void RunLeagueUpdate(Door& door);

}  // namespace pr
