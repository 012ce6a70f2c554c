// The sysop's setup tool: the full-screen form that writes the configuration file.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"

namespace pr {

// Edits the configuration file of the given name on the sysop's terminal, writes it when
// he says so, and returns when he leaves. A terminal that goes away ends the program with
// nothing written.
void RunSetupTool(Door& door, const std::string& configName);
// The file the setup tool edits for the upper-cased command tail: the tail with its first
// "SETUP" blanked out, trimmed; the door's own configuration file when nothing is left or
// the tail has no "SETUP".
std::string SetupFileName(const std::string& upperTail);
// Writes the lines, each ended by CR LF, beside the file, flushes them to the disk and
// renames them into its place: a crash or a full disk leaves the old file whole.
void ReplaceTextFile(Door& door, const std::string& name, const std::vector<std::string>& lines);

}  // namespace pr
