// The spine of one run.
#pragma once

#include <string>

#include "door/door.h"
#include "door/run_end.h"

namespace pr {

// One run of the program for the command tail: the door or a tool, every failure through
// the error trap. Returns the exit status, always 0.
int RunProgram(Door& door, const std::string& commandTail);
// The whole door: start, sign-in, menu, game. Ends by throwing RunEnded.
[[noreturn]] void RunDoor(Door& door);
void DoorStart(Door& door);
[[noreturn]] void ExitDoor(Door& door, int reason);
[[noreturn]] void EndProgram(Door& door);
// Blanks the whole local screen in light grey on black, cursor at the top left; the caller's
// screen is left alone.
void ClearLocalScreen(Door& door);

}  // namespace pr
