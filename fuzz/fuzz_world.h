// What the fuzz targets share: the door on fakes over a temporary directory, run until the
// run ends the way the program's entry ends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "door/door.h"
#include "fake_platform.h"
#include "platform/errors.h"
#include "shell/error_trap.h"

namespace pr::fuzz {

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A broken promise of the code under test: reported and turned into a crash, so the fuzzer
// keeps the input.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}
inline void Require(bool holds, const char* what) {
  if (!holds) Broken(what);
}

// Runs the step as the program's entry would: a failure goes to the error trap, and the end
// of the visit (or of the program) is a normal outcome. Anything else escapes to the fuzzer.
template <class Step>
void RunToEnd(Door& door, Step step) {
  try {
    try {
      step();
    } catch (const DoorError& error) {
      ErrorTrap(door, error);
    }
  } catch (const RunEnded&) {
  } catch (const DoorError&) {
    // A failure inside the trap itself ends the run, as the program's entry does.
  }
}

// The shipped data files, read once: copying them for each input would be slow, and
// copy_file gives up on the interrupted calls libFuzzer's timer causes.
inline const std::map<std::string, std::string>& ShippedData() {
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> read;
    for (const char* name : {"PIP-RUSH.SLB", "PIP-RUSH.ANS", "PIP-RUSH.ASC", "PIP-RUSH.HPS"}) {
      std::ifstream in(test::BuiltDataDir() / name, std::ios::binary);
      if (!in) continue;
      std::ostringstream bytes;
      bytes << in.rdbuf();
      read[name] = bytes.str();
    }
    return read;
  }();
  return files;
}
inline void InstallData(const test::FakeWorld& world) {
  for (const auto& [name, bytes] : ShippedData()) world.dir.Write(name, bytes);
}

// The caller in the game with an hour left on a colour display, the shipped data installed;
// remote through a fake link unless local.
struct GameWorld {
  explicit GameWorld(bool local) {
    InstallData(world);
    world.StartGame(3600);
    if (local) {
      world.door->term.localMode = true;
    } else {
      link = &world.ConnectCaller();
    }
  }
  test::FakeWorld world;
  test::FakeLink* link = nullptr;
  Door& door = *world.door;
};

// The screen's cursor stays on the screen whatever was written.
inline void RequireCursorOnScreen(const ScreenModel& screen) {
  Require(screen.CursorRow() >= 1 && screen.CursorRow() <= ScreenModel::kRows &&
              screen.CursorCol() >= 1 && screen.CursorCol() <= ScreenModel::kCols,
          "the cursor left the screen");
}

}  // namespace pr::fuzz
