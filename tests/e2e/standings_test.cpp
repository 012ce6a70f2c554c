// The scores menu's standings of this month and of past months, in the real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/text.h"
#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "standings/champions.h"
#include "standings/player_file.h"

namespace pr::e2e {
namespace {

// Returns the bytes of a whole player file: the encoded records joined back to back, numbered from
// 1, so the same helper serves both the current file and a month's archive.
std::string PlayersOf(int count, const std::string& prefix) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) {
    PlayerRecord record;
    record.name = PadOrCut(prefix + " " + std::to_string(i), 30);
    // Scores are held in ten-thousandths: record 1 gets 100 * 49 = 4,900 points and record 13 gets
    // 3,700. Each is 100 below the one before, and count must stay under 50 for every score to be
    // above zero.
    record.monthlyScore = int64_t{100} * (50 - i) * 10000;  // listed in record order
    record.wins = static_cast<int16_t>(i);
    record.daysPlayed = 1;
    record.lastPlayed = "04-01-1996";
    for (int d = 1; d <= 31; ++d) record.handsAllowed[d] = 3;
    bytes += EncodePlayerRecord(record);
  }
  return bytes;
}

class StandingsTest : public testing::Test {
 protected:
  StandingsTest() {
    dir.WriteConfig(StandardConfig());
    RemoveTitlePictures(dir);
    // Only the all-time fields are filled in, so last month's champion keeps the new record's
    // default, which the first test expects on screen as "No Champ with 0".
    ChampionRecord champions = NewChampionRecord(LocalTime{1996, 4, 1, 0});
    champions.allTimeChampion = PadOrCut("PLAYER 1", 30);
    champions.allTimeScore = int64_t{4900} * 10000;
    dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(champions));
    // A page holds twelve rows, 10 to 21, so thirteen players are just enough to bring up the
    // "More?" prompt.
    dir.Write("PIP-RUSH.DAT", PlayersOf(13, "PLAYER"));
  }

  void ToScoresMenu(DoorProcess& door) {
    ASSERT_TRUE(WaitForOpeningMenu(door, dir));
    door.Send("2");
    ASSERT_TRUE(door.WaitFor(Sample(dir, 61)));
  }

  // Matches only the start of the row, so the columns after the name are not checked.
  static bool ShowsRow(const TerminalScreen& screen, int row, const std::string& start) {
    return screen.RowText(row).rfind(start, 0) == 0;
  }

  DoorDir dir;
};

TEST_F(StandingsTest, ThirteenPlayersGiveOnePagePromptAndAReturnsAtOnce) {
  DoorProcess door(DoorIn(dir, {"LOCAL"}));
  ToScoresMenu(door);
  door.Send("1");
  ASSERT_TRUE(door.WaitFor("More?"));
  const TerminalScreen& screen = door.Screen();
  EXPECT_TRUE(screen.Contains("All Time Champion is PLAYER 1 with 4,900"));
  EXPECT_TRUE(screen.Contains("Last Months Champion is No Champ with 0"));
  EXPECT_TRUE(ShowsRow(screen, 10, "   1.  PLAYER 1 ")) << screen.RowText(10);
  EXPECT_TRUE(ShowsRow(screen, 21, "  12.  PLAYER 12 ")) << screen.RowText(21);
  // Column 2 lies in the padding before the number and column 8 within the name, so the two parts
  // of a row differ in colour.
  EXPECT_EQ(screen.CellFg(10, 2), 15);
  EXPECT_EQ(screen.CellFg(10, 8), 14);
  EXPECT_FALSE(screen.Contains("PLAYER 13"));
  door.Send("A");
  ASSERT_TRUE(door.WaitFor(Sample(dir, 61)));
  EXPECT_FALSE(door.Screen().Contains("Press Any Key"));

  // Any other key shows the next page from row 10, then the closing prompt.
  door.Send("1");
  ASSERT_TRUE(door.WaitFor("More?"));
  door.Send("x");
  ASSERT_TRUE(door.WaitFor("* Press Any Key to continue *"));
  EXPECT_TRUE(ShowsRow(door.Screen(), 10, "  13.  PLAYER 13 ")) << door.Screen().RowText(10);
  // The caller signed in as the 14th player, with no points yet.
  EXPECT_TRUE(ShowsRow(door.Screen(), 11, "  14.  ANN SYSOP ")) << door.Screen().RowText(11);
  // PLAYER 3 stood on this row on the first page, so a blank row shows that the old page was
  // cleared.
  EXPECT_EQ(door.Screen().RowText(12).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(door.Screen().Find("* Press Any Key to continue *"), std::make_pair(23, 25));
  door.Send(" ");
  ASSERT_TRUE(door.WaitFor(Sample(dir, 61)));
  door.Send(keys::kF10);
  EXPECT_TRUE(door.ExitsCleanly());
}

TEST_F(StandingsTest, PastMonthsListAnArchiveAndIgnoreAMonthWithoutOne) {
  // The extension is the month's number: 2 is February, opened with B in the month menu.
  dir.Write("PIP-RUSH.2", PlayersOf(2, "FEBRUARY"));
  DoorProcess door(DoorIn(dir, {"LOCAL"}));
  ToScoresMenu(door);
  door.Send("2");
  const std::string monthMenu = Sample(dir, 68);
  ASSERT_TRUE(door.WaitFor(monthMenu));
  door.Send("C");  // no archive for March: the menu stays
  // Sent without a wait, since C changes nothing to wait for; the February list appears only if
  // the month menu is still taking keys.
  door.Send("B");
  ASSERT_TRUE(door.WaitFor("Press any key to continue..."));
  const TerminalScreen& screen = door.Screen();
  EXPECT_EQ(screen.Find("February"), std::make_pair(1, 50));
  EXPECT_TRUE(ShowsRow(screen, 10, "  1.  FEBRUARY 1 ")) << screen.RowText(10);
  EXPECT_TRUE(ShowsRow(screen, 11, "  2.  FEBRUARY 2 ")) << screen.RowText(11);
  EXPECT_EQ(screen.Find("Press any key to continue..."), std::make_pair(21, 26));
  door.Send(" ");
  ASSERT_TRUE(door.WaitFor(monthMenu));
  door.Send("Q");
  ASSERT_TRUE(door.WaitFor(Sample(dir, 61)));
  door.Send(keys::kF10);
  EXPECT_TRUE(door.ExitsCleanly());
}

}  // namespace
}  // namespace pr::e2e
