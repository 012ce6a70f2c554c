// Drop files and the caller.
#pragma once

#include <optional>
#include <string>

#include "door/door.h"

namespace pr {

// What the drop file tells of the caller, or of the local player with the LOCAL switch.
struct DropCaller {
  std::string userName;                  // trimmed and upper-cased
  int minutes = 0;                       // the time the caller has left
  bool ansi = false;                     // the drop file reports ANSI colour
  bool rip = false;                      // and RIP graphics
  bool local = false;                    // the caller sits at the BBS's own keyboard
  std::optional<std::string> speedText;  // none: the drop file's speed line cannot be read
  std::optional<std::string> nodeText;   // the node, when the drop file names it
  std::optional<PortTarget> line;        // the caller's line, when the drop file hands it over
};

// The local player for "LOCAL", or the caller of the drop file; splits the port setting for
// a remote caller. Stage failures end the run.
DropCaller ReadDropFile(Door& door);
// Makes the caller this run's: the local mode, the caller's display, the time and the name.
void TakeCaller(Door& door, const DropCaller& caller);
// Turns the minutes the caller has left into secondsLeft, startTime, endTime and
// adjustedMinutes.
void SetCallerTime(Door& door, int minutes);

}  // namespace pr
