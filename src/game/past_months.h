// The past months' standings.
#pragma once

#include "shell/door.h"

namespace pr {

void ShowPastMonths(Door& door);

}  // namespace pr
