// The past months' standings.
#pragma once

#include "door/door.h"

namespace pr {

void ShowPastMonths(Door& door);

}  // namespace pr
