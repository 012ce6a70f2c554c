// The sysop's two status lines and the caller's time limit.
#pragma once

#include "shell/door.h"

namespace pr {

void DrawStatusLines(Door& door);
void CheckTimeLeft(Door& door, bool force);
void TimeUp(Door& door);
void TimeDown(Door& door);
// The current second of the day, to the nearest whole second.
int NowSecond(Door& door);

}  // namespace pr
