#include "league/league.h"

namespace pr {

// The InterBBS league is not built yet; leagueActive stays false, so the game never calls
// the node record or the member list.
void RunLeagueProcessing(Door&) {}
void FindLeagueNumber(Door&) {}
void WriteNodeRecord(Door&) {}
void ShowLeagueStandings(Door&) {}
void ShowLeagueMembers(Door&) {}

}  // namespace pr
