#include "door/file_operation.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace pr::test {
namespace {

TEST(WaitSecondsTest, WaitsThroughKeysAndLeavesThemWaiting) {
  FakeWorld world;
  Door& door = *world.door;
  FakeLink& link = world.ConnectCaller();
  link.Receive("x");
  world.console.Type("L", 0.5);
  WaitSeconds(door, 2);
  EXPECT_NEAR(world.clock.Elapsed(), 2, 0.01);
  EXPECT_LT(world.waiter.waits_, 5);
  EXPECT_TRUE(link.ByteWaiting());
  EXPECT_EQ(world.console.ReadKey(), "L");
}

TEST(WaitSecondsTest, CrossesMidnight) {
  FakeWorld world;
  world.clock.Set(1996, 4, 30, 86399.0);
  WaitSeconds(*world.door, 2.5);
  EXPECT_NEAR(world.clock.Elapsed(), 2.5, 0.01);
  EXPECT_EQ(world.clock.Now().month, 5);
  EXPECT_LT(world.waiter.waits_, 5);
}

// The system time set back or on while a wait is cut short (a signal) neither ends the wait
// early nor lengthens it: the wait is measured on the monotonic clock.
TEST(WaitSecondsTest, AChangeOfTheSystemTimeMovesNoWait) {
  for (const double shift : {-3600.0, 3600.0}) {
    FakeWorld world;
    world.clock.ShiftSystemTimeAt(0.5, shift);
    world.waiter.interruptAt_ = 0.5;
    WaitSeconds(*world.door, 2);
    EXPECT_NEAR(world.clock.Elapsed(), 2, 0.01) << shift;
  }
}

}  // namespace
}  // namespace pr::test
