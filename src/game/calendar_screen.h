// The play calendar and the dialogues of the extra days.
#pragma once

#include "door/door.h"

namespace pr {

// Lets a caller without hands left stay for an extra day (setting extraMode), or sends him
// away with the exit reason "Already Played Today".
void CheckEntry(Door& door);
// Returns with playDay switched to the chosen day (a new hand follows); leaves through
// LeaveQuestion otherwise.
void ChooseExtraDay(Door& door);
// The calendar and the day entry: the chosen day, marked as played, or 0.
int ShowCalendar(Door& door, bool aheadAllowed);

}  // namespace pr
