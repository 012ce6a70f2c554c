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

void RunLeagueProcessing(Door& door);
void FindLeagueNumber(Door& door);

}  // namespace pr
