/*
 * Checks the two status lines at the bottom of the sysop's screen and the time accounting behind
 * them. The tests set the clock and the caller's start and end in seconds of the day, run a check
 * or a time key, and look at the seconds left and the minutes shown in row 24. They also cover the
 * turn of the day, the end of a run when time is used up, and the limits of the sysop's keys.
 * Start, end and clock have to agree, because a clock earlier than the start counts as the next
 * day.
 */
#include "term/keys/status_lines.h"

#include "run_end_probe.h"
#include "term/line/output.h"
#include "term_fixture.h"

namespace pr::test {
namespace {

using StatusLinesTest = TermTest;

TEST_F(StatusLinesTest, DrawsBothLinesInBlackOnGrey) {
  door.caller.speedText = "28800";
  door.caller.nodeText = "2";
  door.caller.userName = "ALEXANDER";
  door.term.fossilInUse = true;
  // A mark in the game area shows that drawing the lines also clears the rest of the screen.
  Screen().Set(10, 10, Cell{'X', 7});
  DrawStatusLines(door);
  EXPECT_EQ(Cells(24, 1, 23), " Baud: 28800 F / Node 2");
  EXPECT_EQ(Cells(24, 33, 12), "Pip-Rush 2.2");
  EXPECT_EQ(Cells(24, 64, 6), "      ");
  EXPECT_EQ(Cells(24, 72, 5), "Time:");
  // The name, a blank and asterisks fill the brackets: 9 letters, 1 blank and 9 asterisks make 19
  // columns.
  EXPECT_EQ(Cells(25, 1, 28), " User: [ALEXANDER *********]");
  EXPECT_EQ(Cells(25, 31, 11), "[F1]=TimeUp");
  EXPECT_EQ(Cells(25, 45, 11), "[F2]=TimeDn");
  EXPECT_EQ(Cells(25, 59, 9), "[F7]=Chat");
  EXPECT_EQ(Cells(25, 71, 9), "[F10]=BBS");
  // Checks all 80 columns of both rows, as blanks must be grey too and not just the text.
  for (int row : {24, 25})
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(Screen().At(row, col).attr, 0x70) << col;
  EXPECT_EQ(Screen().At(10, 10).ch, ' ');
  // Drawing leaves the window at rows 1 to 23, so later game output cannot scroll or clear the
  // status lines.
  EXPECT_EQ(Screen().WindowTop(), 1);
  EXPECT_EQ(Screen().WindowBottom(), 23);
  EXPECT_EQ(Screen().CursorRow(), 1);
  EXPECT_TRUE(Screen().CursorVisible());
  EXPECT_EQ(door.caller.minutesLeft, 30);
}

TEST_F(StatusLinesTest, LongNamesAreCutAndLocalSpeedHasNoNode) {
  door.caller.speedText = "Local";
  door.caller.userName = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  DrawStatusLines(door);
  EXPECT_EQ(Cells(24, 1, 13), " Baud: Local ");
  // The 25-letter name is cut to 19 letters; the blank after it stays and no asterisks follow.
  EXPECT_EQ(Cells(25, 1, 30), " User: [ABCDEFGHIJKLMNOPQRS ] ");
}

TEST_F(StatusLinesTest, MinutesAreShownWhenTheyChangeAndTheCallerGetsHisCursorBack) {
  PieceLink& link = Caller();
  door.caller.lastShownMinutes = 0;
  // The extra 30 seconds make it 30:30, so the first half minute that passes leaves the shown 30
  // unchanged and the second brings it to 29.
  door.caller.endTime += 30;
  Screen().MoveTo(9, 12);
  door.term.curFg = 14;
  door.term.curBg = 1;
  CheckTimeLeft(door, false);
  EXPECT_EQ(Cells(24, 77, 4), " 30 ");
  EXPECT_EQ(Screen().At(24, 78).attr, 0x70);
  // Showing the minutes writes locally in row 24, after which the caller gets his colours and
  // cursor position again. The minutes themselves are not sent.
  EXPECT_EQ(link.TakeSent(), Esc("[1;33m") + Esc("[44m") + Esc("[9;12H"));
  EXPECT_EQ(Screen().CursorRow(), 9);
  EXPECT_EQ(Screen().CursorCol(), 12);

  world.clock.Advance(30);
  CheckTimeLeft(door, false);
  // With the minute unchanged nothing is redrawn, so the caller gets no sequences either.
  EXPECT_EQ(link.TakeSent(), "");
  world.clock.Advance(30);
  CheckTimeLeft(door, false);
  EXPECT_EQ(Cells(24, 77, 4), " 29 ");
  EXPECT_EQ(door.caller.secondsLeft, 29 * 60 + 30);
}

TEST_F(StatusLinesTest, SingleNodeVisitCountsOnAcrossMidnight) {
  door.caller.doorState = DoorState::kStarting;
  // Ten seconds before midnight, with 300 seconds to go: the end at 86690 lies past the day's
  // 86400 seconds.
  world.clock.Set(1996, 4, 30, 86390);
  door.caller.startTime = 86390;
  door.caller.endTime = 86390 + 300;
  door.caller.lastShownMinutes = 0;
  CheckTimeLeft(door, false);
  EXPECT_EQ(Cells(24, 77, 3), " 5 ");
  // Seconds to wait and minutes then expected. The first 20 pass midnight and leave 280 seconds,
  // which is 4 minutes; the last 50 leave -10 seconds, shown as -1 and not as 0, so that used-up
  // time differs from a last part of a minute.
  const std::pair<double, int> steps[] = {{20, 4}, {60, 3}, {60, 2}, {60, 1}, {60, 0}, {50, -1}};
  for (const auto& [seconds, minutes] : steps) {
    world.clock.Advance(seconds);
    CheckTimeLeft(door, false);
    EXPECT_EQ(door.caller.minutesLeft, minutes) << world.clock.Elapsed();
  }
  // Still starting up: the time is noted as used, and the run goes on.
  EXPECT_EQ(door.caller.exitReason, 9);
  EXPECT_EQ(Cells(24, 77, 4), " -1 ");
}

// One time check: the clock and the visit's limits in seconds of the day, the state the door is
// in, and the result.
struct TimeCheckCase {
  const char* name;
  bool multiNode;
  double now;
  int startTime;
  int endTime;
  DoorState doorState;
  int16_t lastShownMinutes;
  int secondsLeft;  // as the check finds them
  bool ends;        // with exit reason 9
};

// GoogleTest finds this by the type's namespace and prints the case name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const TimeCheckCase& c, std::ostream* out) { *out << c.name; }

class TimeCheckTest : public TermTest, public ::testing::WithParamInterface<TimeCheckCase> {};

TEST_P(TimeCheckTest, TheGamesFirstCheckEndsTimeUsedUp) {
  const TimeCheckCase& c = GetParam();
  // Message 23 has to exist for the cases in which the time is used up.
  Messages({{23, "\x1bP\x02\x01Time is up"}});
  door.config.multiNode = c.multiNode;
  world.clock.SetSecond(c.now);
  door.caller.startTime = c.startTime;
  door.caller.endTime = c.endTime;
  door.caller.doorState = c.doorState;
  door.caller.lastShownMinutes = c.lastShownMinutes;
  // Cleared first, so that a reason of 9 can only come from this check.
  door.caller.exitReason = 0;
  if (c.ends) {
    EXPECT_EQ(EndReasonOf([&] { CheckTimeLeft(door, false); }), 9);
  } else {
    CheckTimeLeft(door, false);
  }
  // Holds for both outcomes: the seconds are worked out before the run is ended.
  EXPECT_EQ(door.caller.secondsLeft, c.secondsLeft);
}

// Time left is end minus now, 52000 - 50400 = 1600. When now is less than the start, a day of
// 86400 seconds is added to it: 10 counts as 86410, which leaves 86700 - 86410 = 290 in one case
// and 86300 - 86410 = -110 in another. Negative time ends the run in the game, but not while the
// door is still starting.
INSTANTIATE_TEST_SUITE_P(
    Checks, TimeCheckTest,
    ::testing::Values(
        TimeCheckCase{.name = "TimeLeft",
                      .multiNode = false,
                      .now = 50400,
                      .startTime = 50000,
                      .endTime = 52000,
                      .doorState = DoorState::kInGame,
                      .lastShownMinutes = 26,
                      .secondsLeft = 1600,
                      .ends = false},
        // Drop-file minutes 0: the door start showed -1 already.
        TimeCheckCase{.name = "NoMinutesFromTheDropFile",
                      .multiNode = false,
                      .now = 50410,
                      .startTime = 50400,
                      .endTime = 50395,
                      .doorState = DoorState::kInGame,
                      .lastShownMinutes = -1,
                      .secondsLeft = -15,
                      .ends = true},
        TimeCheckCase{.name = "NoMinutesDuringTheDoorStart",
                      .multiNode = false,
                      .now = 50410,
                      .startTime = 50400,
                      .endTime = 50395,
                      .doorState = DoorState::kStarting,
                      .lastShownMinutes = -1,
                      .secondsLeft = -15,
                      .ends = false},
        // A multi-node start at 23:59:57: the cut to 5 seconds before midnight leaves none.
        TimeCheckCase{.name = "MultiNodeCutToNothing",
                      .multiNode = true,
                      .now = 86398,
                      .startTime = 86397,
                      .endTime = 86395,
                      .doorState = DoorState::kInGame,
                      .lastShownMinutes = -1,
                      .secondsLeft = -3,
                      .ends = true},
        TimeCheckCase{.name = "MultiNodeCutToNothingPastMidnight",
                      .multiNode = true,
                      .now = 5,
                      .startTime = 86397,
                      .endTime = 86395,
                      .doorState = DoorState::kInGame,
                      .lastShownMinutes = -1,
                      .secondsLeft = -10,
                      .ends = true},
        // The end before midnight stays today's end once the day has turned.
        TimeCheckCase{.name = "MultiNodePastMidnight",
                      .multiNode = true,
                      .now = 10,
                      .startTime = 86000,
                      .endTime = 86300,
                      .doorState = DoorState::kInGame,
                      .lastShownMinutes = 0,
                      .secondsLeft = -110,
                      .ends = true},
        TimeCheckCase{.name = "SingleNodePastMidnight",
                      .multiNode = false,
                      .now = 10,
                      .startTime = 86000,
                      .endTime = 86700,
                      .doorState = DoorState::kInGame,
                      .lastShownMinutes = 4,
                      .secondsLeft = 290,
                      .ends = false}),
    [](const auto& info) { return std::string(info.param.name); });

// One press of a time key: the seconds left before and after it, equal when the key is refused.
struct TimeKeyCase {
  bool multiNode;
  double now;
  int secondsLeft;
  bool up;
  int secondsAfter;
};

class TimeKeyTest : public TermTest, public ::testing::WithParamInterface<TimeKeyCase> {};

TEST_P(TimeKeyTest, SysopKeysMoveTheTimeWithinItsLimits) {
  const TimeKeyCase& c = GetParam();
  door.config.multiNode = c.multiNode;
  world.clock.SetSecond(c.now);
  // The start lies before the clock, so the time is not taken for the day after.
  door.caller.startTime = static_cast<int32_t>(c.now) - 100;
  door.caller.endTime = static_cast<int32_t>(c.now) + c.secondsLeft;
  door.caller.secondsLeft = c.secondsLeft;
  // Zero shows whether the key counted as activity: only a press that changes the time sets this
  // to the clock.
  door.term.lastActivity = 0;
  if (c.up) {
    TimeUp(door);
  } else {
    TimeDown(door);
  }
  EXPECT_EQ(door.caller.secondsLeft, c.secondsAfter);
  // The end moves together with the seconds left; otherwise the next check would undo the key.
  EXPECT_EQ(door.caller.endTime, static_cast<int32_t>(c.now) + c.secondsAfter);
  EXPECT_EQ(door.caller.minutesLeft, c.secondsAfter / 60);
  EXPECT_EQ(door.term.lastActivity, c.secondsAfter != c.secondsLeft ? world.clock.Monotonic() : 0);
  // The minutes are padded to three columns after a leading blank, so 120 seconds show as " 2  "
  // and no digit of a longer number stays behind.
  EXPECT_EQ(Cells(24, 77, 4), " " + (std::to_string(c.secondsAfter / 60) + "   ").substr(0, 3));
}

// A press moves the time by 60 seconds. Up still works at 5879 seconds but is refused at 5890.
// With the clock at 86280, a single-node end of 86340 moves to 86400 and then stays there, and a
// multi-node end of 86395 does not move. Down takes 61 seconds to 1 but leaves 60 alone, so the
// key never uses up the last of the time.
INSTANTIATE_TEST_SUITE_P(
    Keys, TimeKeyTest,
    ::testing::Values(TimeKeyCase{false, 50400, 97 * 60 + 10, true, 98 * 60 + 10},
                      TimeKeyCase{false, 50400, 98 * 60 + 10, true, 98 * 60 + 10},
                      TimeKeyCase{false, 50400, 98 * 60 - 1, true, 99 * 60 - 1},
                      // Single-node: not past the day's end by this key.
                      TimeKeyCase{false, 86280, 60, true, 120},
                      TimeKeyCase{false, 86280, 120, true, 120},
                      // Multi-node: five seconds before midnight at most.
                      TimeKeyCase{true, 86280, 100, true, 160},
                      TimeKeyCase{true, 86280, 115, true, 115},
                      TimeKeyCase{false, 50400, 61, false, 1},
                      TimeKeyCase{false, 50400, 60, false, 60},
                      TimeKeyCase{false, 50400, 1, false, 1}));

}  // namespace
}  // namespace pr::test
