/*
 * Feeds ANSI escape sequences to a screen model and checks the cells, colours and cursor they
 * leave. Tests write bytes through ansi and read the result back from screen. The window is rows 1
 * to 23, so the rows below show whether anything leaks past it.
 */
#include "term/line/ansi_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace pr {
namespace {

class AnsiScreenTest : public ::testing::Test {
 protected:
  AnsiScreenTest() { screen.SetWindow(1, 23); }
  std::string Text(int row, int col, int n) {
    std::string text;
    for (int c = col; c < col + n; ++c) text += static_cast<char>(screen.At(row, c).ch);
    return text;
  }
  ScreenModel screen;
  // Declared after screen, which must exist before ansi is bound to it.
  AnsiScreen ansi{screen};
};

TEST_F(AnsiScreenTest, PositionsAndColoursTakeEffect) {
  ansi.Write("\x1b[2;5H\x1b[1;33;44mSun\x1b[0m!\x1b[31mR\x1b[1mB\x1b[7mV");
  EXPECT_EQ(Text(2, 5, 7), "Sun!RBV");
  EXPECT_EQ(screen.At(2, 5).attr, 0x1E);
  EXPECT_EQ(screen.At(2, 8).attr, 0x07);
  EXPECT_EQ(screen.At(2, 9).attr, 0x04);
  EXPECT_EQ(screen.At(2, 10).attr, 0x0C);
  // Reverse swaps the colours but leaves bold on the foreground: 0x0C becomes 0x48.
  EXPECT_EQ(screen.At(2, 11).attr, 0x48);
}

TEST_F(AnsiScreenTest, SequencesSplitAcrossWritesStillWork) {
  const std::string bytes = "\x1b[10;20H\x1b[1;32mok";
  // One byte per Write, so a half-read sequence must survive between calls.
  for (char c : bytes) ansi.Write(std::string(1, c));
  EXPECT_EQ(Text(10, 20, 2), "ok");
  EXPECT_EQ(screen.At(10, 20).attr, 0x0A);
}

TEST_F(AnsiScreenTest, CursorMovesStayInsideTheWindow) {
  ansi.Write("\x1b[5;5H\x1b[2AU\x1b[30BD\x1b[3CR\x1b[99DL\x1b[99;3HZ");
  EXPECT_EQ(screen.At(3, 5).ch, 'U');
  EXPECT_EQ(screen.At(23, 6).ch, 'D');
  EXPECT_EQ(screen.At(23, 10).ch, 'R');
  EXPECT_EQ(screen.At(23, 1).ch, 'L');
  EXPECT_EQ(screen.At(23, 3).ch, 'Z');
  EXPECT_EQ(screen.At(24, 1).ch, ' ');
  EXPECT_EQ(screen.CursorRow(), 23);
}

TEST_F(AnsiScreenTest, ErasesKeepToTheWindow) {
  for (int row = 1; row <= 25; ++row) screen.Set(row, 40, Cell{'#', 7});
  ansi.Write("\x1b[3;41H\x1b[1K");
  EXPECT_EQ(screen.At(3, 40).ch, ' ');
  EXPECT_EQ(screen.At(4, 40).ch, '#');
  ansi.Write("\x1b[5;1H\x1b[K");
  EXPECT_EQ(screen.At(5, 40).ch, ' ');
  ansi.Write("\x1b[20;50H\x1b[J");
  // The erase starts at column 50, so column 40 of the cursor's own row stays.
  EXPECT_EQ(screen.At(20, 40).ch, '#');
  EXPECT_EQ(screen.At(21, 40).ch, ' ');
  EXPECT_EQ(screen.At(24, 40).ch, '#');
  ansi.Write("\x1b[44m\x1b[2J");
  // Blanks take the background in force: blue gives 0x17.
  EXPECT_EQ(screen.At(1, 40), (Cell{' ', 0x17}));
  EXPECT_EQ(screen.At(24, 40).ch, '#');
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST_F(AnsiScreenTest, SavedPositionPrivateModesAndTabs) {
  // After S the cursor is in column 8, so the tab moves it to 9; \x1a moves nothing.
  ansi.Write("\x1b[7;7H\x1b[s\x1b[12;1H\x1b[?7hX\x1b[uS\tT\x1a");
  EXPECT_EQ(screen.At(12, 1).ch, 'X');
  EXPECT_EQ(screen.At(7, 7).ch, 'S');
  EXPECT_EQ(screen.At(7, 9).ch, 'T');
  EXPECT_EQ(screen.CursorCol(), 10);
}

}  // namespace
}  // namespace pr
