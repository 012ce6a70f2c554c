#include "game/rules.h"

#include <cmath>
#include <limits>

#include "game/board.h"
#include "platform/errors.h"

namespace pr {

namespace {

// Both running totals grow together; one that would leave the 32-bit range is error 6.
void AddPoints(Door& door, int32_t points) {
  Visit& visit = door.visit;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (int64_t{visit.todayScore} + points > kMax || int64_t{visit.monthScore} + points > kMax)
    throw DoorError(kErrOverflow, "running total out of range");
  visit.todayScore += points;
  visit.monthScore += points;
}

void ScoreThrow(Door& door) { AddPoints(door, 100 * door.hand.rollTotal); }

void ClearPicks(HandState& hand) { hand.tilePicked.fill(false); }

}  // namespace

void ResetHand(Door& door) {
  HandState& hand = door.hand;
  hand.tileOpen.fill(true);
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
  door.os.random.Reseed(door.os.clock.Now().secondOfDay);
}

int FaceOf(double value) {
  return static_cast<int>(std::floor(value * 6)) + 1;
}

bool ThrowDice(Door& door) {
  HandState& hand = door.hand;
  if (!hand.mayRoll) return false;
  AnimateThrow(door);
  hand.rollTotal = static_cast<int16_t>(hand.die1 + hand.die2);
  hand.mayRoll = false;
  hand.mayPick = true;
  return true;
}

void TakeThrow(Door& door) {
  door.hand.mayRoll = false;
  door.hand.mayPick = true;
}

void ThrowAgain(Door& door) {
  door.hand.mayRoll = true;
  door.hand.mayPick = false;
}

bool IsBust(const Door& door) { return door.hand.openSum < door.hand.rollTotal; }

ToggleResult ToggleTile(Door& door, int n) {
  HandState& hand = door.hand;
  if (n < 1 || n > 9 || !hand.mayPick || hand.mayRoll) return ToggleResult::kNothing;
  if (hand.tilePicked[n]) {
    hand.tileOpen[n] = true;
    hand.tilePicked[n] = false;
    hand.pickedSum -= n;
    hand.openSum += n;
    return ToggleResult::kGivenBack;
  }
  if (!hand.tileOpen[n] || n > hand.rollTotal || hand.pickedSum + n > hand.rollTotal)
    return ToggleResult::kNothing;
  hand.tileOpen[n] = false;
  hand.tilePicked[n] = true;
  hand.pickedSum += n;
  hand.openSum -= n;
  if (hand.openSum == 0) {
    ScoreThrow(door);
    ClearPicks(hand);
    return ToggleResult::kAllShut;
  }
  if (hand.pickedSum == hand.rollTotal) {
    hand.mayPick = false;
    hand.mayRoll = true;
    hand.pickedSum = 0;
    ScoreThrow(door);
    ClearPicks(hand);
    return ToggleResult::kThrowComplete;
  }
  return ToggleResult::kPicked;
}

bool FinishHand(Door& door) {
  if (door.hand.openSum != 0) return false;
  AddPoints(door, 500);
  door.hand.boxShut = true;
  door.visit.record.wins += 1;
  return true;
}

}  // namespace pr
