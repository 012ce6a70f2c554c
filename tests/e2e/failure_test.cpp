// Failures in play and damaged input files: the door ends in order, its exit status telling
// how (2 a fatal failure, 1 a start that stopped, 0 a visit's end).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <regex>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"

namespace pr::e2e {
namespace {

// The error file holds one line, and it is the line given (a pattern).
testing::AssertionResult OneErrorLine(const DoorDir& dir, const std::string& pattern) {
  const auto errors = dir.ErrorLines();
  if (errors.size() != 1)
    return testing::AssertionFailure() << "PIP-RUSH.ERR holds: " << dir.Read("PIP-RUSH.ERR");
  if (!std::regex_match(errors[0], std::regex(pattern)))
    return testing::AssertionFailure() << "the error line is " << errors[0];
  return testing::AssertionSuccess();
}

TEST(FailureTest, MissingInstructionsDuringPlayGiveTheReportAndOneErrorLine) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  RemoveTitlePictures(dir);
  dir.Remove("PIP-RUSH.HPS");
  DoorProcess door(DoorIn(dir, {"LOCAL"}));
  ASSERT_TRUE(WaitForOpeningMenu(door, dir));

  door.Send("3");
  EXPECT_TRUE(door.WaitFor("File not found"));
  EXPECT_TRUE(door.WaitFor("Please notify SYSOP of program failure in Pip-Rush"));
  EXPECT_EQ(door.WaitExit(), ExitStatus::Exited(2)) << "a fatal failure";
  EXPECT_TRUE(OneErrorLine(dir, R"(Pip-Rush ERROR 53 on 04-01-1996 at 14:0[56]:[0-5][0-9] - )"
                                R"(there is no such file \(opening PIP-RUSH.HPS\))"));
  EXPECT_FALSE(dir.Exists("PIP-RUSH.LOG")) << "the report ends the run without the exit";
}

// A directory where the player file belongs: the report and the error file keep the number
// and its text, and name the directory plainly.
TEST(FailureTest, ADirectoryInThePlayerFilesPlaceIsNamedPlainly) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  RemoveTitlePictures(dir);
  std::filesystem::create_directory(dir.Path() / "PIP-RUSH.DAT");
  DoorProcess door(DoorIn(dir, {"LOCAL"}));
  ASSERT_TRUE(WaitForPressAnyKey(door));
  door.Send(" ");  // on to the sign-in, which opens the player file
  EXPECT_TRUE(door.WaitFor("Comm Port I/O Error"));
  EXPECT_TRUE(door.WaitFor("it is a directory, not a file (opening PIP-RUSH.DAT)"));
  EXPECT_EQ(door.WaitExit(), ExitStatus::Exited(2)) << door.Screen().Dump();
  EXPECT_TRUE(OneErrorLine(dir, R"(Pip-Rush ERROR 57 on 04-01-1996 at 14:0[0-9]:[0-5][0-9] - )"
                                R"(it is a directory, not a file \(opening PIP-RUSH.DAT\))"));
}

// How a run on damaged input may go on: to the door start's opening screen, or to a stage
// message and the end.
struct BadInputCase {
  const char* name;
  std::function<void(const DoorDir&)> prepare;
  std::vector<std::string> args;
  bool mayOpen;                // the opening screen is a right outcome
  std::vector<int> stages;     // stage messages that are right outcomes
  std::string userLine = "";   // the status line's user field when the door opens
};

std::string Repeated(char c, size_t n) { return std::string(n, c); }

// A caller on the line, by DOOR.SYS, and the port setting given.
void RemoteCallerOnPort(const DoorDir& dir, const std::string& port) {
  auto config = StandardConfig();
  config[0] = port;
  dir.WriteConfig(config);
  DoorSysCaller caller;
  caller.local = false;
  dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
}

std::string BinaryBytes(size_t n) {
  std::mt19937 gen(1996);
  std::string bytes;
  for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(gen() & 0xFF);
  return bytes;
}

const BadInputCase kBadInputs[] = {
    {"ConfigurationOfThreeLines",
     [](const DoorDir& dir) { dir.WriteConfig({"0", "N", "The Dice Den"}); },
     {"LOCAL"}, false, {13}},
    {"ConfigurationLineOf10000Characters",
     [](const DoorDir& dir) {
       auto config = StandardConfig();
       config[2] = Repeated('D', 10000);
       dir.WriteConfig(config);
     },
     {"LOCAL"}, true, {13}, "User: [ANN SYSOP *********]"},
    {"DropFileNameOf10000Characters",
     [](const DoorDir& dir) {
       dir.WriteConfig(StandardConfig());
       DoorSysCaller caller;
       caller.name = Repeated('X', 10000);
       dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
     },
     {}, true, {}, "User: [" + Repeated('X', 19) + " ]"},
    {"BinaryDropFile",
     [](const DoorDir& dir) {
       dir.WriteConfig(StandardConfig());
       dir.Write("DOOR.SYS", BinaryBytes(4096));
     },
     {}, true, {16, 17}},
    {"DropFileOf1000Lines",
     [](const DoorDir& dir) {
       dir.WriteConfig(StandardConfig());
       auto lines = DoorSysLines(DoorSysCaller{});
       for (int n = static_cast<int>(lines.size()) + 1; n <= 1000; ++n)
         lines.push_back("extra line " + std::to_string(n));
       dir.Write("DOOR.SYS", CrLfText(lines));
     },
     {}, true, {}, "User: [JOHN DOE **********]"},
    // A port setting that names no device fails the start at once; 0 still opens none.
    {"PortSettingOfAMissingDevice",
     [](const DoorDir& dir) { RemoteCallerOnPort(dir, "ttyUSB9"); },
     {}, false, {17}},
    {"PortSettingOfADosName",
     [](const DoorDir& dir) { RemoteCallerOnPort(dir, "COM2"); },
     {}, false, {17}},
    {"PortSettingOfZero",
     [](const DoorDir& dir) { RemoteCallerOnPort(dir, "0"); },
     {}, true, {}, "User: [JOHN DOE **********]"},
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

class BadInputTest : public testing::TestWithParam<BadInputCase> {};

TEST_P(BadInputTest, EndsInOrder) {
  const BadInputCase& c = GetParam();
  DoorDir dir;
  RemoveTitlePictures(dir);
  c.prepare(dir);
  DoorProcess door(DoorIn(dir, c.args));

  std::string opening = Sample(dir, 1);
  std::vector<std::string> stageTexts;
  for (int stage : c.stages) stageTexts.push_back(Sample(dir, stage));
  auto shownStage = [&](const TerminalScreen& s) {
    for (const auto& text : stageTexts)
      if (s.Contains(text)) return true;
    return false;
  };
  ASSERT_TRUE(door.WaitFor(
      [&](const TerminalScreen& s) { return (c.mayOpen && s.Contains(opening)) || shownStage(s); },
      "the opening screen or a stage message"));

  if (shownStage(door.Screen())) {
    EXPECT_EQ(door.WaitExit(), ExitStatus::Exited(1)) << "a start that stopped";
    EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR")) << "a stage message writes no error line";
    return;
  }
  if (!c.userLine.empty()) {
    EXPECT_EQ(door.Screen().Find(c.userLine), std::make_pair(25, 2));
  }
  EXPECT_TRUE(door.Screen().Contains("Baud: ")) << door.Screen().Dump();
  door.Send(keys::kF10);
  EXPECT_TRUE(door.ExitsCleanly());
  auto log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[2].ends_with("Forced Off By Sysop")) << log[2];
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputTest, testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pr::e2e
