// The daily hands and the extra days: rules on the caller's record, his visit and a date.
#pragma once

#include <cstdint>
#include <optional>

#include "door/door.h"
#include "platform/clock.h"

namespace pr {

// The settings the extra days follow.
struct ExtraDayRules {
  int extraDaysPerDay = 0;
  int playAheadStartDay = 31;
};

inline ExtraDayRules ExtraDayRulesOf(const DoorConfig& config) {
  return {.extraDaysPerDay = config.extraDaysPerDay, .playAheadStartDay = config.playAheadStartDay};
}

// The day check of the sign-in on playDay (today): sets mayPlay and starts the day on the
// caller's first visit of it. True when the record must be written at once.
bool BeginDay(Visit& visit, const LocalTime& today);

// Days of the month not yet begun: up to today, and after it.
struct OpenDays {
  int16_t missed = 0;
  int16_t ahead = 0;
};
OpenDays CountOpenDays(const PlayerRecord& record, const LocalTime& today);

// Counts a hand on playDay; false when the day's hands are used up.
bool StartHand(Visit& visit);

// What becomes of a caller who chooses to play.
enum class EntryOutcome {
  kMayPlay,     // hands left on playDay
  kMissedDays,  // an extra day among the missed ones waits (ExtraMode::kMissedDays)
  kPlayAhead,   // an extra day among the days to come waits (ExtraMode::kPlayAhead)
  kTurnAway,    // nothing left to play today
};
EntryOutcome DecideEntry(const Visit& visit, const LocalTime& today, const ExtraDayRules& rules);

// The extra day a caller whose playDay is used up may choose next; none when he may take no
// more today.
struct ExtraDayOffer {
  bool aheadAllowed = false;  // days after today are among the choices
};
std::optional<ExtraDayOffer> OfferExtraDay(const Visit& visit, const LocalTime& today,
                                           const ExtraDayRules& rules);
// Whether day may be chosen as an extra day: within the month's choosable days, and open or
// started with hands left.
bool MayChoose(const PlayerRecord& record, int day, const LocalTime& today, bool aheadAllowed);
// Switches the visit to the chosen day, counting the extra day.
void TakeExtraDay(Visit& visit, int day);

// The mark of a day on the calendar: its letter and foreground colour.
struct DayMark {
  char letter;
  int colour;
};
DayMark MarkOfDay(const PlayerRecord& record, int day, const LocalTime& today, bool aheadAllowed);

// 0 Sunday .. 6 Saturday of the first of the month.
int FirstWeekday(int year, int month);

}  // namespace pr
