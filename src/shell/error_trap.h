// The program-wide error trap: every run-time failure ends here.
#pragma once

#include "platform/errors.h"
#include "door/door.h"
#include "door/file_operation.h"

namespace pr {

// Ends the run for a failure: the stage message of failStage, or the fatal report.
[[noreturn]] void ErrorTrap(Door& door, const DoorError& error);
[[noreturn]] void FatalReport(Door& door, int errorNumber);
// Stops the door start with the message of the current failStage.
[[noreturn]] void StageStop(Door& door);
// Shows how to start the door (message 10) and ends the program: the usage asked for.
[[noreturn]] void ShowUsage(Door& door);
// The door started without its configuration file and not by the sysop at the console: says
// so on standard error and in the error file, and ends before anything else is written.
[[noreturn]] void StopWithoutConfiguration(Door& door);
// The text the fatal report shows for an error number.
const char* ErrorText(int errorNumber);

}  // namespace pr
