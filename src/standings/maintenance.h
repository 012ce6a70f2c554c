// The daily and monthly maintenance.
#pragma once

#include "door/door.h"

namespace pr {

void RunMaintenance(Door& door);

}  // namespace pr
