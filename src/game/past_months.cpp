#include "game/past_months.h"

namespace pr {

// The past months' standings are not built yet: the scores menu comes straight back.
void ShowPastMonths(Door&) {}

}  // namespace pr
