// The score-card bulletins.
#pragma once

#include "shell/door.h"

namespace pr {

void WriteBulletins(Door& door);

}  // namespace pr
