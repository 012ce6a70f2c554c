// The door as a release ships it: its usage names the build's version, and an installed
// package lays out a door directory that plays. PIP_RUSH_DOOR names the release's door and
// PIP_RUSH_INSTALLED_ROOT the root a package was installed under (make test-cross sets both);
// the clock is the real one, since a static door preloads no libfaketime.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"

namespace pr::e2e {
namespace {

TEST(ReleaseTest, UsageShowsTheBuildsVersion) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  DoorProcess door(DoorIn(dir, {"?"}, ""));
  EXPECT_TRUE(door.WaitFor(std::string("Pip-Rush Version ") + PIP_RUSH_VERSION + " "));
  EXPECT_TRUE(door.ExitsCleanly());
}

TEST(ReleaseTest, TheInstalledPackagesNewDoorDirectoryPlaysALocalVisit) {
  const char* root = std::getenv("PIP_RUSH_INSTALLED_ROOT");
  if (!root || !*root) GTEST_SKIP() << "PIP_RUSH_INSTALLED_ROOT names no installed package";
  const std::filesystem::path installed(root);
  DoorDir dir;
  const char* shipped[] = {"PIP-RUSH.SLB", "PIP-RUSH.ANS", "PIP-RUSH.ASC",
                           "PIP-RUSH.HPS", "INTERBBS.TXT", "league-ftn.sh"};
  for (const char* name : shipped)
    if (dir.Exists(name)) dir.Remove(name);  // the package's own copies, not the build's

  const std::string newdoor = "'" + (installed / "usr/bin/pip-rush-newdoor").string() + "' '" +
                              dir.Path().string() + "' >/dev/null";
  ASSERT_EQ(std::system(newdoor.c_str()), 0) << newdoor;
  for (const char* name : shipped) EXPECT_TRUE(dir.Exists(name)) << name;

  dir.WriteConfig(StandardConfig());
  DoorOptions options = DoorIn(dir, {"LOCAL"}, "");
  options.program = (installed / "usr/games/pip-rush").string();
  DoorProcess door(options);
  ASSERT_TRUE(WaitForOpeningMenu(door, dir));
  door.Send("4");
  ASSERT_TRUE(door.WaitFor(Sample(dir, 35)));
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor("Closing the Synchronet Door and Returning to The Dice Den"));
  EXPECT_TRUE(door.ExitsCleanly());
  EXPECT_EQ(dir.Players().size(), 1u);
}

}  // namespace
}  // namespace pr::e2e
