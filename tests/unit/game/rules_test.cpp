#include "game/rules.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game_fixture.h"
#include "platform/errors.h"

namespace pr {
namespace {

using R = ToggleResult;

struct ThrowCase {
  const char* name;
  std::vector<int> open;  // empty: a fresh hand
  int die1, die2;
  std::vector<std::pair<int, ToggleResult>> picks;
  int openSum, pickedSum;
  int32_t throwPoints;  // added by the picks
  bool mayRoll;         // after the picks
  bool bust;            // after the throw
  bool shut;            // FinishHand
};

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

class ThrowTableTest : public GameFixture, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ThrowTableTest, PicksScoreAndEndAsTheRulesSay) {
  const ThrowCase& c = GetParam();
  if (!c.open.empty()) {
    door.hand.tileOpen.fill(false);
    door.hand.openSum = 0;
    for (int n : c.open) {
      door.hand.tileOpen[n] = true;
      door.hand.openSum = static_cast<int16_t>(door.hand.openSum + n);
    }
  }
  door.visit.todayScore = 1000;
  door.visit.monthScore = 20000;
  world.random.ScriptFaces(c.die1, c.die2);

  ASSERT_TRUE(ThrowDice(door));
  EXPECT_EQ(door.hand.rollTotal, c.die1 + c.die2);
  EXPECT_FALSE(door.hand.mayRoll);
  EXPECT_TRUE(door.hand.mayPick);
  EXPECT_EQ(IsBust(door), c.bust);
  for (auto [tile, result] : c.picks) {
    EXPECT_EQ(ToggleTile(door, tile), result) << "tile " << tile;
  }
  const HandState& hand = door.hand;
  EXPECT_EQ(hand.openSum, c.openSum);
  EXPECT_EQ(hand.pickedSum, c.pickedSum);
  EXPECT_EQ(hand.mayRoll, c.mayRoll);
  EXPECT_NE(hand.mayRoll && hand.mayPick, true);
  int openSum = 0;
  for (int n = 1; n <= 9; ++n) {
    if (hand.tileOpen[n]) openSum += n;
    if (c.throwPoints > 0) {
      EXPECT_FALSE(hand.tilePicked[n]) << "scored picks stay shut";
    }
  }
  EXPECT_EQ(openSum, hand.openSum);
  EXPECT_EQ(door.visit.todayScore, 1000 + c.throwPoints);
  EXPECT_EQ(door.visit.monthScore, 20000 + c.throwPoints);

