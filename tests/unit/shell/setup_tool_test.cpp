#include "shell/setup_tool.h"

#include <gtest/gtest.h>

#include <string>

#include "shell_fixture.h"

namespace pr::test {
namespace {

TEST(SetupFileNameTest, TakesTheTailWithoutTheWord) {
  const struct {
    const char* tail;
    const char* name;
  } cases[] = {
      {"SETUP", "PIP-RUSH.CFG"},  {"", "PIP-RUSH.CFG"},       {"SETUP NODE2.CFG", "NODE2.CFG"},
      {"FOSSIL SETUP", "FOSSIL"}, {"SETUPSETUP", "SETUP"},    {"  SETUP   ", "PIP-RUSH.CFG"},
      {"A SETUP B", "A       B"}, {"FOSSIL", "PIP-RUSH.CFG"}, {"LOCAL SPLIT", "PIP-RUSH.CFG"}};
  for (const auto& c : cases) EXPECT_EQ(SetupFileName(c.tail), c.name) << c.tail;
}

class SetupToolTest : public ShellTest {};

TEST_F(SetupToolTest, TellsHowToWriteAMissingFile) {
  world.console.Type("x");
  RunSetupTool(door, "PIP-RUSH.CFG");
  EXPECT_TRUE(ScreenHas("Configuration file PIP-RUSH.CFG not found."));
  EXPECT_TRUE(ScreenHas("14 lines, one value a line"));
  EXPECT_TRUE(ScreenHas("14  the day of the month"));
  EXPECT_FALSE(world.console.KeysLeft());
  EXPECT_DOUBLE_EQ(world.clock.Elapsed(), 0);
  EXPECT_FALSE(Exists("PIP-RUSH.CFG"));
  EXPECT_TRUE(door.term.localMode);
}

TEST_F(SetupToolTest, LeavesAnExistingFileAsItIs) {
  Config(StandardConfig());
  const std::string before = File("PIP-RUSH.CFG");
  world.console.Type("x", 20);
  RunSetupTool(door, "PIP-RUSH.CFG");
  EXPECT_TRUE(ScreenHas("Configuration file: PIP-RUSH.CFG"));
  EXPECT_EQ(File("PIP-RUSH.CFG"), before);
  EXPECT_DOUBLE_EQ(world.clock.Elapsed(), 20);
}

TEST_F(SetupToolTest, GivesUpWaitingWhenNobodyIsThere) {
  RunSetupTool(door, "NODE2.CFG");
  EXPECT_DOUBLE_EQ(world.clock.Elapsed(), 300);
}

// The sysop's terminal hangs up: its descriptor stays readable but gives no keys.
class HungUpConsole : public FakeConsole {
 public:
  std::string ReadKey() override {
    gone_ = true;
    return "";
  }
  int InputFd() const override { return gone_ ? -1 : kFakeConsoleFd; }
  bool gone_ = false;
};

// Returns at once when asked to watch the hung-up descriptor, as poll() does.
class HungUpWaiter : public Waiter {
 public:
  explicit HungUpWaiter(FakeClock& clock) : clock_(clock) {}
  void WaitForInputOrRoom(double seconds, int fdA, int fdB, int) override {
    ++waits_;
    clock_.Advance(fdA == kFakeConsoleFd || fdB == kFakeConsoleFd ? 0.001 : seconds);
  }
  int waits_ = 0;

 private:
  FakeClock& clock_;
};

TEST(SetupToolHangUpTest, AHungUpTerminalEndsTheWaitWithoutSpinning) {
  FakeWorld world;
  HungUpConsole console;
  HungUpWaiter waiter(world.clock);
  Platform platform{world.clock, *world.files, console, waiter, world.random, world.env,
                    world.links};
  Door door(platform);
  RunSetupTool(door, "NODE2.CFG");
  EXPECT_LE(waiter.waits_, 1);
}

}  // namespace
}  // namespace pr::test
