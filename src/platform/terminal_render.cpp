#include "platform/terminal_render.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace pr {

namespace {

// PC colour numbers (blue first) to ANSI colour numbers (red first).
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string CursorTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// A cell whose colours are equal shows nothing on a PC; without colours it must show blank.
char32_t GlyphOf(Cell cell, bool colour) {
  const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
  if (!colour && fg == bg) return U' ';
  return Cp437ToUnicode(cell.ch);
}

}  // namespace

std::string AttributeSgr(uint8_t attr, bool colour) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  if (!colour) {
    std::string sgr = "\x1b[0";
    if (fg & 8) sgr += ";1";
    if (bg != 0) sgr += ";7";
    return sgr + "m";
  }
  const int fgCode = fg < 8 ? 30 + kAnsiOf[fg] : 90 + kAnsiOf[fg - 8];
  return "\x1b[0;" + std::to_string(fgCode) + ";" + std::to_string(40 + kAnsiOf[bg]) + "m";
}

std::string RenderScreen(const ScreenModel* shown, const ScreenModel& next, bool colour) {
  constexpr int kRows = ScreenModel::kRows, kCols = ScreenModel::kCols;
  // Unchanged cells between two changes are drawn through when that is shorter than a move.
  constexpr int kGapDrawn = 4;
  auto changed = [&](int r, int c) { return !shown || !(shown->At(r, c) == next.At(r, c)); };

  std::string out;
  std::string sgr;  // the attribute set on the terminal, "" when unknown
  int atRow = 0, atCol = 0;  // where the terminal's cursor is, 0 when unknown
  bool cursorShown = shown ? shown->CursorVisible() : true;
  bool drew = false;
  auto startDrawing = [&] {
    if (drew) return;
    drew = true;
    if (cursorShown) out += "\x1b[?25l";  // no cursor flying over the screen while drawing
    cursorShown = false;
  };
  if (!shown) {
    startDrawing();
    sgr = AttributeSgr(7, colour);
    out += sgr + "\x1b[2J";
  }
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols;) {
      if (!changed(r, c)) {
        ++c;
        continue;
      }
      int end = c;
      for (int k = c + 1; k <= kCols && k - end <= kGapDrawn; ++k)
        if (changed(r, k)) end = k;
      startDrawing();
      if (atRow != r || atCol != c) out += CursorTo(r, c);
      for (int k = c; k <= end; ++k) {
        const Cell cell = next.At(r, k);
        std::string want = AttributeSgr(cell.attr, colour);
        if (want != sgr) {
          out += want;
          sgr = std::move(want);
        }
        AppendUtf8(out, GlyphOf(cell, colour));
      }
      atRow = r;
      atCol = end + 1;
      if (atCol > kCols) atRow = atCol = 0;  // the terminal may hold a pending wrap there
      c = end + 1;
    }
  }
  const bool moved = !shown || shown->CursorRow() != next.CursorRow() ||
                     shown->CursorCol() != next.CursorCol();
  if (drew || moved) out += CursorTo(next.CursorRow(), next.CursorCol());
  if (next.CursorVisible() != cursorShown) out += next.CursorVisible() ? "\x1b[?25h" : "\x1b[?25l";
  return out;
}

int DisplayKindFor(const char* noColor, const char* term) {
  if (noColor && *noColor) return 2;
  if (!term || !*term) return 2;
  const std::string_view t(term);
  auto endsWith = [&](std::string_view s) {
    return t.size() >= s.size() && t.substr(t.size() - s.size()) == s;
  };
  if (t.find("color") != std::string_view::npos || t.find("colour") != std::string_view::npos)
    return 1;
  if (t == "dumb" || t == "unknown" || t.rfind("vt", 0) == 0 || t.find("mono") != std::string_view::npos ||
      endsWith("-m") || t == "tty33" || t == "glasstty")
    return 2;
  return 1;
}

std::string PlainText(const ScreenModel& screen) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 23; ++r) {
    std::string row;
    for (int c = 1; c <= ScreenModel::kCols; ++c) row += static_cast<char>(screen.At(r, c).ch);
    const size_t end = row.find_last_not_of(' ');
    rows.push_back(end == std::string::npos ? std::string() : row.substr(0, end + 1));
  }
  size_t last = rows.size();
  while (last > 0 && rows[last - 1].empty()) --last;
  std::string text;
  for (size_t i = 0; i < last; ++i) text += Cp437ToUtf8(rows[i]) + "\r\n";
  return text;
}

}  // namespace pr
