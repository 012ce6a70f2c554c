// The local PC text screen as plain data: 80 x 25 cells of CP437 character and attribute.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pr {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;  // foreground + 16 * background
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  ScreenModel();

  // 1-based positions. Reading outside the screen gives a blank cell.
  Cell At(int row, int col) const;
  void Set(int row, int col, Cell cell);

  int CursorRow() const { return cursorRow_; }
  int CursorCol() const { return cursorCol_; }
  // Clamped to the screen.
  void MoveTo(int row, int col);
  bool CursorVisible() const { return cursorVisible_; }
  void ShowCursor(bool visible) { cursorVisible_ = visible; }

  uint8_t Attr() const { return attr_; }
  void SetAttr(uint8_t attr) { attr_ = attr; }
  void SetForeground(int fg) { attr_ = static_cast<uint8_t>((attr_ & 0xF0) | (fg & 0x0F)); }
  void SetBackground(int bg) { attr_ = static_cast<uint8_t>((attr_ & 0x0F) | ((bg & 0x0F) << 4)); }

  // The scrolling window: rows top..bottom. Moves the cursor to its top left.
  void SetWindow(int top, int bottom);
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }
  // Blanks the window in the current attribute; cursor to its top left.
  void ClearWindow();

  // Writes text at the cursor as a console does: printable bytes (also 01h-1Fh other than the
  // control bytes below) are shown as their glyphs; CR to column 1, LF down a row, BS one left,
  // BEL rings; at the right edge the text wraps, at the window's foot the window scrolls.
  void Write(std::string_view text);
  // Writes text at the cursor without interpreting control bytes (every byte is a glyph).
  void WriteGlyphs(std::string_view text);
  // CR LF: next line, scrolling the window at its foot.
  void NewLine();

  // Scrolls rows top..bottom, columns left..right up by lines (> 0), down by -lines (< 0),
  // or blanks the rectangle (0); freed cells get attr.
  void ScrollRect(int top, int left, int bottom, int right, int lines, uint8_t attr);

  // Bells rung since the last TakeBells.
  int TakeBells();

 private:
  void PutGlyph(uint8_t ch);
  void LineFeed();

  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  bool cursorVisible_ = true;
  uint8_t attr_ = 7;
  int top_ = 1;
  int bottom_ = kRows;
  int bells_ = 0;
};

}  // namespace pr
