#include "platform/terminal_render.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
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

// The SGR colour codes of a PC attribute's foreground and background.
int AnsiForeground(uint8_t attr) {
  const int fg = attr & 0x0F;
  return fg < 8 ? 30 + kAnsiOf[fg] : 90 + kAnsiOf[fg - 8];
}
int AnsiBackground(uint8_t attr) { return 40 + kAnsiOf[(attr >> 4) & 0x07]; }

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
  return "\x1b[0;" + std::to_string(AnsiForeground(attr)) + ";" +
         std::to_string(AnsiBackground(attr)) + "m";
}

namespace {

// What the renderer has put on the terminal so far, and the bytes that did it.
class Painter {
 public:
  Painter(bool colour, bool cursorShown) : colour_(colour), cursorShown_(cursorShown) {}

  // The cursor is hidden while drawing: no cursor flying over the screen.
  void StartDrawing() {
    if (drew_) return;
    drew_ = true;
    if (cursorShown_) out_ += "\x1b[?25l";
    cursorShown_ = false;
  }

  // Clears the terminal in the attribute; its cursor stays where it was.
  void Clear(uint8_t attr) {
    StartDrawing();
    attr_.reset();
    SetAttr(attr);
    out_ += "\x1b[2J";
  }

  // Clears rows 1 to `rows` in the attribute (erasing from the screen's start through the
  // last cell of that row), the rows below left as they are.
  void ClearAbove(int rows, uint8_t attr) {
    StartDrawing();
    attr_.reset();
    out_ += CursorTo(rows, ScreenModel::kCols);
    SetAttr(attr);
    out_ += "\x1b[1J";
  }

  // The cells of next that differ from what the terminal shows (before).
  void DrawChanges(const ScreenModel& before, const ScreenModel& next) {
    constexpr int kRows = ScreenModel::kRows, kCols = ScreenModel::kCols;
    // Unchanged cells between two changes are drawn through when that is shorter than a move.
    constexpr int kGapDrawn = 4;
    auto changed = [&](int r, int c) { return !(before.At(r, c) == next.At(r, c)); };
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols;) {
        if (!changed(r, c)) {
          ++c;
          continue;
        }
        int end = c;
        for (int k = c + 1; k <= kCols && k - end <= kGapDrawn; ++k)
          if (changed(r, k)) end = k;
        StartDrawing();
        if (atRow_ != r || atCol_ != c) out_ += CursorTo(r, c);
        for (int k = c; k <= end; ++k) {
          const Cell cell = next.At(r, k);
          SetAttr(cell.attr);
          AppendUtf8(out_, GlyphOf(cell, colour_));
        }
        atRow_ = r;
        atCol_ = end + 1;
        if (atCol_ > kCols) atRow_ = atCol_ = 0;  // the terminal may hold a pending wrap there
        c = end + 1;
      }
    }
  }

  // The cursor where next has it; moved says the terminal's cursor may be elsewhere.
  std::string Finish(const ScreenModel& next, bool moved) {
    if (drew_ || moved) out_ += CursorTo(next.CursorRow(), next.CursorCol());
    if (next.CursorVisible() != cursorShown_)
      out_ += next.CursorVisible() ? "\x1b[?25h" : "\x1b[?25l";
    return std::move(out_);
  }

 private:
  // In colour only the part that changes is sent; the first time, or without colours, all.
  void SetAttr(uint8_t attr) {
    if (attr_ == attr) return;
    if (!colour_ || !attr_) {
      out_ += AttributeSgr(attr, colour_);
    } else {
      std::string params;
      if (AnsiForeground(*attr_) != AnsiForeground(attr))
        params = std::to_string(AnsiForeground(attr));
      if (AnsiBackground(*attr_) != AnsiBackground(attr))
        params += (params.empty() ? "" : ";") + std::to_string(AnsiBackground(attr));
      if (!params.empty()) out_ += "\x1b[" + params + "m";
    }
    attr_ = attr;
  }

  const bool colour_;
  bool cursorShown_;
  bool drew_ = false;
  std::string out_;
  std::optional<uint8_t> attr_;  // set on the terminal; none when unknown
  int atRow_ = 0, atCol_ = 0;    // where the terminal's cursor is, 0 when unknown
};

// The attribute most of the blank cells on black have in rows 1 to `rows`: a terminal that
// clears in the background set (most do) and one that clears to its default show those alike.
uint8_t CommonBlankAttr(const ScreenModel& screen, int rows = ScreenModel::kRows) {
  std::array<int, 16> count{};
  count[7] = 1;  // light grey when there is no such blank
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= ScreenModel::kCols; ++c)
      if (const Cell cell = screen.At(r, c); cell.ch == ' ' && cell.attr < 16) ++count[cell.attr];
  return static_cast<uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
}

// The screen cleared first, then what is not blank drawn.
std::string RenderCleared(const ScreenModel* shown, const ScreenModel& next, bool colour) {
  Painter painter(colour, shown ? shown->CursorVisible() : true);
  const uint8_t blank = CommonBlankAttr(next);
  painter.Clear(blank);
  ScreenModel cleared;
  cleared.ScrollRect(1, 1, ScreenModel::kRows, ScreenModel::kCols, 0, blank);
  painter.DrawChanges(cleared, next);
  return painter.Finish(next, true);
}

// The rows above an unchanged foot of the screen (the status lines, say) cleared, then what
// is not blank in them drawn: the foot is not sent again.
std::string RenderClearedAbove(const ScreenModel& shown, const ScreenModel& next, int rows,
                               bool colour) {
  Painter painter(colour, shown.CursorVisible());
  const uint8_t blank = CommonBlankAttr(next, rows);
  painter.ClearAbove(rows, blank);
  ScreenModel cleared = shown;
  cleared.ScrollRect(1, 1, rows, ScreenModel::kCols, 0, blank);
  painter.DrawChanges(cleared, next);
  return painter.Finish(next, true);
}

// The last row in which the two frames differ, 0 when none does.
int LastChangedRow(const ScreenModel& shown, const ScreenModel& next) {
  for (int r = ScreenModel::kRows; r >= 1; --r)
    for (int c = 1; c <= ScreenModel::kCols; ++c)
      if (!(shown.At(r, c) == next.At(r, c))) return r;
  return 0;
}

}  // namespace

std::string RenderScreen(const ScreenModel* shown, const ScreenModel& next, bool colour) {
  if (!shown) return RenderCleared(nullptr, next, colour);
  Painter painter(colour, shown->CursorVisible());
  painter.DrawChanges(*shown, next);
  const bool moved =
      shown->CursorRow() != next.CursorRow() || shown->CursorCol() != next.CursorCol();
  std::string changes = painter.Finish(next, moved);
  // A screen that changed much is often shorter to clear and draw again.
  constexpr size_t kWorthClearing = 512;
  if (changes.size() < kWorthClearing) return changes;
  std::string best = std::move(changes);
  auto keepShorter = [&](std::string other) {
    if (other.size() < best.size()) best = std::move(other);
  };
  keepShorter(RenderCleared(shown, next, colour));
  if (const int rows = LastChangedRow(*shown, next); rows > 0 && rows < ScreenModel::kRows)
    keepShorter(RenderClearedAbove(*shown, next, rows, colour));
  return best;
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
