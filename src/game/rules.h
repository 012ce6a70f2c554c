// The rules of one hand.
#pragma once

#include "door/door.h"

namespace pr {

enum class ToggleResult { kNothing, kGivenBack, kPicked, kThrowComplete, kAllShut };

// A fresh hand; reseeds the random generator from the time of day.
void ResetHand(Door& door);
// The face a generator value gives: INT(value * 6) + 1.
int FaceOf(double value);
// Throws when a throw is due; the draws go through AnimateThrow. Returns whether it threw.
bool ThrowDice(Door& door);
void TakeThrow(Door& door);
void ThrowAgain(Door& door);
bool IsBust(const Door& door);
ToggleResult ToggleTile(Door& door, int n);
// The end-of-hand scoring; returns whether all tiles were shut.
bool FinishHand(Door& door);

}  // namespace pr
