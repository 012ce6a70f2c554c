/*
 * Checks the rules that decide which day of the month a caller may play and how many hands he has
 * left on it. Most tests are tables of cases: each case builds a PlayerRecord or a Visit in
 * memory, calls one rule and compares the outcome, printing the case on failure. The rules share
 * the record's per-day arrays, indexed by day number, and the visit's playDay, the day that hands
 * are counted against. Where a rule needs today's date it is handed a fixed one.
 */
#include "standings/play_days.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "records.h"

namespace pr {
namespace {

using test::FreshRecord;
using test::kPoints;

// April has 30 days and March 31, so day 31 lies past the month's end with the first date and is a
// real day with the second. Both put today at the 10th.
constexpr LocalTime k10April1996{.year = 1996, .month = 4, .day = 10};
constexpr LocalTime k10March1996{.year = 1996, .month = 3, .day = 10};

// Day d as played: started with the given hands begun.
void Played(PlayerRecord& record, int d, int hands) {
  // The flag and the count are separate: with hands 0 the day is started yet still has its whole
  // allowance. handsAllowed is left as the record had it.
  record.playedDay[d] = true;
  record.handsPlayed[d] = static_cast<int16_t>(hands);
}

// The answer is the weekday of the month's first day, from 0 for Sunday. March of 1900 and of 2000
// pin the leap rule for century years: January 1st 1900 was a Monday and March 1st came 59 days
// later, 59 % 7 = 3, so Thursday, 4. In 2000 it is Saturday plus 60 days, so Wednesday, 3.
TEST(FirstWeekday, CountsFromTheFirstOfJanuary1899) {
  struct Case {
    int year, month, weekday;
  } cases[] = {
      {1899, 1, 0}, {1900, 3, 4}, {1996, 3, 5},  {2000, 3, 3},
      {2023, 1, 0}, {2024, 2, 4}, {2024, 12, 0}, {1996, 4, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstWeekday(c.year, c.month), c.weekday) << c.year << "-" << c.month;
  }
}

// Two things in the record matter separately. An unset playedDay flag starts the day and raises
// daysPlayed from 4 to 5. A lastPlayed other than today clears extraDays from 2 to 0 and is
// replaced by today's date, even if the day itself was started ahead earlier.
TEST(BeginDay, StartsTheDayOnTheFirstVisitOfIt) {
  struct Case {
    const char* name;
    bool played;
    int handsPlayed;
    const char* lastPlayed;
    bool mayPlay;
    int daysPlayed, extraDays;
    const char* lastPlayedAfter;
    // The expected return value. It is false for a day started ahead although lastPlayed and
    // extraDays do change, so false does not mean that the record stayed the same.
    bool written;
  } cases[] = {
      {.name = "first visit of the day",
       .played = false,
       .handsPlayed = 0,
       .lastPlayed = "04-09-1996",
       .mayPlay = true,
       .daysPlayed = 5,
       .extraDays = 0,
       .lastPlayedAfter = "04-10-1996",
       .written = true},
      {.name = "returning with hands left",
       .played = true,
       .handsPlayed = 1,
       .lastPlayed = "04-10-1996",
       .mayPlay = true,
       .daysPlayed = 4,
       .extraDays = 2,
       .lastPlayedAfter = "04-10-1996",
       .written = false},
      {.name = "started ahead earlier, hands left",
       .played = true,
       .handsPlayed = 2,
       .lastPlayed = "04-02-1996",
       .mayPlay = true,
       .daysPlayed = 4,
       .extraDays = 0,
       .lastPlayedAfter = "04-10-1996",
       .written = false},
      {.name = "finished, played ahead earlier",
       .played = true,
       .handsPlayed = 3,
       .lastPlayed = "04-02-1996",
       .mayPlay = false,
       .daysPlayed = 4,
       .extraDays = 0,
       .lastPlayedAfter = "04-10-1996",
       .written = false},
      {.name = "finished today",
       .played = true,
       .handsPlayed = 3,
       .lastPlayed = "04-10-1996",
       .mayPlay = false,
       .daysPlayed = 4,
       .extraDays = 2,
       .lastPlayedAfter = "04-10-1996",
       .written = false},
  };
  for (const auto& c : cases) {
    Visit visit;
    visit.playDay = 10;
    // Preset to the opposite of the expected answer, so a BeginDay that left the field alone would
    // fail the case.
    visit.mayPlay = !c.mayPlay;
    PlayerRecord& record = visit.record;
    record = FreshRecord(3);
    record.playedDay[10] = c.played;
    record.handsPlayed[10] = static_cast<int16_t>(c.handsPlayed);
    record.lastPlayed = c.lastPlayed;
    // Starting counts above zero keep a reset, an increment and no change apart.
    record.daysPlayed = 4;
    record.extraDays = 2;
    EXPECT_EQ(BeginDay(visit, k10April1996), c.written) << c.name;
    EXPECT_EQ(visit.mayPlay, c.mayPlay) << c.name;
    EXPECT_EQ(record.daysPlayed, c.daysPlayed) << c.name;
    EXPECT_EQ(record.extraDays, c.extraDays) << c.name;
    EXPECT_EQ(record.lastPlayed, c.lastPlayedAfter) << c.name;
    EXPECT_TRUE(record.playedDay[10]) << c.name;
    // Beginning a day uses up no hand; that is left to StartHand.
    EXPECT_EQ(record.handsPlayed[10], c.handsPlayed) << c.name;
  }
}

// Today counts as missed while it is open, and days past the month's end count nowhere. In the
// first case 3, 7 and 10 give 3 missed, 15 and 30 give 2 ahead, and 31 is dropped.
TEST(CountOpenDays, CountsMissedAndLaterOpenDays) {
  struct Case {
    const char* name;
    LocalTime today;
    std::initializer_list<int> open;  // every other day is played
    int missed, ahead;
  } cases[] = {
      {.name = "31 April does not exist",
       .today = k10April1996,
       .open = {3, 7, 10, 15, 30, 31},
       .missed = 3,
       .ahead = 2},
      {.name = "every day open",
       .today = k10April1996,
       .open = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
       .missed = 10,
       .ahead = 20},
      {.name = "the last day of a leap February",
       .today = {.year = 2024, .month = 2, .day = 29},
       .open = {1, 29, 30},
       .missed = 2,
       .ahead = 0},
      {.name = "nothing open", .today = k10April1996, .open = {}, .missed = 0, .ahead = 0},
  };
  for (const auto& c : cases) {
    PlayerRecord record = FreshRecord(3);
    for (int d = 1; d <= 31; ++d) Played(record, d, 3);
    // handsPlayed stays at 3 of 3 for these days, so the count has to go by the flag and not by
    // the hands.
    for (int d : c.open) record.playedDay[d] = false;
    const OpenDays open = CountOpenDays(record, c.today);
    EXPECT_EQ(open.missed, c.missed) << c.name;
    EXPECT_EQ(open.ahead, c.ahead) << c.name;
  }
}

// One of three hands is already begun, so two more starts succeed and bring the count to 3. The
// refused start must leave the count as it is.
TEST(StartHand, CountsUntilTheDayIsUsedUp) {
  Visit visit;
  visit.record = FreshRecord(3);
  visit.playDay = 10;
  Played(visit.record, 10, 1);
  EXPECT_TRUE(StartHand(visit));
  EXPECT_TRUE(StartHand(visit));
  EXPECT_EQ(visit.record.handsPlayed[10], 3);
  EXPECT_FALSE(StartHand(visit));
  EXPECT_EQ(visit.record.handsPlayed[10], 3);
  // With 3 begun and 2 allowed, a check for equality would miss that the day is used up and let a
  // fourth hand start.
  visit.record.handsAllowed[10] = 2;  // lowered below the hands begun
  EXPECT_FALSE(StartHand(visit));
  EXPECT_EQ(visit.record.handsPlayed[10], 3);
  EXPECT_EQ(visit.record.handsPlayed[9], 0);
}

// Hands left settle it first, even with 9 extra days against a limit of 3. Otherwise the date's
// extra days must be below the limit; then missed days go before play-ahead. Play-ahead needs a
// later open day and a start day that has come: on the 10th, start day 10 lets the caller in and
// 11 turns him away.
TEST(DecideEntry, LetsACallerWithoutHandsStayOnlyForAnExtraDay) {
  struct Case {
    const char* name;
    bool mayPlay;
    int extraDaysPerDay, extraDays, missed, ahead, startDay;
    EntryOutcome entry;
  } cases[] = {
      {.name = "hands left",
       .mayPlay = true,
       .extraDaysPerDay = 3,
       .extraDays = 9,
       .missed = 0,
       .ahead = 0,
       .startDay = 31,
       .entry = EntryOutcome::kMayPlay},
      {.name = "missed days",
       .mayPlay = false,
       .extraDaysPerDay = 3,
       .extraDays = 2,
       .missed = 2,
       .ahead = 5,
       .startDay = 31,
       .entry = EntryOutcome::kMissedDays},
      {.name = "missed days before play-ahead",
       .mayPlay = false,
       .extraDaysPerDay = 3,
       .extraDays = 2,
       .missed = 1,
       .ahead = 5,
       .startDay = 1,
       .entry = EntryOutcome::kMissedDays},
      {.name = "play-ahead from today",
       .mayPlay = false,
       .extraDaysPerDay = 3,
       .extraDays = 2,
       .missed = 0,
       .ahead = 5,
       .startDay = 10,
       .entry = EntryOutcome::kPlayAhead},
      {.name = "no extra days configured",
       .mayPlay = false,
       .extraDaysPerDay = 0,
       .extraDays = 0,
       .missed = 3,
       .ahead = 5,
       .startDay = 1,
       .entry = EntryOutcome::kTurnAway},
      {.name = "extra days of the date used",
       .mayPlay = false,
       .extraDaysPerDay = 2,
       .extraDays = 2,
       .missed = 3,
       .ahead = 5,
       .startDay = 1,
       .entry = EntryOutcome::kTurnAway},
      {.name = "later days before the play-ahead start",
       .mayPlay = false,
       .extraDaysPerDay = 3,
       .extraDays = 0,
       .missed = 0,
       .ahead = 5,
       .startDay = 11,
       .entry = EntryOutcome::kTurnAway},
      {.name = "no open day at all",
       .mayPlay = false,
       .extraDaysPerDay = 3,
       .extraDays = 0,
       .missed = 0,
       .ahead = 0,
       .startDay = 1,
       .entry = EntryOutcome::kTurnAway},
  };
  for (const auto& c : cases) {
    Visit visit;
    visit.mayPlay = c.mayPlay;
    visit.record.extraDays = static_cast<int16_t>(c.extraDays);
    // The counts are put in by hand, without CountOpenDays, so the decision has to take them from
    // the visit.
    visit.missedDays = static_cast<int16_t>(c.missed);
    visit.aheadDays = static_cast<int16_t>(c.ahead);
    const ExtraDayRules rules{.extraDaysPerDay = c.extraDaysPerDay,
                              .playAheadStartDay = c.startDay};
    EXPECT_EQ(DecideEntry(visit, k10April1996, rules), c.entry) << c.name;
  }
}

// The limit holds for the visit and for the date alike: 3 of 3 in either count ends the offers,
// while 2 of 3 in both still gets one. A limit of 0 means no offer at all.
TEST(OfferExtraDay, OffersPlayAheadOnlyWithoutMissedDays) {
  struct Case {
    const char* name;
    int extraDaysPerDay, missed, thisVisit, dateExtra, startDay;
    // False while missed days remain, even if play-ahead has started. A missed count of 0 or
    // below, such as the -1 in the last case, opens the later days once the start day has come.
    std::optional<bool> aheadAllowed;  // none: no extra day is offered
  } cases[] = {
      {.name = "no missed days, before play-ahead",
       .extraDaysPerDay = 3,
       .missed = 0,
       .thisVisit = 0,
       .dateExtra = 0,
       .startDay = 31,
       .aheadAllowed = std::nullopt},
      {.name = "extra days of the visit used",
       .extraDaysPerDay = 3,
       .missed = 1,
       .thisVisit = 3,
       .dateExtra = 0,
       .startDay = 1,
       .aheadAllowed = std::nullopt},
      {.name = "extra days of the date used on an earlier visit",
       .extraDaysPerDay = 3,
       .missed = 1,
       .thisVisit = 0,
       .dateExtra = 3,
       .startDay = 1,
       .aheadAllowed = std::nullopt},
      {.name = "no extra days configured",
       .extraDaysPerDay = 0,
       .missed = 1,
       .thisVisit = 0,
       .dateExtra = 0,
       .startDay = 1,
       .aheadAllowed = std::nullopt},
      {.name = "missed days, play-ahead started",
       .extraDaysPerDay = 3,
       .missed = 1,
       .thisVisit = 0,
       .dateExtra = 0,
       .startDay = 1,
       .aheadAllowed = false},
      {.name = "missed days, play-ahead off",
       .extraDaysPerDay = 3,
       .missed = 2,
       .thisVisit = 2,
       .dateExtra = 2,
       .startDay = 31,
       .aheadAllowed = false},
      {.name = "no missed days, play-ahead from today",
       .extraDaysPerDay = 3,
       .missed = 0,
       .thisVisit = 0,
       .dateExtra = 0,
       .startDay = 10,
       .aheadAllowed = true},
      {.name = "a play-ahead day taken past the missed ones",
       .extraDaysPerDay = 3,
       .missed = -1,
       .thisVisit = 1,
       .dateExtra = 1,
       .startDay = 5,
       .aheadAllowed = true},
  };
  for (const auto& c : cases) {
    Visit visit;
    visit.missedDays = static_cast<int16_t>(c.missed);
    visit.extraDaysThisVisit = static_cast<int16_t>(c.thisVisit);
    visit.record.extraDays = static_cast<int16_t>(c.dateExtra);
    const ExtraDayRules rules{.extraDaysPerDay = c.extraDaysPerDay,
                              .playAheadStartDay = c.startDay};
    const std::optional<ExtraDayOffer> offer = OfferExtraDay(visit, k10April1996, rules);
    // Ends the whole test on a mismatch, because the comparison below dereferences both optionals.
    ASSERT_EQ(offer.has_value(), c.aheadAllowed.has_value()) << c.name;
    if (offer) {
      EXPECT_EQ(offer->aheadAllowed, *c.aheadAllowed) << c.name;
    }
  }
}

// A day must lie in the month, have hands left and, if later than today, have play-ahead allowed.
// Day 5 with 1 of 3 hands passes; day 4 with 3 of 3 and day 6 with 2 of 1 do not. Days 0, 31 and
// 32 are refused even with play-ahead allowed.
TEST(MayChoose, AcceptsOnlyDaysThatMayBePlayed) {
  PlayerRecord record = FreshRecord(3);
  Played(record, 4, 3);
  Played(record, 5, 1);
  Played(record, 10, 1);
  Played(record, 6, 2);
  record.handsAllowed[6] = 1;  // lowered below the hands begun
  struct Case {
    const char* name;
    int day;
    bool aheadAllowed, chosen;
  } cases[] = {
      {.name = "open missed day", .day = 7, .aheadAllowed = false, .chosen = true},
      {.name = "started day", .day = 5, .aheadAllowed = false, .chosen = true},
      {.name = "today, started", .day = 10, .aheadAllowed = false, .chosen = true},
      {.name = "finished day", .day = 4, .aheadAllowed = true, .chosen = false},
      {.name = "day with its allowance lowered", .day = 6, .aheadAllowed = true, .chosen = false},
      {.name = "later day without play-ahead", .day = 11, .aheadAllowed = false, .chosen = false},
      {.name = "later day with play-ahead", .day = 11, .aheadAllowed = true, .chosen = true},
      {.name = "last day of the month", .day = 30, .aheadAllowed = true, .chosen = true},
      {.name = "day 31 of a 30-day month", .day = 31, .aheadAllowed = true, .chosen = false},
      {.name = "day 0", .day = 0, .aheadAllowed = true, .chosen = false},
      {.name = "past the days of any month", .day = 32, .aheadAllowed = true, .chosen = false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MayChoose(record, c.day, k10April1996, c.aheadAllowed), c.chosen) << c.name;
  }
}

// The day's score is swapped for that of the chosen day, while the month's score runs on. The
// extra day is counted in both the record and the visit, and one missed day is taken off.
TEST(TakeExtraDay, SwitchesTheVisitToTheChosenDay) {
  struct Case {
    const char* name;
    int day, todayScore, daysPlayed;
  } cases[] = {
      {.name = "started day goes on", .day = 5, .todayScore = 300, .daysPlayed = 9},
      {.name = "open day counts as played", .day = 7, .todayScore = 0, .daysPlayed = 10},
  };
  for (const auto& c : cases) {
    Visit visit;
    visit.record = FreshRecord(3);
    for (int d = 1; d <= 10; ++d) Played(visit.record, d, 3);
    // Has to follow the loop, which would otherwise overwrite days 5 and 7 as finished.
    Played(visit.record, 5, 1);
    // Both candidate days carry the playedDay flag by now, so it cannot tell a new day from a
    // resumed one. Day 5 has a hand begun and leaves daysPlayed at 9; day 7 has none and raises it
    // to 10.
    Played(visit.record, 7, 0);  // just chosen on the calendar
    // The record keeps points multiplied by kPoints, the visit keeps whole points: this comes back
    // as 300 and replaces the 1200 of day 10.
    visit.record.dailyScore[5] = 300 * kPoints;
    visit.record.daysPlayed = 9;
    visit.record.extraDays = 1;
    visit.playDay = 10;
    visit.todayScore = 1200;
    visit.monthScore = 5000;
    visit.missedDays = 1;
    visit.extraDaysThisVisit = 1;
    // Set to a mode other than kNone so that the clearing of it shows.
    visit.extraMode = ExtraMode::kMissedDays;
    TakeExtraDay(visit, c.day);
    EXPECT_EQ(visit.playDay, c.day) << c.name;
    EXPECT_EQ(visit.todayScore, c.todayScore) << c.name;
    EXPECT_EQ(visit.monthScore, 5000) << c.name;
    EXPECT_EQ(visit.record.daysPlayed, c.daysPlayed) << c.name;
    EXPECT_EQ(visit.record.extraDays, 2) << c.name;
    EXPECT_EQ(visit.missedDays, 0) << c.name;
    EXPECT_EQ(visit.extraDaysThisVisit, 2) << c.name;
    EXPECT_EQ(visit.extraMode, ExtraMode::kNone) << c.name;
  }
}

// 2^40 is 1,099,511,627,776, against an int32 maximum of 2,147,483,647. Its low 32 bits are all
// zero, so cutting the whole points to 32 bits would give 0.
TEST(TakeExtraDay, ChosenDayScorePastTheInt32RangeIsTakenAsItIs) {
  Visit visit;
  visit.record = FreshRecord(3);
  // The int64_t operand is needed: shifting a 32-bit int by 40 is undefined.
  visit.record.dailyScore[5] = (int64_t{1} << 40) * kPoints;
  TakeExtraDay(visit, 5);
  EXPECT_EQ(visit.playDay, 5);
  EXPECT_EQ(visit.todayScore, int64_t{1} << 40);
}

// Up to today a day's own state picks the mark. A later day is 'u' whatever its state until
// play-ahead is allowed: day 20, finished, goes from 'u' to 'x'.
TEST(MarkOfDay, MarksEachDayByItsState) {
  PlayerRecord record = FreshRecord(3);
  Played(record, 1, 3);   // finished
  Played(record, 2, 1);   // started, hands left
  // No hand is begun, yet the mark is 'h' and not 'o': the playedDay flag separates a started day
  // from an open one.
  Played(record, 10, 0);  // today, started
  Played(record, 20, 3);
  Played(record, 21, 1);
  Played(record, 6, 2);
  record.handsAllowed[6] = 1;  // lowered below the hands begun
  struct Case {
    int day;
    bool aheadAllowed;
    DayMark mark;
  } cases[] = {
      {.day = 1, .aheadAllowed = false, .mark = {'x', 12}},
      {.day = 2, .aheadAllowed = false, .mark = {'h', 14}},
      {.day = 3, .aheadAllowed = false, .mark = {'o', 2}},
      {.day = 6, .aheadAllowed = false, .mark = {'x', 12}},
      {.day = 10, .aheadAllowed = false, .mark = {'h', 14}},
      {.day = 11, .aheadAllowed = false, .mark = {'u', 5}},
      {.day = 20, .aheadAllowed = false, .mark = {'u', 5}},
      {.day = 31, .aheadAllowed = false, .mark = {'u', 5}},
      {.day = 20, .aheadAllowed = true, .mark = {'x', 12}},
      {.day = 21, .aheadAllowed = true, .mark = {'h', 14}},
      {.day = 22, .aheadAllowed = true, .mark = {'o', 2}},
  };
  for (const auto& c : cases) {
    const DayMark mark = MarkOfDay(record, c.day, k10March1996, c.aheadAllowed);
    // Day 20 appears twice in the table, so the message needs the suffix to tell the two cases
    // apart.
    EXPECT_EQ(mark.letter, c.mark.letter) << c.day << (c.aheadAllowed ? " ahead" : "");
    EXPECT_EQ(mark.colour, c.mark.colour) << c.day << (c.aheadAllowed ? " ahead" : "");
  }
}

}  // namespace
}  // namespace pr
