// The merge of node files into the master score file, judged by the bytes of MASTER.PR
// against a plain merge written here: each record in turn searched for from the master's
// first record and written at the place found, or after the last whole record.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "league_fixture.h"
#include "standings/league_run.h"

namespace pr {
namespace {

// The master's bytes after every record of the node files, one record at a time.
std::string PlainMerge(std::string master, const std::vector<std::vector<NodeScoreRecord>>& files) {
  for (const auto& file : files) {
    for (const NodeScoreRecord& r : file) {
      const std::vector<NodeScoreRecord> records = DecodeScoreRecords(master);
      size_t place = 0;
      while (place < records.size() && !SamePlayer(records[place], r)) ++place;
      NodeScoreRecord written = r;
      if (place < records.size()) written.month = records[place].month;
      const size_t at = place * kNodeScoreRecordSize;
      if (master.size() < at + kNodeScoreRecordSize) master.resize(at + kNodeScoreRecordSize);
      master.replace(at, kNodeScoreRecordSize, EncodeNodeScoreRecord(written));
    }
  }
  return master;
}

// A league whose members all list every BBS name of the pool, so that any node file may
// carry a player of any BBS: a player joined by one file is met again by a later one.
const std::vector<std::string> kBbses = {"ALPHA BBS", "BETA BBS", "GAMMA BBS", "DELTA BBS"};

std::string CrossedLeagueText() {
  std::string text;
  for (size_t n = 0; n < 3; ++n) {
    text += "#" + std::to_string(n + 1) + "\r\n" + kBbses[n] + "\r\n";
    for (size_t k = 0; k < kBbses.size(); ++k)
      if (k != n) text += kBbses[k] + "\r\n";
    text += "Town " + std::to_string(n + 1) + "\r\n";
  }
  return text;
}

class RandomLeague {
 public:
  explicit RandomLeague(unsigned seed) : random_(seed) {}

  // One name spelled as a node file may hold it: the same player in another case, with
  // blanks around him, as the comparison of names ignores.
  std::string Spelled(std::string name) {
    if (Pick(3) == 0)
      std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      });
    if (Pick(4) == 0) name = " " + name;
    if (Pick(4) == 0) name += "  ";
    return name;
  }
  NodeScoreRecord Record(int16_t month) {
    static const std::vector<std::string> players = {"ANN",  "AL",    "BO",   "CY", "DEE",
                                                     "ED",   "FLO",   "GUS",  "HAL",
                                                     "IVY",  "ANN B", "AL  "};
    return NodeScoreRecord{.month = month,
                           .bbsName = Spelled(kBbses[Pick(kBbses.size())]),
                           .playerName = Spelled(players[Pick(players.size())]),
                           .score = static_cast<int64_t>(Pick(100000) * 10000 + Pick(3) * 5000),
                           .daysPlayed = static_cast<int16_t>(Pick(32)),
                           .localRecNo = static_cast<int16_t>(Pick(500) + 1)};
  }
  // A node file of this month: its first record of month 4, the others of any month.
  std::vector<NodeScoreRecord> NodeFile() {
    std::vector<NodeScoreRecord> file;
    const size_t size = 1 + Pick(25);
    for (size_t k = 0; k < size; ++k)
      file.push_back(Record(k == 0 ? 4 : static_cast<int16_t>(1 + Pick(12))));
    return file;
  }
  // A master left by earlier merges, now and then holding a player twice or a partial
  // record at its end.
  std::string Master() {
    std::string bytes;
    const size_t size = Pick(30);
    for (size_t k = 0; k < size; ++k)
      bytes += EncodeNodeScoreRecord(Record(static_cast<int16_t>(1 + Pick(12))));
    if (Pick(4) == 0) bytes += std::string(1 + Pick(83), 'x');
    return bytes;
  }
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;
};

using LeagueMergeTest = LeagueFixture;

TEST_F(LeagueMergeTest, GivesTheBytesOfARecordByRecordMergeOnRandomLeagues) {
  world.dir.Write("LEAGUE.PR", CrossedLeagueText());
  world.clock.Set(1996, 4, 20, 3 * 3600.0);
  RandomLeague league(20261226);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool fresh = league.Pick(5) == 0;
    const std::string master = fresh ? "" : league.Master();
    if (fresh)
      std::filesystem::remove(world.dir.Path() / "MASTER.PR");
    else
      world.dir.Write("MASTER.PR", master);
    std::vector<std::vector<NodeScoreRecord>> merged;
    for (int n = 1; n <= 3; ++n) {
      if (league.Pick(4) == 0) {
        std::filesystem::remove(world.dir.Path() / NodeFileName(n));
        continue;
      }
      std::vector<NodeScoreRecord> file = league.NodeFile();
      // A player twice in one file: the later record is the one that stays.
      if (league.Pick(2) == 0) file.push_back(file[league.Pick(file.size())]);
      world.dir.Write(NodeFileName(n), FileOf(file));
      merged.push_back(std::move(file));
    }
    RunLeagueUpdate(door);
    SCOPED_TRACE(::testing::PrintToString(ScreenLines()));
    if (merged.empty()) {
      EXPECT_EQ(world.dir.Exists("MASTER.PR") ? world.dir.Read("MASTER.PR") : "", master);
      continue;
    }
    ASSERT_EQ(world.dir.Read("MASTER.PR"), PlainMerge(master, merged));
  }
}

// One record for each player a BBS can have is the longest node file there is.
TEST_F(LeagueMergeTest, ANodeFileOfMoreRecordsThanABbsHasPlayersIsRefusedAsDamaged) {
  WriteLeague();
  world.clock.Set(1996, 4, 20, 3 * 3600.0);
  struct Case {
    int records;
    std::vector<std::string> screen;
  };
  const std::vector<Case> cases = {
      {32767, {"Processing PR-2.DAT", "", "Master Score File Updated."}},
      {32768,
       {"PR-2.DAT is damaged and was not merged:",
        "  it holds 32,768 records, more than a BBS has players (32,767).", "", "",
        "There were no Node Files to process", "The Master Score File was Not Updated"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records");
    std::filesystem::remove(world.dir.Path() / "MASTER.PR");
    std::string file;
    for (int n = 1; n <= c.records; ++n)
      file += EncodeNodeScoreRecord(Score("BETA BBS", "PLAYER " + std::to_string(n), n));
    world.dir.Write("PR-2.DAT", file);
    RunLeagueUpdate(door);
    EXPECT_EQ(ScreenLines(), c.screen);
    if (c.screen.size() == 3) {
      EXPECT_EQ(world.dir.Read("MASTER.PR"), file) << "every player joins the master in order";
    } else {
      EXPECT_FALSE(world.dir.Exists("MASTER.PR"));
      ASSERT_FALSE(LogLines().empty());
      EXPECT_EQ(LogLines().back(),
                "IBBS: 03:00 04-20-1996 PR-2.DAT is damaged and was not merged: it holds 32,768 "
                "records, more than a BBS has players (32,767).");
    }
  }
}

}  // namespace
}  // namespace pr
