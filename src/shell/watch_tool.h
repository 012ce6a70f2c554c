// pip-rush WATCH [node]: a running node's screen on this terminal, and this keyboard lent
// to its door as its own.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

// The key that detaches the watcher, leaving the door as it was: Ctrl-].
inline constexpr char kDetachKey = 0x1D;
// The key that draws the watcher's terminal whole again, kept from the door: Ctrl-L.
inline constexpr char kRepaintKey = 0x0C;

// Lists the running nodes and asks which to watch, unless the upper-cased command tail names
// one after "WATCH"; then shows that door's screen and status lines live, its keys going to
// the door, until the detach key or the door's end. Ends the program.
[[noreturn]] void RunWatchTool(Door& door, const std::string& upperTail);
// The node the tail names after its first "WATCH"; empty when none.
std::string WatchedNode(const std::string& upperTail);

}  // namespace pr
