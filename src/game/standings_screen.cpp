#include "game/standings_screen.h"

namespace pr {

// The standings screen is not built yet: the scores menu comes straight back.
void ShowStandings(Door&, bool) {}

}  // namespace pr
