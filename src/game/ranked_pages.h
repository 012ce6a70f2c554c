// The ranked players of a standings screen, twelve to a page on rows 10 to 21.
#pragma once

#include <functional>
#include <vector>

#include "door/door.h"
#include "standings/ranking.h"

namespace pr {

// Draws one player's line on the row given.
using DrawStanding =
    std::function<void(Door& door, int row, int rank, const StandingRow& standing)>;

// Lists the players, asking for a key after each full page with more to come. False when
// the caller leaves with A at that prompt.
bool ListRankedPages(Door& door, const std::vector<StandingRow>& ranked, const DrawStanding& draw);

}  // namespace pr
