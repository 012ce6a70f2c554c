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

}  // namespace
}  // namespace pr
