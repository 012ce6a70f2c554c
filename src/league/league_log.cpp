/*
 * Passes league messages to the door's common log writer, tagged "IBBS".
 */
#include "league/league_log.h"

#include "door/log_line.h"

namespace pr {

void WriteLeagueLog(Door& door, const std::string& text) { WriteLogLine(door, "IBBS", text); }

}  // namespace pr
