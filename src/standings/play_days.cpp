#include "standings/play_days.h"

#include <array>
#include <string>

#include "door/dates.h"
#include "standings/player_file.h"

namespace pr {

namespace {

// A day whose allowance was lowered below the hands already begun is used up too.
bool Finished(const PlayerRecord& record, int d) {
  return record.handsPlayed[d] >= record.handsAllowed[d];
}

}  // namespace

bool BeginDay(Visit& visit, const LocalTime& today) {
  PlayerRecord& record = visit.record;
  const int d = visit.playDay;
  const std::string date = DateText(today);
  // The first visit of a date, whatever the state of today: its extra days start from 0.
  // Held in memory; the next save writes it.
  if (record.lastPlayed != date) {
    record.extraDays = 0;
    record.lastPlayed = date;
  }
  if (!record.playedDay[d]) {
    ++record.daysPlayed;
    record.playedDay[d] = true;
    visit.mayPlay = true;
    return true;
  }
  visit.mayPlay = !Finished(record, d);
  return false;
}

OpenDays CountOpenDays(const PlayerRecord& record, const LocalTime& today) {
  OpenDays open;
  for (int d = 1; d <= DaysInMonth(today.year, today.month); ++d) {
    if (record.playedDay[d]) continue;
    if (d <= today.day) {
      ++open.missed;
    } else {
      ++open.ahead;
    }
  }
  return open;
}

bool StartHand(Visit& visit) {
  if (Finished(visit.record, visit.playDay)) return false;
  ++visit.record.handsPlayed[visit.playDay];
  return true;
}

EntryOutcome DecideEntry(const Visit& visit, const LocalTime& today, const ExtraDayRules& rules) {
  if (visit.mayPlay) return EntryOutcome::kMayPlay;
  if (visit.record.extraDays >= rules.extraDaysPerDay) return EntryOutcome::kTurnAway;
  if (visit.missedDays > 0) return EntryOutcome::kMissedDays;
  if (visit.aheadDays > 0 && today.day >= rules.playAheadStartDay) return EntryOutcome::kPlayAhead;
  return EntryOutcome::kTurnAway;
}

std::optional<ExtraDayOffer> OfferExtraDay(const Visit& visit, const LocalTime& today,
                                           const ExtraDayRules& rules) {
  int startDay = rules.playAheadStartDay;
  if (visit.missedDays > 0) {
    startDay = 32;  // no play-ahead while missed days remain
  } else if (today.day < startDay) {
    return std::nullopt;
  }
  // The allowance is per date: extra days taken on an earlier visit today count too.
  if (visit.extraDaysThisVisit >= rules.extraDaysPerDay ||
      visit.record.extraDays >= rules.extraDaysPerDay)
    return std::nullopt;
  return ExtraDayOffer{.aheadAllowed = today.day >= startDay};
}

bool MayChoose(const PlayerRecord& record, int day, const LocalTime& today, bool aheadAllowed) {
  const int limit = aheadAllowed ? DaysInMonth(today.year, today.month) : today.day;
  return day >= 1 && day <= limit && (!record.playedDay[day] || !Finished(record, day));
}

void TakeExtraDay(Visit& visit, int day) {
  PlayerRecord& record = visit.record;
  ++record.extraDays;
  --visit.missedDays;  // whatever kind of day was chosen
  visit.playDay = static_cast<int16_t>(day);
  visit.todayScore = CurrencyToWhole(record.dailyScore[day]);
  if (record.handsPlayed[day] == 0) ++record.daysPlayed;
  ++visit.extraDaysThisVisit;
  visit.extraMode = ExtraMode::kNone;
}

DayMark MarkOfDay(const PlayerRecord& record, int day, const LocalTime& today, bool aheadAllowed) {
  DayMark mark{'o', 2};
  if (record.playedDay[day]) mark = {'x', 12};
  if (record.playedDay[day] && !Finished(record, day)) mark = {'h', 14};
  if (day > today.day && !aheadAllowed) mark = {'u', 5};
  return mark;
}

int FirstWeekday(int year, int month) {
  static constexpr std::array<int, 13> kDaysBefore = {0,   0,   31,  59,  90,  120, 151,
                                                      181, 212, 243, 273, 304, 334};
  // 1 January 1899 was a Sunday; a common year moves the weekday on by 1, a leap year by 2.
  long sum = 0;
  for (int y = 1899; y < year; ++y) sum += IsLeapYear(y) ? 2 : 1;
  sum += kDaysBefore[month >= 1 && month <= 12 ? month : 0];
  if (IsLeapYear(year) && month > 2) ++sum;
  return static_cast<int>(sum % 7);
}

}  // namespace pr
