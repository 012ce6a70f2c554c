// The league processing of the "IBBS" run: the member file rebuilt from the league file, the
// standings' month closed when it has ended, and each node file merged into the master file
// of its own month: this month's into MASTER.PR, last month's into the archive its close
// made (with last month's league champion named anew from it).
#pragma once

#include "door/door.h"

namespace pr {

// Prints its progress and result on the local screen; a damaged league file or node file is
// reported (screen and activity log) and changes nothing.
void RunLeagueUpdate(Door& door);

}  // namespace pr
