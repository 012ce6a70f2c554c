// The caller as each drop-file format names him: the status lines and the log show it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"

namespace pr::e2e {
namespace {

// Writes the same kind of caller in several drop-file formats and checks that the door reads the
// name, the time left and the line from each. Lines builds such a file with "0" on every line and
// then puts the given texts at their line numbers, which count from 1 and must not exceed count,
// as nothing checks them. The format table runs through one local test body. Separate tests cover
// a drop file named on the command line, a file name the door does not know, and DOOR32.SYS with
// the caller on standard input and output.
std::vector<std::string> Lines(size_t count, std::vector<std::pair<size_t, std::string>> set) {
  std::vector<std::string> lines(count, "0");
  for (auto& [number, text] : set) lines[number - 1] = text;
  return lines;
}

struct FormatCase {
  const char* name;
  const char* fileName;  // configuration line 5
  std::vector<std::string> lines;
  // One less than the file grants: 30 minutes in CALLINFO.BBS show as 29, and 15 in DORINFO1.DEF
  // as 14.
  const char* minutesShown;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

const FormatCase kFormats[] = {
    {"DoorSys", "DOOR.SYS", DoorSysLines(DoorSysCaller{}), "44"},
    {"CallInfo", "CALLINFO.BBS",
     Lines(30, {{1, "John Doe"}, {2, "3"}, {5, "30"}, {6, "COLOR"}, {28, "LOCAL"}}), "29"},
    {"SfDoors", "SFDOORS.DAT",
     Lines(20, {{2, "JOHN DOE"}, {5, "0"}, {7, "20"}, {10, " true "}}), "19"},
    // 3599.6 seconds are 3600, 60 minutes.
    {"ChainTxt", "CHAIN.TXT",
     Lines(22, {{2, "JD"}, {3, "John Doe"}, {14, "1"}, {16, "3599.6"}, {20, "KB"}}), "59"},
    {"DorInfo", "DORINFO1.DEF",
     Lines(14, {{4, "COM0"}, {5, "19200 BAUD,N,8,1"}, {7, " John "}, {8, "Doe"}, {10, "1"},
                {12, "15"}}),
     "14"},
};

class DropFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(DropFormatTest, NamesTheLocalCallerAndHisTime) {
  const FormatCase& c = GetParam();
  DoorDir dir;
  auto config = StandardConfig();
  config[4] = c.fileName;
  config[5] = "bbs/node1/";
  dir.WriteConfig(config);
  dir.Write(std::string("bbs/node1/") + c.fileName, CrLfText(c.lines));
  // Without the LOCAL argument the caller has to come from the drop file, so "Baud: Local" below
  // shows that the format's own sign of a local caller was understood.
  DoorProcess door(DoorIn(dir, {}));

  ASSERT_TRUE(WaitForPressAnyKey(door));
  std::string minutes = c.minutesShown;
  EXPECT_TRUE(door.WaitFor(
      [&](const TerminalScreen& s) { return TrimmedText(s, 24, 77, 4) == minutes; },
      minutes + " minutes"));
  EXPECT_EQ(door.Screen().Find("User: [JOHN DOE **********]"), std::make_pair(25, 2));
  EXPECT_EQ(door.Screen().Find("Baud: Local"), std::make_pair(24, 2));

