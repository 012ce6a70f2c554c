/*
 * Applies text and cursor moves to a grid of cells in memory. Write and WriteGlyphs feed PutGlyph,
 * which stores a cell and calls LineFeed at the right edge; LineFeed scrolls through ScrollRect at
 * the window's foot. Positions are checked or clamped as 1-based, then lowered by one to index the
 * array.
 */
#include "platform/screen_model.h"

#include <algorithm>

namespace pr {

ScreenModel::ScreenModel() = default;

Cell ScreenModel::At(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return Cell{};
  return cells_[row - 1][col - 1];
}

void ScreenModel::Set(int row, int col, Cell cell) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  cells_[row - 1][col - 1] = cell;
}

void ScreenModel::MoveTo(int row, int col) {
  cursorRow_ = std::clamp(row, 1, kRows);
  cursorCol_ = std::clamp(col, 1, kCols);
}

void ScreenModel::SetWindow(int top, int bottom) {
  top_ = std::clamp(top, 1, kRows);
  // Never above top_, so the window keeps at least one row: SetWindow(20, 10) gives row 20 alone.
  bottom_ = std::clamp(bottom, top_, kRows);
  MoveTo(top_, 1);
}

void ScreenModel::ClearWindow() {
  ScrollRect(top_, 1, bottom_, kCols, 0, attr_);
  MoveTo(top_, 1);
}

void ScreenModel::LineFeed() {
  // Only the window's last row scrolls; a cursor below the window steps down to row 25 and stays
  // there.
  if (cursorRow_ == bottom_) {
    ScrollRect(top_, 1, bottom_, kCols, 1, attr_);
  } else if (cursorRow_ < kRows) {
    ++cursorRow_;
  }
}

void ScreenModel::NewLine() {
  cursorCol_ = 1;
  LineFeed();
}

void ScreenModel::PutGlyph(uint8_t ch) {
  if (cursorCol_ > kCols) {
    cursorCol_ = 1;
    LineFeed();
  }
  cells_[cursorRow_ - 1][cursorCol_ - 1] = Cell{ch, attr_};
  ++cursorCol_;
  // Wraps at once, not at the next glyph: after column 80 is filled, a CR LF moves down a second
  // row.
  if (cursorCol_ > kCols) {
    cursorCol_ = 1;
    LineFeed();
  }
}

void ScreenModel::Write(std::string_view text) {
  for (char c : text) {
    auto ch = static_cast<uint8_t>(c);
    switch (ch) {
      case 0x07: ++bells_; break;
      case 0x08: if (cursorCol_ > 1) --cursorCol_; break;
      case 0x0A: LineFeed(); break;
      case 0x0D: cursorCol_ = 1; break;
      default: PutGlyph(ch); break;
    }
  }
}

void ScreenModel::WriteGlyphs(std::string_view text) {
  for (char c : text) PutGlyph(static_cast<uint8_t>(c));
}

void ScreenModel::ScrollRect(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  left = std::clamp(left, 1, kCols);
  right = std::clamp(right, 1, kCols);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const Cell blank{' ', attr};
  if (lines == 0 || lines >= height || -lines >= height) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) cells_[r - 1][c - 1] = blank;
    return;
  }
  if (lines > 0) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c)
        cells_[r - 1][c - 1] = r + lines <= bottom ? cells_[r + lines - 1][c - 1] : blank;
  } else {
    const int down = -lines;
    // Bottom row first, as the sources now lie above.
    for (int r = bottom; r >= top; --r)
      for (int c = left; c <= right; ++c)
        cells_[r - 1][c - 1] = r - down >= top ? cells_[r - down - 1][c - 1] : blank;
  }
}

int ScreenModel::TakeBells() {
  int n = bells_;
  bells_ = 0;
  return n;
}

}  // namespace pr
