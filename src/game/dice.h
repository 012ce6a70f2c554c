// The dice of a throw: the generator's draws and the frames they show.
#pragma once

#include <array>

#include "platform/random.h"

namespace pr {

inline constexpr int kFramesPerDie = 3;

// One die's frames in the order they are shown; the last is the face it lands on.
using DieFrames = std::array<int, kFramesPerDie>;

struct ThrowFrames {
  DieFrames die1;
  DieFrames die2;
};

// The face a generator value gives: INT(value * 6) + 1.
int FaceOf(double value);
// Takes die 1's three draws, then die 2's.
ThrowFrames RollDice(Random& random);

}  // namespace pr
