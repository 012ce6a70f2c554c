// The sysop's setup tool for the configuration file.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

// Edits the configuration file of the given name. Returns when the sysop leaves it.
void RunSetupTool(Door& door, const std::string& configName);
// The file the setup tool edits for the upper-cased command tail: the tail with its first
// "SETUP" blanked out, trimmed; the door's own configuration file when nothing is left or
// the tail has no "SETUP".
std::string SetupFileName(const std::string& upperTail);

}  // namespace pr
