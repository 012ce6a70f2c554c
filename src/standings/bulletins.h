// The score-card bulletins.
#pragma once

#include "door/door.h"

namespace pr {

void WriteBulletins(Door& door);

}  // namespace pr
