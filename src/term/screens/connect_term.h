// Puts term/ together: hands the line what it needs of the floors above it.
#pragma once

#include "door/door.h"

namespace pr {

// The line's wait for room becomes the wait pass with its checks and the sysop's keys
// (WaitForLineRoom), and the messages the line and the waits show come from the library
// (ShowMessage). Run once on a new door, before its first output.
void ConnectTerm(Door& door);

}  // namespace pr
