/*
 * Keeps the state of one hand: which tiles are open, how much of the throw is picked, and whether
 * a throw or a pick is due. ResetHand starts it, ApplyThrow lets picking begin, ToggleTile moves
 * tiles between open and picked until they add up to the throw, and FinishHand grants the bonus
 * once no tile is open. openSum and pickedSum change together with the tile flags, so the tests
 * for bust and completion need no walk over the tiles.
 */
#include "game/rules.h"

#include <limits>

#include "platform/errors.h"

namespace pr {

namespace {

constexpr int32_t kPointsPerPip = 100;
constexpr int32_t kShutBoxBonus = 500;

void ClearPicks(HandState& hand) { hand.tilePicked.fill(false); }

// The picks of the throw are scored: they stay shut.
PickOutcome ScoreThrow(HandState& hand, ToggleResult result) {
  ClearPicks(hand);
  return PickOutcome{.result = result, .points = kPointsPerPip * hand.rollTotal};
}

}  // namespace

void ResetHand(HandState& hand) {
  hand.tileOpen.fill(true);
  // Tiles are indexed by their own numbers 1 to 9, so entry 0 stays shut; openSum below is 1 + 2 +
  // ... + 9 = 45.
  hand.tileOpen[0] = false;
  ClearPicks(hand);
  hand.openSum = 45;
  hand.pickedSum = 0;
  hand.rollTotal = 0;
  hand.mayRoll = true;
  hand.mayPick = false;
  hand.boxShut = false;
  hand.endedByBust = false;
  hand.cursorTile = 1;
}

bool MayThrow(const HandState& hand) { return hand.mayRoll; }

void ApplyThrow(HandState& hand, int die1, int die2) {
  hand.die1 = static_cast<int16_t>(die1);
  hand.die2 = static_cast<int16_t>(die2);
  hand.rollTotal = static_cast<int16_t>(die1 + die2);
  hand.mayRoll = false;
  hand.mayPick = true;
}

void TakeThrow(HandState& hand) {
  hand.mayRoll = false;
  hand.mayPick = true;
}

void ThrowAgain(HandState& hand) {
  hand.mayRoll = true;
  hand.mayPick = false;
}

// With only 3 and 4 open, 7 is less than a throw of 8.
bool IsBust(const HandState& hand) { return hand.openSum < hand.rollTotal; }

PickOutcome ToggleTile(HandState& hand, int n) {
  if (n < 1 || n > 9 || !hand.mayPick || hand.mayRoll) return {};
  if (hand.tilePicked[n]) {
    hand.tileOpen[n] = true;
    hand.tilePicked[n] = false;
    hand.pickedSum -= n;
    hand.openSum += n;
    return PickOutcome{.result = ToggleResult::kGivenBack};
  }
  // For a throw of 8 with 5 picked, 3 is accepted but 4 refused, as 5 + 4 passes 8.
  if (!hand.tileOpen[n] || n > hand.rollTotal || hand.pickedSum + n > hand.rollTotal) return {};
  hand.tileOpen[n] = false;
  hand.tilePicked[n] = true;
  hand.pickedSum += n;
  hand.openSum -= n;
  if (hand.openSum == 0) return ScoreThrow(hand, ToggleResult::kAllShut);
  if (hand.pickedSum == hand.rollTotal) {
    hand.mayPick = false;
    hand.mayRoll = true;
    hand.pickedSum = 0;
    return ScoreThrow(hand, ToggleResult::kThrowComplete);
  }
  return PickOutcome{.result = ToggleResult::kPicked};
}

HandOutcome FinishHand(HandState& hand) {
  if (hand.openSum != 0) return {};
  hand.boxShut = true;
  return HandOutcome{.boxShut = true, .bonus = kShutBoxBonus};
}

void AddPoints(Visit& visit, int32_t points) {
  // A stored total may hold more (the data editor allows it); play adds within int32 only.
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (visit.todayScore + points > kMax || visit.monthScore + points > kMax)
    throw DoorError(kErrOverflow, "running total out of range");
  visit.todayScore += points;
  visit.monthScore += points;
}

}  // namespace pr
