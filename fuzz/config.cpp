// Fuzzes the configuration file PIP-RUSH.CFG as the door start reads it, with the node
// variables a multi-node door refers to set. Every setting read must be one its clamp keeps.
#include "shell/config.h"

#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pr::test::FakeWorld world;
  world.dir.Write("PIP-RUSH.CFG", pr::fuzz::Bytes(data, size));
  world.env.vars_["NODE"] = "7";
  world.env.vars_["PORT"] = "3";
  world.env.vars_["BLANK"] = " ";
  pr::Door& door = *world.door;
  bool read = false;
  pr::fuzz::RunToEnd(door, [&] {
    pr::ReadConfig(door);
    pr::ReadGameSettings(door);
    read = true;
  });
  if (read) {
    const pr::DoorConfig& config = door.config;
    pr::fuzz::Require(
        pr::ClampHandsPerDay(config.handsPerDay) == config.handsPerDay &&
            pr::ClampExtraDaysPerDay(config.extraDaysPerDay) == config.extraDaysPerDay &&
            pr::ClampPlayAheadStartDay(config.playAheadStartDay) == config.playAheadStartDay,
        "a game setting outside its range");
    pr::fuzz::Require(config.comment.size() <= 50, "the comment is longer than its field");
  }
  return 0;
}
