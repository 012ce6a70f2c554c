// What the door's port setting names on Linux, read without touching the system.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/link.h"

namespace pr {

// "STDIO", "FD" and a number, 1-4 or a standard base address (&H3F8, &H2F8, &H3E8, &H2E8)
// for ttyS0-3, another base address (kAddress, see ResolvePortAddress), or the name of a
// device under /dev ("ttyUSB0", "/dev/ttyUSB0"), or a pseudo-terminal ("pts/3", "/dev/pts/3");
// no other path is taken. A number that is 0 names no port; any
// other text is no port at all ("COM2" is not a Linux name).
PortTarget ParsePortSetting(std::string_view portText);
struct PortAndIrq {
  std::string port;
  std::string irq;
};
// The setting split at the "/" that begins its IRQ part ("&H2E8/5", "3/7"); the slashes of a
// device path ("/dev/ttyUSB0/4", "/dev/pts/3") belong to the port. No "/": no IRQ part.
PortAndIrq SplitIrqPart(std::string_view setting);
// A kAddress port becomes the serial device whose I/O port it is, or kNoSuchPort when none
// of the devices is; any other port is handed back as it is.
PortTarget ResolvePortAddress(PortTarget port, std::span<const SerialDevice> devices);
// The line a FOSSIL driver serves for the setting: port 1 is standard input/output (as stdio
// hosts and DOS emulators present the caller), "STDIO" and "FD" name theirs; no other port
// has a driver (kNone).
PortTarget FossilPort(std::string_view portText);
// The setting hands the caller over on the door's own standard input/output.
bool IsOwnStandardLine(const PortTarget& port);

}  // namespace pr
