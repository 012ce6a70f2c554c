// The daily and monthly maintenance: the day step, the month close, the game started afresh.
#pragma once

#include <string>

#include "door/door.h"
#include "league/league_update.h"
#include "standings/champions.h"

namespace pr {

// Sets leagueActive and looks after a new day or month. False when another node's
// maintenance did not finish in time (nothing was done). A month close first saves the
// caller's record into the month it closes and then leaves the visit without a record
// (playerRecNo 0): no save of the visit reaches the new month's files.
bool TryMaintenance(Door& door);
// The same; ends the visit with exit reason 99 when another node's maintenance is unfinished.
void RunMaintenance(Door& door);

// The maintenance of a run without a caller (the league run): the same day step and month
// close under the same marker, without the caller's message and record. A missing champions
// file is left alone rather than the game started afresh, which would delete the league's
// files.
MonthClose CloseEndedMonth(Door& door);

// Whether the champions record has looked after the date: the same day of the month, and
// standings of the same month and year.
bool LooksAfter(const ChampionRecord& champions, const LocalTime& today);

// The results file's record of a player at the month's close; daysWon from the day
// champions' record numbers, which refer to recNo's place before the sort.
std::string EncodeResultRecord(const PlayerRecord& player, int recNo,
                               const ChampionRecord& champions);
inline constexpr int kResultRecordSize = 114;

}  // namespace pr
