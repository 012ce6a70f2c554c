/*
 * Checks the sysop's log of calls: the IN line built from the caller, the speed, the display and
 * the clock, the text for an exit number, and the entry written at the end. The IN line is kept in
 * the door's caller data, while the OUT time is read from the clock when WriteActivityLog runs.
 * The tests therefore set both before they write, and turn the log setting on in the fixture.
 */
#include "shell/activity_log.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/main_flow.h"
#include "shell_fixture.h"

namespace pr::test {
namespace {

class ActivityLogTest : public ShellTest {
 protected:
  ActivityLogTest() {
    door.caller.userName = "JOHN DOE";
    door.caller.speedText = "19200";
    door.config.keepLog = true;
  }
  // One entry as it stands in the file: a rule of 58 equals signs, then the two lines, all ended
  // by CR LF.
  static std::string Entry(const std::string& in, const std::string& out) {
    return std::string(58, '=') + "\r\n" + in + "\r\n" + out + "\r\n";
  }
};

TEST_F(ActivityLogTest, BuildsTheInLine) {
  // The seconds are not simply cut off: 59.6 seconds past 14:05 is shown as 14:06, while 3 seconds
  // past 09:07 stays 09:07. Display 1 alone gives Color; 0 and 2 both give Mono.
  const struct {
    double second;
    int display;
    const char* expected;
  } cases[] = {
      {14 * 3600 + 5 * 60, 1, "IN: JOHN DOE 14:05 04-01-1996 19200 Color"},
      {14 * 3600 + 5 * 60 + 59.6, 1, "IN: JOHN DOE 14:06 04-01-1996 19200 Color"},
      {9 * 3600 + 7 * 60 + 3, 0, "IN: JOHN DOE 09:07 04-01-1996 19200 Mono"},
      {0, 2, "IN: JOHN DOE 00:00 04-01-1996 19200 Mono"},
  };
  for (const auto& c : cases) {
    world.clock.SetSecond(c.second);
    door.term.callerDisplay = static_cast<Display>(c.display);
    EXPECT_EQ(BuildLogInLine(door), c.expected);
  }
}

TEST_F(ActivityLogTest, NamesEveryExitReason) {
  // Numbers outside the table, such as 1 and 11 on either side of the run, give an empty text and
  // no error.
  const struct {
    int reason;
    const char* text;
  } cases[] = {{2, "Already Played Today"},
               {3, "Quit Before Playing"},
               {4, "Normal Exit"},
               {5, "None ANSI - Aborted Game"},
               {6, "Selected No, To Time Adjustment"},
               {7, "No-Input Time-Out"},
               {8, "Carrier Dropped"},
               {9, "Time Limit Exceeded"},
               {10, "Forced Off By Sysop"},
               {99, "Maintenance Busy On Another Node"},
               {1, ""},
               {11, ""}};
  for (const auto& c : cases) EXPECT_EQ(ExitReasonText(c.reason), c.text) << c.reason;
}

TEST_F(ActivityLogTest, AppendsThreeLinesPerCall) {
  door.caller.logInLine = "IN: JOHN DOE 14:05 04-01-1996 19200 Color";
  world.clock.SetSecond(14 * 3600 + 32 * 60);
  WriteActivityLog(door, kExitNormal);
  door.caller.logInLine = "IN: ANN 14:40 04-01-1996 Local Mono";
  world.clock.SetSecond(14 * 3600 + 41 * 60 + 29);
  // Multi-node operation does not change the log's name: the second entry follows the first in the
  // same file.
  door.config.multiNode = true;
  WriteActivityLog(door, kExitForced);
  EXPECT_EQ(File("PIP-RUSH.LOG"),
            Entry("IN: JOHN DOE 14:05 04-01-1996 19200 Color", "OUT: 14:32 Normal Exit") +
                Entry("IN: ANN 14:40 04-01-1996 Local Mono", "OUT: 14:41 Forced Off By Sysop"));
}

TEST_F(ActivityLogTest, WritesNothingWithoutTheLogSetting) {
  door.config.keepLog = false;
  WriteActivityLog(door, kExitNormal);
  EXPECT_FALSE(Exists("PIP-RUSH.LOG"));
  // An existing log must survive too; opening it before looking at the setting could empty it or
  // add to it.
  world.dir.Write("PIP-RUSH.LOG", "older entries\r\n");
  WriteActivityLog(door, kExitNormal);
  EXPECT_EQ(File("PIP-RUSH.LOG"), "older entries\r\n");
}

}  // namespace
}  // namespace pr::test
