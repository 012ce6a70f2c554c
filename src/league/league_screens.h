// The league screens of the scores menu: the league standings and the member list.
#pragma once

#include "door/door.h"

namespace pr {

// Every player of MASTER.PR, best first, under last month's league champion and the time
// of the last league update; twelve a page.
void ShowLeagueStandings(Door& door);
// The member BBSes of WHOSWHO.DAT; fourteen a page.
void ShowLeagueMembers(Door& door);

}  // namespace pr
