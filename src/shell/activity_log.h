// The activity log PIP-RUSH.LOG.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

// "IN: NAME hh:mm mm-dd-yyyy speed Color|Mono".
std::string BuildLogInLine(Door& door);
// The text of an exit reason; empty for reasons without one.
std::string ExitReasonText(int reason);
void WriteActivityLog(Door& door, int reason);

}  // namespace pr
