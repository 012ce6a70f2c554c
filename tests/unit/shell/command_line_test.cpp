/*
 * Checks how the command line picks what the program does: play the door, run the setup tool, the
 * editor or the league run, or show the usage. TakeCommandTail first takes the values of NODE and
 * DROP out of the typed text; DoorInit then looks for words in what remains, and returns only when
 * a game is to be played. The other runs end with RunEnded, which the tests catch. What happened
 * is read from the fake screen, the files and the door's state, and keys for the tools are queued
 * before the run starts.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "door/text.h"
#include "platform/errors.h"
#include "shell_fixture.h"
#include "term/keys/line_opening.h"

namespace pr::test {
namespace {

// kDoor is the outcome where DoorInit returns; the other four end the run inside it.
enum class Outcome { kDoor, kSetup, kEditor, kLeague, kUsage };

// The local flag and the user name are compared for kDoor only, so the other cases leave them at
// their defaults.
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
    // The tail is stored directly, without TakeCommandTail, so NODE and DROP are not split off and
    // the text must already be in upper case.
    door.run.commandTail = tail;
    try {
      DoorInit(door);
      return true;
    } catch (const RunEnded&) {
      return false;
    }
  }
};

// Words are found anywhere in the tail, even inside others: NOLOCAL plays locally. The order of
// the search decides, not the order of typing: SETUP, then EDIT, then IBBS, then LOCAL, so
// EDITSETUP runs the setup tool. The question mark asks for the usage only when it is the whole
// tail; " ?" starts the door.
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
      // SETUP before WATCH: a file may be named after it.
      {"SETUP WATCH.CFG", Outcome::kSetup},
      {"WATCHSETUP", Outcome::kSetup},
      // The values of NODE and DROP hold no words.
      {"NODE 7 DROP DOOR.SYS", Outcome::kDoor, false, "JOHN DOE"},
      {"DROP LOCAL/SETUP/DOOR.SYS", Outcome::kDoor, false, "NODE CALLER"},
      {"NODE EDIT", Outcome::kDoor, false, "JOHN DOE"},
      {"NODE", Outcome::kUsage},
      {"LOCAL DROP", Outcome::kUsage},
      {"NODE 3/4", Outcome::kUsage},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(std::string("tail \"") + c.tail + "\"");
    // DoorInit changes the door, the screen and the files, so each case gets a world of its own.
    // The caller's drop file is copied from the fixture.
    FakeWorld fresh;
    fresh.dir.Write("PIP-RUSH.SLB", ShellMarkLibrary());
    fresh.dir.Write("PIP-RUSH.CFG", Lines(StandardConfig()));
    fresh.dir.Write("DOOR.SYS", File("DOOR.SYS"));
    std::filesystem::create_directories(fresh.dir.Path() / "LOCAL/SETUP");
    fresh.dir.Write("LOCAL/SETUP/DOOR.SYS",
                    NumberedLines({{1, "COM1:"}, {2, "19200"}, {10, "Node Caller"}, {19, "30"}},
                                  52));
    Door& d = *fresh.door;
    // The full path is taken here, so the values of NODE and DROP have left the tail before
    // DoorInit looks for words.
    TakeCommandTail(d, c.tail);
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
    // The test library leaves a mark in row 25 for a message that was shown, and the column tells
    // which one.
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
        // DoorInit must leave the port alone; opening the link afterwards makes one request for a
        // remote caller and none in local play.
        OpenCommLink(d);
        EXPECT_EQ(fresh.links.requests_.size(), c.local ? 0u : 1u);
        break;
      case Outcome::kEditor:
        // The editor works at the console even when LOCAL was not typed. The checks shared by the
        // three tools follow.
        EXPECT_TRUE(d.term.localMode);
        [[fallthrough]];
      case Outcome::kSetup:
      case Outcome::kLeague:
        // The stage reached shows how far the start had come: setup ends before the configuration
        // is read, the editor after it, and the league run in a stage of its own.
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

// NODE and DROP count only as whole words, so NODES, DROPPED and NODE2.CFG stay in the tail. The
// node is put in upper case and the path is kept as typed, since the case of a file name may
// matter. A node of 8 characters is accepted, while 9 characters, a path or a missing value set
// the fault.
TEST(TakeCommandTailTest, TakesTheValuesOfNodeAndDropOutOfTheWords) {
  const struct {
    const char* typed;
    const char* tail;  // what the words are looked for in
    const char* node;  // nullptr: none
    const char* drop;
    bool fault;
  } cases[] = {
      {"local fossil", "LOCAL FOSSIL", nullptr, nullptr, false},
      {" ?", " ?", nullptr, nullptr, false},
      {"SETUP NODE2.CFG", "SETUP NODE2.CFG", nullptr, nullptr, false},
      {"nodes 3 dropped", "NODES 3 DROPPED", nullptr, nullptr, false},
      {"node 3", "", "3", nullptr, false},
      {"UTF8 Node a7 drop /bbs/Setup/Door.Sys alias", "UTF8   alias", "A7", "/bbs/Setup/Door.Sys",
       false},
      {"DROP C:\\BBS\\Node1\\DOOR.SYS NODE 12345678", " ", "12345678",
       "C:\\BBS\\Node1\\DOOR.SYS", false},
      {"NODE 123456789", "", nullptr, nullptr, true},
      {"NODE ../2 LOCAL", " LOCAL", nullptr, nullptr, true},
      {"fossil node", "FOSSIL ", nullptr, nullptr, true},
      {"DROP", "", nullptr, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FakeWorld world;
    Door& door = *world.door;
    TakeCommandTail(door, c.typed);
    // Only the pairs are cut out, and the blanks around them stay: "UTF8 Node a7 drop path alias"
    // keeps three blanks between UTF8 and ALIAS. After a fault the other words are still there.
    EXPECT_EQ(door.run.commandTail, UpperCase(c.tail));
    EXPECT_EQ(door.run.nodeWord, c.node ? std::optional<std::string>(c.node) : std::nullopt);
    EXPECT_EQ(door.run.dropFileWord,
              c.drop ? std::optional<std::string>(c.drop) : std::nullopt);
    EXPECT_EQ(door.run.tailFault, c.fault);
  }
}

TEST_F(CommandLineTest, NodeAndDropNameTheNodeAndItsDropFile) {
  std::vector<std::string> config = StandardConfig();
  config[1] = "Y";
  config[5] = "nodes/Node%PR_NO_SUCH_VARIABLE%/";
  Config(config);
  for (const char* dir : {"nodes/Node3", "elsewhere/Setup"})
    std::filesystem::create_directories(world.dir.Path() / dir);
  world.dir.Write("nodes/Node3/DOOR.SYS",
                  NumberedLines({{1, "COM1:"}, {2, "19200"}, {10, "Third Caller"}, {19, "30"}}, 52));
  world.dir.Write("elsewhere/Setup/DOOR32.SYS",
                  Lines({"0", "0", "38400", "Pip-Rush", "1", "Fourth Caller", "", "100", "30", "1",
                         "9"}));
  const struct {
    const char* typed;
    const char* user;
    const char* node;
  } cases[] = {
      // The node fills line 6's reference of a variable the host does not set.
      {"NODE 3", "THIRD CALLER", "3"},
      // The drop file's path as typed; the node named stands before DOOR32.SYS's own.
      {"node 4 drop elsewhere/Setup/DOOR32.SYS", "FOURTH CALLER", "4"},
      {"DROP elsewhere/Setup/DOOR32.SYS", "FOURTH CALLER", "9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The same door is used for all the cases, so the caller, the words of the command line and
    // the terminal state are put back first. A node left from the case before would otherwise pass
    // for this one's.
    door.caller = CallerInfo{};
    door.run = RunState{};
    door.term = TermState{};
    TakeCommandTail(door, c.typed);
    ASSERT_NO_THROW(DoorInit(door));
    EXPECT_EQ(door.caller.userName, c.user);
    EXPECT_EQ(door.caller.nodeText, c.node);
  }
  EXPECT_EQ(door.config.dropFilePath, "elsewhere/Setup/DOOR32.SYS");
}

TEST_F(CommandLineTest, TheUsageOutsideADoorDirectorySaysWhatItNeeds) {
  // Without the library the usual message screens cannot be shown, so the usage has to come from
  // the program itself.
  std::filesystem::remove(world.dir.Path() / "PIP-RUSH.SLB");
  std::filesystem::remove(world.dir.Path() / "PIP-RUSH.CFG");
  EXPECT_FALSE(Init("?"));
  EXPECT_TRUE(ScreenHas("There is no PIP-RUSH.SLB here"));
  EXPECT_FALSE(ScreenHas("File not found"));
  // Also where the console has no terminal: the lines go to standard error.
  ASSERT_FALSE(world.console.notices_.empty());
  EXPECT_NE(world.console.notices_.front().find("door directory"), std::string::npos);
  EXPECT_FALSE(Exists("PIP-RUSH.ERR"));
  EXPECT_FALSE(Exists("PIP-RUSH.CFG"));

  // The library is enough for the usage: no configuration is read or made for it.
  world.dir.Write("PIP-RUSH.SLB", ShellMarkLibrary());
  // The configuration is still missing here, and a door start would complain or open the setup
  // form. The question mark must be answered before the configuration is looked for.
  EXPECT_FALSE(Init("?"));
  EXPECT_TRUE(Shown(kMsgUsage));
  EXPECT_FALSE(Shown(kMsgSetupForm));
  EXPECT_FALSE(Exists("PIP-RUSH.CFG"));
}

TEST_F(CommandLineTest, SetsTheSwitches) {
  // Several switches may stand in one tail. ALIAS is not among them and must stay off.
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
    // The flag starts at the opposite of what is expected, so DoorInit has to write it in both
    // directions; a value merely left alone fails.
    door.term.utf8Caller = !c.utf8;
    ASSERT_TRUE(Init(c.tail)) << c.tail;
    EXPECT_EQ(door.term.utf8Caller, c.utf8) << c.tail;
  }
}

// The file name is what is left of the tail once SETUP is taken out, on whichever side it stands:
// FOSSIL SETUP edits a file named FOSSIL. With nothing left, the door's usual file is edited.
TEST_F(CommandLineTest, SetupEditsTheFileNamedInTheTail) {
  const struct {
    const char* tail;
    const char* written;
  } cases[] = {
      {"SETUP NODE2.CFG", "NODE2.CFG"}, {"FOSSIL SETUP", "FOSSIL"}, {"SETUP", "PIP-RUSH.CFG"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const bool fresh = !Exists(c.written);
    // The clock keeps running from one case to the next, so the keys are timed from the present
    // moment, half a second apart. A new file needs a third key, for its notice.
    double at = world.clock.Elapsed();
    // A key ends the not-found notice of a new file; then Esc and Y save at once.
    if (fresh) world.console.Type("\x1b", at += 0.5);
    world.console.Type("\x1b", at += 0.5);
    world.console.Type("Y", at += 0.5);
    EXPECT_FALSE(Init(c.tail));
    ASSERT_TRUE(Exists(c.written));
    // A saved configuration has 14 lines, also when the file was new and nothing was filled in.
    EXPECT_EQ(SplitLines(File(c.written)).size(), 14u);
  }
  // The door's own file was there: its values were loaded and written back.
  EXPECT_EQ(SplitLines(File("PIP-RUSH.CFG"))[2], "The Dice Den");
}

TEST_F(CommandLineTest, TheEditorLeavesACleanScreen) {
  // A coloured letter and a coloured attribute are planted first, so a screen that was never
  // cleared cannot pass. Attribute 7 is the plain grey on black.
  world.console.screen_.Set(10, 10, Cell{'x', 0x1E});
  world.console.screen_.SetAttr(0x1E);
  EXPECT_FALSE(Init("EDIT"));
  EXPECT_EQ(world.console.screen_.At(10, 10), (Cell{' ', 7}));
  EXPECT_EQ(world.console.screen_.Attr(), 7);
}

TEST_F(CommandLineTest, TheSplitPartsRowsThreeToSixteen) {
  ScreenModel& screen = world.console.screen_;
  // The letter depends on the column, so text moved sideways is noticed as well as text changed or
  // erased. Column 1 holds B and column 26 holds A.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      screen.Set(row, col, Cell{static_cast<uint8_t>('A' + col % 26), 0x1F});
  const ScreenModel before = screen;
  FakeLink& link = world.ConnectCaller();
  SplitEffect(door);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Rows 3 to 16 must end up blank in attribute 7, and the rows above and below must look
      // exactly as they did before the effect.
      const Cell expected = row >= 3 && row <= 16 ? Cell{' ', 7} : before.At(row, col);
      ASSERT_EQ(screen.At(row, col), expected) << row << "," << col;
    }
  }
  // A caller is connected, so bytes sent to him would be seen here. The effect belongs to the
  // local screen alone.
  EXPECT_EQ(link.TakeSent(), "");
}

}  // namespace
}  // namespace pr::test
