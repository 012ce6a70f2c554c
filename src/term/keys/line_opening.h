// Opening the caller's line, with the FOSSIL check and its pauses.
#pragma once

#include "door/door.h"

namespace pr {

// The status of a FOSSIL driver that answered.
inline constexpr int kFossilAnswer = 0x1954;

// Opens the caller's line: the drop file's, or the port setting's. With the FOSSIL switch a
// line no driver answers for ends the run with fatal error 255.
void OpenCommLink(Door& door);

}  // namespace pr
