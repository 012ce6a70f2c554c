// The InterBBS league.
#pragma once

#include "door/door.h"

namespace pr {

void RunLeagueProcessing(Door& door);
void FindLeagueNumber(Door& door);
void WriteNodeRecord(Door& door);
void ShowLeagueStandings(Door& door);
void ShowLeagueMembers(Door& door);

}  // namespace pr
