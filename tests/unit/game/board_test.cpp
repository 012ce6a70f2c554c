/*
 * Calls the board drawing functions on a fake world and compares the outcome with tables of
 * expected glyphs, colours and positions. Results are read in two ways: as cells of the console
 * screen, through At, Text, ExpectTile and ExpectDie, or as the exact bytes on the caller's line,
 * through TakeSent. Tests that inspect bytes call ConnectCaller before drawing. Scores, tile
 * states and the caller's display are set in the door first, because the drawing takes them from
 * there.
 */
#include "game/board.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/rules.h"
#include "game_fixture.h"
#include "term/screens/message_library.h"

namespace pr {
namespace {

const std::string E = "\x1B";

// The block digits, rows 1-3 of each, as CP437 bytes.
const std::array<std::array<std::string, 3>, 10> kDigits = {{
    {"", "", ""},
    {" \xDC\xDB  ", "  \xDB  ", " \xDC\xDB\xDC "},
    {"\xDB\xDF\xDF\xDF\xDB", "\xDC\xDC\xDC\xDC\xDB", "\xDB\xDC\xDC\xDC\xDC"},
    {"\xDB\xDF\xDF\xDF\xDB", "   \xDC\xDB", "\xDB\xDC\xDC\xDC\xDB"},
    {"\xDB  \xDB ", "\xDB\xDC\xDC\xDB\xDC", "   \xDB "},
    {"\xDB\xDF\xDF\xDF\xDF", "\xDF\xDF\xDF\xDF\xDB", "\xDB\xDC\xDC\xDC\xDB"},
    {"\xDB\xDF\xDF\xDF\xDF", "\xDB\xDF\xDF\xDF\xDB", "\xDB\xDC\xDC\xDC\xDB"},
    {"\xDB\xDF\xDF\xDF\xDB", "  \xDC\xDF ", "\xDC\xDF   "},
    {"\xDC\xDF\xDF\xDF\xDC", "\xDC\xDF\xDF\xDF\xDC", "\xDF\xDC\xDC\xDC\xDF"},
    {"\xDB\xDF\xDF\xDF\xDB", "\xDF\xDF\xDF\xDF\xDB", "\xDB\xDC\xDC\xDC\xDB"},
}};

// The die faces, lines 1-3.
const std::string P = "\xFE";
// Indexed by the die's value, so entry 0 is only a filler. Lines are seven cells wide, blanks
// included, so that drawing one face over another leaves no old pips behind.
const std::array<std::array<std::string, 3>, 7> kFaces = {{
    {"", "", ""},
    {"       ", "   " + P + "   ", "       "},
    {" " + P + "     ", "       ", "     " + P + " "},
    {" " + P + "     ", "   " + P + "   ", "     " + P + " "},
    {" " + P + "   " + P + " ", "       ", " " + P + "   " + P + " "},
    {" " + P + "   " + P + " ", "   " + P + "   ", " " + P + "   " + P + " "},
    {" " + P + " " + P + " " + P + " ", "       ", " " + P + " " + P + " " + P + " "},
}};

// Seven frame cells and a trailing blank: a tile takes eight columns, and the next one starts ten
// columns on.
const std::string kTop = "\xDA\xC4\xC4\xC4\xC4\xC4\xBF ";
const std::string kBottom = "\xC0\xC4\xC4\xC4\xC4\xC4\xD9 ";

// Tiles lie three to a row and n counts from 1, hence the n - 1. Tile 5 gives 2 + 6 * (4 / 3) = 8
// here and 47 + 10 * (4 % 3) = 57 in TileCol.
int TileRow(int n) { return 2 + 6 * ((n - 1) / 3); }
int TileCol(int n) { return 47 + 10 * ((n - 1) % 3); }

class BoardTest : public GameFixture {
 protected:
  Cell At(int row, int col) const { return world.console.screen_.At(row, col); }
  // Screen columns count from 1 and string offsets from 0, hence col - 1.
  std::string Text(int row, int col, size_t length) const {
    return world.console.RowText(row).substr(col - 1, length);
  }
  // Lays down a pattern the board itself never draws, so that a later check can tell cells that
  // were overwritten from cells left alone.
  void Fill(int top, int bottom, int left, int right) {
    for (int row = top; row <= bottom; ++row)
      for (int col = left; col <= right; ++col) world.console.screen_.Set(row, col, {'X', 0x47});
  }
  // Every cell of tile n as the tables draw it, the digit in the given colour.
  void ExpectTile(int n, int colour) {
    const int row = TileRow(n), col = TileCol(n);
    SCOPED_TRACE("tile " + std::to_string(n));
    EXPECT_EQ(Text(row, col, 8), kTop);
    EXPECT_EQ(Text(row + 4, col, 8), kBottom);
    for (int line = 0; line < 3; ++line) {
      EXPECT_EQ(Text(row + 1 + line, col, 8), "\xB3" + kDigits[n][line] + "\xB3 ");
      // Only the five cells between the side bars take the digit's colour; the bars at offsets 0
      // and 6 stay yellow (0x0E) whatever state the tile is in.
      for (int i = 1; i <= 5; ++i) EXPECT_EQ(At(row + 1 + line, col + i).attr, colour);
      EXPECT_EQ(At(row + 1 + line, col).attr, 0x0E);
      EXPECT_EQ(At(row + 1 + line, col + 6).attr, 0x0E);
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(At(row, col + i).attr, 0x0E);
  }
  // The rows are fixed at 7 to 9; only the column tells the first die (10) from the second (19).
  void ExpectDie(int value, int col, int attr) {
    for (int line = 0; line < 3; ++line) {
      EXPECT_EQ(Text(7 + line, col, 7), kFaces[value][line]);
      for (int i = 0; i < 7; ++i) EXPECT_EQ(At(7 + line, col + i).attr, attr);
    }
  }
};

// The comparison is exact, so a redundant escape fails it too. Black background is sent once at
// the start, and yellow is restored before the right bar, which lets the next line begin without a
// colour code of its own.
TEST_F(BoardTest, TileBytesAreTheFrameAndTheBlockDigitInTheirColours) {
  test::FakeLink& link = world.ConnectCaller();
  DrawTile(door, 5, 15);
  std::string expected = E + "[1;33m" + E + "[40m" + E + "[8;57H" + kTop;
  for (int line = 0; line < 3; ++line) {
    expected += E + "[" + std::to_string(9 + line) + ";57H\xB3" + E + "[1;37m" +
                kDigits[5][line] + E + "[1;33m\xB3 ";
  }
  expected += E + "[12;57H" + kBottom;
  EXPECT_EQ(link.TakeSent(), expected);
}

TEST_F(BoardTest, DieBytesArePipsInTheCallersDiceColours) {
  struct Case {
    int callerDisplay;
    std::string colours;
  };
  for (const Case& c : {Case{1, E + "[1;37m" + E + "[44m"}, Case{2, E + "[0;30m" + E + "[47m"}}) {
    test::FakeLink& link = world.ConnectCaller();
    door.term.callerDisplay = static_cast<Display>(c.callerDisplay);
    DrawDie(door, 5, 7, 19);
    EXPECT_EQ(link.TakeSent(), c.colours + E + "[7;19H" + kFaces[5][0] + E + "[8;19H" +
                                   kFaces[5][1] + E + "[9;19H" + kFaces[5][2])
        << "display " << c.callerDisplay;
    // TakeSent has already emptied the line above, so an empty result here means that this call
    // sent nothing.
    DrawDie(door, 0, 7, 19);
    EXPECT_EQ(link.TakeSent(), "") << "a die of 0 draws nothing";
  }
}

// With true as its second argument DrawBoard also marks the cursor, so tile 1 is expected in 12
// and the other open tiles in 15. The dice area must be blank, as no throw has been made.
TEST_F(BoardTest, FreshBoardShowsTheNineBoxesWithTheCursorOnTileOne) {
  door.visit.todayScore = 700;
  door.visit.monthScore = 1234567;
  DrawBoard(door, true);

  EXPECT_TRUE(Shown(27));
  for (int n = 1; n <= 9; ++n) ExpectTile(n, n == 1 ? 12 : 15);
  EXPECT_EQ(Text(8, 57, 8), kTop) << "tile 5 at row 8, column 57";
  EXPECT_EQ(Text(14, 67, 8), kTop) << "tile 9 at row 14, column 67";
  EXPECT_EQ(Text(21, 59, 4), "700 ");
  EXPECT_EQ(Text(22, 59, 10), "1,234,567 ");
  EXPECT_EQ(At(22, 59).attr, 14);
  for (int row = 7; row <= 9; ++row) EXPECT_EQ(Text(row, 10, 16), std::string(16, ' '));
}

TEST_F(BoardTest, RedrawShowsShutAndPickedTilesGreyAndTheDiceWithoutACursor) {
  // 2 + 4 = 6, so picking tile 6 uses up the throw and shuts it. The next throw makes 5, and
  // picking 3 leaves 2 to find, so tile 3 stays a pending pick.
  ApplyThrow(door.hand, 2, 4);
  ToggleTile(door.hand, 6);  // completes the throw: tile 6 shut
  ApplyThrow(door.hand, 1, 4);
  ToggleTile(door.hand, 3);  // pending pick
  // The cursor is put on a grey tile on purpose: a cursor drawn there would show as 6 or 7, not
  // the 8 expected below.
  door.hand.cursorTile = 3;
  DrawBoard(door, false);

  for (int n = 1; n <= 9; ++n) ExpectTile(n, n == 3 || n == 6 ? 8 : 15);
  ExpectDie(1, 10, 0x1F);
  ExpectDie(4, 19, 0x1F);
}

TEST_F(BoardTest, RedrawBeforeTheFirstThrowDrawsNoDice) {
  DrawBoard(door, false);
  for (int row = 7; row <= 9; ++row) EXPECT_EQ(Text(row, 10, 16), std::string(16, ' '));
}

TEST_F(BoardTest, TileColoursFollowTheCallersDisplay) {
  struct Case {
    int callerDisplay;
    bool open;
    int plain, cursor;
  };
  // The plain colour depends only on the tile, 15 open and 8 shut. The cursor colour tells open
  // from shut on display 1 alone (12 and 6); displays 2 and 0 use 7 for both.
  const Case cases[] = {{1, true, 15, 12}, {1, false, 8, 6}, {2, true, 15, 7},
                        {2, false, 8, 7},  {0, true, 15, 7}, {0, false, 8, 7}};
  for (const Case& c : cases) {
    door.term.callerDisplay = static_cast<Display>(c.callerDisplay);
    door.hand.tileOpen[4] = c.open;
    EXPECT_EQ(PlainTileColour(door, 4), c.plain) << c.callerDisplay << " " << c.open;
    EXPECT_EQ(CursorTileColour(door, 4), c.cursor) << c.callerDisplay << " " << c.open;
  }
}

// Blanking covers seven cells, columns 59 to 65: "700" is followed by four blanks and "12,345" by
// one, and the X in column 66 survives.
TEST_F(BoardTest, ScoresWithBlankingCoverTheOldFieldFirst) {
  Fill(21, 22, 59, 70);
  door.visit.todayScore = 700;
  door.visit.monthScore = 12345;
  ShowScores(door, true);
  EXPECT_EQ(Text(21, 59, 8), "700    X");
  EXPECT_EQ(Text(22, 59, 8), "12,345 X");
  EXPECT_EQ(At(21, 62).attr, 0x00) << "the blanks are black on black";
  EXPECT_EQ(At(21, 59).attr, 14);

  Fill(21, 21, 59, 70);
  // Without blanking only the digits are written, so the old X shows directly after "700".
  ShowScores(door, false);
  EXPECT_EQ(Text(21, 59, 5), "700XX");
}

TEST_F(BoardTest, ClearingTheMessageAreaTouchesOnlyItsCells) {
  Fill(11, 18, 1, 50);
  ClearMessageArea(door);
  for (int row = 11; row <= 18; ++row) {
    const bool inside = row >= 12 && row <= 17;
    // The slice spans columns 7 to 44, one more on either side than the 36 cleared cells (8 to
    // 43), so the X at each end proves that the clearing stopped at its edges.
    EXPECT_EQ(Text(row, 7, 38), inside ? "X" + std::string(36, ' ') + "X" : std::string(38, 'X'))
        << "row " << row;
    if (inside) {
      // Only the background half of the attribute is held to black; the foreground of a blank is
      // left open.
      EXPECT_EQ(At(row, 8).attr & 0xF0, 0);
    }
  }
}

// The pieces of a caller's byte stream placed at rows 7-9: "row;col:text", colours dropped.
std::vector<std::string> DieLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  while ((i = bytes.find("\x1B[", i)) != std::string::npos) {
    // An escape is taken to end at H (a cursor position) or m (a colour). Colours are skipped, and
    // the scan resumes from their end.
    const size_t end = bytes.find_first_of("Hm", i);
    if (bytes[end] == 'm') {
      i = end;
      continue;
    }
    const std::string position = bytes.substr(i + 2, end - i - 2);
    // The text runs up to the next escape, or to the end of the bytes when none follows, since min
    // turns npos into the size.
    const size_t next = std::min(bytes.find('\x1B', end), bytes.size());
    // The semicolon must come second, which keeps out two-digit rows such as "70;1".
    if (position[0] >= '7' && position[0] <= '9' && position[1] == ';')
      lines.push_back(position + ":" + bytes.substr(end + 1, next - end - 1));
    i = end;
  }
  return lines;
}

TEST_F(BoardTest, ThrowAnimatesThreeFramesForEachDieInTurn) {
  test::FakeLink& link = world.ConnectCaller();
  AnimateThrow(door, ThrowFrames{.die1 = {1, 2, 6}, .die2 = {4, 3, 2}});
  const std::string sent = link.TakeSent();
  EXPECT_EQ(world.random.draws_, 0) << "the frames are given";

  std::vector<std::string> expected;
  // All three frames of the first die come before any of the second: six frames of three lines, 18
  // entries in order.
  for (auto [face, col] : {std::pair{1, 10}, {2, 10}, {6, 10}, {4, 19}, {3, 19}, {2, 19}}) {
    for (int line = 0; line < 3; ++line)
      expected.push_back(std::to_string(7 + line) + ";" + std::to_string(col) + ":" +
                         kFaces[face][line]);
  }
  EXPECT_EQ(DieLines(sent), expected);
  // Both searches agree only if the first text placed at row 5, column 10 is the label. They would
  // also agree if neither were found, which the next check rules out by requiring 14 blanks, the
  // label's full width, at that place.
  EXPECT_EQ(sent.find("[5;10H    Rolling   "), sent.find("[5;10H"));
  EXPECT_NE(sent.rfind("[5;10H" + std::string(14, ' ')), std::string::npos);
  // The label is wiped only after the last line of the second die has been drawn.
  EXPECT_GT(sent.rfind("[5;10H"), sent.rfind("[9;19H"));
}

TEST_F(BoardTest, ThrowPausesATenthOfASecondAfterEachFrameAndAKeyCutsAPauseShort) {
  auto animate = [&](std::optional<double> keyAt) {
    test::FakeLink& link = world.ConnectCaller();
    const double start = world.clock.Elapsed();
    // The clock runs on between the two calls, so the key's time is counted from this call's
    // start.
    if (keyAt) link.Receive("X", start + *keyAt);
    AnimateThrow(door, ThrowFrames{.die1 = {1, 2, 6}, .die2 = {4, 3, 2}});
    // The final faces must be on screen even when a key has shortened a pause: no frame is
    // dropped.
    ExpectDie(6, 10, 0x1F);
    ExpectDie(2, 19, 0x1F);
    return world.clock.Elapsed() - start;
  };
  const double unbroken = animate(std::nullopt);
  EXPECT_GE(unbroken, 6 * 0.1);
  const double cut = animate(0.05);
  EXPECT_LT(cut, unbroken);
  // The first pause ends at 0.05 s and five full ones follow, at least 0.55 s against 0.6 s
  // unbroken.
  EXPECT_GE(cut, 0.05 + 5 * 0.1) << "the key ends only the pause it came in";
}

TEST_F(BoardTest, AllShutShowsItsMessageThenClearsAndRedrawsTheScores) {
  Fill(12, 17, 8, 43);
  Fill(21, 21, 71, 74);
  door.visit.todayScore = 5000;
  // The mark that Shown looks for lies on row 25, outside the cleared message area, so it can
  // still be read after the clearing.
  ShowAllShut(door);
  EXPECT_TRUE(Shown(48));
  EXPECT_EQ(Text(12, 8, 36), std::string(36, ' '));
  EXPECT_EQ(Text(21, 59, 5), "5,000");
  EXPECT_EQ(Text(21, 71, 4), "    ");
  EXPECT_EQ(At(21, 71).attr, 0x00);
}

// The shipped game screen leaves free every region the board draws into after it.
TEST_F(BoardTest, ShippedGameScreenLeavesTheBoardRegionsFree) {
  if (!std::filesystem::exists(test::BuiltDataDir() / "PIP-RUSH.SLB"))
    GTEST_SKIP() << "no built message library";
  world.InstallData();
  ShowMessage(door, 27, true);
  // A blank screen would pass every region check below, so row 1 must first show that something
  // was drawn.
  ASSERT_NE(world.console.RowText(1), std::string(80, ' ')) << "the game screen was drawn";
  struct Region {
    int top, bottom, left, right;
  };
  // In order: the rolling label, the two dice, the message area, the tile block (tile 9 ends at
  // row 14 + 4, column 67 + 7), the scores as wide as "1,234,567", and the cells blanked after all
  // tiles are shut.
  const Region regions[] = {
      {5, 5, 10, 23},  {7, 9, 10, 16},  {7, 9, 19, 25},   {12, 17, 8, 43},
      {2, 18, 47, 74}, {21, 22, 59, 67}, {21, 21, 71, 74},
  };
  for (const Region& r : regions) {
    for (int row = r.top; row <= r.bottom; ++row)
      EXPECT_EQ(Text(row, r.left, r.right - r.left + 1), std::string(r.right - r.left + 1, ' '))
          << "row " << row << " from column " << r.left;
  }
}

}  // namespace
}  // namespace pr
