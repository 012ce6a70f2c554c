/*
 * Follows the rules of a hand through plain state, with no screen or keys involved. A hand is
 * reset, takes a throw with ApplyThrow, has tiles toggled against that throw, and is closed by
 * FinishHand; the table-driven test takes its cases through that order. Points come back as return
 * values of ToggleTile and FinishHand, and the caller adds them to a Visit with AddPoints. The
 * sums and flags in HandState are stored apart from the tiles, so the tests check that both still
 * agree.
 */
#include "game/rules.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace pr {
namespace {

using R = ToggleResult;

HandState FreshHand() {
  HandState hand;
  ResetHand(hand);
  return hand;
}

// A hand with only the given tiles open, awaiting a throw.
HandState OnlyOpen(std::initializer_list<int> tiles) {
  HandState hand = FreshHand();
  hand.tileOpen.fill(false);
  // The sum is stored apart from the tiles, so whoever changes tileOpen by hand must bring openSum
  // along; {1, 2} gives 3.
  hand.openSum = 0;
  for (int n : tiles) {
    hand.tileOpen[n] = true;
    hand.openSum = static_cast<int16_t>(hand.openSum + n);
  }
  return hand;
}

// Points are paid when a throw is used up, whether or not tiles remain. A pick that leaves part of
// the throw open, or is given back, pays 0.
bool Scores(ToggleResult result) { return result == R::kThrowComplete || result == R::kAllShut; }

// One throw on one hand, with the picks made against it and the state expected afterwards.
struct ThrowCase {
  const char* name;
  std::vector<int> open;  // empty: a fresh hand
  int die1, die2;
  std::vector<std::pair<int, ToggleResult>> picks;
  // Expected after the picks and before FinishHand. A pick moves its number from openSum to
  // pickedSum at once: with 1 and 5 open, picking 1 leaves 5 and 1. A completed throw puts
  // pickedSum back to 0, but the one that shuts the last tile leaves it standing, at 9 in
  // FourFiveFinish.
  int openSum, pickedSum;
  int32_t throwPoints;  // scored by the picks
  bool mayRoll;         // after the picks
  bool bust;            // after the throw
  bool shut;            // FinishHand
};

// In the nine case 5 is picked, 4 would make 9 against a throw of 7 and is refused, and 2
// completes the seven, leaving 45 - 7 = 38. A bust goes by the sum, not by the possible picks:
// with 1 and 5 open a throw of 4 cannot be made, yet 4 is not above 6; a throw of 11 is above 1 +
// 2.
const ThrowCase kThrowCases[] = {
    {"SevenByOneTile", {}, 3, 4, {{7, R::kThrowComplete}}, 38, 0, 700, true, false, false},
    {"SevenByTwoTiles", {}, 3, 4, {{3, R::kPicked}, {4, R::kThrowComplete}}, 38, 0, 700, true,
     false, false},
    {"SevenByThreeTiles", {}, 3, 4,
     {{1, R::kPicked}, {2, R::kPicked}, {4, R::kThrowComplete}}, 38, 0, 700, true, false, false},
    {"NineRefusedThenTwoCompletes", {}, 3, 4,
     {{5, R::kPicked}, {4, R::kNothing}, {2, R::kThrowComplete}}, 38, 0, 700, true, false, false},
    {"TileAboveThrowRefused", {}, 3, 4, {{8, R::kNothing}}, 45, 0, 0, false, false, false},
    {"GiveBackRestoresSums", {}, 3, 4, {{5, R::kPicked}, {5, R::kGivenBack}}, 45, 0, 0, false,
     false, false},
    {"GivenBackTileMayBePickedAgain", {}, 3, 4,
     {{5, R::kPicked}, {5, R::kGivenBack}, {6, R::kPicked}, {1, R::kThrowComplete}}, 38, 0, 700,
     true, false, false},
    {"OneAndFiveAgainstFourNoBustNoWay", {1, 5}, 1, 3,
     {{5, R::kNothing}, {1, R::kPicked}, {3, R::kNothing}}, 5, 1, 0, false, false, false},
    {"ShutTileRefused", {1, 2, 3}, 1, 4, {{4, R::kNothing}, {2, R::kPicked}}, 4, 2, 0, false,
     false, false},
    {"FourFiveFinish", {4, 5}, 4, 5, {{4, R::kPicked}, {5, R::kAllShut}}, 0, 9, 900, false,
     false, true},
    {"ThrowAboveOpenTilesIsBust", {1, 2}, 6, 5, {}, 3, 0, 0, false, true, false},
};

class ThrowTableTest : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(ThrowTableTest, PicksScoreAndEndAsTheRulesSay) {
  const ThrowCase& c = GetParam();
  HandState hand = FreshHand();
  // An empty list means the fresh hand with all nine tiles, so the table cannot describe a hand
  // with none open.
  if (!c.open.empty()) {
    hand.tileOpen.fill(false);
    hand.openSum = 0;
    for (int n : c.open) {
      hand.tileOpen[n] = true;
      hand.openSum = static_cast<int16_t>(hand.openSum + n);
    }
  }

