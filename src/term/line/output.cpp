/*
 * Writes text and colours to two places: the caller's line as ANSI sequences and the local screen
 * model as attributes. SetColour translates a colour for each side and keeps the caller's last one
 * in curFg and curBg; PutText calls it first, then positions and writes the text. Bytes for the
 * caller go out only outside local mode and after CheckCarrier, which may end the visit.
 */
#include "term/line/output.h"

#include <algorithm>
#include <array>

#include "term/line/comm_link.h"

namespace pr {

namespace {

constexpr char kEsc = '\x1b';

// Indexed by PC colour number, so blue (1) holds ANSI 34 and red (4) holds ANSI 31. Places 8-15
// repeat the eight colours with bold for the bright ones.
constexpr std::array<const char*, 16> kForegroundSequences = {
    "[0;30m", "[0;34m", "[0;32m", "[0;36m", "[0;31m", "[0;35m", "[0;33m", "[0;37m",
    "[1;30m", "[1;34m", "[1;32m", "[1;36m", "[1;31m", "[1;35m", "[1;33m", "[1;37m"};
constexpr std::array<const char*, 8> kBackgroundSequences = {
    "[40m", "[44m", "[42m", "[46m", "[41m", "[45m", "[43m", "[47m"};

// The local foreground on a monochrome adapter.
int MonoAdapterForeground(int fg) {
  if (fg == 0 || fg == 8) return fg;
  return fg <= 7 ? 7 : 15;
}

// The count of a cursor-right code: its decimal digits, kept to a size a screen can use.
int CursorRightCount(std::string_view digits) {
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    n = std::min(n * 10 + (c - '0'), 9999);
  }
  return n;
}

// Stops at row 23, so the sysop's status lines on 24 and 25 survive.
void ClearLocalWindow(Door& door) {
  ScreenModel& screen = door.os.console.Screen();
  screen.ScrollRect(1, 1, 23, ScreenModel::kCols, 0, screen.Attr());
  screen.MoveTo(1, 1);
}

}  // namespace

// Black text stays black only on grey; elsewhere it becomes 7, since MonoBackground makes
// backgrounds 0-6 black. Dark grey (8), kClearFg and kKeep pass through unchanged.
int MonoForeground(int fg, int bg) {
  if (fg == 0) return bg == 7 ? 0 : 7;
  if (fg >= 1 && fg <= 7) return 7;
  if (fg >= 9 && fg <= 15) return 15;
  return fg;
}

int MonoBackground(int bg) { return bg >= 0 && bg <= 6 ? 0 : bg; }

