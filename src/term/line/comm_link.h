// The caller's line once it is open: watching the carrier, sending, closing.
#pragma once

#include <string_view>

#include "door/door.h"

namespace pr {

// Shows a message of the library through the floor that holds it (handed down by
// ConnectTerm); a door not put together so shows nothing.
void ShowLibraryMessage(Door& door, int msgNo, bool clearFirst);
// Leaves the door with exit reason 8 when the caller has hung up.
void CheckCarrier(Door& door);
// REQUIRES: CheckCarrier ran just before; not in local mode.
// Queues the bytes for the caller: they go out together when the door next waits
// (FlushRemote), or at once when much is queued.
void SendRemote(Door& door, std::string_view bytes);
// Writes what is queued for the caller, waiting while his line is busy. The wait is the one
// handed down (WaitForLineRoom: it serves the sysop's keys and keeps the time limit and the
// inactivity time-out); a line that takes no byte for 60 seconds has lost its caller (exit
// reason 8).
void FlushRemote(Door& door);
// Writes what is left while the line takes it (a stalled line is given 5 seconds), then
// closes it.
void CloseCommLink(Door& door);

}  // namespace pr
