// The daily hands and the play calendar.
#pragma once

#include "platform/files.h"
#include "door/door.h"

namespace pr {

// The day check on the caller's record; a first visit of the day writes the record into the
// player file the sign-in holds open, or (without a file) through its own open.
void BeginDay(Door& door, File& playerFile);
void BeginDay(Door& door);
void CountOpenDays(Door& door);
void CheckEntry(Door& door);
// Counts a hand on playDay; false when the day's hands are used up.
bool StartHand(Door& door);
// Returns with playDay switched to the chosen day (a new hand follows); leaves through
// LeaveQuestion otherwise.
void ChooseExtraDay(Door& door);
int ShowCalendar(Door& door, bool aheadAllowed);
// 0 Sunday .. 6 Saturday of the first of the month.
int FirstWeekday(int year, int month);

}  // namespace pr