std::string CursorSequence(int row, int col) {
  return std::string(1, kEsc) + "[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

void SetColour(Door& door, Colour colour) {
  int fg = colour.fg;
  int bg = colour.bg;
  TermState& term = door.term;
  ScreenModel& screen = door.os.console.Screen();
  if (term.callerDisplay == Display::kMono) {
    fg = MonoForeground(fg, bg);
    bg = MonoBackground(bg);
  }
  const bool clear = fg == kClearFg;
  std::string fgPiece;
  if (fg >= 0 && fg <= 15) {
    fgPiece = std::string(1, kEsc) + kForegroundSequences[fg];
    term.curFg = static_cast<int16_t>(fg);
  } else if (clear) {
    fgPiece = std::string(1, kEsc) + "[2J";
  }
  // The sequences for 0-7 start with attribute 0, which also resets the caller's background.
  if (((fg >= 0 && fg <= 7) || clear) && bg == -1 && term.curBg != 0) bg = term.curBg;
  std::string bgPiece;
  if (bg >= 0 && bg <= 7) {
    bgPiece = std::string(1, kEsc) + kBackgroundSequences[bg];
    term.curBg = static_cast<int16_t>(bg);
  }

  const bool fgValid = fg >= 0 && fg <= 16;
  const bool bgValid = bg >= 0 && bg <= 7;
  if (term.localDisplay == Display::kMono) {
    // A background other than black, given with a foreground, turns into black on grey here:
    // yellow on blue (14, 1) shows as 0 on 7.
    if (fgValid && bg > 0 && bgValid) {
      screen.SetForeground(0);
      screen.SetBackground(7);
    } else {
      if (fg >= 0 && fg <= 15) screen.SetForeground(MonoAdapterForeground(fg));
      if (bgValid) screen.SetBackground(bg == 7 ? 7 : 0);
    }
  } else {
    if (fg >= 0 && fg <= 15) screen.SetForeground(fg);
    if (bgValid) screen.SetBackground(bg);
  }

  std::string piece;
  if (clear) {
    // The background goes first because many terminals erase with the current one. Without a clear
    // the foreground goes first, as its leading 0 would undo the background.
    piece = bgPiece + fgPiece;
    ClearLocalWindow(door);
    door.os.console.Refresh();
  } else {
    piece = fgPiece + bgPiece;
  }
  if (!term.localMode) {
    CheckCarrier(door);
    SendRemote(door, piece);
  }
}

void PutText(Door& door, std::string text, At at, Colour colour, LineEnd lineEnd) {
  const int row = at.row;
  const int col = at.col;
  SetColour(door, colour);
  CheckCarrier(door);
  TermState& term = door.term;
  // With a caller on the line no bell sounds on either side.
  if (text == "\a" && !term.localMode) text.clear();

  std::string remote;
  if (row > 0) remote = CursorSequence(row, col);
  std::string local;
  // ESC J n is the door's own code for n columns to the right: ESC J 5 becomes ESC [ 5 C for the
  // caller and five blanks locally. It is seen only at the start of the text.
  if (text.size() >= 2 && text[0] == kEsc && text[1] == 'J') {
    const int n = CursorRightCount(std::string_view(text).substr(2));
    remote += std::string(1, kEsc) + "[" + std::to_string(n) + "C";
    local.assign(static_cast<size_t>(n), ' ');
  } else {
    remote += text;
    local = std::move(text);
  }
  if (lineEnd == LineEnd::kNewLine) remote += "\r\n";

  ScreenModel& screen = door.os.console.Screen();
  const bool wasVisible = screen.CursorVisible();
  if (row > 0) {
    screen.MoveTo(row, col);
    screen.ShowCursor(false);
  }
  screen.Write(local);
  if (lineEnd == LineEnd::kNewLine) screen.NewLine();
  if (row > 0) screen.ShowCursor(wasVisible);
  door.os.console.Refresh();

  if (!term.localMode) SendRemote(door, remote);
}

void PutTextHere(Door& door, std::string text, Colour colour) {
  PutText(door, std::move(text), kHere, colour);
}

void ClearScreen(Door& door) { PutText(door, "", At{1, 1}, Colour{kClearFg, 0}); }

// Clears from col to the end of each row and leaves the cursor at col of lastRow on both sides.
void ClearLines(Door& door, int firstRow, int col, int lastRow) {
  ScreenModel& screen = door.os.console.Screen();
  for (int row = firstRow; row <= lastRow; ++row) {
    if (!door.term.localMode) {
      CheckCarrier(door);
      SendRemote(door, CursorSequence(row, col) + kEsc + "[K");
    }
    // Blanked cell by cell: writing the last column of the window's foot would scroll it.
    screen.ScrollRect(row, col, row, ScreenModel::kCols, 0, screen.Attr());
    screen.MoveTo(row, col);
  }
  door.os.console.Refresh();
}

void FlushOutput(Door& door) {
  // The sysop's screen comes first because FlushRemote may wait long or end the visit.
  door.os.console.Present();
  FlushRemote(door);
}

// Splits the attribute byte: 0x1E is 30, so fg is 14 and bg 1.
ScreenCell ReadScreenCell(Door& door, int row, int col) {
  const Cell cell = door.os.console.Screen().At(row, col);
  return ScreenCell{cell.ch, cell.attr, cell.attr % 16, cell.attr / 16};
}

void ScrollWindow(Door& door, int top, int left, int bottom, int right, int lines, int attr) {
  door.os.console.Screen().ScrollRect(top, left, bottom, right, lines,
                                      static_cast<uint8_t>(attr));
  door.os.console.Refresh();
}

}  // namespace pr
