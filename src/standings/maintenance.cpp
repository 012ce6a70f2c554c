#include "standings/maintenance.h"

namespace pr {

// The day and month maintenance (champions, month close, archives) is not built yet; a door
// without it keeps playing in the current player file.
void RunMaintenance(Door&) {}

}  // namespace pr