  EXPECT_EQ(FinishHand(door), c.shut);
  EXPECT_EQ(door.hand.boxShut, c.shut);
  const int bonus = c.shut ? 500 : 0;
  EXPECT_EQ(door.visit.todayScore, 1000 + c.throwPoints + bonus);
  EXPECT_EQ(door.visit.monthScore, 20000 + c.throwPoints + bonus);
  EXPECT_EQ(door.visit.record.wins, c.shut ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, ThrowTableTest, ::testing::ValuesIn(kThrowCases),
                         [](const auto& info) { return std::string(info.param.name); });

using RulesTest = GameFixture;

TEST_F(RulesTest, FreshHandKeepsTheLastFacesAndReseedsFromTheTimeOfDay) {
  world.random.ScriptFaces(2, 6);
  ASSERT_TRUE(ThrowDice(door));
  ToggleTile(door, 8);
  world.clock.SetSecond(51234.75);
  ResetHand(door);

  const HandState& hand = door.hand;
  EXPECT_EQ(world.random.reseeds_.back(), 51234.75);
  EXPECT_EQ(hand.die1, 2);
  EXPECT_EQ(hand.die2, 6);
  EXPECT_EQ(hand.openSum, 45);
  EXPECT_EQ(hand.pickedSum, 0);
  EXPECT_EQ(hand.rollTotal, 0);
  EXPECT_TRUE(hand.mayRoll);
  EXPECT_FALSE(hand.mayPick);
  EXPECT_EQ(hand.cursorTile, 1);
  for (int n = 1; n <= 9; ++n) {
    EXPECT_TRUE(hand.tileOpen[n]);
    EXPECT_FALSE(hand.tilePicked[n]);
  }
}

TEST_F(RulesTest, FaceIsTheFloorOfSixTimesTheValuePlusOne) {
  EXPECT_EQ(FaceOf(0.0), 1);
  EXPECT_EQ(FaceOf(1.0 / 6 - 1e-9), 1);
  EXPECT_EQ(FaceOf(1.0 / 6), 2);
  EXPECT_EQ(FaceOf(0.5), 4);
  EXPECT_EQ(FaceOf(0.999999), 6);
}

TEST_F(RulesTest, ThrowDrawsThreeValuesPerDieAndTheThirdIsTheFace) {
  // Die 1 shows 1, 2, then 6; die 2 shows 4, 3, then 2.
  world.random.Script({0.0, 0.2, 0.99, 0.5, 0.4, 0.17});
  ASSERT_TRUE(ThrowDice(door));
  EXPECT_EQ(world.random.draws_, 6);
  EXPECT_EQ(door.hand.die1, 6);
  EXPECT_EQ(door.hand.die2, 2);
  EXPECT_EQ(door.hand.rollTotal, 8);
}

TEST_F(RulesTest, ThrowWhenNoneIsDueDrawsNothing) {
  world.random.ScriptFaces(3, 4);
  ASSERT_TRUE(ThrowDice(door));
  const int draws = world.random.draws_;
  world.random.ScriptFaces(6, 6);

  EXPECT_FALSE(ThrowDice(door));
  EXPECT_EQ(world.random.draws_, draws);
  EXPECT_EQ(door.hand.die1, 3);
  EXPECT_EQ(door.hand.die2, 4);
  EXPECT_EQ(door.hand.rollTotal, 7);
}

TEST_F(RulesTest, PicksOutsideAThrowDoNothing) {
  EXPECT_EQ(ToggleTile(door, 1), ToggleResult::kNothing);
  world.random.ScriptFaces(1, 2);
  ThrowDice(door);
  ASSERT_EQ(ToggleTile(door, 3), ToggleResult::kThrowComplete);
  EXPECT_EQ(ToggleTile(door, 1), ToggleResult::kNothing);
  EXPECT_EQ(ToggleTile(door, 3), ToggleResult::kNothing) << "a scored tile cannot be given back";
  EXPECT_EQ(door.hand.openSum, 42);
}

TEST_F(RulesTest, DoublesAtOpenSumThreeMayBeThrownAgainOrTakenAsABust) {
  OnlyOpen({1, 2});
  world.random.ScriptFaces(2, 2);
  ASSERT_TRUE(ThrowDice(door));
  ASSERT_EQ(door.hand.die1, door.hand.die2);
  ThrowAgain(door);
  EXPECT_TRUE(door.hand.mayRoll);
  EXPECT_FALSE(door.hand.mayPick);
  EXPECT_EQ(ToggleTile(door, 1), ToggleResult::kNothing);

  world.random.ScriptFaces(2, 2);
  ASSERT_TRUE(ThrowDice(door)) << "a discarded double leaves the next throw due";
  TakeThrow(door);
  EXPECT_FALSE(door.hand.mayRoll);
  EXPECT_TRUE(door.hand.mayPick);
  EXPECT_TRUE(IsBust(door));
  EXPECT_FALSE(FinishHand(door));
  EXPECT_EQ(door.visit.todayScore, 0);
  EXPECT_EQ(door.visit.monthScore, 0);
  EXPECT_EQ(door.visit.record.wins, 0);
}

TEST_F(RulesTest, PointsPastTheInt32RangeAreOverflow) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    int32_t today, month;
    bool shutBox;  // score the box bonus instead of a throw
  };
  const Case cases[] = {{"ThrowOnDay", kMax - 699, 0, false},
                        {"ThrowOnMonth", 0, kMax - 699, false},
                        {"Bonus", 0, kMax - 499, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetHand(door);
    door.visit.todayScore = c.today;
    door.visit.monthScore = c.month;
    try {
      if (c.shutBox) {
        OnlyOpen({});
        FinishHand(door);
      } else {
        world.random.ScriptFaces(3, 4);
        ASSERT_TRUE(ThrowDice(door));
        ToggleTile(door, 7);
      }
      ADD_FAILURE() << "no overflow";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.Number(), kErrOverflow);
    }
    EXPECT_EQ(door.visit.todayScore, c.today);
    EXPECT_EQ(door.visit.monthScore, c.month);
  }
  door.visit.todayScore = kMax - 700;
  door.visit.monthScore = kMax - 700;
  world.random.ScriptFaces(3, 4);
  ResetHand(door);
  ASSERT_TRUE(ThrowDice(door));
  EXPECT_EQ(ToggleTile(door, 7), ToggleResult::kThrowComplete);
  EXPECT_EQ(door.visit.monthScore, kMax);
}

TEST_F(RulesTest, PerfectHandScoresExactlyFiveThousand) {
  struct Throw {
    int die1, die2;
    std::vector<int> picks;
  };
  const Throw throws[] = {{4, 5, {9}}, {3, 5, {8}}, {3, 4, {7}}, {2, 4, {6}},
                          {1, 4, {5}}, {1, 3, {4}}, {1, 2, {3}}, {1, 2, {2, 1}}};
  for (const Throw& t : throws) {
    world.random.ScriptFaces(t.die1, t.die2);
    ASSERT_TRUE(ThrowDice(door));
    ASSERT_FALSE(IsBust(door));
    for (int n : t.picks) ToggleTile(door, n);
  }
  EXPECT_EQ(door.hand.openSum, 0);
  EXPECT_TRUE(FinishHand(door));
  EXPECT_EQ(door.visit.todayScore, 5000);
  EXPECT_EQ(door.visit.monthScore, 5000);
  EXPECT_EQ(door.visit.record.wins, 1);
}

}  // namespace
}  // namespace pr
