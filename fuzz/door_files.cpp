// Fuzzes the door start on a damaged configuration or drop file: the first byte chooses the
// drop-file format, the rest is split between the two files. The run must end through the
// error trap or the door, never by a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fake_platform.h"
#include "platform/errors.h"
#include "shell/config.h"
#include "shell/drop_files.h"
#include "shell/error_trap.h"

namespace {

const char* const kFormats[] = {"DOOR.SYS", "CALLINFO.BBS", "SFDOORS.DAT", "CHAIN.TXT",
                                "DORINFO1.DEF"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string format = kFormats[data[0] % 5];
  const bool multiNode = data[1] & 1;
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t cut = rest.find('\x01') == std::string::npos ? 0 : rest.find('\x01');

  pr::test::FakeWorld world;
  world.InstallData();
  std::string config = std::string("STDIO\r\n") + (multiNode ? "Y" : "N") +
                       "\r\nBBS\r\nSysop\r\n" + format + "\r\n\r\nNOLOG\r\n\r\n\r\nX\r\n" +
                       rest.substr(0, cut) + "\r\n";
  world.dir.Write("PIP-RUSH.CFG", config);
  world.dir.Write(format, rest.substr(cut));
  world.env.vars_["WCNODEID"] = "1";
  pr::Door& door = *world.door;
  try {
    try {
      pr::ReadConfig(door);
      pr::ReadGameSettings(door);
      pr::TakeCaller(door, pr::ReadDropFile(door));
    } catch (const pr::DoorError& error) {
      pr::ErrorTrap(door, error);
    }
  } catch (const pr::RunEnded&) {
  } catch (const pr::DoorError&) {
    // A failure inside the trap itself ends the run, as the program's entry does.
  }
  return 0;
}
