#include "door/file_operation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fake_platform.h"
#include "node_world.h"
#include "platform/posix.h"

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

// A node that meets another node's lock waits for it and goes on once it is let go: its
// operation's second attempt takes the lock, with no retry pauses between.
TEST(LockWaitNodeTest, AWaitingNodeGoesOnWhenTheHolderLetsGo) {
  TempDir dir;
  dir.Write("PIP-RUSH.DAT", std::string(504, ' '));
  int go[2], tried[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(tried), 0);
  SharedMemory<SharedDate> date;
  const pid_t node = ForkNode([&] {
    NodeWorld world(dir.Path(), *date);
    Door& door = world.NewVisit("ALICE");
    char c = 0;
    if (read(go[0], &c, 1) != 1) return 8;
    int attempts = 0;
    FileOperation(door, [&] {
      if (++attempts == 1 && write(tried[1], "x", 1) != 1) _exit(9);
      door.os.files.Open("PIP-RUSH.DAT", OpenMode::kReadWrite, OpenKind::kShared, true)
          ->WriteAt(0, "saved");
    });
    return attempts == 2 ? 0 : 10 + attempts;
  });
  // Held from after the fork: a descriptor the node inherited would keep the lock for it.
  auto holder = MakePosixFileSystem(dir.Path());
  auto held = holder->Open("PIP-RUSH.DAT", OpenMode::kReadWrite, OpenKind::kExclusive, true);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  char c = 0;
  ASSERT_EQ(read(tried[0], &c, 1), 1);
  // The node meets the lock; it is held a while longer before it is let go.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  held.reset();
  EXPECT_EQ(WaitNode(node), 0) << "10 + the node's attempts";
  EXPECT_EQ(dir.Read("PIP-RUSH.DAT").substr(0, 5), "saved");
  for (int fd : {go[0], go[1], tried[0], tried[1]}) close(fd);
}

}  // namespace
}  // namespace pr::test
