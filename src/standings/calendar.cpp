/*
 * Tracks which days of the month the caller has played and lets him make up a missed day or play
 * one ahead. The methods share their state through door.visit and its record: BeginDay sets
 * mayPlay, CountOpenDays sets missedDays and aheadDays, and CheckEntry reads all three, so they
 * have to run in that order. ChooseExtraDay later points playDay at the day picked in
 * ShowCalendar, and StartHand counts hands against whatever day playDay names.
 */
#include "standings/calendar.h"

#include <array>

#include "door/file_operation.h"
#include "door/numbers.h"
#include "game/board.h"
#include "game/turn_flow.h"
#include "standings/player_file.h"
#include "term/field_editor.h"
#include "term/formatting.h"
#include "term/keys.h"
#include "term/message_library.h"
#include "term/output.h"

namespace pr {

namespace {

constexpr int kMsgCalendarNames = 30;
constexpr int kMsgCalendarQuestion = 31;
constexpr int kMsgWhichDay = 32;
constexpr int kMsgExtraDayQuestion = 43;
constexpr int kMsgAlreadyPlayed = 44;
constexpr int kMsgCalendarFrame = 53;

// Seven weekday columns, 4 apart: 47 for Sunday, then 51, 55 and so on to 71 for Saturday.
constexpr int kFirstDayRow = 6;
constexpr int kFirstDayCol = 47;
constexpr int kLastDayCol = 71;

struct Mark {
  char letter;
  int colour;
};

LocalTime Today(Door& door) { return door.os.clock.Now(); }

int DaysThisMonth(const LocalTime& now) { return DaysInMonth(now.year, now.month); }

bool Finished(const PlayerRecord& record, int d) {
  return record.handsPlayed[d] >= record.handsAllowed[d];
}

// Later tests override earlier ones, so their order matters: a played day with hands left turns
// from x to h, and a day after today ends as u while playing ahead is closed, even if it was
// played.
Mark DayMark(const PlayerRecord& record, int d, int today, bool aheadAllowed) {
  Mark mark{'o', 2};
  if (record.playedDay[d]) mark = {'x', 12};
  if (record.playedDay[d] && !Finished(record, d)) mark = {'h', 14};
  if (d > today && !aheadAllowed) mark = {'u', 5};
  return mark;
}

[[noreturn]] void TurnAway(Door& door) {
  ShowMessage(door, kMsgAlreadyPlayed, true);
  Delay(door, 5);
  EndVisit(kExitAlreadyPlayed);
}

// Longer month names start further left to keep the heading centred: May at 55, September at 52.
// Element 0 serves a month out of range.
int MonthHeadingColumn(int month) {
  static constexpr std::array<int, 13> kColumns = {53, 53, 53, 54, 54, 55, 55,
                                                   55, 54, 52, 53, 53, 53};
  return kColumns[month >= 1 && month <= 12 ? month : 0];
}

std::string TwoDigits(int n, char lead) {
  std::string digits = std::to_string(n);
  return digits.size() < 2 ? lead + digits : digits;
}

void DrawCalendar(Door& door, const LocalTime& now, bool aheadAllowed) {
  const PlayerRecord& record = door.visit.record;
  ShowMessage(door, kMsgCalendarFrame, true);
  ShowMessage(door, kMsgCalendarNames, false);
  PutText(door, "Month Of " + MonthName(now.month), At{2, MonthHeadingColumn(now.month)},
          Colour{14, 0});
  PutText(door, TwoDigits(door.config.extraDaysPerDay, '0'), At{13, 46}, Colour{14, 0});

  int row = kFirstDayRow;
  // A month that starts on a Wednesday (3) puts day 1 at column 59 and day 4 at 71; day 5 then
  // wraps to column 47 of the next row.
  int col = kFirstDayCol + 4 * FirstWeekday(now.year, now.month);
  for (int d = 1; d <= DaysThisMonth(now); ++d) {
    const Mark mark = DayMark(record, d, now.day, aheadAllowed);
    const bool today = d == now.day;
    PutText(door, TwoDigits(d, ' '), At{row, col}, Colour{today ? 0 : 15, today ? 7 : 0});
    PutTextHere(door, std::string(1, mark.letter), Colour{mark.colour, today ? 0 : -1});
    col += 4;
    if (col > kLastDayCol) {
      col = kFirstDayCol;
      ++row;
    }
  }
}

// The range test comes first, so v is a valid index before the arrays are read. A day already
// begun stays open while it has hands left.
bool MayChoose(const PlayerRecord& record, int v, int limit) {
  return v >= 1 && v <= limit && (!record.playedDay[v] || !Finished(record, v));
}

}  // namespace

// The first play of playDay is recorded and written at once, a used-up day refuses play, and a day
// with hands left resumes with the record unchanged. Only the first case writes to the file.
void BeginDay(Door& door, File& playerFile) {
  Visit& visit = door.visit;
  PlayerRecord& record = visit.record;
  const int d = visit.playDay;
  const std::string today = DateText(Today(door));
  if (!record.playedDay[d]) {
    ++record.daysPlayed;
    record.lastPlayed = today;
    record.playedDay[d] = true;
    record.extraDays = 0;
    visit.mayPlay = true;
    WritePlayer(playerFile, visit.playerRecNo, record);
  } else if (Finished(record, d)) {
    // Today was played ahead on an earlier date: the extra days start again for this date.
    if (record.lastPlayed != today) {
      record.extraDays = 0;
      record.lastPlayed = today;
    }
    visit.mayPlay = false;
  } else {
    visit.mayPlay = true;
  }
}

void BeginDay(Door& door) {
  FileOperation(door, [&] { BeginDay(door, *OpenPlayerFile(door, OpenKind::kShared)); });
}

// A day begun with hands left is in neither count. On day 12 of a 30-day month, with only days 3
// and 5 missed and nothing played ahead, missed is 2 and ahead is 18. Today itself counts as
// missed unless BeginDay has marked it.
void CountOpenDays(Door& door) {
  Visit& visit = door.visit;
  const LocalTime now = Today(door);
  int missed = 0;
  int ahead = 0;
  for (int d = 1; d <= DaysThisMonth(now); ++d) {
    if (visit.record.playedDay[d]) continue;
    if (d <= now.day) {
      ++missed;
    } else {
      ++ahead;
    }
  }
  visit.missedDays = static_cast<int16_t>(missed);
  visit.aheadDays = static_cast<int16_t>(ahead);
}

// Missed days take priority: mode 2, playing ahead, needs none of them left and the start day
// reached. TurnAway does not return, so a caller who gets past here has mayPlay set or an
// extraMode of 1 or 2.
void CheckEntry(Door& door) {
  Visit& visit = door.visit;
  if (visit.mayPlay) return;
  if (visit.record.extraDays >= door.config.extraDaysPerDay) TurnAway(door);
  if (visit.missedDays > 0) {
    visit.extraMode = 1;
  } else if (visit.aheadDays > 0 && Today(door).day >= door.config.playAheadStartDay) {
    visit.extraMode = 2;
  } else {
    TurnAway(door);
  }
}

// The count goes up in memory only; saving the record is left to the calling code.
bool StartHand(Door& door) {
  Visit& visit = door.visit;
  // A day whose allowance was lowered below the hands already begun is used up too.
  if (Finished(visit.record, visit.playDay)) return false;
  ++visit.record.handsPlayed[visit.playDay];
  return true;
}

void ChooseExtraDay(Door& door) {
  Visit& visit = door.visit;
  const int today = Today(door).day;
  int startDay = door.config.playAheadStartDay;
  if (visit.missedDays > 0) {
    startDay = 32;  // no play-ahead while missed days remain
  } else if (today < startDay) {
    LeaveQuestion(door);
  }
  // The allowance is per date: extra days taken on an earlier visit today count too.
  if (visit.extraDaysThisVisit >= door.config.extraDaysPerDay ||
      visit.record.extraDays >= door.config.extraDaysPerDay)
    LeaveQuestion(door);
  // A nonzero mode means CheckEntry has already settled that this visit is for an extra day, so
  // the question is skipped.
  if (visit.extraMode == 0) {
    ClearMessageArea(door);
    ShowMessage(door, kMsgExtraDayQuestion, false);
    if (AskKey(door, "YN") == 'N') LeaveQuestion(door);
    ClearLines(door, 7, 34, 22);
  }
  // With startDay at 32 the comparison is false on every date, which keeps the choice to days up
  // to today.
  const int day = ShowCalendar(door, today >= startDay);
  if (day <= 0) LeaveQuestion(door);

  PlayerRecord& record = visit.record;
  ++record.extraDays;
  --visit.missedDays;
  visit.playDay = static_cast<int16_t>(day);
  visit.todayScore = CurrencyToInt32(record.dailyScore[day]);
  // ShowCalendar has already set playedDay, so a zero hand count is what tells a new day from a
  // resumed one.
  if (record.handsPlayed[day] == 0) ++record.daysPlayed;
  ++visit.extraDaysThisVisit;
  visit.extraMode = 0;
  SavePlayer(door);
  ClearLines(door, 7, 34, 22);
}

// Gives the chosen day, or 0 when the caller declines or enters 0; a day out of range or used up
// is asked for again. The choice is marked played in memory only, and ChooseExtraDay saves it.
int ShowCalendar(Door& door, bool aheadAllowed) {
  PlayerRecord& record = door.visit.record;
  const LocalTime now = Today(door);
  DrawCalendar(door, now, aheadAllowed);

  ClearMessageArea(door);
  ShowMessage(door, kMsgCalendarQuestion, false);
  if (AskKey(door, "YN") == 'N') {
    ClearMessageArea(door);
    return 0;
  }
  const int limit = aheadAllowed ? DaysThisMonth(now) : now.day;
  for (;;) {
    ClearMessageArea(door);
    ShowMessage(door, kMsgWhichDay, false);
    int col = 37;
    const int v =
        ReadWholeNumber(InputField(door, 17, col, 15, 0, 2, KeyFilter::kDigits, 0, "").text);
    if (v == 0) return 0;
    if (MayChoose(record, v, limit)) {
      record.playedDay[v] = true;
      return v;
    }
    PutText(door, "  ", At{20, 27}, kSameColour);
  }
}

// Adds up weekday shifts since that Sunday. For March 1904 the years 1899 to 1903 give 5, the days
// before March 59 and the leap day 1: 65 % 7 is 2, a Tuesday.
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