  ASSERT_TRUE(MayThrow(hand));
  ApplyThrow(hand, c.die1, c.die2);
  EXPECT_EQ(hand.die1, c.die1);
  EXPECT_EQ(hand.die2, c.die2);
  EXPECT_EQ(hand.rollTotal, c.die1 + c.die2);
  EXPECT_FALSE(hand.mayRoll);
  EXPECT_TRUE(hand.mayPick);
  // Asked before the picks, because they lower openSum while rollTotal stays: after 4 and 5 are
  // shut a nine would face a sum of 0.
  EXPECT_EQ(IsBust(hand), c.bust);
  int32_t points = 0;
  for (auto [tile, result] : c.picks) {
    const PickOutcome pick = ToggleTile(hand, tile);
    EXPECT_EQ(pick.result, result) << "tile " << tile;
    // The pick that completes the throw earns 100 for each pip of the whole throw: 3 and then 4
    // against a seven earn 0 and 700.
    EXPECT_EQ(pick.points, Scores(result) ? 100 * (c.die1 + c.die2) : 0) << "tile " << tile;
    points += pick.points;
  }
  EXPECT_EQ(points, c.throwPoints);
  EXPECT_EQ(hand.openSum, c.openSum);
  EXPECT_EQ(hand.pickedSum, c.pickedSum);
  EXPECT_EQ(hand.mayRoll, c.mayRoll);
  // A hand waits for a throw or for picks, not for both at once; both flags may be false.
  EXPECT_NE(hand.mayRoll && hand.mayPick, true);
  // Adds the open tiles up again, so a stored openSum that has drifted from tileOpen is noticed.
  int openSum = 0;
  for (int n = 1; n <= 9; ++n) {
    if (hand.tileOpen[n]) openSum += n;
    if (c.throwPoints > 0) {
      EXPECT_FALSE(hand.tilePicked[n]) << "scored picks stay shut";
    }
  }
  EXPECT_EQ(openSum, hand.openSum);

  // Runs for unfinished hands too: without a shut box the outcome is no bonus, and the hand's own
  // boxShut must agree with the returned one.
  const HandOutcome end = FinishHand(hand);
  EXPECT_EQ(end.boxShut, c.shut);
  EXPECT_EQ(end.bonus, c.shut ? 500 : 0);
  EXPECT_EQ(hand.boxShut, c.shut);
}

// The case name becomes part of the test name, so it must be unique and hold nothing but letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, ThrowTableTest, ::testing::ValuesIn(kThrowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RulesTest, FreshHandKeepsTheLastFaces) {
  HandState hand = FreshHand();
  ApplyThrow(hand, 2, 6);
  // 8 completes the throw of 2 and 6, so the sums, tiles and flags have left their starting values
  // before the reset.
  ToggleTile(hand, 8);
  hand.cursorTile = 5;
  hand.boxShut = true;
  hand.endedByBust = true;
  ResetHand(hand);

  // The faces outlive the reset while rollTotal goes back to 0, so old dice do not count as a
  // throw to pick against.
  EXPECT_EQ(hand.die1, 2);
  EXPECT_EQ(hand.die2, 6);
  EXPECT_EQ(hand.openSum, 45);
  EXPECT_EQ(hand.pickedSum, 0);
  EXPECT_EQ(hand.rollTotal, 0);
  EXPECT_TRUE(hand.mayRoll);
  EXPECT_FALSE(hand.mayPick);
  EXPECT_FALSE(hand.boxShut);
  EXPECT_FALSE(hand.endedByBust);
  EXPECT_EQ(hand.cursorTile, 1);
  for (int n = 1; n <= 9; ++n) {
    EXPECT_TRUE(hand.tileOpen[n]);
    EXPECT_FALSE(hand.tilePicked[n]);
  }
}

TEST(RulesTest, NoThrowIsDueUntilTheThrowIsPicked) {
  HandState hand = FreshHand();
  ApplyThrow(hand, 3, 4);
  EXPECT_FALSE(MayThrow(hand));
  // 5 of the 7 are used and 2 are still due, so the dice stay locked until the next pick.
  ToggleTile(hand, 5);
  EXPECT_FALSE(MayThrow(hand)) << "a pending pick";
  ToggleTile(hand, 2);
  EXPECT_TRUE(MayThrow(hand)) << "the throw is complete";
}

TEST(RulesTest, PicksOutsideAThrowDoNothing) {
  HandState hand = FreshHand();
  // No throw has been made yet, so even an open tile is refused.
  EXPECT_EQ(ToggleTile(hand, 1).result, R::kNothing);
  ApplyThrow(hand, 1, 2);
  // 0 and 10 are the nearest numbers outside the tiles 1 to 9.
  for (int n : {0, 10}) EXPECT_EQ(ToggleTile(hand, n).result, R::kNothing) << "tile " << n;
  ASSERT_EQ(ToggleTile(hand, 3).result, R::kThrowComplete);
  // Tile 1 is still open, but the throw of three is used up and the next one has not been made.
  EXPECT_EQ(ToggleTile(hand, 1).result, R::kNothing);
  EXPECT_EQ(ToggleTile(hand, 3).result, R::kNothing) << "a scored tile cannot be given back";
  EXPECT_EQ(hand.openSum, 42);
}

