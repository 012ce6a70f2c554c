/*
 * Draws the game screen by placing text at fixed rows and columns. Tiles and dice are built from
 * pattern tables that Glyphs turns into block characters, and DrawBoard combines them with the
 * scores, either for a new hand or from the state in door.hand. Many calls pass kSameColour or
 * kKeep and so depend on the colour left by the call before them, which makes the order of output
 * matter.
 */
#include "game/board.h"

#include <array>
#include <string>

#include "term/keys/keys.h"
#include "term/line/output.h"
#include "term/screens/formatting.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr int kFrameColour = 14;
// The cursor tile: open, shut or picked, and on a mono display either way.
constexpr int kOpenCursorColour = 12;
constexpr int kShutCursorColour = 6;
constexpr int kMonoCursorColour = 7;

constexpr int kDie1Col = 10;
constexpr int kDie2Col = 19;
constexpr int kDiceRow = 7;

// Block digits, one pattern per row: F full block, L lower half, U upper half, . blank.
constexpr std::array<std::array<const char*, 3>, 10> kDigitRows = {{
    {".....", ".....", "....."},
    {".LF..", "..F..", ".LFL."},
    {"FUUUF", "LLLLF", "FLLLL"},
    {"FUUUF", "...LF", "FLLLF"},
    {"F..F.", "FLLFL", "...F."},
    {"FUUUU", "UUUUF", "FLLLF"},
    {"FUUUU", "FUUUF", "FLLLF"},
    {"FUUUF", "..LU.", "LU..."},
    {"LUUUL", "LUUUL", "ULLLU"},
    {"FUUUF", "UUUUF", "FLLLF"},
}};

// Die faces, one pattern per line: o a pip, . blank.
constexpr std::array<std::array<const char*, 3>, 7> kDieLines = {{
    {".......", ".......", "......."},
    {".......", "...o...", "......."},
    {".o.....", ".......", ".....o."},
    {".o.....", "...o...", ".....o."},
    {".o...o.", ".......", ".o...o."},
    {".o...o.", "...o...", ".o...o."},
    {".o.o.o.", ".......", ".o.o.o."},
}};

// The bytes are code page 437 characters: full, lower-half and upper-half blocks, and a small
// square for the pip. Any other pattern character becomes a blank.
std::string Glyphs(const char* pattern) {
  std::string bytes;
  for (const char* p = pattern; *p; ++p) {
    switch (*p) {
      case 'F': bytes += '\xDB'; break;
      case 'L': bytes += '\xDC'; break;
      case 'U': bytes += '\xDF'; break;
      case 'o': bytes += '\xFE'; break;
      default: bytes += ' '; break;
    }
  }
  return bytes;
}

// Tiles stand three to a row, 6 rows and 10 columns apart: tile 5 is at row 2 + 6 * 1 = 8 and
// column 47 + 10 * 1 = 57.
int TileRow(int n) { return 2 + 6 * ((n - 1) / 3); }
int TileCol(int n) { return 47 + 10 * ((n - 1) % 3); }

void ShowScore(Door& door, int64_t score, int row, bool blankFirst) {
  // Without blanking, a shorter number would leave the last digits of a longer one on the screen.
  if (blankFirst) PutText(door, std::string(7, ' '), At{row, 59}, Colour{0, 0});
  PutText(door, FormatThousands(std::to_string(score)), At{row, 59}, Colour{14, 0});
}

void RollDie(Door& door, const DieFrames& frames, int col) {
  for (int face : frames) {
    DrawDie(door, face, kDiceRow, col);
    Delay(door, 0.1);
  }
}

}  // namespace

