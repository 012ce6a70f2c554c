#include "shell/watch_tool.h"

#include <gtest/gtest.h>

#include "door/run_end.h"
#include "fake_platform.h"
#include "run_end_probe.h"

namespace pr {
namespace {

TEST(WatchToolTest, TheNodeIsTheWordAfterWatch) {
  struct Case {
    const char* tail;
    const char* node;
  } const kCases[] = {
      {.tail = "WATCH", .node = ""},          {.tail = "WATCH 2", .node = "2"},
      {.tail = "WATCH   12 X", .node = "12"}, {.tail = "LOCAL WATCH A7", .node = "A7"},
      {.tail = "WATCH ../2", .node = ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(WatchedNode(c.tail), c.node) << c.tail;
}

TEST(WatchToolTest, WithNoNodeRunningItSaysSoAndEnds) {
  test::FakeWorld world;
  EXPECT_EQ(test::EndReasonOf([&] { RunWatchTool(*world.door, "WATCH"); }), kExitNone);
  EXPECT_NE(world.console.RowText(1).find("No node of this door directory is running."),
            std::string::npos);
}

TEST(WatchToolTest, ANodeThatDoesNotAnswerIsNamed) {
  test::FakeWorld world;
  EXPECT_EQ(test::EndReasonOf([&] { RunWatchTool(*world.door, "WATCH 3"); }), kExitNone);
  EXPECT_NE(world.console.RowText(1).find("Node 3 is not running."), std::string::npos);
}

// Sockets of another user's process, or that this user may not reach, are named with the
// reason and never watched or offered; the default is a door of this user's.
TEST(WatchToolTest, ASocketNotOfADoorOfYoursIsMarkedAndNeverOffered) {
  const WatchNode foreign{.name = "1", .reach = WatchReach::kForeign, .holder = "mallory"};
  const WatchNode denied{.name = "2", .reach = WatchReach::kDenied, .holder = "bbs"};
  const WatchNode door{.name = "4", .reach = WatchReach::kDoor, .holder = ""};
  struct Case {
    std::vector<WatchNode> nodes;
    const char* tail;
    const char* last;
  } const kCases[] = {
      {.nodes = {foreign},
       .tail = "WATCH 1",
       .last = "Node 1: held by user mallory, not a door of yours."},
      {.nodes = {denied},
       .tail = "WATCH 2",
       .last = "Node 2: permission denied (its socket is user bbs's)."},
      {.nodes = {foreign, denied},
       .tail = "WATCH",
       .last = "No node of yours is running (node 1: held by user mallory, not a door of yours; "
               "node 2: permission denied (its socket is user bbs's))."},
      // Enter takes the door of this user's, which the fake cannot connect to.
      {.nodes = {foreign, door}, .tail = "WATCH", .last = "Node 4 is not running."},
  };
  for (const Case& c : kCases) {
    test::FakeWorld world;
    world.watch.nodes_ = c.nodes;
    world.console.Type("\r");
    EXPECT_EQ(test::EndReasonOf([&] { RunWatchTool(*world.door, c.tail); }), kExitNone);
    std::string screen;  // the rows end to end: a long line runs on into the next row
    for (int row = 1; row <= 25; ++row) screen += world.console.RowText(row);
    EXPECT_NE(screen.find(c.last), std::string::npos) << c.tail << "\n" << screen;
  }
}

}  // namespace
}  // namespace pr
