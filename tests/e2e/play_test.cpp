// A local player plays a hand with the real keys, quits, and comes back on the same date.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "standings/player_file.h"

namespace pr::e2e {
namespace {

std::string WithCommas(int value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

class PlayTest : public testing::Test {
 protected:
  PlayTest() {
    auto config = StandardConfig();
    config[11] = "1";  // one hand a day
    config[12] = "0";  // no extra days
    dir.WriteConfig(config);
    RemoveTitlePictures(dir);
  }

  testing::AssertionResult CursorOn(DoorProcess& door, int tile, int left) {
    return door.WaitFor(
        [=](const TerminalScreen& s) {
          return TileColour(s, tile) == 12 && (left == tile || TileColour(s, left) == 15);
        },
        "the cursor on tile " + std::to_string(tile) + ", tile " + std::to_string(left) +
            " plain");
  }

  // Moves the cursor right (number order) from one tile to another and picks it.
  void Pick(DoorProcess& door, int& cursor, int tile) {
    std::string moves((tile - cursor + 9) % 9, '6');
    door.Send(moves);
    ASSERT_TRUE(CursorOn(door, tile, tile));
    door.Send("5");
    ASSERT_TRUE(door.WaitFor([=](const TerminalScreen& s) { return TileColour(s, tile) == 8; },
                             "tile " + std::to_string(tile) + " picked"));
    cursor = tile;
  }

  // Starts the game from the opening menu: a fresh board, the cursor on tile 1.
  void OpenFreshBoard(DoorProcess& door) {
    ASSERT_TRUE(WaitForOpeningMenu(door, dir));
    door.Send("1");
    ASSERT_TRUE(door.WaitFor(
        [](const TerminalScreen& s) {
          for (int tile = 2; tile <= 9; ++tile)
            if (TileColour(s, tile) != 15) return false;
          return TileColour(s, 1) == 12;
        },
        "a fresh board with the cursor on tile 1"));
  }

  // Throws the dice (going on past doubles) and picks tiles that add up to the throw, from
  // the cursor on tile 1; total is the throw's. Waits for the points on both score lines.
  void ThrowAndPick(DoorProcess& door, int& total) {
    door.Send(" ");
    ASSERT_TRUE(door.WaitFor(
        [](const TerminalScreen& s) {
          return DieFace(s, 1) >= 1 && DieFace(s, 2) >= 1 && TrimmedText(s, 5, 10, 14).empty();
        },
        "both dice thrown"));
    int die1 = DieFace(door.Screen(), 1), die2 = DieFace(door.Screen(), 2);
    ASSERT_LE(die1, 6);
    ASSERT_LE(die2, 6);
    if (die1 == die2) {
      ASSERT_TRUE(door.WaitFor(Sample(dir, 28)));
      door.Send("P");
    }
    total = die1 + die2;

    int cursor = 1;
    if (total <= 9) {
      ASSERT_NO_FATAL_FAILURE(Pick(door, cursor, total));
    } else {
      ASSERT_NO_FATAL_FAILURE(Pick(door, cursor, total - 9));
      ASSERT_NO_FATAL_FAILURE(Pick(door, cursor, 9));
    }
    std::string points = WithCommas(100 * total);
    ASSERT_TRUE(door.WaitFor(
        [&](const TerminalScreen& s) { return ScoreText(s, 21) == points && ScoreText(s, 22) == points; },
        points + " as the day's and the month's score"));
  }

  // One visit on 1 April 1996 at 14:00: a hand of one throw, then the caller ends the hand
  // and leaves; total is the throw's.
  void PlayAHandAndLeave(int& total) {
    DoorProcess door(DoorIn(dir, {"LOCAL"}));
    ASSERT_NO_FATAL_FAILURE(OpenFreshBoard(door));
    ASSERT_NO_FATAL_FAILURE(ThrowAndPick(door, total));
    door.Send("D");
    ASSERT_TRUE(door.WaitFor(Sample(dir, 50)));
    door.Send("Q");
    ASSERT_TRUE(door.WaitFor(Sample(dir, 41)));
    door.Send("N");
    EXPECT_TRUE(door.WaitFor("Closing the Synchronet Door and Returning to The Dice Den"));
    EXPECT_TRUE(door.ExitsCleanly());
    EXPECT_TRUE(ShowsTheUpdateOnce(door.Transcript()));
  }

  DoorDir dir;
};

TEST_F(PlayTest, AFreshBoardHasItsFrameAndTheCursorMovesByColumnAndNumber) {
  DoorProcess door(DoorIn(dir, {"LOCAL"}));
  ASSERT_NO_FATAL_FAILURE(OpenFreshBoard(door));
  EXPECT_EQ(door.Screen().CellChar(2, 47), U'┌');
  EXPECT_EQ(door.Screen().CellFg(2, 47), 14);

  // Up and down stay in the column, left and right step through the numbers.
  door.Send("8");
  ASSERT_TRUE(CursorOn(door, 7, 1));
  door.Send("2");
  ASSERT_TRUE(CursorOn(door, 1, 7));
  door.Send("4");
  ASSERT_TRUE(CursorOn(door, 9, 1));
  door.Send("6");
  ASSERT_TRUE(CursorOn(door, 1, 9));
}

TEST_F(PlayTest, TilesPickedForAThrowScoreItsPointsForTheDayAndTheMonth) {
  DoorProcess door(DoorIn(dir, {"LOCAL"}));
  ASSERT_NO_FATAL_FAILURE(OpenFreshBoard(door));
  int total = 0;
  ASSERT_NO_FATAL_FAILURE(ThrowAndPick(door, total));
  EXPECT_EQ(door.Screen().CellFg(21, 59), 14);
}

TEST_F(PlayTest, TheHandIsSavedWhenTheCallerLeaves) {
  int total = 0;
  ASSERT_NO_FATAL_FAILURE(PlayAHandAndLeave(total));
  auto players = dir.Players();
  ASSERT_EQ(players.size(), 1u);
  const PlayerRecord& player = players[0];
  EXPECT_EQ(RightTrim(player.name), "ANN SYSOP");
  EXPECT_EQ(player.monthlyScore, ToCurrency(100 * total));
  EXPECT_EQ(player.dailyScore[1], ToCurrency(100 * total));
  EXPECT_EQ(player.handsPlayed[1], 1);
  EXPECT_EQ(player.handsAllowed[1], 1);
  EXPECT_TRUE(player.playedDay[1]);
  EXPECT_FALSE(player.playedDay[2]);
  EXPECT_EQ(player.daysPlayed, 1);
  EXPECT_EQ(player.wins, 0);
  EXPECT_EQ(player.lastPlayed, "04-01-1996");
  auto log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "OUT: 14:05 Normal Exit");
}

// The same date, later: the day's one hand is played and no extra day may be taken.
TEST_F(PlayTest, TheSameDateLaterFindsTheDayUsedUpAndSavesNothing) {
  int total = 0;
  ASSERT_NO_FATAL_FAILURE(PlayAHandAndLeave(total));
  ASSERT_EQ(dir.LogLines().size(), 3u);
  std::string saved = dir.Read("PIP-RUSH.DAT");
  {
    DoorProcess door(DoorIn(dir, {"LOCAL"}, "1996-04-01 16:30:00"));
    ASSERT_TRUE(WaitForOpeningMenu(door, dir));
    door.Send("1");
    EXPECT_TRUE(door.WaitFor(Sample(dir, 44)));
    // The message stays 5 seconds unless a key ends the pause.
    door.Send(" ");
    EXPECT_TRUE(door.ExitsCleanly(8));
  }
  auto log = dir.LogLines();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[4], "IN: ANN SYSOP 16:30 04-01-1996 Local Color");
  EXPECT_EQ(log[5], "OUT: 16:30 Already Played Today");
  EXPECT_EQ(dir.Read("PIP-RUSH.DAT"), saved) << "nothing is saved on this visit";
}

// The data editor allows monthly scores up to the largest whole currency value: the caller
// still signs in, sees his total on the board and leaves with it as it was.
TEST_F(PlayTest, AMonthlyScorePastThe32BitRangeSignsInAndIsKept) {
  constexpr int64_t kLargestWhole = std::numeric_limits<int64_t>::max() / 10000;
  PlayerRecord record;
  record.name = "ANN SYSOP";
  record.monthlyScore = ToCurrency(kLargestWhole);
  record.lastPlayed = "03-31-1996";
  for (int d = 1; d <= 31; ++d) record.handsAllowed[d] = 1;
  dir.WritePlayerFile(EncodePlayerRecord(record));
  {
    DoorProcess door(DoorIn(dir, {"LOCAL"}));
    ASSERT_TRUE(WaitForOpeningMenu(door, dir));
    door.Send("1");
    EXPECT_TRUE(door.WaitFor(
        [](const TerminalScreen& s) { return TrimmedText(s, 22, 59, 22) == "922,337,203,685,477"; },
        "the month's score on the board"));
    door.Send("D");
    ASSERT_TRUE(door.WaitFor(Sample(dir, 50)));
    door.Send("Q");
    ASSERT_TRUE(door.WaitFor(Sample(dir, 41)));
    door.Send("N");
    EXPECT_TRUE(door.ExitsCleanly());
  }
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
  auto players = dir.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].monthlyScore, ToCurrency(kLargestWhole));
  EXPECT_EQ(dir.LogLines().back(), "OUT: 14:05 Normal Exit");
}

}  // namespace
}  // namespace pr::e2e