TEST(RulesTest, DoublesAtOpenSumThreeMayBeThrownAgainOrTakenAsABust) {
  HandState hand = OnlyOpen({1, 2});
  ApplyThrow(hand, 2, 2);
  // The double of 4 is above the 3 still open. Throwing again drops it and puts the hand back to
  // awaiting a throw, so picks are refused.
  ThrowAgain(hand);
  EXPECT_TRUE(hand.mayRoll);
  EXPECT_FALSE(hand.mayPick);
  const PickOutcome refused = ToggleTile(hand, 1);
  EXPECT_EQ(refused.result, R::kNothing);
  EXPECT_EQ(refused.points, 0);

  ASSERT_TRUE(MayThrow(hand)) << "a discarded double leaves the next throw due";
  ApplyThrow(hand, 2, 2);
  // Keeping the double instead leaves the hand in picking state, and 4 against 3 is then a bust
  // that ends without a bonus.
  TakeThrow(hand);
  EXPECT_FALSE(hand.mayRoll);
  EXPECT_TRUE(hand.mayPick);
  EXPECT_TRUE(IsBust(hand));
  const HandOutcome end = FinishHand(hand);
  EXPECT_FALSE(end.boxShut);
  EXPECT_EQ(end.bonus, 0);
}

TEST(RulesTest, PerfectHandScoresExactlyFiveThousand) {
  struct Throw {
    int die1, die2;
    std::vector<int> picks;
  };
  // The throws are 9, 8, 7, 6, 5, 4, 3 and 3, which add up to 45 and earn 4500; the bonus of 500
  // makes 5000. The last 3 is made from 2 and 1, since tile 3 is already shut.
  const Throw throws[] = {{4, 5, {9}}, {3, 5, {8}}, {3, 4, {7}}, {2, 4, {6}},
                          {1, 4, {5}}, {1, 3, {4}}, {1, 2, {3}}, {1, 2, {2, 1}}};
  HandState hand = FreshHand();
  Visit visit;
  for (const Throw& t : throws) {
    ASSERT_TRUE(MayThrow(hand));
    ApplyThrow(hand, t.die1, t.die2);
    ASSERT_FALSE(IsBust(hand));
    for (int n : t.picks) AddPoints(visit, ToggleTile(hand, n).points);
  }
  EXPECT_EQ(hand.openSum, 0);
  const HandOutcome end = FinishHand(hand);
  ASSERT_TRUE(end.boxShut);
  AddPoints(visit, end.bonus);
  EXPECT_EQ(visit.todayScore, 5000);
  EXPECT_EQ(visit.monthScore, 5000);
}

// Both totals take the same points from different starting values, and adding 0 changes neither.
TEST(RunningTotalsTest, BothGrowTogether) {
  Visit visit;
  visit.todayScore = 1000;
  visit.monthScore = 20000;
  AddPoints(visit, 700);
  AddPoints(visit, 0);
  AddPoints(visit, 500);
  EXPECT_EQ(visit.todayScore, 2200);
  EXPECT_EQ(visit.monthScore, 21200);
}

TEST(RunningTotalsTest, PointsPastTheInt32RangeAreOverflow) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    int64_t today, month;
    int32_t points;
  };
  // A stored total may already lie past the range (the data editor allows it).
  constexpr int64_t kHuge = int64_t{1} << 40;
  // 699 below the limit plus 700 is one past it, and so is 499 below plus 500. The stored totals
  // of 2 to the power 40 are past the range before anything is added.
  const Case cases[] = {{"ThrowOnDay", kMax - 699, 0, 700},
                        {"ThrowOnMonth", 0, kMax - 699, 700},
                        {"Bonus", 0, kMax - 499, 500},
                        {"StoredDayPastTheRange", kHuge, 0, 100},
                        {"StoredMonthPastTheRange", 0, kHuge, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Visit visit;
    visit.todayScore = c.today;
    visit.monthScore = c.month;
    try {
      AddPoints(visit, c.points);
      ADD_FAILURE() << "no overflow";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.Number(), kErrOverflow);
    }
    // Neither total may move on overflow. In ThrowOnMonth the day's sum would fit, yet it must
    // stay 0, so both sums have to be checked before either is stored.
    EXPECT_EQ(visit.todayScore, c.today);
    EXPECT_EQ(visit.monthScore, c.month);
  }
  // The edge that is still allowed: 700 below the limit plus 700 lands exactly on it.
  Visit visit;
  visit.todayScore = kMax - 700;
  visit.monthScore = kMax - 700;
  AddPoints(visit, 700);
  EXPECT_EQ(visit.todayScore, kMax);
  EXPECT_EQ(visit.monthScore, kMax);
}

}  // namespace
}  // namespace pr
