// The sysop's guide to the league, shipped in the door directory.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "league/league_files.h"
#include "shell/config.h"

namespace pr {
namespace {

// Binary mode keeps the carriage returns that the line test looks for. A file that cannot be
// opened gives an empty string.
std::string ShippedGuide() {
  std::ifstream in(test::BuiltDataDir() / "INTERBBS.TXT", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(InterBbsGuide, IsATextOfCrLfLinesThatFitTheScreen) {
  const std::string text = ShippedGuide();
  ASSERT_FALSE(text.empty()) << "INTERBBS.TXT is not among the shipped files";
  // The first line feed must be the one that follows the first carriage return; a bare one before
  // it would be found earlier.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  // 79 characters leave the last column of an 80-column screen free.
  for (const std::string& line : SplitLines(text)) EXPECT_LE(line.size(), 79u) << line;
}

// The guide's example of a league file, its margin taken off.
std::vector<std::string> LeagueExample() {
  std::vector<std::string> example;
  // Two phrases of the guide bound the example. If the first is reworded the result is empty, and
  // the tests that use the example fail.
  bool inExample = false;
  for (const std::string& line : SplitLines(ShippedGuide())) {
    if (line.find("Example of a league of three:") != std::string::npos) {
      inExample = true;
    } else if (inExample && line.starts_with("Keep every block")) {
      break;
    } else if (inExample) {
      // substr throws when it starts past the end, so a line shorter than the margin becomes an
      // empty one.
      example.push_back(line.substr(std::min<size_t>(2, line.size())));
    }
  }
  return example;
}

TEST(InterBbsGuide, ItsLeagueFileExampleIsALeagueTheDoorReads) {
  const std::vector<std::string> example = LeagueExample();
  const LeagueReading reading = ReadLeagueLines(example);
  ASSERT_FALSE(reading.fault) << *reading.fault;
  EXPECT_TRUE(reading.warnings.empty());
  ASSERT_EQ(reading.members.size(), 3u);
  EXPECT_EQ(reading.members[2].lines[0], "SNAKE EYES BBS");
  // The number comes from the tag of the second block.
  EXPECT_EQ(LeagueNumberIn(example, "THE ROLLING BONES"), 2);
}

// A sysop who writes his BBS's name on the configuration line the guide names is the
// member of his block, not member 0.
TEST(InterBbsGuide, TheConfigurationLineItNamesForTheBbsNameMakesTheBbsItsMember) {
  std::smatch said;
  // The match results point into this string, so it must outlive them and cannot be a temporary.
  const std::string text = ShippedGuide();
  ASSERT_TRUE(
      std::regex_search(text, said, std::regex(R"(as on line (\d+) of his PIP-RUSH\.CFG)")));
  const size_t line = std::stoul(said[1]);
  // The guide counts lines from 1 and the configuration below has 14, so this keeps the index line
  // - 1 in range.
  ASSERT_TRUE(line >= 1 && line <= 14) << line;
  std::vector<std::string> config = {
      "1",        "N",        "Not In The League", "Bo Sysop", "DOOR.SYS", "",  "LOG",
      "BULL.ASC", "BULL.ANS", "Synchronet",        "",         "3",        "2", "20"};
  // Blanks and mixed case show that the name is trimmed and upper-cased. Were the guide to name
  // another line, the name set above would be looked up and not be found in the league.
  config[line - 1] = " The Rolling Bones ";
  test::FakeWorld world;
  std::string file;
  for (const std::string& l : config) file += l + "\r\n";
  world.dir.Write("PIP-RUSH.CFG", file);
  ReadConfig(*world.door);
  EXPECT_EQ(LeagueNumberIn(LeagueExample(), BbsNameUpper(*world.door)), 2);
}

TEST(InterBbsGuide, ShowsTheRunTheFilesAndTheMailerSetUp) {
  // Looks for fixed pieces, so the sentences around them may change freely.
  const std::string text = ShippedGuide();
  for (const char* piece :
       {"pip-rush IBBS", "LEAGUE.PR", "MASTER.PR", "PR-n.DAT", "PR-n-m.DAT", "binkd", "address 1:1/1@fidonet",
        "inbound", "league-ftn.sh send", "league-ftn.sh merge", "league-ftn.sh receive",
        "league-ftn.sh share", "00010001.flo", "PIP-RUSH.LOG", "PIP-RUSH.ERR"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

}  // namespace
}  // namespace pr
