// The caller's line: opening it, watching the carrier, sending.
#pragma once

#include <string_view>

#include "door/door.h"

namespace pr {

// The status of a FOSSIL driver that answered.
inline constexpr int kFossilAnswer = 0x1954;

// Opens the caller's line: the drop file's, or the port setting's. With the FOSSIL switch a
// line no driver answers for ends the run with fatal error 255.
void OpenCommLink(Door& door);
// Leaves the door with exit reason 8 when the caller has hung up.
void CheckCarrier(Door& door);
// REQUIRES: CheckCarrier ran just before; not in local mode.
void SendRemote(Door& door, std::string_view bytes);
void CloseCommLink(Door& door);

}  // namespace pr
