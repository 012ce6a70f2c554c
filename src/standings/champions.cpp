#include "standings/champions.h"

namespace pr {

// The champions file is not built yet.
void UpdateChampions(Door&) {}

}  // namespace pr
