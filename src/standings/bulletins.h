// The score-card bulletins: an ANSI and a plain text file the BBS shows its callers.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"
#include "standings/champions.h"
#include "standings/ranking.h"

namespace pr {

struct BulletinTexts {
  std::string ansi;
  std::string plain;
};

// Both bulletins of the champions and the ranked players (the first ten are listed).
BulletinTexts BuildBulletins(const ChampionRecord& champions,
                             const std::vector<StandingRow>& ranked);

// Rewrites both bulletins from the champions file and the player file; nothing when either
// path is not configured.
void WriteBulletins(Door& door);

}  // namespace pr
