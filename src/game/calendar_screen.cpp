/*
 * Decides whether a caller may play today and runs the dialogue for choosing an extra day.
 * CheckEntry records the kind of extra day in visit.extraMode, and ChooseExtraDay later reads it
 * to see whether the offer still has to be made. ShowCalendar marks the chosen day in the visit's
 * record, and ChooseExtraDay then switches the visit to it and saves.
 */
#include "game/calendar_screen.h"

#include <array>
#include <string>

#include "door/dates.h"
#include "door/numbers.h"
#include "door/text.h"
#include "game/board.h"
#include "game/turn_flow.h"
#include "standings/play_days.h"
#include "standings/player_file.h"
#include "term/keys/field_editor.h"
#include "term/keys/keys.h"
#include "term/line/output.h"
#include "term/screens/formatting.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr int kFirstDayRow = 6;
constexpr int kFirstDayCol = 47;
constexpr int kLastDayCol = 71;

LocalTime Today(Door& door) { return door.os.clock.Now(); }

[[noreturn]] void TurnAway(Door& door) {
  ShowMessage(door, kMsgPlayedToday, true);
  Delay(door, 5);
  EndVisit(kExitAlreadyPlayed);
}

int MonthHeadingColumn(int month) {
  static constexpr std::array<int, 13> kColumns = {53, 53, 53, 54, 54, 55, 55,
                                                   55, 54, 52, 53, 53, 53};
  // A month outside 1 to 12 falls back to element 0 instead of reading past the table.
  return kColumns[month >= 1 && month <= 12 ? month : 0];
}

std::string TwoDigits(int n, char lead) {
  std::string digits = std::to_string(n);
  return digits.size() < 2 ? lead + digits : digits;
}

void DrawCalendar(Door& door, const LocalTime& now, bool aheadAllowed) {
  const PlayerRecord& record = door.visit.record;
  ShowMessage(door, kMsgCalendar, true);
  ShowMessage(door, kMsgCalendarText, false);
  PutText(door, "Month Of " + MonthName(now.month), At{2, MonthHeadingColumn(now.month)},
          Colour{14, 0});
  PutText(door, TwoDigits(door.config.extraDaysPerDay, '0'), At{13, 46}, Colour{14, 0});

  int row = kFirstDayRow;
  // Weekday columns are 4 apart from 47 to 71: a FirstWeekday of 2 starts day 1 at 47 + 8 = 55.
  // Passing column 71 wraps to the next row.
  int col = kFirstDayCol + 4 * FirstWeekday(now.year, now.month);
  for (int d = 1; d <= DaysInMonth(now.year, now.month); ++d) {
    const DayMark mark = MarkOfDay(record, d, now, aheadAllowed);
    const bool today = d == now.day;
    PutText(door, TwoDigits(d, ' '), At{row, col}, Colour{today ? 0 : 15, today ? 7 : 0});
    // Today's number is inverted; its mark goes back to background 0, so the highlight covers the
    // number alone.
    PutTextHere(door, std::string(1, mark.letter), Colour{mark.colour, today ? 0 : -1});
    col += 4;
    if (col > kLastDayCol) {
      col = kFirstDayCol;
      ++row;
    }
  }
}

}  // namespace

void CheckEntry(Door& door) {
  Visit& visit = door.visit;
  switch (DecideEntry(visit, Today(door), ExtraDayRulesOf(door.config))) {
    case EntryOutcome::kMayPlay:
      return;
    case EntryOutcome::kMissedDays:
      visit.extraMode = ExtraMode::kMissedDays;
      return;
    case EntryOutcome::kPlayAhead:
      visit.extraMode = ExtraMode::kPlayAhead;
      return;
    case EntryOutcome::kTurnAway:
      TurnAway(door);
  }
}

void ChooseExtraDay(Door& door) {
  Visit& visit = door.visit;
  const std::optional<ExtraDayOffer> offer =
      OfferExtraDay(visit, Today(door), ExtraDayRulesOf(door.config));
  // LeaveQuestion must not return, because the offer is dereferenced further down.
  if (!offer) LeaveQuestion(door);
  // A mode already set by CheckEntry skips this question and goes straight to the calendar.
  if (visit.extraMode == ExtraMode::kNone) {
    ClearMessageArea(door);
    ShowMessage(door, kMsgExtraDayOffer, false);
    if (AskKey(door, "YN") == 'N') LeaveQuestion(door);
    ClearLines(door, 7, 34, 22);
  }
  const int day = ShowCalendar(door, offer->aheadAllowed);
  if (day <= 0) LeaveQuestion(door);

  // The switch comes before the save, so the stored player includes it.
  TakeExtraDay(visit, day);
  SavePlayer(door);
  ClearLines(door, 7, 34, 22);
}

int ShowCalendar(Door& door, bool aheadAllowed) {
  PlayerRecord& record = door.visit.record;
  // The date is read once, so the calendar drawn and the check of the answer agree even if
  // midnight passes in between.
  const LocalTime now = Today(door);
  DrawCalendar(door, now, aheadAllowed);

  ClearMessageArea(door);
  ShowMessage(door, kMsgChooseADay, false);
  if (AskKey(door, "YN") == 'N') {
    ClearMessageArea(door);
    return 0;
  }
  for (;;) {
    ClearMessageArea(door);
    ShowMessage(door, kMsgEnterTheDay, false);
    const int v = ReadWholeNumber(
        InputField(door, At{17, 37}, Colour{15, 0}, 2, KeyFilter::kDigits, Echo::kCharacter, "")
            .text);
    if (v == 0) return 0;
    // This check must come before the index below: two digits allow values up to 99. A refused day
    // asks again.
    if (MayChoose(record, v, now, aheadAllowed)) {
      // Changes the record in memory; saving is left to the caller.
      record.playedDay[v] = true;
      return v;
    }
    PutText(door, "  ", At{20, 27}, kSameColour);
  }
}

}  // namespace pr
