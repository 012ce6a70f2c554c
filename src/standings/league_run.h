// The "IBBS" run: the league processing around the standings' month close.
#pragma once

#include "door/door.h"

namespace pr {

// The member file rebuilt and the node files read, the month that ended closed (which
// deletes the node files), then the node files merged into the master file of their month.
void RunLeagueUpdate(Door& door);

}  // namespace pr
