#include "game/calendar_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "game/rules.h"
#include "marker_library.h"
#include "platform/errors.h"
#include "records.h"
#include "run_end_probe.h"
#include "standings/play_days.h"
#include "standings/player_file.h"
#include "term/screens/message_library.h"

namespace pr {
namespace {

using test::FreshRecord;
using test::kPoints;

std::string TaggedLibrary() { return test::MarkerLibrary('*', true); }

// A door in play: a caller with an hour left on the local keyboard, the tagged library and
// the caller's fresh record.
struct Scene {
  explicit Scene(int year = 1996, int month = 4, int day = 10) {
    world.dir.Write("PIP-RUSH.SLB", TaggedLibrary());
    world.clock.Set(year, month, day, 14 * 3600.0);
    door.term.localMode = true;
    world.StartGame(3600);
    door.config.handsPerDay = 3;
    door.config.extraDaysPerDay = 3;
    door.config.playAheadStartDay = 31;
    door.visit.record = FreshRecord(3);
    door.visit.playDay = static_cast<int16_t>(day);
  }

  // Keys two seconds apart: every input wait drops keys typed ahead of it.
  void Type(const std::string& keys) {
    lastKeyAt = std::max(lastKeyAt, world.clock.Elapsed());
    for (char key : keys) world.console.Type(std::string(1, key), lastKeyAt += 2);
  }
  // Day d as played: started with the given hands begun.
  void Played(int d, int hands) {
    door.visit.record.playedDay[d] = true;
    door.visit.record.handsPlayed[d] = static_cast<int16_t>(hands);
  }
  // The caller's record stored as record 1 of the player file.
  void StoreRecord() {
    world.dir.Write("PIP-RUSH.DAT", EncodePlayerRecord(door.visit.record));
    door.visit.playerRecNo = 1;
  }
  PlayerRecord StoredRecord() const {
    return DecodePlayerRecord(world.dir.Read("PIP-RUSH.DAT"));
  }
  Cell At(int row, int col) const { return world.console.screen_.At(row, col); }
  std::string Text(int row, int col, int length) const {
    return world.console.RowText(row).substr(col - 1, length);
  }
  bool Shown(int msgNo) const { return At(25, msgNo).ch == '*'; }

