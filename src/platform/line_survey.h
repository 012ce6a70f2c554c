// What the system offers as a caller's line, looked at without opening it: inherited
// descriptors and the kernel's serial devices.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/link.h"

namespace pr {

// What the descriptor is; never reads, writes or closes it.
Inherited InspectDescriptor(int fd);

// The kernel's serial driver list (/proc/tty/driver/serial), lines such as
// "4: uart:16550A port:000002A0 irq:5 tx:0 rx:0"; a line whose uart is "unknown" has no UART
// behind it and is left out.
std::vector<SerialDevice> ParseSerialDriverList(std::string_view text);

// The serial devices the kernel lists under root ("/" on a running system): the driver list,
// which only root may read, else each /sys/class/tty/ttyS*/port with a known UART type.
std::vector<SerialDevice> ReadSerialDevices(const std::filesystem::path& root);

}  // namespace pr
