// The sysop's setup tool for the configuration file.
#pragma once

#include <string>

#include "shell/door.h"

namespace pr {

// Edits the configuration file of the given name. Returns when the sysop leaves it.
void RunSetupTool(Door& door, const std::string& configName);

}  // namespace pr
