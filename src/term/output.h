// Output to the caller and the local screen.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

// Colour and position arguments of -1 leave the value unchanged; fg 16 clears the screen.
void PutText(Door& door, std::string text, int row, int col, int fg, int bg, int lineEnd);
void PutTextHere(Door& door, std::string text, int fg, int bg);
void SetColour(Door& door, int fg, int bg);
void ClearLines(Door& door, int firstRow, int col, int lastRow);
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