  test::FakeWorld world;
  Door& door = *world.door;
  double lastKeyAt = 0;
};

class CalendarTest : public ::testing::Test, public Scene {};

TEST(CalendarScreen, DrawsMarksColoursAndHeading) {
  Scene march(1996, 3, 10);
  march.Played(1, 3);   // finished
  march.Played(2, 1);   // started, hands left
  march.Played(10, 0);  // today, started
  march.Played(20, 3);  // a later day, unavailable without play-ahead
  march.Type("N");
  EXPECT_EQ(ShowCalendar(march.door, false), 0);
  auto Text = [&](int row, int col, int n) { return march.Text(row, col, n); };
  auto At = [&](int row, int col) { return march.At(row, col); };

  EXPECT_TRUE(march.Shown(53));
  EXPECT_TRUE(march.Shown(30));
  EXPECT_TRUE(march.Shown(31));
  EXPECT_EQ(Text(2, 54, 14), "Month Of March");
  EXPECT_EQ(At(2, 54).attr, 14);
  EXPECT_EQ(Text(13, 46, 2), "03");
  EXPECT_EQ(At(13, 46).attr, 14);

  struct Expect {
    int row, col;  // of the day's number
    const char* number;
    char mark;
    int numberAttr, markAttr;
  } days[] = {
      {6, 67, " 1", 'x', 15, 12},    // Friday 1 March 1996
      {6, 71, " 2", 'h', 15, 14},    // Saturday
      {7, 47, " 3", 'o', 15, 2},     // Sunday of the next week
      {8, 47, "10", 'h', 0x70, 14},  // today, black on white
      {8, 51, "11", 'u', 15, 5},
      {9, 59, "20", 'u', 15, 5},
      {11, 47, "31", 'u', 15, 5},
  };
  for (const auto& d : days) {
    EXPECT_EQ(Text(d.row, d.col, 2), d.number) << d.number;
    EXPECT_EQ(At(d.row, d.col + 1).attr, d.numberAttr) << d.number;
    EXPECT_EQ(At(d.row, d.col + 2).ch, d.mark) << d.number;
    EXPECT_EQ(At(d.row, d.col + 2).attr, d.markAttr) << d.number;
  }
}

TEST(CalendarScreen, PlayAheadShowsLaterDaysByTheirState) {
  Scene march(1996, 3, 10);
  march.Played(20, 3);
  march.Played(21, 1);
  march.Type("N");
  ShowCalendar(march.door, true);
  EXPECT_EQ(march.At(9, 61).ch, 'x');  // 20 March, Wednesday
  EXPECT_EQ(march.At(9, 65).ch, 'h');
  EXPECT_EQ(march.At(9, 69).ch, 'o');
}

TEST(CalendarScreen, ShowsTheDaysOfTheMonth) {
  struct Case {
    int year, month, days;
  } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {1996, 4, 30}};
  for (const auto& c : cases) {
    Scene scene(c.year, c.month, 1);
    scene.Type("N");
    ShowCalendar(scene.door, true);
    int marks = 0;
    int lastDay = 0;
    for (int row = 6; row <= 11; ++row) {
      for (int col = 47; col <= 71; col += 4) {
        const std::string text = scene.world.console.RowText(row);
        if (text[col + 1] == 'o') {
          ++marks;
          lastDay = std::stoi(text.substr(col - 1, 2));
        }
      }
    }
    EXPECT_EQ(marks, c.days) << c.year << "-" << c.month;
    EXPECT_EQ(lastDay, c.days) << c.year << "-" << c.month;
  }
}

TEST_F(CalendarTest, AcceptsOnlyDaysThatMayBePlayed) {
  struct Case {
    const char* name;
    bool aheadAllowed;
    const char* keys;  // after the "Y" that opens the entry
    int result;
  } cases[] = {
      {"open missed day", false, "7\r", 7},
      {"started day", false, "5\r", 5},
      {"today, started", false, "10\r", 10},
      {"finished day", false, "4\r0\r", 0},
      {"later day without play-ahead", false, "11\r0\r", 0},
      {"later day with play-ahead", true, "11\r", 11},
      {"day 31 of a 30-day month", true, "31\r0\r", 0},
      {"empty entry", true, "\r", 0},
  };
  for (const auto& c : cases) {
    door.visit.record = FreshRecord(3);
    Played(4, 3);
    Played(5, 1);
    Played(10, 1);
    Type(std::string("Y") + c.keys);
    EXPECT_EQ(ShowCalendar(door, c.aheadAllowed), c.result) << c.name;
    EXPECT_FALSE(world.console.KeysLeft()) << c.name;
    if (c.result > 0) {
      EXPECT_TRUE(door.visit.record.playedDay[c.result]) << c.name;
    }
    EXPECT_FALSE(door.visit.record.playedDay[31]) << c.name;
  }
}

TEST_F(CalendarTest, RefusedDayIsAskedForAgain) {
  Type("Y31\r25\r");
  EXPECT_EQ(ShowCalendar(door, true), 25);
  EXPECT_FALSE(door.visit.record.playedDay[31]);
  EXPECT_TRUE(door.visit.record.playedDay[25]);
}

TEST_F(CalendarTest, CheckEntrySetsTheExtraMode) {
  struct Case {
    const char* name;
    int missed, ahead, startDay;
    ExtraMode mode;
  } cases[] = {
      {"missed days", 2, 5, 31, ExtraMode::kMissedDays},
      {"missed days before play-ahead", 1, 5, 1, ExtraMode::kMissedDays},
      {"play-ahead from today", 0, 5, 10, ExtraMode::kPlayAhead},
  };
  for (const auto& c : cases) {
    door.visit.mayPlay = false;
    door.visit.extraMode = ExtraMode::kNone;
    door.visit.record.extraDays = 2;
    door.visit.missedDays = static_cast<int16_t>(c.missed);
    door.visit.aheadDays = static_cast<int16_t>(c.ahead);
    door.config.playAheadStartDay = c.startDay;
    CheckEntry(door);
    EXPECT_EQ(door.visit.extraMode, c.mode) << c.name;
  }
  door.visit.mayPlay = true;
  door.visit.extraMode = ExtraMode::kNone;
  door.visit.record.extraDays = 9;
  CheckEntry(door);
  EXPECT_EQ(door.visit.extraMode, ExtraMode::kNone);
}

TEST_F(CalendarTest, CheckEntrySendsAwayACallerWithNothingLeft) {
  struct Case {
    const char* name;
    int extraDaysPerDay, extraDays, missed, ahead, startDay;
  } cases[] = {
      {"no extra days configured", 0, 0, 3, 5, 1},
      {"extra days of the date used", 2, 2, 3, 5, 1},
      {"later days before the play-ahead start", 3, 0, 0, 5, 11},
      {"no open day at all", 3, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    Scene scene;
    Door& door = scene.door;
    test::FakeLink& link = scene.world.ConnectCaller();
    door.config.extraDaysPerDay = c.extraDaysPerDay;
    door.config.playAheadStartDay = c.startDay;
    door.visit.record.extraDays = static_cast<int16_t>(c.extraDays);
    door.visit.missedDays = static_cast<int16_t>(c.missed);
    door.visit.aheadDays = static_cast<int16_t>(c.ahead);
    EXPECT_EQ(test::EndReasonOf([&] { CheckEntry(door); }), kExitAlreadyPlayed) << c.name;
    const std::string sent = link.TakeSent();
    const size_t shown = sent.find("<44>");
    ASSERT_NE(shown, std::string::npos) << c.name;
    EXPECT_NE(sent.rfind("\x1b[2J", shown), std::string::npos) << c.name;
    EXPECT_EQ(door.visit.extraMode, ExtraMode::kNone) << c.name;
  }
}

class ExtraDayTest : public CalendarTest {
 protected:
  ExtraDayTest() {
    for (int d = 1; d <= 10; ++d) Played(d, 3);
    Played(5, 1);
    door.visit.record.playedDay[7] = false;
    door.visit.record.handsPlayed[7] = 0;
    door.visit.record.dailyScore[5] = 300 * kPoints;
    door.visit.record.daysPlayed = 9;
    door.visit.todayScore = 1200;
    door.visit.monthScore = 5000;
    door.visit.missedDays = 1;
    StoreRecord();
  }
};

TEST_F(ExtraDayTest, StartedDayContinuesWithoutRaisingDaysPlayed) {
  Type("Y" "Y" "5\r");
  ChooseExtraDay(door);
  EXPECT_EQ(door.visit.playDay, 5);
  EXPECT_EQ(door.visit.todayScore, 300);
  EXPECT_EQ(door.visit.monthScore, 5000);
  EXPECT_EQ(door.visit.record.daysPlayed, 9);
  EXPECT_EQ(door.visit.record.extraDays, 1);
  EXPECT_EQ(door.visit.missedDays, 0);
  EXPECT_EQ(door.visit.extraDaysThisVisit, 1);
  EXPECT_TRUE(Shown(43));

  const PlayerRecord stored = StoredRecord();
  EXPECT_EQ(stored.extraDays, 1);
  EXPECT_EQ(stored.dailyScore[5], 300 * kPoints);
  EXPECT_EQ(stored.monthlyScore, 5000 * kPoints);
  EXPECT_EQ(stored.daysPlayed, 9);
}

TEST_F(ExtraDayTest, OpenDayRaisesDaysPlayed) {
  door.visit.extraMode = ExtraMode::kMissedDays;  // entered without hands left: no question first
  Type("Y" "7\r");
  ChooseExtraDay(door);
  EXPECT_EQ(door.visit.playDay, 7);
  EXPECT_EQ(door.visit.todayScore, 0);
  EXPECT_EQ(door.visit.extraMode, ExtraMode::kNone);
  EXPECT_FALSE(Shown(43));
  EXPECT_TRUE(Shown(53));
  const PlayerRecord stored = StoredRecord();
  EXPECT_EQ(stored.daysPlayed, 10);
  EXPECT_TRUE(stored.playedDay[7]);
}

// The day is chosen; only the points a hand would add to its score are refused.
TEST_F(ExtraDayTest, ChosenDayScorePastTheInt32RangeIsOverflowOnlyWhenPlayAddsToIt) {
  door.visit.record.dailyScore[5] = (int64_t{1} << 40) * kPoints;
  Type("Y" "Y" "5\r");
  ChooseExtraDay(door);
  EXPECT_EQ(door.visit.playDay, 5);
  EXPECT_EQ(door.visit.todayScore, int64_t{1} << 40);
  EXPECT_EQ(StoredRecord().dailyScore[5], (int64_t{1} << 40) * kPoints);
  try {
    AddPoints(door.visit, 700);
    ADD_FAILURE() << "no overflow";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
  }
}

TEST(ExtraDayLeaving, LeavesWhenNoExtraDayIsLeft) {
  struct Case {
    const char* name;
    int missed, thisVisit, dateExtra, startDay;
    const char* keys;
  } cases[] = {
      {"no missed days, before play-ahead", 0, 0, 0, 31, ""},
      {"extra days of the visit used", 1, 3, 0, 1, ""},
      {"extra days of the date used on an earlier visit", 1, 0, 3, 1, ""},
      {"declined", 1, 0, 0, 31, "N"},
      {"calendar closed", 1, 0, 0, 31, "YN"},
      {"no day entered", 1, 0, 0, 31, "YY0\r"},
  };
  for (const auto& c : cases) {
    Scene scene;
    Door& door = scene.door;
    door.config.playAheadStartDay = c.startDay;
    door.visit.missedDays = static_cast<int16_t>(c.missed);
    door.visit.extraDaysThisVisit = static_cast<int16_t>(c.thisVisit);
    door.visit.record.extraDays = static_cast<int16_t>(c.dateExtra);
    scene.Type(std::string(c.keys) + "N");  // "N" answers the leave question
    EXPECT_EQ(test::EndReasonOf([&] { ChooseExtraDay(door); }), kExitNormal) << c.name;
    EXPECT_EQ(door.visit.playDay, 10) << c.name;
    EXPECT_EQ(door.visit.record.extraDays, c.dateExtra) << c.name;
  }
}

// Visits on successive dates through the real sign-in, entry check, hands and calendar: April
// 1996 with days 1-19 played out, play-ahead from the 20th.
class VisitsOnDatesTest : public ::testing::Test, public Scene {
 protected:
  VisitsOnDatesTest() {
    door.config.playAheadStartDay = 20;
    for (int d = 1; d <= 19; ++d) Played(d, 3);
    door.visit.record.daysPlayed = 19;
    door.visit.record.lastPlayed = "04-19-1996";
    StoreRecord();
  }

  // Signs the caller in on the day of April and lets him choose to play; the messages of
  // the visit are read from the caller's line.
  void SignIn(int day) {
    world.clock.Set(1996, 4, day, 14 * 3600.0);
    door.visit = Visit{};
    FindOrCreatePlayer(door, "ALICE");
    link = &world.ConnectCaller();
    CheckEntry(door);
  }
  // Plays every hand left on playDay, saving after each as the turn flow does.
  void PlayOutTheDay() {
    while (StartHand(door.visit)) SavePlayer(door);
  }
  // Takes an extra day with the keys given; true when the extra-day question was asked.
  bool TakeDay(const std::string& keys) {
    Type(keys);
    ChooseExtraDay(door);
    return Offered();
  }
  bool Offered() { return link->TakeSent().find("<43>") != std::string::npos; }
  // The 20th: the day played out, then the 21st taken ahead and one hand of it played.
  void PlayAheadOnThe20th() {
    SignIn(20);
    PlayOutTheDay();
    ASSERT_TRUE(TakeDay("YY21\r"));  // yes to an extra day, yes to the calendar, the 21st
    ASSERT_TRUE(StartHand(door.visit));
    SavePlayer(door);
  }

  test::FakeLink* link = nullptr;
};

TEST_F(VisitsOnDatesTest, APlayAheadDayResumedOnItsDateStartsTheExtraDaysAgain) {
  door.config.extraDaysPerDay = 1;
  ASSERT_NO_FATAL_FAILURE(PlayAheadOnThe20th());

  SignIn(21);
  EXPECT_TRUE(door.visit.mayPlay);
  EXPECT_EQ(door.visit.record.extraDays, 0);
  EXPECT_EQ(door.visit.record.lastPlayed, "04-21-1996");
  PlayOutTheDay();
  EXPECT_TRUE(TakeDay("YY22\r"));
  EXPECT_EQ(door.visit.playDay, 22);
  EXPECT_EQ(StoredRecord().extraDays, 1);
  EXPECT_EQ(StoredRecord().lastPlayed, "04-21-1996");
}

TEST_F(VisitsOnDatesTest, TwoVisitsOnADateTakeNoMoreThanTheExtraDaysOfTheDate) {
  door.config.extraDaysPerDay = 2;
  ASSERT_NO_FATAL_FAILURE(PlayAheadOnThe20th());

  SignIn(21);  // the 21st, begun ahead: one extra day of this date taken here
  PlayOutTheDay();
  ASSERT_TRUE(TakeDay("YY22\r"));
  PlayOutTheDay();
  SavePlayer(door);

  SignIn(21);  // again: the second and last extra day of the date
  EXPECT_EQ(door.visit.extraMode, ExtraMode::kPlayAhead);
  Type("Y23\r");  // the calendar, the 23rd
  ChooseExtraDay(door);
  EXPECT_EQ(door.visit.playDay, 23);
  PlayOutTheDay();
  Type("N");  // answers the leave question
  EXPECT_EQ(test::EndReasonOf([&] { ChooseExtraDay(door); }), kExitNormal);
  EXPECT_FALSE(Offered());
  EXPECT_EQ(StoredRecord().extraDays, 2);

  Type(" ");  // ends the pause of a third visit, which is sent away
  EXPECT_EQ(test::EndReasonOf([&] { SignIn(21); }), kExitAlreadyPlayed);
}

}  // namespace
}  // namespace pr
