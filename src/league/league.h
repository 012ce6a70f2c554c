// The InterBBS league.
#pragma once

#include "door/door.h"

namespace pr {

// The league's part of a visit, plugged into the game by the spine.
class League : public LeaguePort {
 public:
  void WriteNodeRecord(Door& door) override;
  void ShowStandings(Door& door) override;
  void ShowMembers(Door& door) override;
  void MonthEnd(Door& door) override;
};

// The "IBBS" run mode: the league processing, without a caller.
void RunLeagueProcessing(Door& door);
// Sets the visit's leagueNumber from LEAGUE.PR.
void FindLeagueNumber(Door& door);
// The caller's monthly score into this BBS's node file: his record updated in place, or a
// new one at the end.
void WriteNodeRecord(Door& door);

}  // namespace pr
