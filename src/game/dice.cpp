/*
 * Turns generator values into die faces, drawing all of die 1's frames before die 2's.
 */
#include "game/dice.h"

#include <cmath>

namespace pr {

namespace {

DieFrames RollDie(Random& random) {
  DieFrames frames{};
  for (int& face : frames) face = FaceOf(random.Next());
  return frames;
}

}  // namespace

// The value must be at least 0 and below 1: 0.5 gives 3 + 1 = 4.
int FaceOf(double value) { return static_cast<int>(std::floor(value * 6)) + 1; }

ThrowFrames RollDice(Random& random) {
  ThrowFrames frames;
  frames.die1 = RollDie(random);
  frames.die2 = RollDie(random);
  return frames;
}

}  // namespace pr
