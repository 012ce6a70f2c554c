#include "league/league.h"

namespace pr {

// The InterBBS league is not built yet; leagueActive stays false, so the game never calls
// the node record or the member list.
void RunLeagueProcessing(Door&) {}
void FindLeagueNumber(Door&) {}
void League::WriteNodeRecord(Door&) {}
void League::ShowStandings(Door&) {}
void League::ShowMembers(Door&) {}
void League::MonthEnd(Door&) {}

}  // namespace pr
