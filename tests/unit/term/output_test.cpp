/*
 * Checks what the basic output calls send to the caller and what they leave on the local screen.
 * Each test takes a link, makes one or more calls, and compares the escape sequences sent with the
 * cells, cursor and attribute of the emulated screen. The two sides can differ: a mono display
 * changes the colours of its own side only, and local mode sends nothing. TakeSent empties the
 * link, so a later check sees just what came after it.
 */
#include "term/line/output.h"

#include "key_print.h"
#include "term_fixture.h"

namespace pr::test {
namespace {

using OutputTest = TermTest;

TEST_F(OutputTest, PositionOnlySendsTheCursorSequence) {
  PieceLink& link = Caller();
  PutText(door, "", At{3, 1}, kSameColour);
  // Written as single bytes, independent of the Esc helper: ESC [ 3 ; 1 H. An empty text with an
  // unchanged colour adds nothing to it.
  EXPECT_EQ(link.TakeSent(), "\x1b\x5b\x33\x3b\x31\x48");
  EXPECT_EQ(Screen().CursorRow(), 3);
  EXPECT_EQ(Screen().CursorCol(), 1);
}

TEST_F(OutputTest, ColoursGoAsTheirOwnPieceBeforeTheText) {
  PieceLink& link = Caller();
  PutText(door, "Hi", At{5, 10}, Colour{14, 1}, LineEnd::kNewLine);
  ASSERT_EQ(link.pieces_.size(), 2u);
  // The colours form a piece of their own, and the position travels with the text in the second.
  // On the local side 14 on 1 becomes attribute 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(link.pieces_[0], Esc("[1;33m") + Esc("[44m"));
  EXPECT_EQ(link.pieces_[1], "\x1b\x5b\x35\x3b\x31\x30\x48Hi\r\n");
  EXPECT_EQ(Screen().At(5, 10), (Cell{'H', 0x1E}));
  EXPECT_EQ(Screen().CursorRow(), 6);
  EXPECT_EQ(Screen().CursorCol(), 1);
}

TEST_F(OutputTest, ClearRequestClearsTheGameWindowInTheBackground) {
  PieceLink& link = Caller();
  // Marks the first and last row of the game window and both rows below it, which the clear must
  // not touch.
  for (int row : {1, 23, 24, 25}) Screen().Set(row, 5, Cell{'X', 0x70});
  PutText(door, "", kHere, Colour{kClearFg, 0});
  EXPECT_EQ(link.TakeSent(), Esc("[40m") + Esc("[2J"));
  EXPECT_EQ(Screen().At(1, 5), (Cell{' ', 0x07}));
  EXPECT_EQ(Screen().At(23, 5), (Cell{' ', 0x07}));
  EXPECT_EQ(Screen().At(24, 5).ch, 'X');
  EXPECT_EQ(Screen().At(25, 5).ch, 'X');

  SetColour(door, Colour{kKeep, 4});
  // Throws away the colour sequence, so that the next check sees the clear alone.
  link.TakeSent();
  // A clear that keeps the background uses the current one: 4 goes out as 41 and fills the window
  // with 0x47, grey on red.
  SetColour(door, Colour{kClearFg, kKeep});
  EXPECT_EQ(link.TakeSent(), Esc("[41m") + Esc("[2J"));
  EXPECT_EQ(Screen().At(12, 40).attr, 0x47);
}

// A -1 asks for no change. The sent numbers swap the red and blue bits of the colour, so 6 goes
// out as 33 and 3 as 46. Values out of range, such as 20 and 9, send nothing and leave the current
// colours as they were.
struct ColourCase {
  int callerDisplay;
  int curBg;
  int fg;
  int bg;
  std::string sent;
  int curFgAfter;
  int curBgAfter;
};

class SetColourTest : public TermTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(SetColourTest, SendsTheSequencesOfTheColours) {
  const ColourCase& c = GetParam();
  PieceLink& link = Caller();
  door.term.callerDisplay = static_cast<Display>(c.callerDisplay);
  // Set before the call, because a foreground of 0 to 7 goes out with a reset and the background
  // has to be sent after it.
  door.term.curBg = static_cast<int16_t>(c.curBg);
  door.term.curFg = 7;
  SetColour(door, Colour{c.fg, c.bg});
  EXPECT_EQ(link.TakeSent(), c.sent);
  EXPECT_EQ(door.term.curFg, c.curFgAfter);
  EXPECT_EQ(door.term.curBg, c.curBgAfter);
}

// For the mono caller 14 on 1 becomes 15 on 0. Foreground 0 stays black on background 7, but on
// background 0 it turns into 7.
INSTANTIATE_TEST_SUITE_P(
    Colours, SetColourTest,
    ::testing::Values(
        // A bright foreground leaves the caller's background alone.
        ColourCase{1, 4, 14, -1, Esc("[1;33m"), 14, 4},
        // 0-7 reset the caller's background, so it goes again.
        ColourCase{1, 4, 6, -1, Esc("[0;33m") + Esc("[41m"), 6, 4},
        ColourCase{1, 0, 6, -1, Esc("[0;33m"), 6, 0},
        ColourCase{1, 0, -1, 3, Esc("[46m"), 7, 3},
        ColourCase{1, 0, 8, 7, Esc("[1;30m") + Esc("[47m"), 8, 7},
        ColourCase{1, 2, 20, 9, "", 7, 2},
        // A mono caller sees black, grey, dark grey and white.
        ColourCase{2, 0, 14, 1, Esc("[1;37m") + Esc("[40m"), 15, 0},
        ColourCase{2, 0, 0, 7, Esc("[0;30m") + Esc("[47m"), 0, 7},
        ColourCase{2, 0, 0, -1, Esc("[0;37m"), 7, 0},
        ColourCase{2, 0, 4, 6, Esc("[0;37m") + Esc("[40m"), 7, 0},
        ColourCase{2, 0, 8, -1, Esc("[1;30m"), 8, 0}));

// Asking for the colours already in use is not skipped; both calls send the full sequences.
TEST_F(OutputTest, EveryColourIsSentAgain) {
  PieceLink& link = Caller();
  SetColour(door, Colour{12, 0});
  SetColour(door, Colour{12, 0});
  EXPECT_EQ(link.TakeSent(), Esc("[1;31m") + Esc("[40m") + Esc("[1;31m") + Esc("[40m"));
}

TEST_F(OutputTest, MonochromeAdapterShowsTheLocalSideInGreys) {
  Caller();
  door.term.localDisplay = Display::kMono;
  SetColour(door, Colour{14, 1});
  // A coloured background turns into black on grey, while bright 12 on black becomes white, 0x0F.
  EXPECT_EQ(Screen().Attr(), 0x70);
  SetColour(door, Colour{12, 0});
  EXPECT_EQ(Screen().Attr(), 0x0F);
  SetColour(door, Colour{3, kKeep});
  EXPECT_EQ(Screen().Attr(), 0x07);
  SetColour(door, Colour{kKeep, 7});
  // Only the background was given, so the grey foreground from the call before stays, even on
  // grey.
  EXPECT_EQ(Screen().Attr(), 0x77);
  // The caller still gets his colours.
  EXPECT_EQ(door.term.curFg, 3);
}

TEST_F(OutputTest, BellWithACallerIsSilentOnBothSides) {
  PieceLink& link = Caller();
  PutText(door, "\a", kHere, kSameColour);
  // The bell is dropped for both sides while a caller is there; in local mode it rings once.
  EXPECT_EQ(link.TakeSent(), "");
  EXPECT_EQ(Screen().TakeBells(), 0);

  Local();
  PutText(door, "\a", kHere, kSameColour);
  EXPECT_EQ(Screen().TakeBells(), 1);
  EXPECT_EQ(link.TakeSent(), "");
}

TEST_F(OutputTest, CursorRightCodeMovesTheCallerAndBlanksLocally) {
  PieceLink& link = Caller();
  Screen().MoveTo(4, 1);
  // The row of x shows which cells the move blanks: 12 from column 3, so columns 3 to 14, with the
  // cursor then in column 15.
  Screen().WriteGlyphs(std::string(20, 'x'));
  Screen().MoveTo(4, 3);
  PutText(door, "\x1bJ12", kHere, kSameColour);
  EXPECT_EQ(link.TakeSent(), "\x1b\x5b\x31\x32\x43");
  EXPECT_EQ(Cells(4, 1, 16), "xx            xx");
  EXPECT_EQ(Screen().CursorCol(), 15);
}

TEST_F(OutputTest, LocalModeSendsNothingAndReadsNoKey) {
  PieceLink& link = Caller();
  Local();
  door.term.hotKeysActive = true;
  // Even with hot keys active, plain output must leave typed keys alone; ShowMessage is what reads
  // them in local mode.
  world.console.TypeText("12");
  PutText(door, "A", At{1, 1}, Colour{14, 0});
  PutTextHere(door, "B", kSameColour);
  EXPECT_EQ(door.term.hotKey, std::nullopt);
  EXPECT_TRUE(world.console.KeysLeft());
  EXPECT_EQ(link.TakeSent(), "");
  EXPECT_EQ(Cells(1, 1, 2), "AB");
}

TEST_F(OutputTest, ClearLinesBlanksToTheEndOfEachRowWithoutScrolling) {
  PieceLink& link = Caller();
  for (int row = 1; row <= 23; ++row) {
    Screen().MoveTo(row, 1);
    // Each row gets a letter of its own, B in row 1 and W in row 22, so a scrolled row would show
    // the wrong letter. Stopping at column 79 keeps the text off the last column.
    Screen().WriteGlyphs(std::string(79, static_cast<char>('A' + row % 26)));
  }
  ClearLines(door, 22, 5, 23);
  EXPECT_EQ(link.TakeSent(), Esc("[22;5H") + Esc("[K") + Esc("[23;5H") + Esc("[K"));
  EXPECT_EQ(Cells(22, 1, 6), "WWWW  ");
  EXPECT_EQ(Row(23).substr(4), std::string(76, ' '));
  EXPECT_EQ(Cells(1, 1, 4), "BBBB");
  EXPECT_EQ(Cells(21, 1, 4), "VVVV");
}

TEST_F(OutputTest, ScreenCellsReadBackAndScroll) {
  Screen().Set(7, 9, Cell{'Q', 0x1E});
  // The attribute 0x1E splits into foreground 14, its low four bits, and background 1.
  const ScreenCell cell = ReadScreenCell(door, 7, 9);
  EXPECT_EQ(cell.ch, 'Q');
  EXPECT_EQ(cell.attr, 0x1E);
  EXPECT_EQ(cell.fg, 14);
  EXPECT_EQ(cell.bg, 1);

  // The window is rows 6 to 8, columns 5 to 10. A positive count moves it up, so the Q goes from
  // row 7 to 6 and row 8 is filled with blanks in the given attribute; -2 moves it down again, to
  // row 8.
  ScrollWindow(door, 6, 5, 8, 10, 1, 0x7C);
  EXPECT_EQ(Screen().At(6, 9).ch, 'Q');
  EXPECT_EQ(Screen().At(8, 9), (Cell{' ', 0x7C}));
  ScrollWindow(door, 6, 5, 8, 10, -2, 0x07);
  EXPECT_EQ(Screen().At(8, 9).ch, 'Q');
}

}  // namespace
}  // namespace pr::test
