// The champions file.
#pragma once

#include "door/door.h"

namespace pr {

void UpdateChampions(Door& door);

}  // namespace pr
