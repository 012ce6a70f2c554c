// The rules of one hand, on the hand's state and the dice faces.
#pragma once

#include <cstdint>

#include "door/door.h"

namespace pr {

enum class ToggleResult { kNothing, kGivenBack, kPicked, kThrowComplete, kAllShut };

// What a pick did and the points it scored: 100 a pip of the throw when the pick completes
// the throw or shuts the box, else none.
struct PickOutcome {
  ToggleResult result = ToggleResult::kNothing;
  int32_t points = 0;
};

// How a hand ended: a shut box scores its bonus.
struct HandOutcome {
  bool boxShut = false;
  int32_t bonus = 0;
};

// A fresh hand; the dice keep their last faces.
void ResetHand(HandState& hand);
bool MayThrow(const HandState& hand);
// REQUIRES: MayThrow(hand). Faces 1..6.
void ApplyThrow(HandState& hand, int die1, int die2);
// A double may be taken as it is or thrown again.
void TakeThrow(HandState& hand);
void ThrowAgain(HandState& hand);
bool IsBust(const HandState& hand);
PickOutcome ToggleTile(HandState& hand, int n);
// The end-of-hand scoring; sets boxShut when all tiles are shut.
HandOutcome FinishHand(HandState& hand);

// Adds to both running totals; one that would leave the 32-bit range is error 6 and neither
// changes.
void AddPoints(Visit& visit, int32_t points);

}  // namespace pr
