#include "standings/ranking.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_platform.h"
#include "read_watch.h"
#include "system_files.h"
#include "standings_data.h"

namespace pr::test {
namespace {

// The exchange sort the lists were first ranked with: neighbours swapped while the first
// has the lower score, until a pass swaps nothing.
std::vector<int> ExchangeSorted(std::vector<int64_t> scores) {
  std::vector<int> order(scores.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < order.size(); ++i) {
      if (scores[order[i]] < scores[order[i + 1]]) {
        std::swap(order[i], order[i + 1]);
        swapped = true;
      }
    }
  }
  return order;
}

TEST(RankOrderTest, HighestFirstAndEqualScoresInFileOrder) {
  const std::vector<std::vector<int64_t>> cases = {
      {},
      {5},
      {0, 0, 0},
      {1250, 1250, 3000, 0, 1250},
      {1, 2, 3, 4, 5, 6},
      {9, 3, 9, 3, 9, 0, 12, 0},
  };
  for (const auto& scores : cases) EXPECT_EQ(RankOrder(scores), ExchangeSorted(scores));
  EXPECT_EQ(RankOrder(std::vector<int64_t>{1250, 1250, 3000, 0, 1250}),
            (std::vector<int>{2, 0, 1, 4, 3}));
}

TEST(RankOrderTest, AgreesWithTheExchangeSortOnManyDraws) {
  uint64_t seed = 42;
  for (int round = 0; round < 200; ++round) {
    std::vector<int64_t> scores(static_cast<size_t>(round % 40));
    for (auto& s : scores)
      s = static_cast<int64_t>((seed = seed * 6364136223846793005ULL + 1) >> 61);
    EXPECT_EQ(RankOrder(scores), ExchangeSorted(scores));
  }
}

TEST(RankRecordsTest, ReadsEveryRecordOfTheFileInRankOrder) {
  TempDir dir;
  std::vector<Player> players;
  for (int i = 0; i < 2500; ++i)
    players.push_back(
        {.name = "P" + std::to_string(i), .monthly = i % 7, .todayDay = 3, .today = i});
  dir.Write("PIP-RUSH.DAT", PlayerFileOf(players) + std::string(100, 'x'));  // a torn tail
  auto files = MakeSystemFileSystem(dir.Path());
  auto file = files->Open("PIP-RUSH.DAT", OpenMode::kRead, OpenKind::kShared, false);
  const auto ranked = ReadStandings(*file, RankRecords(*file), 3);
  ASSERT_EQ(ranked.size(), 2500u);
  EXPECT_EQ(ranked.front().name, Padded("P6"));
  EXPECT_EQ(ranked.front().dayScore, 6 * kPoints);
  EXPECT_EQ(ranked[1].name, Padded("P13"));
  EXPECT_EQ(ranked.back().name, Padded("P2499"));
  for (size_t i = 1; i < ranked.size(); ++i)
    ASSERT_GE(ranked[i - 1].monthlyScore, ranked[i].monthlyScore) << i;
}

// The ranking reads the scores a block of records at a time: the same order whatever the
// file's length, a partial record at the end left out, and no read of the file whole.
TEST(RankRecordsTest, RanksEveryWholeRecordAcrossBlocks) {
  for (const int count : {0, 1, 127, 128, 129, 300}) {
    for (const size_t tail : {size_t{0}, size_t{300}}) {
      TempDir dir;
      std::vector<Player> players;
      std::vector<int64_t> scores;
      for (int i = 0; i < count; ++i) {
        players.push_back({.name = "P" + std::to_string(i), .monthly = (i * 37) % 11});
        scores.push_back(players.back().monthly * kPoints);
      }
      dir.Write("PIP-RUSH.DAT", PlayerFileOf(players) + std::string(tail, '\x7f'));
      auto real = test::MakeSystemFileSystem(dir.Path());
      ReadWatch files(*real);
      auto file = files.Open("PIP-RUSH.DAT", OpenMode::kRead, OpenKind::kShared, false);
      const std::vector<RankedRecord> ranked = RankRecords(*file);
      std::vector<RankedRecord> expected;
      for (int i : RankOrder(scores)) expected.push_back({scores[static_cast<size_t>(i)], i + 1});
      EXPECT_EQ(ranked, expected) << count << " records, tail " << tail;
      EXPECT_LE(files.LargestRead("PIP-RUSH.DAT"), 128 * 504u);

      // The rows of the records asked for only, each by its number.
      const auto some = std::span(ranked).first(std::min<size_t>(ranked.size(), 3));
      const std::vector<StandingRow> rows = ReadStandings(*file, some, 1);
      ASSERT_EQ(rows.size(), some.size());
      for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(rows[k].name, Padded("P" + std::to_string(some[k].recNo - 1)));
    }
  }
}

// A record the file no longer holds whole (cut short meanwhile) ends the rows read.
TEST(RankRecordsTest, TheRowsStopAtARecordNoLongerWhole) {
  TempDir dir;
  dir.Write("PIP-RUSH.DAT",
            PlayerFileOf({{.name = "A", .monthly = 1}, {.name = "B", .monthly = 2}}));
  auto files = test::MakeSystemFileSystem(dir.Path());
  auto file = files->Open("PIP-RUSH.DAT", OpenMode::kReadWrite, OpenKind::kShared, false);
  const std::vector<RankedRecord> ranked = RankRecords(*file);
  file->Truncate(504 + 100);
  const std::vector<StandingRow> rows = ReadStandings(*file, ranked, 1);
  EXPECT_TRUE(rows.empty());  // B, ranked first, is cut
  EXPECT_EQ(ReadStandings(*file, std::span(ranked).last(1), 1).size(), 1u);
}

TEST(StandingTextTest, ScoresAndCentring) {
  EXPECT_EQ(ScoreText(0), "0");
  EXPECT_EQ(ScoreText(1250 * kPoints), "1,250");
  EXPECT_EQ(ScoreText(1234567 * kPoints), "1,234,567");
  EXPECT_EQ(ScoreText(15000), "2");  // 1.5 to the even neighbour
  EXPECT_EQ(ScoreText(25000), "2");
  // 40 - L / 2 with halves to the even neighbour.
  EXPECT_EQ(CentredStart(27, "ALICE ADAMS", "1,250"), 18);  // 40 - 21.5
  EXPECT_EQ(CentredStart(30, "No Champ", "0"), 20);         // 40 - 19.5
  EXPECT_EQ(CentredStart(27, "BOB", "1,250"), 22);          // 40 - 17.5
  EXPECT_EQ(CentredStart(30, "BOBO", "10"), 22);            // 40 - 18
  EXPECT_EQ(RightAligned("12", 5), "   12");
  EXPECT_EQ(RightAligned("1,000,000,000", 11), "1,000,000,000");
}

}  // namespace
}  // namespace pr::test
