// The league's part of the month close: the best player of the master file becomes the
// league champion of the month that ended.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

// Writes IBBS.CHP anew from the best record of MASTER.PR (created empty when missing); an
// empty master file leaves the champion of the month before. Runs whether or not the league
// is active.
void LeagueMonthEnd(Door& door);
// The same from the master file named (created empty when missing): MASTER.PR, or a month's
// archive that merged node files of its month after the close.
void NameLeagueChampion(Door& door, const std::string& masterName);

}  // namespace pr
