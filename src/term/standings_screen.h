// The standings screen.
#pragma once

#include "shell/door.h"

namespace pr {

void ShowStandings(Door& door, bool saveFirst);

}  // namespace pr
