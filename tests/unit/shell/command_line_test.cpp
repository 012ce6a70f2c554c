#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "shell_fixture.h"
#include "term/comm_link.h"

namespace pr::test {
namespace {

enum class Outcome { kDoor, kSetup, kEditor, kLeague, kUsage };

struct TailCase {
  const char* tail;  // as the program stores it: upper-cased
  Outcome outcome;
  bool local = false;
  const char* userName = "";
};

class CommandLineTest : public ShellTest {
 protected:
  CommandLineTest() {
    Config(StandardConfig());
    world.dir.Write("DOOR.SYS", NumberedLines({{1, "COM1:"}, {2, "19200"}, {10, "John Doe"},
                                               {19, "30"}, {20, "GR"}},
                                              52));
  }
  // Runs DoorInit; true when it returned (a door mode), false when the run ended.
  bool Init(const std::string& tail) {
    door.run.commandTail = tail;
    try {
      DoorInit(door);
      return true;
    } catch (const RunEnded&) {
      return false;
    }
  }
};

TEST_F(CommandLineTest, TheFirstWordFoundChoosesTheRunMode) {
  const TailCase cases[] = {
      {"", Outcome::kDoor, false, "JOHN DOE"},
      {"LOCAL FOSSIL", Outcome::kDoor, true, "ANN SYSOP"},
      {"NOLOCAL", Outcome::kDoor, true, "ANN SYSOP"},
      {"? LOCAL", Outcome::kDoor, true, "ANN SYSOP"},
      {" ?", Outcome::kDoor, false, "JOHN DOE"},
      {"SPLITALIASLOCAL", Outcome::kDoor, true, "SYSOP"},
      {"ALIAS", Outcome::kDoor, false, "JOHN DOE"},
      {"?", Outcome::kUsage},
      {"SETUP EDIT", Outcome::kSetup},
      {"EDITSETUP", Outcome::kSetup},
      {"IBBS SETUP", Outcome::kSetup},
      {"EDIT LOCAL", Outcome::kEditor},
      {"IBBSEDIT", Outcome::kEditor},
      {"IBBS LOCAL", Outcome::kLeague},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(std::string("tail \"") + c.tail + "\"");
    FakeWorld fresh;
    fresh.dir.Write("PIP-RUSH.SLB", ShellMarkLibrary());
    fresh.dir.Write("PIP-RUSH.CFG", Lines(StandardConfig()));
    fresh.dir.Write("DOOR.SYS", File("DOOR.SYS"));
    Door& d = *fresh.door;
    d.run.commandTail = c.tail;
    // The setup tool edits a file named by the rest of the tail, which is not there: a key
    // ends the notice, then it is left without saving.
    if (c.outcome == Outcome::kSetup) {
      fresh.console.Type("x", 0.5);
      fresh.console.Type("\x1b", 1);
      fresh.console.Type("N", 1.5);
    }
    bool returned = true;
    try {
      DoorInit(d);
    } catch (const RunEnded&) {
      returned = false;
    }
    const bool setupShown = fresh.console.screen_.At(25, kMsgSetupForm).ch == kMark;
    const bool usageShown = fresh.console.screen_.At(25, 10).ch == kMark;
    EXPECT_EQ(returned, c.outcome == Outcome::kDoor);
    EXPECT_EQ(setupShown, c.outcome == Outcome::kSetup);
    EXPECT_EQ(usageShown, c.outcome == Outcome::kUsage);
    switch (c.outcome) {
      case Outcome::kDoor:
        EXPECT_EQ(d.term.localMode, c.local);
        EXPECT_EQ(d.caller.userName, c.userName);
        // The door start opens the line for a remote caller only.
        EXPECT_TRUE(fresh.links.requests_.empty());
        OpenCommLink(d);
        EXPECT_EQ(fresh.links.requests_.size(), c.local ? 0u : 1u);
        break;
      case Outcome::kEditor:
        EXPECT_TRUE(d.term.localMode);
        [[fallthrough]];
      case Outcome::kSetup:
      case Outcome::kLeague:
        EXPECT_EQ(d.run.failStage, c.outcome == Outcome::kEditor   ? FailStage::kConfig
                                   : c.outcome == Outcome::kLeague ? FailStage::kLeagueRun
                                                                   : FailStage::kCommandLine);
        // The drop file is never read in the tools.
        EXPECT_EQ(d.caller.userName, "");
        EXPECT_TRUE(fresh.links.requests_.empty());
        break;
      case Outcome::kUsage:
        break;
    }
  }
}

TEST_F(CommandLineTest, SetsTheSwitches) {
  ASSERT_TRUE(Init("LOCAL FOSSIL SPLIT"));
  EXPECT_TRUE(door.term.fossilInUse);
  EXPECT_TRUE(door.run.splitSwitch);
  EXPECT_FALSE(door.run.aliasSwitch);
  // No port is opened in local play, FOSSIL or not.
  EXPECT_TRUE(world.links.requests_.empty());
}

TEST_F(CommandLineTest, Utf8AsksForUnicodeGlyphsWhereverItStands) {
  const struct {
    const char* tail;
    bool utf8;
  } cases[] = {{"", false},         {"UTF8", true},   {"FOSSIL UTF8", true},
               {"LOCALUTF8", true}, {"UTF-8", false}, {"UTF", false}};
  for (const auto& c : cases) {
    door.term.utf8Caller = !c.utf8;
    ASSERT_TRUE(Init(c.tail)) << c.tail;
    EXPECT_EQ(door.term.utf8Caller, c.utf8) << c.tail;
  }
}

TEST_F(CommandLineTest, SetupEditsTheFileNamedInTheTail) {
  const struct {
    const char* tail;
    const char* written;
  } cases[] = {
      {"SETUP NODE2.CFG", "NODE2.CFG"}, {"FOSSIL SETUP", "FOSSIL"}, {"SETUP", "PIP-RUSH.CFG"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const bool fresh = !Exists(c.written);
    double at = world.clock.Elapsed();
    // A key ends the not-found notice of a new file; then Esc and Y save at once.
    if (fresh) world.console.Type("\x1b", at += 0.5);
    world.console.Type("\x1b", at += 0.5);
    world.console.Type("Y", at += 0.5);
    EXPECT_FALSE(Init(c.tail));
    ASSERT_TRUE(Exists(c.written));
    EXPECT_EQ(SplitLines(File(c.written)).size(), 14u);
  }
  // The door's own file was there: its values were loaded and written back.
  EXPECT_EQ(SplitLines(File("PIP-RUSH.CFG"))[2], "The Dice Den");
}

TEST_F(CommandLineTest, TheEditorLeavesACleanScreen) {
  world.console.screen_.Set(10, 10, Cell{'x', 0x1E});
  world.console.screen_.SetAttr(0x1E);
  EXPECT_FALSE(Init("EDIT"));
  EXPECT_EQ(world.console.screen_.At(10, 10), (Cell{' ', 7}));
  EXPECT_EQ(world.console.screen_.Attr(), 7);
}

TEST_F(CommandLineTest, TheSplitPartsRowsThreeToSixteen) {
  ScreenModel& screen = world.console.screen_;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      screen.Set(row, col, Cell{static_cast<uint8_t>('A' + col % 26), 0x1F});
  const ScreenModel before = screen;
  FakeLink& link = world.ConnectCaller();
  SplitEffect(door);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const Cell expected = row >= 3 && row <= 16 ? Cell{' ', 7} : before.At(row, col);
      ASSERT_EQ(screen.At(row, col), expected) << row << "," << col;
    }
  }
  EXPECT_EQ(link.TakeSent(), "");
}

}  // namespace
}  // namespace pr::test
