// What a failed file operation means, in the door's own words: for the sysop, who must mend
// it, on the fatal report, in the error file and in the activity log.
#pragma once

#include <string>
#include <string_view>

namespace pr {

// What the system's error number means for the file, e.g. "the disk is full".
std::string PlainCause(int err);

// The cause and the step that met it, naming the file as the door was given it:
// "the disk is full (writing PIP-RUSH.DAT)".
std::string FailureCause(std::string_view cause, std::string_view doing, std::string_view path);

}  // namespace pr
