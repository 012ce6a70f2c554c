/*
 * Draws the two status rows at the foot of the local screen and keeps the count of the caller's
 * time shown there. The end time is the figure that counts: CheckTimeLeft works out the seconds
 * and minutes left from it and the clock, and ends a visit in the game once they are used up.
 * TimeUp and TimeDown therefore shift the end time as well, then call CheckTimeLeft with force to
 * show the result.
 */
#include "term/keys/status_lines.h"

#include <algorithm>
#include <string>

#include "term/line/comm_link.h"
#include "term/line/messages.h"
#include "term/line/output.h"

namespace pr {

namespace {

constexpr uint8_t kStatusAttr = 0x70;  // black on light grey
constexpr int kSecondsPerDay = 86400;
constexpr int kMostSecondsByF1 = 5880;   // F1 adds nothing from 98 minutes on
constexpr int kSingleNodeLimit = 5940;   // 99 minutes
constexpr int kLeastSecondsByF2 = 60;

// Status-line cells are set directly: the text is cut at the right edge instead of wrapping.
void PutStatus(ScreenModel& screen, int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) <= ScreenModel::kCols; ++i)
    screen.Set(row, col + static_cast<int>(i), Cell{static_cast<uint8_t>(text[i]), kStatusAttr});
}

// Names of up to 18 characters fill 19 places with the blank and the stars: one of 8 gets 10
// stars. Longer names are cut to 19 and get none.
std::string UserField(const std::string& userName) {
  const std::string name = userName.substr(0, 19);
  const size_t stars = userName.size() < 18 ? 18 - userName.size() : 0;
  return "User: [" + name + " " + std::string(stars, '*') + "]";
}

// Rounds down below zero too: -1 gives -1 and -61 gives -2. Plain division would turn -1 into 0,
// and CheckTimeLeft would not see the time as used up.
int FloorMinutes(int seconds) { return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60); }

}  // namespace

void WriteStatusText(Door& door, int row, int col, std::string_view text) {
  ScreenModel& screen = door.os.console.Screen();
  const int cursorRow = screen.CursorRow();
  const int cursorCol = screen.CursorCol();
  const int fg = door.term.curFg;
  const int bg = door.term.curBg;
  PutStatus(screen, row, col, text);
  screen.MoveTo(cursorRow, cursorCol);
  screen.ShowCursor(true);
  door.os.console.Refresh();
  // The empty text puts the saved position and colours back through the output layer, so the
  // output that follows goes on where it was.
  PutText(door, "", At{cursorRow, cursorCol}, Colour{fg, bg});
}

// Writes the "Time:" label but not the number, which CheckTimeLeft adds when forced or when the
// minutes change.
void DrawStatusLines(Door& door) {
  ScreenModel& screen = door.os.console.Screen();
  const uint8_t attr = screen.Attr();
  screen.SetWindow(1, ScreenModel::kRows);
  screen.ClearWindow();
  screen.SetWindow(24, 25);
  screen.SetAttr(kStatusAttr);
  screen.ClearWindow();
  CallerInfo& caller = door.caller;
  caller.minutesLeft = static_cast<int16_t>(caller.secondsLeft / 60);

  std::string speed = "Baud: " + caller.speedText;
  if (door.term.fossilInUse) speed += " F";
  if (!caller.nodeText.empty()) speed += " / Node " + caller.nodeText;
  PutStatus(screen, 24, 2, speed);
  const std::string title = std::string(kGameTitle) + " " + kVersion;
  PutStatus(screen, 24, (79 - static_cast<int>(title.size())) / 2, title);
  PutStatus(screen, 24, 64, door.term.keyboardFlag ? "KeyBrd" : "      ");
  PutStatus(screen, 24, 72, "Time:");
  PutStatus(screen, 25, 2, UserField(caller.userName));
  PutStatus(screen, 25, 31, "[F1]=TimeUp");
  PutStatus(screen, 25, 45, "[F2]=TimeDn");
  PutStatus(screen, 25, 59, "[F7]=Chat");
  PutStatus(screen, 25, 71, "[F10]=BBS");

  screen.SetAttr(attr);
  // Leaves the window on the rows above the status lines, which the clearing above had to widen.
  screen.SetWindow(1, 23);
  screen.ShowCursor(true);
  door.os.console.Refresh();
}

void CheckTimeLeft(Door& door, bool force) {
  CallerInfo& caller = door.caller;
  int now = NowSecond(door.os.clock);
  // Past midnight a single-node end time lies beyond 86400, and a multi-node one, cut to end
  // before midnight, is used up: it never reads as tomorrow's.
  if (now < caller.startTime) now += kSecondsPerDay;
  // With a start of 86000 and an end of 87000, a clock at 100 counts as 86500 and leaves 500
  // seconds.
  caller.secondsLeft = caller.endTime - now;
  caller.minutesLeft = static_cast<int16_t>(FloorMinutes(caller.secondsLeft));
  // Time that ran out during the door start was shown then: the game's first check ends it.
  const bool usedUpInGame = caller.doorState == DoorState::kInGame && caller.minutesLeft < 0;
  // The seconds are already updated when this returns early. From 59 down to 0 the minutes stay 0,
  // so without force a visit showing 0 ends at -1.
  if (!force && caller.minutesLeft == caller.lastShownMinutes && !usedUpInGame) return;
  caller.lastShownMinutes = caller.minutesLeft;
  if (caller.secondsLeft <= 0) {
    caller.exitReason = kExitTimeUsed;
    // In any other state the reason is only noted and the number is still written.
    if (caller.doorState == DoorState::kInGame) {
      ShowLibraryMessage(door, kMsgTimeUsedUp, true);
      EndVisit(kExitTimeUsed);
    }
  }
  std::string minutes = std::to_string(caller.minutesLeft);
  // The padding wipes the digits of a longer number, as when 100 becomes 99.
  if (minutes.size() < 5) minutes.resize(5, ' ');
  WriteStatusText(door, 24, 77, " " + minutes);
}

void TimeUp(Door& door) {
  CallerInfo& caller = door.caller;
  const int now = NowSecond(door.os.clock);
  const int limit = door.config.multiNode ? kSecondsPerDay - now - 5
                                          : std::min(kSecondsPerDay - now, kSingleNodeLimit);
  // The test is on the time before the minute is added: 5879 seconds still become 5939.
  if (caller.secondsLeft < limit && caller.secondsLeft < kMostSecondsByF1) {
    caller.minutesLeft = static_cast<int16_t>(caller.minutesLeft + 1);
    caller.secondsLeft += 60;
    caller.endTime += 60;
    door.term.lastActivity = door.os.clock.Monotonic();
  }
  CheckTimeLeft(door, true);
}

void TimeDown(Door& door) {
  CallerInfo& caller = door.caller;
  // 61 seconds become 1 and 60 stay as they are, so taking a minute off never uses up the time by
  // itself.
  if (caller.secondsLeft > kLeastSecondsByF2) {
    caller.minutesLeft = static_cast<int16_t>(caller.minutesLeft - 1);
    caller.secondsLeft -= 60;
    caller.endTime -= 60;
    door.term.lastActivity = door.os.clock.Monotonic();
  }
  CheckTimeLeft(door, true);
}

}  // namespace pr
