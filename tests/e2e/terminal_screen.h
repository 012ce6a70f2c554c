// A terminal that shows a byte stream the way an 80 x 25 terminal would: libvterm underneath,
// read back by row and cell for the assertions of the end-to-end tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace pr::e2e {

class TerminalScreen {
 public:
  enum class Encoding {
    kUtf8,   // the sysop's terminal: the door mirrors CP437 as Unicode glyphs
    kCp437,  // a caller's BBS terminal: raw CP437 bytes
  };

  explicit TerminalScreen(Encoding encoding, int rows = 25, int cols = 80);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void Feed(std::string_view bytes);
  // The terminal takes a new size, as a terminal window does when the sysop drags it: what
  // fits stays.
  void Resize(int rows, int cols);
  // What the terminal answers (cursor reports, device attributes) goes here.
  void OnReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Positions are 1-based. Text is UTF-8; an empty cell reads as a blank.
  std::string RowText(int row) const;
  std::string Text(int row, int col, int length) const;
  char32_t CellChar(int row, int col) const;
  // PC text colours 0-15 (0 black, 1 blue ... 7 light grey, 8 dark grey ... 15 white), as the
  // cell is shown: bold turns 0-7 bright, reverse video swaps the two, the terminal's
  // defaults read as light grey on black.
  int CellFg(int row, int col) const;
  int CellBg(int row, int col) const;
  bool Contains(std::string_view text) const;
  // Row and column of the first occurrence, or {0, 0}.
  std::pair<int, int> Find(std::string_view text) const;
  int CursorRow() const;
  int CursorCol() const;
  // Every row, right-trimmed and numbered, for failure messages.
  std::string Dump() const;

 private:
  struct Cell;
  Cell ReadCell(int row, int col) const;

  Encoding encoding_;
  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  std::function<void(std::string_view)> reply_;
};

// The glyph a PC shows for a CP437 byte of 80h-FFh; bytes below take their ASCII meaning.
char32_t Cp437Glyph(uint8_t byte);
std::string Utf8(char32_t codePoint);
// CP437 text as UTF-8, bytes below 80h unchanged.
std::string Cp437ToUtf8Text(std::string_view bytes);

}  // namespace pr::e2e
