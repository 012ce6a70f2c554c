// The league processing of the "IBBS" run, in two steps around the standings' month close:
// the member file rebuilt from the league file and the node files read (each member's
// PR-n.DAT, and the one his own close kept of last month), then, once the month that ended
// is closed, each node file merged into the master file of its own month: this month's into
// MASTER.PR, last month's into the archive its close made (with last month's league
// champion named anew from it).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "door/door.h"
#include "league/league_files.h"

namespace pr {

// What the standings' month close between the two steps did.
enum class MonthClose {
  kOpen,         // the standings are of this month: there was nothing to close
  kClosed,       // this run closed the month that had ended
  kNoStandings,  // no champions file: nothing is done, the game starts with its first caller
  kBusy,         // another node's maintenance did not finish in time: nothing was done
};

// A member's node file as it was found, before the month close deletes it.
struct NodeFile {
  size_t member = 0;  // 1 on
  std::string name;
  std::string bytes;
  int month = 0;  // of its first record
};

// What the first step found: the league's members and their node files.
struct LeagueRun {
  std::vector<LeagueMember> members;
  std::vector<NodeFile> nodeFiles;
};

// Both steps print their progress and result on the local screen; a damaged league file or
// node file is reported (screen and activity log) and changes nothing.
// Without a league file, or with a damaged one, there is nothing more to do: no run.
std::optional<LeagueRun> StartLeagueUpdate(Door& door);
// The merge, by the close the standings made after the first step.
void FinishLeagueUpdate(Door& door, const LeagueRun& run, MonthClose close);

}  // namespace pr
