// Nodes that meet one another's locks: real processes on one door directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "door/file_operation.h"
#include "fake_platform.h"
#include "node_world.h"
#include "platform/posix.h"

namespace pr::test {
namespace {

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
