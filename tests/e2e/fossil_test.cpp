// The FOSSIL form: port 1 is the line the host holds open on standard input/output.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"

namespace pr::e2e {
namespace {

DoorDir& RemoteCallerDir(DoorDir& dir) {
  std::vector<std::string> config = StandardConfig();
  config[0] = "1";
  dir.WriteConfig(config);
  DoorSysCaller caller;
  caller.local = false;
  dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
  return dir;
}

TEST(FossilTest, NoDriverOnStandardInputSaysSoWaitsAndEndsInTheFatalReport) {
  DoorDir dir;
  RemoteCallerDir(dir);
  DoorOptions options = DoorIn(dir, {"FOSSIL"});
  options.nullInput = true;
  const auto start = std::chrono::steady_clock::now();
  DoorProcess door(options);

  // With no terminal of its own the console hands its lines to standard error.
  // The two lines are written one after the other: both are waited for.
  ASSERT_TRUE(door.WaitFor("Fossil Error #0 / Shutting Down Door..."));
  ASSERT_TRUE(door.WaitFor("Try Door Using Standard COM Port Addressing..."));
  EXPECT_EQ(door.Screen().Find("Fossil Error #0 / Shutting Down Door..."), std::make_pair(1, 1));
  EXPECT_EQ(door.Screen().Find("Try Door Using Standard COM Port Addressing..."),
            std::make_pair(2, 1));
  ASSERT_TRUE(door.WaitFor("Please notify SYSOP of program failure in Pip-Rush", 8));
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, 5.0);
  // What failed comes first, then the report's two lines.
  EXPECT_EQ(door.Screen().Find("Pip-Rush: no FOSSIL driver answered on \"1\""),
            std::make_pair(3, 1));
  EXPECT_EQ(door.Screen().Find("Unexplainable Error"), std::make_pair(4, 1));
  EXPECT_EQ(door.WaitExit(), ExitStatus::Exited(2)) << "a fatal failure";

  const std::vector<std::string> errors = dir.ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Pip-Rush ERROR 255 on 04-01-1996 at 14:05:0", 0), 0u) << errors[0];
  EXPECT_FALSE(dir.Exists("PIP-RUSH.LOG"));
}

TEST(FossilTest, ADriverAnswersForACallerOnStandardInputOutput) {
  DoorDir dir;
  RemoteCallerDir(dir);
  DoorOptions options = DoorIn(dir, {"FOSSIL"});
  options.caller = CallerKind::kPty;
  DoorProcess door(options);
  ASSERT_TRUE(door.WaitForCaller("* Press Any Key to continue *"));
  door.HangUp();
  EXPECT_TRUE(door.ExitsCleanly());
  const std::vector<std::string> log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "OUT: 14:05 Carrier Dropped");
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
}

}  // namespace
}  // namespace pr::e2e
