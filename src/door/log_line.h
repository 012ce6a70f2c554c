// Lines of the door's own in the activity log, beside the visits' entries.
#pragma once

#include <string>
#include <string_view>

#include "door/door.h"

namespace pr {

// Appends the tag, ": hh:mm mm-dd-yyyy " and the text to PIP-RUSH.LOG when the door keeps its
// log, as one line in one append, so that no other node's entry is ever cut in two.
void WriteLogLine(Door& door, std::string_view tag, const std::string& text);

}  // namespace pr
