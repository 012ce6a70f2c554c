// Output to the caller and the local screen.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

// A colour or a position of kKeep leaves that value as it is.
inline constexpr int kKeep = -1;
// The foreground value that clears the screen (rows 1-23 locally) instead of colouring.
inline constexpr int kClearFg = 16;

// A screen place, 1-based: rows 1-23 for the game, 24-25 the local status lines.
struct At {
  int row = kKeep;
  int col = kKeep;
};
inline constexpr At kHere{};

// A foreground 0-15 (or kClearFg) and a background 0-7.
struct Colour {
  int fg = kKeep;
  int bg = kKeep;
};
inline constexpr Colour kSameColour{};

enum class LineEnd {
  kNone,
  kNewLine,  // CR LF to the caller, a new line on the local screen
};

// The caller's bytes are collected and the sysop's screen is drawn in batches: both go out
// when the door next waits (FlushOutput), in the order they were written.
void PutText(Door& door, std::string text, At at, Colour colour, LineEnd lineEnd = LineEnd::kNone);
void PutTextHere(Door& door, std::string text, Colour colour);
void SetColour(Door& door, Colour colour);
// Clears the caller's screen and the local rows 1-23 to black, cursor at the top left.
void ClearScreen(Door& door);
void ClearLines(Door& door, int firstRow, int col, int lastRow);
// Before a wait: draws the sysop's screen and writes what is queued for the caller (see
// FlushRemote: this may end the visit).
void FlushOutput(Door& door);
// A mono caller sees black, grey, dark grey and white only: the foreground a colour code
// asks for (bg is the background asked with it, or kKeep), and the background.
int MonoForeground(int fg, int bg);
int MonoBackground(int bg);
// The caller's cursor-position sequence ESC "[" row ";" col "H".
std::string CursorSequence(int row, int col);

struct ScreenCell {
  int ch = ' ';
  int attr = 7;
  int fg = 7;
  int bg = 0;
};
ScreenCell ReadScreenCell(Door& door, int row, int col);
// Local screen only: scrolls the rectangle up (lines > 0), down (< 0) or blanks it (0).
void ScrollWindow(Door& door, int top, int left, int bottom, int right, int lines, int attr);

}  // namespace pr
