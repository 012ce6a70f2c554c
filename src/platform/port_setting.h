// What the door's port setting names on Linux, read without touching the system.
#pragma once

#include <string>
#include <string_view>

namespace pr {

struct PortTarget {
  enum class Kind {
    kNone,        // the setting reads as 0 and names nothing: no port is opened
    kStdio,       // standard input/output inherited from the BBS
    kDescriptor,  // another inherited descriptor
    kDevice,      // a serial device under /dev
    kNoSuchPort,  // an address no Linux serial device stands for
  };
  Kind kind = Kind::kNone;
  int fd = -1;          // kDescriptor
  std::string device;   // kDevice: a plain name under /dev, e.g. "ttyS1"
  bool named = false;   // kDevice: the setting spelt the name (it may not exist)
};

// "STDIO", "FD" and a number, 1-4 or a standard base address (&H3F8, &H2F8, &H3E8, &H2E8)
// for ttyS0-3, or the name of a device under /dev ("ttyUSB0", "/dev/ttyUSB0").
PortTarget ParsePortSetting(std::string_view portText);

}  // namespace pr
