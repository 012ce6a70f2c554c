/*
 * Drives the 25 by 80 text screen model through its writing, window and scrolling calls and reads
 * the result back cell by cell. Rows and columns count from 1. RowText joins the characters of one
 * row for comparison as a string; attributes and the cursor are checked apart.
 */
#include "platform/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace pr {
namespace {

std::string RowText(const ScreenModel& s, int row, int from = 1, int to = ScreenModel::kCols) {
  std::string out;
  for (int c = from; c <= to; ++c) out += static_cast<char>(s.At(row, c).ch);
  return out;
}

TEST(ScreenModelTest, WriteActsOnTheConsoleControlsAndShowsOtherBytesAsGlyphs) {
  ScreenModel s;
  s.SetAttr(0x1E);
  s.MoveTo(2, 1);
  s.Write("ab\bc\rX\x07\x1b\x01\ny");
  EXPECT_EQ(RowText(s, 2, 1, 5), "X\x1b\x01  ");  // c went over b, then X and ESC over it
  EXPECT_EQ(RowText(s, 3, 1, 5), "   y ");  // LF keeps the column
  EXPECT_EQ(s.At(2, 1).attr, 0x1E);
  EXPECT_EQ(s.TakeBells(), 1);
  EXPECT_EQ(s.TakeBells(), 0);
  s.MoveTo(4, 1);
  s.WriteGlyphs("\r\n\x07");
  EXPECT_EQ(RowText(s, 4, 1, 3), "\r\n\x07");
  EXPECT_EQ(s.TakeBells(), 0);
}

TEST(ScreenModelTest, TextWrapsAndScrollsOnlyTheWindow) {
  ScreenModel s;
  s.MoveTo(24, 1);
  s.Write("status");
  s.SetWindow(1, 23);
  EXPECT_EQ(s.CursorRow(), 1);
  for (int r = 1; r <= 23; ++r) {
    s.MoveTo(r, 1);
    // Rows 1 to 23 hold A to W, so B in row 1 later proves one scroll.
    s.Write(std::string(1, static_cast<char>('A' + r - 1)));
  }
  s.MoveTo(23, 80);
  s.Write("!");  // the last cell of the window: wraps and scrolls
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_EQ(s.At(1, 1).ch, 'B');
  EXPECT_EQ(s.At(22, 80).ch, '!');
  EXPECT_EQ(s.At(23, 1).ch, ' ');
  EXPECT_EQ(RowText(s, 24, 1, 6), "status");
}

TEST(ScreenModelTest, ScrollsAndBlanksRectangles) {
  ScreenModel s;
  for (int r = 1; r <= 5; ++r) s.Set(r, 2, Cell{static_cast<uint8_t>('0' + r), 7});
  s.ScrollRect(1, 2, 4, 2, 1, 0x40);
  EXPECT_EQ(RowText(s, 1, 2, 2) + RowText(s, 2, 2, 2) + RowText(s, 3, 2, 2), "234");
  EXPECT_EQ(s.At(4, 2), (Cell{' ', 0x40}));
  EXPECT_EQ(s.At(5, 2).ch, '5');  // outside the rectangle
  // A negative count moves rows down: 2, 3, 4, blank becomes blank, blank, 2, 3.
  s.ScrollRect(1, 2, 4, 2, -2, 0x07);
  EXPECT_EQ(s.At(1, 2).ch, ' ');
  EXPECT_EQ(s.At(3, 2).ch, '2');
  // A count of 0 blanks the whole rectangle in the given attribute.
  s.ScrollRect(1, 1, 25, 80, 0, 0x17);
  EXPECT_EQ(s.At(5, 2), (Cell{' ', 0x17}));
  EXPECT_EQ(s.At(0, 0), Cell{});
  EXPECT_EQ(s.At(26, 81), Cell{});
  // Clamped on both axes, unlike At, which returns a default cell outside the screen.
  s.MoveTo(99, -4);
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorCol(), 1);
}

}  // namespace
}  // namespace pr