  // F10 ends the visit at the prompt, before the sign-in; the log still gets its IN line.
  door.Send(keys::kF10);
  EXPECT_TRUE(door.ExitsCleanly());
  auto log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u);
  // Local stands here for DORINFO1.DEF too, although that file also holds 19200 BAUD.
  EXPECT_EQ(log[1], "IN: JOHN DOE 14:05 04-01-1996 Local Color");
}

INSTANTIATE_TEST_SUITE_P(Formats, DropFormatTest, testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that sets no variable for the node hands the node and the drop file to the door on
// its command line; line 6's reference finds nothing in the environment.
TEST(DropFileTest, TheNodeAndTheDropFileFromTheCommandLine) {
  DoorDir dir;
  RemoveTitlePictures(dir);
  auto config = StandardConfig();
  // Turns on multi-node running, as in the question tests.
  config[1] = "Y";
  config[5] = "nodes/node%PR_E2E_NO_SUCH_NODE_VARIABLE%/";
  dir.WriteConfig(config);
  DoorSysCaller caller;
  caller.name = "NODE FIVE";
  // The path keeps its letter case, and its words (Setup) are no words of the door.
  dir.Write("Host/Setup/Node5/DOOR.SYS", CrLfText(DoorSysLines(caller)));
  const std::string drop = (dir.Path() / "Host/Setup/Node5/DOOR.SYS").string();
  DoorProcess door(DoorIn(dir, {"NODE", "5", "DROP", drop}));

  ASSERT_TRUE(WaitForOpeningMenu(door, dir));
  // The closing bracket and the padding are left out, so only the start of the field is compared.
  EXPECT_EQ(door.Screen().Find("User: [NODE FIVE"), std::make_pair(25, 2));
  EXPECT_TRUE(door.Screen().Contains("Local / Node 5"));
  // Looked for while the door is still running; its extension is the node number from the command
  // line.
  EXPECT_TRUE(dir.Exists("WATCH.5"));
  door.Send(keys::kF10);
  EXPECT_TRUE(door.ExitsCleanly());
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
}

TEST(DropFileTest, UnknownDropFileNameShowsItsStageMessage) {
  DoorDir dir;
  auto config = StandardConfig();
  config[4] = "USERINFO.TXT";
  dir.WriteConfig(config);
  // The content is a good DOOR.SYS, so it is the name alone that stops the start.
  dir.Write("USERINFO.TXT", CrLfText(DoorSysLines(DoorSysCaller{})));
  DoorProcess door(DoorIn(dir, {}));

  EXPECT_TRUE(door.WaitFor(Sample(dir, 11)));
  EXPECT_EQ(door.WaitExit(), ExitStatus::Exited(1)) << "a start that stopped";
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
  EXPECT_FALSE(dir.Exists("PIP-RUSH.LOG"));
}

struct StandardLineCase {
  const char* name;
  const char* commType;  // DOOR32.SYS line 1
  // Has to suit commType: the telnet type gets a telnet socket, the other a plain pipe.
  CallerKind line;
};

void PrintTo(const StandardLineCase& c, std::ostream* out) { *out << c.name; }

class Door32StandardLineTest : public testing::TestWithParam<StandardLineCase> {};

// A host that runs the door on the caller's own standard input/output writes descriptor -1.
TEST_P(Door32StandardLineTest, TheCallerPlaysOnStandardInputOutput) {
  const StandardLineCase& c = GetParam();
  DoorDir dir;
  auto config = StandardConfig();
  config[4] = "DOOR32.SYS";
  dir.WriteConfig(config);
  RemoveTitlePictures(dir);
  dir.Write("DOOR32.SYS", CrLfText({c.commType, "-1", "38400", "The Dice Den", "12", "Ann Smith",
                                    "Ace", "20", "30", "1", "3"}));
  DoorOptions options = DoorIn(dir, {});
  options.caller = c.line;
  DoorProcess door(options);

  // Found on the caller's side, this shows that descriptor -1 did not stop the door from reaching
  // him.
  ASSERT_TRUE(door.WaitForCaller("* Press Any Key to continue *"));
  door.SendCaller(" ");
  ASSERT_TRUE(door.WaitForCaller(Sample(dir, 25)));
  door.SendCaller("4");
  ASSERT_TRUE(door.WaitForCaller(Sample(dir, 35)));
  door.SendCaller("y");
  EXPECT_TRUE(door.ExitsCleanly());
  auto log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "IN: ANN SMITH 14:05 04-01-1996 38400 Color");
  EXPECT_EQ(log[2], "OUT: 14:05 Quit Before Playing");
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
}

// The same visit runs once over each line and must leave the same log.
INSTANTIATE_TEST_SUITE_P(
    Lines, Door32StandardLineTest,
    testing::Values(StandardLineCase{"Telnet", "2", CallerKind::kTelnetSocket},
                    StandardLineCase{"Decoded", "1", CallerKind::kPipe}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pr::e2e
