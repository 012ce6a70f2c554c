#include "standings/bulletins.h"

namespace pr {

// The score-card bulletins are not built yet.
void WriteBulletins(Door&) {}

}  // namespace pr
