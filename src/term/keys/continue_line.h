// The continue line under a list: "* Press Any Key to continue *" on row 23.
#pragma once

#include "door/door.h"
#include "term/keys/keys.h"

namespace pr {

// Shows the line, waits for a key passing the filter, and blanks the line again.
void ContinueLine(Door& door, KeyFilter filter);

}  // namespace pr
