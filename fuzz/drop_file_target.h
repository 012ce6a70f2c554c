// One drop-file format fuzzed: a sound configuration names the format, the drop file is the
// input. The door start must end in the caller taken, a stage message or the error trap.
#pragma once

#include "door/text.h"
#include "fuzz_world.h"
#include "shell/config.h"
#include "shell/drop_files.h"

namespace pr::fuzz {

// The world is set up as the host would leave it (an inherited line, say) before the door starts.
template <class Prepare>
int FuzzDropFile(const char* format, const uint8_t* data, size_t size, Prepare prepare) {
  test::FakeWorld world;
  InstallData(world);
  prepare(world);
  world.dir.Write("PIP-RUSH.CFG", std::string("STDIO\r\nN\r\nBBS\r\nSysop\r\n") + format +
                                      "\r\n\r\nNOLOG\r\n\r\n\r\nX\r\nHello\r\n3\r\n2\r\n20\r\n");
  world.dir.Write(format, Bytes(data, size));
  Door& door = *world.door;
  RunToEnd(door, [&] {
    ReadConfig(door);
    ReadGameSettings(door);
    const DropCaller caller = ReadDropFile(door);
    Require(Trim(caller.userName) == caller.userName, "the caller's name is not trimmed");
    TakeCaller(door, caller);
  });
  return 0;
}

inline int FuzzDropFile(const char* format, const uint8_t* data, size_t size) {
  return FuzzDropFile(format, data, size, [](test::FakeWorld&) {});
}

}  // namespace pr::fuzz
