// The standings screen.
#pragma once

#include "door/door.h"

namespace pr {

void ShowStandings(Door& door, bool saveFirst);

}  // namespace pr
