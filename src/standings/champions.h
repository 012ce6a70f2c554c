// The champions file.
#pragma once

#include "shell/door.h"

namespace pr {

void UpdateChampions(Door& door);

}  // namespace pr
