/*
 * Checks how random values become die faces, first for single values at the edges of a face, then
 * for whole throws fed from a scripted source.
 */
#include "game/dice.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace pr {
namespace {

// Just below 1/6 the product stays under 1 and gives face 1; 1/6 itself gives 2.
TEST(DiceTest, FaceIsTheFloorOfSixTimesTheValuePlusOne) {
  EXPECT_EQ(FaceOf(0.0), 1);
  EXPECT_EQ(FaceOf(1.0 / 6 - 1e-9), 1);
  EXPECT_EQ(FaceOf(1.0 / 6), 2);
  EXPECT_EQ(FaceOf(0.5), 4);
  EXPECT_EQ(FaceOf(0.999999), 6);
}

TEST(DiceTest, ThrowDrawsThreeValuesPerDieDieOneFirstAndTheThirdIsTheFace) {
  test::FakeRandom random;
  // Die 1 shows 1, 2, then 6; die 2 shows 4, 3, then 2.
  random.Script({0.0, 0.2, 0.99, 0.5, 0.4, 0.17, 0.8});
  const ThrowFrames frames = RollDice(random);
  // Seven values are scripted, so the last, 0.8, must stay unused.
  EXPECT_EQ(random.draws_, 6);
  EXPECT_EQ(frames.die1, (DieFrames{1, 2, 6}));
  EXPECT_EQ(frames.die2, (DieFrames{4, 3, 2}));
  EXPECT_EQ(random.reseeds_.size(), 0u);
}

TEST(DiceTest, ScriptedFacesAreWhereTheDiceLand) {
  test::FakeRandom random;
  for (int die1 = 1; die1 <= 6; ++die1) {
    // A sum of 7 never gives equal faces, so swapped dice would show.
    random.ScriptFaces(die1, 7 - die1);
    const ThrowFrames frames = RollDice(random);
    EXPECT_EQ(frames.die1.back(), die1);
    EXPECT_EQ(frames.die2.back(), 7 - die1);
  }
}

}  // namespace
}  // namespace pr
