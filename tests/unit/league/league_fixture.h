// A door of the BBS "Beta BBS", member 2 of a league of three, on the fake platform with the
// real file layer over a temporary door directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/text.h"
#include "fake_platform.h"
#include "league/league_files.h"

namespace pr {

class LeagueFixture : public ::testing::Test {
 protected:
  LeagueFixture() {
    door.config.bbsName = " Beta BBS";
    door.config.keepLog = true;
  }

  // LEAGUE.PR of the members given, each block a tag line and five lines.
  static std::string LeagueText(const std::vector<std::string>& bbsNames) {
    std::string text;
    for (size_t n = 0; n < bbsNames.size(); ++n) {
      text += "#" + std::to_string(n + 1) + "\r\n" + bbsNames[n] + "\r\nSysop " +
              std::to_string(n + 1) + "\r\n555-010" + std::to_string(n % 10) + "\r\nTown " +
              std::to_string(n + 1) + "\r\nend\r\n\r\n";
    }
    return text;
  }
  void WriteLeague(const std::vector<std::string>& bbsNames = {"ALPHA BBS", "BETA BBS",
                                                               "GAMMA BBS"}) {
    world.dir.Write("LEAGUE.PR", LeagueText(bbsNames));
  }

  static NodeScoreRecord Score(const std::string& bbs, const std::string& player, int64_t whole,
                               int16_t days = 3, int16_t month = 4) {
    return NodeScoreRecord{.month = month,
                           .bbsName = PadOrCut(bbs, 40),
                           .playerName = PadOrCut(player, 30),
                           .score = whole * 10000,
                           .daysPlayed = days,
                           .localRecNo = 1};
  }
  static std::string FileOf(const std::vector<NodeScoreRecord>& records) {
    std::string bytes;
    for (const auto& r : records) bytes += EncodeNodeScoreRecord(r);
    return bytes;
  }
  std::vector<NodeScoreRecord> Records(const std::string& name) const {
    return DecodeScoreRecords(world.dir.Read(name));
  }

  // The local screen's rows from the first, right-trimmed, up to the last row with text.
  std::vector<std::string> ScreenLines() const {
    std::vector<std::string> lines;
    for (int row = 1; row <= 23; ++row) {
      std::string text = world.console.RowText(row);
      text.erase(text.find_last_not_of(' ') + 1);
      lines.push_back(text);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
  std::vector<std::string> LogLines() const {
    if (!world.dir.Exists("PIP-RUSH.LOG")) return {};
    return SplitLines(world.dir.Read("PIP-RUSH.LOG"));
  }

  test::FakeWorld world;
  Door& door = *world.door;
};

}  // namespace pr
