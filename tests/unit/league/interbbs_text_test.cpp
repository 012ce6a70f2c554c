// The sysop's guide to the league, shipped in the door directory.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "league/league_files.h"

namespace pr {
namespace {

std::string ShippedGuide() {
  std::ifstream in(test::BuiltDataDir() / "INTERBBS.TXT", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(InterBbsGuide, IsATextOfCrLfLinesThatFitTheScreen) {
  const std::string text = ShippedGuide();
  ASSERT_FALSE(text.empty()) << "INTERBBS.TXT is not among the shipped files";
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  for (const std::string& line : SplitLines(text)) EXPECT_LE(line.size(), 79u) << line;
}

TEST(InterBbsGuide, ItsLeagueFileExampleIsALeagueTheDoorReads) {
  std::vector<std::string> example;
  bool inExample = false;
  for (const std::string& line : SplitLines(ShippedGuide())) {
    if (line.find("Example of a league of three:") != std::string::npos) {
      inExample = true;
    } else if (inExample && line.starts_with("Keep every block")) {
      break;
    } else if (inExample) {
      example.push_back(line.substr(std::min<size_t>(2, line.size())));
    }
  }
  const LeagueReading reading = ReadLeagueLines(example);
  ASSERT_FALSE(reading.fault) << *reading.fault;
  EXPECT_TRUE(reading.warnings.empty());
  ASSERT_EQ(reading.members.size(), 3u);
  EXPECT_EQ(reading.members[2].lines[0], "SNAKE EYES BBS");
  EXPECT_EQ(LeagueNumberIn(example, "THE ROLLING BONES"), 2);
}

TEST(InterBbsGuide, ShowsTheRunTheFilesAndTheMailerSetUp) {
  const std::string text = ShippedGuide();
  for (const char* piece : {"pip-rush IBBS", "LEAGUE.PR", "MASTER.PR", "PR-n.DAT", "binkd",
                            "address 1:1/1@fidonet", "inbound", "league-ftn.sh send",
                            "league-ftn.sh merge", "league-ftn.sh receive", "00010001.flo"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

}  // namespace
}  // namespace pr
