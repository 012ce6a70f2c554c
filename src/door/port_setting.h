// What the door's port setting names on Linux, read without touching the system.
#pragma once

#include <string_view>

#include "platform/link.h"

namespace pr {

// "STDIO", "FD" and a number, 1-4 or a standard base address (&H3F8, &H2F8, &H3E8, &H2E8)
// for ttyS0-3, or the name of a device under /dev ("ttyUSB0", "/dev/ttyUSB0"). A number that
// is 0 names no port; any other text is no port at all ("COM2" is not a Linux name).
PortTarget ParsePortSetting(std::string_view portText);
// The setting hands the caller over on the door's own standard input/output.
bool IsOwnStandardLine(const PortTarget& port);

}  // namespace pr