void DrawTile(Door& door, int n, int colour) {
  // Numbers outside 1 to 9 draw nothing, which also keeps the index into kDigitRows in range.
  if (n < 1 || n > 9) return;
  const int row = TileRow(n);
  const int col = TileCol(n);
  // Colours are sent only where they change: at 2400 bps every byte of the nine tiles counts.
  PutText(door, "\xDA\xC4\xC4\xC4\xC4\xC4\xBF ", At{row, col}, Colour{kFrameColour, 0});
  // Each pass ends in the frame colour, so the next left bar and the bottom edge can use
  // kSameColour. The digit changes the foreground in between.
  for (int line = 0; line < 3; ++line) {
    PutText(door, "\xB3", At{row + 1 + line, col}, kSameColour);
    PutTextHere(door, Glyphs(kDigitRows[n][line]), Colour{colour, kKeep});
    PutTextHere(door, "\xB3 ", Colour{kFrameColour, kKeep});
  }
  PutText(door, "\xC0\xC4\xC4\xC4\xC4\xC4\xD9 ", At{row + 4, col}, kSameColour);
}

void DrawDie(Door& door, int value, int row, int col) {
  // A value outside 1 to 6, such as 0, leaves the area untouched.
  if (value < 1 || value > 6) return;
  const bool colour = door.term.callerDisplay == Display::kColour;
  // White on blue on a colour display, black on light grey otherwise; the two lines below inherit
  // it.
  PutText(door, Glyphs(kDieLines[value][0]), At{row, col}, Colour{colour ? 15 : 0, colour ? 1 : 7});
  PutText(door, Glyphs(kDieLines[value][1]), At{row + 1, col}, kSameColour);
  PutText(door, Glyphs(kDieLines[value][2]), At{row + 2, col}, kSameColour);
}

void AnimateThrow(Door& door, const ThrowFrames& frames) {
  PutText(door, "    Rolling   ", At{5, 10}, Colour{15, 0});
  RollDie(door, frames.die1, kDie1Col);
  RollDie(door, frames.die2, kDie2Col);
  // Fourteen blanks cover exactly the width of the "Rolling" text.
  PutText(door, std::string(14, ' '), At{5, 10}, Colour{15, 0});
}

void ShowScores(Door& door, bool blankFirst) {
  ShowScore(door, door.visit.monthScore, 22, blankFirst);
  ShowScore(door, door.visit.todayScore, 21, blankFirst);
}

void ClearMessageArea(Door& door) {
  // Clears columns 8 to 43 of six rows with a black background and leaves the foreground colour as
  // it was.
  for (int row = 12; row <= 17; ++row)
    PutText(door, std::string(36, ' '), At{row, 8}, Colour{kKeep, 0});
}

void DrawBoard(Door& door, bool fresh) {
  ShowMessage(door, kMsgGameScreen, true);
  // A fresh board shows all nine tiles open without reading tileOpen, and has no dice. The other
  // branch rebuilds tiles and dice from the hand and does not highlight the cursor tile.
  if (fresh) {
    for (int n = 1; n <= 9; ++n) DrawTile(door, n, kOpenTileColour);
    DrawTile(door, door.hand.cursorTile, kOpenCursorColour);
  } else {
    for (int n = 1; n <= 9; ++n) DrawTile(door, n, PlainTileColour(door, n));
    DrawDie(door, door.hand.die1, kDiceRow, kDie1Col);
    DrawDie(door, door.hand.die2, kDiceRow, kDie2Col);
  }
  ShowScores(door, false);
}

int PlainTileColour(const Door& door, int n) {
  return door.hand.tileOpen[n] ? kOpenTileColour : kShutTileColour;
}

int CursorTileColour(const Door& door, int n) {
  // A display without colour uses one cursor colour, so there the cursor does not show whether the
  // tile is open.
  if (door.term.callerDisplay != Display::kColour) return kMonoCursorColour;
  return door.hand.tileOpen[n] ? kOpenCursorColour : kShutCursorColour;
}

void ShowAllShut(Door& door) {
  ShowMessage(door, kMsgBoxShut, false);
  // The pause must come before the clearing, or the message would vanish at once.
  Delay(door, 1.0);
  ClearMessageArea(door);
  ShowScores(door, false);
  PutText(door, "    ", At{21, 71}, Colour{0, 0});
}

}  // namespace pr
