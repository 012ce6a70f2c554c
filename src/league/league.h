// The InterBBS league.
#pragma once

#include "door/door.h"

namespace pr {

// Sets the visit's leagueNumber from LEAGUE.PR.
void FindLeagueNumber(Door& door);
// The caller's monthly score into this BBS's node file: his record updated in place, or a
// new one at the end.
void WriteNodeRecord(Door& door);

}  // namespace pr
