// The spine of one run.
#pragma once

#include <string>

#include "door/door.h"
#include "door/run_end.h"

namespace pr {

// One run of the program for the command tail: the door or a tool, every failure through
// the error trap. The one place that catches a run's end: it runs the exit procedure once.
// Returns the exit status: 0 a finished run (every visit's end, every tool that ran its
// course), 1 a start that stopped, 2 a fatal failure.
int RunProgram(Door& door, const std::string& commandTail);
// The whole door: start, sign-in, menu, game. Ends by throwing RunEnded.
[[noreturn]] void RunDoor(Door& door);
void DoorStart(Door& door);
// The exit procedure of a visit that ended for the reason: the update (maintenance, save,
// bulletins) for the reasons that have one, the closing lines and the activity log. A
// hang-up meanwhile silences the line and the procedure goes on; it never ends the run.
void ExitDoor(Door& door, ExitReason reason);
// Blanks the whole local screen in light grey on black, cursor at the top left; the caller's
// screen is left alone.
void ClearLocalScreen(Door& door);

}  // namespace pr
