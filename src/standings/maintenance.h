// The daily and monthly maintenance.
#pragma once

#include "shell/door.h"

namespace pr {

void RunMaintenance(Door& door);

}  // namespace pr
