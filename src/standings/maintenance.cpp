#include "standings/maintenance.h"

namespace pr {

// The day and month maintenance (champions, month close, archives) is not built yet; a door
// without it keeps playing in the current player file. The league is on while LEAGUE.PR is there.
void RunMaintenance(Door& door) { door.visit.leagueActive = door.os.files.Exists("LEAGUE.PR"); }

}  // namespace pr
