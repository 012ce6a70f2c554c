// The InterBBS league as the floors below it see it.
#pragma once

namespace pr {

struct Door;

// What the game asks of the league, which stands above it: the spine plugs the league in
// (Door::league), and without one nothing of the league is shown or written.
class LeaguePort {
 public:
  virtual ~LeaguePort() = default;
  // Writes the caller's monthly score into this BBS's node score file.
  virtual void WriteNodeRecord(Door& door) = 0;
  virtual void ShowStandings(Door& door) = 0;
  virtual void ShowMembers(Door& door) = 0;
  // Closes the league's month (IBBS.CHP from the master file) while the door closes its own.
  virtual void MonthEnd(Door& door) = 0;
};

}  // namespace pr
