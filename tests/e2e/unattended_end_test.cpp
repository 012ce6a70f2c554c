// Runs that end abnormally where nobody watches: a host with no terminal (a socket or
// /dev/null on standard input, pipes for output and errors, no controlling terminal) learns
// it from the exit status and standard error, the sysop from PIP-RUSH.ERR and PIP-RUSH.LOG.
// And a door started without its configuration never opens the setup form to a caller.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "detached_door.h"
#include "door/text.h"
#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "league/league_files.h"
#include "standings/player_file.h"

namespace pr::e2e {
namespace {

constexpr const char* kLeague = "#1\r\nTHE DICE DEN\r\nSysop\r\n555-0100\r\nTown\r\nnotes\r\n";

std::vector<std::string> Door32Lines(const std::string& descriptor) {
  return {"2", descriptor, "38400", "Pip BBS", "1", "John Doe", "JD", "100", "45", "1", "1"};
}

void Door32Config(const DoorDir& dir) {
  auto config = StandardConfig();
  config[4] = "DOOR32.SYS";
  dir.WriteConfig(config);
}

// The merging BBS's door with its own node file of this month to merge.
void LeagueToMerge(const DoorDir& dir) {
  auto config = StandardConfig();
  config[2] = "THE DICE DEN";
  dir.WriteConfig(config);
  dir.Write("LEAGUE.PR", kLeague);
  dir.Write("PR-1.DAT", EncodeNodeScoreRecord({.month = 4,
                                               .bbsName = "THE DICE DEN",
                                               .playerName = "ANN",
                                               .score = ToCurrency(5000),
                                               .daysPlayed = 1,
                                               .localRecNo = 1}));
}

struct EndCase {
  const char* name = "";
  std::function<void(const DoorDir&)> prepare = {};
  std::vector<std::string> args = {};
  DetachedInput input = DetachedInput::kNull;
  int status = 0;
  std::optional<int> message = {};           // the stage message whose text standard error shows
  std::vector<std::string> errorTexts = {};  // further texts standard error shows
  std::string errorLine = "";                // how PIP-RUSH.ERR's one line begins; "": no file
  std::string logText = "";                  // what a line of PIP-RUSH.LOG holds; "": no file
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

const EndCase kEnds[] = {
    {.name = "Door32NamingAClosedDescriptor",
     .prepare =
         [](const DoorDir& dir) {
           Door32Config(dir);
           dir.Write("DOOR32.SYS", CrLfText(Door32Lines("7")));
         },
     .input = DetachedInput::kSocket,
     .status = 1,
     .message = 16},
    {.name = "ShortDoor32",
     .prepare =
         [](const DoorDir& dir) {
           Door32Config(dir);
           auto lines = Door32Lines("0");
           lines.resize(5);
           dir.Write("DOOR32.SYS", CrLfText(lines));
         },
     .input = DetachedInput::kSocket,
     .status = 1,
     .message = 16},
    {.name = "MissingDropFile",
     .prepare = [](const DoorDir& dir) { dir.WriteConfig(StandardConfig()); },
     .input = DetachedInput::kNull,
     .status = 1,
     .message = 15},
    {.name = "UnknownDropFileName",
     .prepare =
         [](const DoorDir& dir) {
           auto config = StandardConfig();
           config[4] = "USERINFO.TXT";
           dir.WriteConfig(config);
           dir.Write("USERINFO.TXT", CrLfText(DoorSysLines(DoorSysCaller{})));
         },
     .input = DetachedInput::kNull,
     .status = 1,
     .message = 11},
    // The usage asked for is a run that did what it was asked.
    {.name = "UsageAskedFor",
     .prepare = [](const DoorDir& dir) { dir.WriteConfig(StandardConfig()); },
     .args = {"?"},
     .input = DetachedInput::kNull,
     .status = 0,
     .message = 10},
    // The stage message itself cannot be shown without the library: the fatal report.
    {.name = "MessageLibraryMissing",
     .prepare =
         [](const DoorDir& dir) {
           dir.WriteConfig(StandardConfig());
           dir.Write("DOOR.SYS", CrLfText(DoorSysLines(DoorSysCaller{})));
           dir.Remove("PIP-RUSH.SLB");
         },
     .input = DetachedInput::kNull,
     .status = 2,
     .errorTexts = {"File not found", "Please notify SYSOP of program failure in Pip-Rush"},
     .errorLine = "Pip-Rush ERROR 53 on 04-01-1996 at 14:05:0"},
    {.name = "LeagueRunWithMasterFileADirectory",
     .prepare =
         [](const DoorDir& dir) {
           LeagueToMerge(dir);
           std::filesystem::create_directory(dir.Path() / "MASTER.PR");
         },
     .args = {"IBBS"},
     .input = DetachedInput::kNull,
     .status = 2,
     .errorTexts = {"Please notify SYSOP of program failure in Pip-Rush"},
     .errorLine = "Pip-Rush ERROR ",
     .logText = "The league run stopped on error "},
    {.name = "NoConfiguration",
     .prepare = [](const DoorDir& dir) {
       dir.Write("DOOR32.SYS", CrLfText(Door32Lines("0")));
     },
     .input = DetachedInput::kSocket,
     .status = 1,
     .errorTexts = {"PIP-RUSH.CFG was not found: run pip-rush SETUP in the door directory"},
     .errorLine = "Pip-Rush ERROR 53 on 04-01-1996 at 14:05:0"},
};

class UnattendedEndTest : public testing::TestWithParam<EndCase> {};

TEST_P(UnattendedEndTest, TellsTheHostByItsStatusAndStandardError) {
  const EndCase& c = GetParam();
  DoorDir dir;
  RemoveTitlePictures(dir);
  c.prepare(dir);
  const DetachedEnd end = RunDetached(DoorIn(dir, c.args), c.input);

  EXPECT_EQ(end.status, ExitStatus::Exited(c.status)) << end.err;
  if (c.message) {
    EXPECT_NE(end.err.find(Sample(dir, *c.message)), std::string::npos) << end.err;
  }
  for (const std::string& text : c.errorTexts)
    EXPECT_NE(end.err.find(text), std::string::npos) << text << " in:\n" << end.err;
  EXPECT_EQ(end.err.find('\x1b'), std::string::npos) << "plain text, no escape sequences";
  EXPECT_EQ(end.err.find('\r'), std::string::npos) << "plain text lines";
  EXPECT_EQ(end.out.find("\x1b[?1049h"), std::string::npos) << "no screen is taken";

  if (c.errorLine.empty()) {
    EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR")) << dir.Read("PIP-RUSH.ERR");
  } else {
    const std::vector<std::string> errors = dir.ErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with(c.errorLine)) << errors[0];
  }
  if (c.logText.empty()) {
    EXPECT_FALSE(dir.Exists("PIP-RUSH.LOG")) << dir.Read("PIP-RUSH.LOG");
  } else {
    const std::vector<std::string> log = dir.LogLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("IBBS: ")) << log[0];
    EXPECT_NE(log[0].find(c.logText), std::string::npos) << log[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, UnattendedEndTest, testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

std::set<std::string> Names(const DoorDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.insert(entry.path().filename());
  return names;
}

// A host hands the caller's pseudo-terminal over on standard input/output, standard error
// elsewhere (here the sysop's terminal): the caller is never shown the setup form.
TEST(NoConfigurationTest, ADoorOnACallersTerminalStopsAndWritesOnlyTheErrorLine) {
  DoorDir dir;
  dir.Write("DOOR.SYS", CrLfText(DoorSysLines(DoorSysCaller{.local = false})));
  const std::set<std::string> before = Names(dir);
  DoorOptions options = DoorIn(dir, {});
  options.caller = CallerKind::kPty;
  DoorProcess door(options);

  EXPECT_TRUE(door.WaitFor("Pip-Rush cannot start: PIP-RUSH.CFG was not found: run pip-rush SETUP"));
  EXPECT_EQ(door.WaitExit(), ExitStatus::Exited(1)) << door.Screen().Dump();
  EXPECT_EQ(door.CallerTranscript().find("Configuration File"), std::string::npos)
      << door.CallerTranscript();
  EXPECT_EQ(door.CallerTranscript().find("Bulletin"), std::string::npos);

  std::set<std::string> after = Names(dir);
  EXPECT_EQ(after.erase("PIP-RUSH.ERR"), 1u);
  EXPECT_EQ(after, before);
  const std::vector<std::string> errors = dir.ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("Pip-Rush ERROR 53 on 04-01-1996 at 14:05:0")) << errors[0];
  EXPECT_NE(errors[0].find("run pip-rush SETUP"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace pr::e2e
