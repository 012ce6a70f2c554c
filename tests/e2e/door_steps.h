// Steps and screen readings that the door's end-to-end tests share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "terminal_screen.h"

namespace pr::e2e {

inline constexpr const char* kFirstOfApril = "1996-04-01 14:05:00";

// The door in the directory with the command tail, its clock started at the time given.
DoorOptions DoorIn(const DoorDir& dir, std::vector<std::string> args,
                   std::string fakeTime = kFirstOfApril);

// A piece of text that shows the message is on the screen; never empty, so that a missing
// library cannot make a wait succeed.
std::string Sample(const DoorDir& dir, int message);

// The door start's prompt: "* Press Any Key to continue *" from row 23, column 26.
bool ShowsPressAnyKey(const TerminalScreen& screen);
testing::AssertionResult WaitForPressAnyKey(DoorProcess& door);
// From the start of a local run to the opening menu (the title picture may take 5 seconds).
testing::AssertionResult WaitForOpeningMenu(DoorProcess& door, const DoorDir& dir);
// The rest of that way, once the door start's prompt has been answered.
testing::AssertionResult WaitForMenuAfterTitle(DoorProcess& door, const DoorDir& dir);

// Without the title pictures the door goes from its start to the sign-in at once.
void RemoveTitlePictures(const DoorDir& dir);
// The richest rows (1-23) of the colour title picture as a terminal shows it on its own.
std::vector<std::pair<int, std::string>> TitleRows(const DoorDir& dir, int count);

// The board: the colour of tile n's digit, and the face a die shows (0 when none).
int TileColour(const TerminalScreen& screen, int tile);
int DieFace(const TerminalScreen& screen, int die);
// The text of a score field (row 21 the day, 22 the month), trimmed.
std::string ScoreText(const TerminalScreen& screen, int row);
// The board of a fresh hand: every tile plain, the cursor on tile 1.
bool ShowsFreshBoard(const TerminalScreen& screen);
// On a board waiting for the throw, the caller throws and shuts tiles that add up to it (a
// double is played as it is); points is what the throw scored, shown as the day's score.
testing::AssertionResult CallerShutsOneThrow(DoorProcess& door, const DoorDir& dir, int& points);

// The sysop's screen as the door drew it, before its last words are left on his own
// terminal: the exit's update block once, followed by its closing lines.
testing::AssertionResult ShowsTheUpdateOnce(const std::string& sysopTranscript);

std::string TrimmedText(const TerminalScreen& screen, int row, int col, int length);
std::string RightTrim(std::string text);

}  // namespace pr::e2e
