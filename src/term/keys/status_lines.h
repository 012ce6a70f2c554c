// The sysop's two status lines and the caller's time limit.
#pragma once

#include <string_view>

#include "door/door.h"

namespace pr {

void DrawStatusLines(Door& door);
void CheckTimeLeft(Door& door, bool force);
void TimeUp(Door& door);
void TimeDown(Door& door);
// Writes text on a status line (black on light grey, local screen only), then puts the
// cursor and colours back on both screens.
void WriteStatusText(Door& door, int row, int col, std::string_view text);

}  // namespace pr
