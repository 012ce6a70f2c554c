/*
 * Closes the ended month and finishes the league update only when StartLeagueUpdate returns a run.
 */
#include "standings/league_run.h"

#include <optional>

#include "league/league_update.h"
#include "standings/maintenance.h"

namespace pr {

void RunLeagueUpdate(Door& door) {
  const std::optional<LeagueRun> run = StartLeagueUpdate(door);
  if (run) FinishLeagueUpdate(door, *run, CloseEndedMonth(door));
}

}  // namespace pr
