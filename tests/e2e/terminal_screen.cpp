/*
 * Feeds a program's output to libvterm and reads the resulting grid back as text and PC colours.
 * Bytes enter through Feed, which turns CP437 into UTF-8 first, as the emulator is set to UTF-8
 * for both encodings. Answers from the emulator leave through the reply function. Reads of text
 * and colour go through ReadCell, which asks the emulator anew each time and changes 1-based
 * positions to its 0-based ones; the cursor is read from the emulator's state.
 */
#include "terminal_screen.h"

#include <vterm.h>

#include <array>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/cp437.h"

namespace pr::e2e {
namespace {

// CP437 80h-FFh, written out here so that the caller's terminal does not lean on the door's
// own table.
constexpr char16_t kUpperHalf[] =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// 128 glyphs and the terminating null: a character lost from the table would shift those after it.
static_assert(std::size(kUpperHalf) == 129);

// The VGA palette, by PC colour number.
constexpr std::array<std::array<int, 3>, 16> kPcRgb{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// ANSI colour order (black red green yellow blue magenta cyan white) to PC order.
constexpr std::array<int, 8> kAnsiToPc{0, 4, 2, 6, 1, 5, 3, 7};

// Picks the smallest squared distance, the lower number on a tie. Pure blue (0, 0, 255) is 7225
// from colour 1 and 14450 from colour 9, so it becomes 1.
int NearestPc(int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = r - kPcRgb[i][0], dg = g - kPcRgb[i][1], db = b - kPcRgb[i][2];
    long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// The xterm 256-colour palette beyond the first sixteen.
std::array<int, 3> Xterm256Rgb(int index) {
  // The grey ramp, from level 8 at 232 to 238 at 255.
  if (index >= 232) {
    int level = 8 + 10 * (index - 232);
    return {level, level, level};
  }
  // A 6 x 6 x 6 cube with red as the slowest digit. Index 196 gives 180, digits 5, 0, 0, and so
  // (255, 0, 0).
  int cube = index - 16;
  auto step = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
  return {step(cube / 36), step(cube / 6 % 6), step(cube % 6)};
}

// Indexed colours below 16 are only reordered: ANSI red 1 becomes 4, bright red 9 becomes 12. The
// caller passes the default because it knows whether it asks for text or background.
int PcColour(const VTermColor& colour, int whenDefault) {
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    int index = colour.indexed.idx;
    if (index < 8) return kAnsiToPc[index];
    if (index < 16) return kAnsiToPc[index - 8] + 8;
    auto rgb = Xterm256Rgb(index);
    return NearestPc(rgb[0], rgb[1], rgb[2]);
  }
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return whenDefault;
  return NearestPc(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// The user pointer is the address of reply_, so a function set after construction is still found.
// With none set, the answer is dropped.
void OutputCallback(const char* s, size_t len, void* user) {
  auto* reply = static_cast<std::function<void(std::string_view)>*>(user);
  if (*reply) (*reply)(std::string_view(s, len));
}

}  // namespace

// DAh, for example, is entry 5Ah of the table, '┌'.
char32_t Cp437Glyph(uint8_t byte) {
  if (byte < 0x80) return byte;
  return kUpperHalf[byte - 0x80];
}

std::string Utf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

// Each byte converts on its own, so the stream may be cut at any point between calls.
std::string Cp437ToUtf8Text(std::string_view bytes) {
  std::string out;
  for (char c : bytes) out += Utf8(Cp437Glyph(static_cast<uint8_t>(c)));
  return out;
}

// The initial values are also what a read outside the grid returns.
struct TerminalScreen::Cell {
  char32_t ch = U' ';
  int fg = 7;
  int bg = 0;
};

TerminalScreen::TerminalScreen(Encoding encoding, int rows, int cols)
    : encoding_(encoding), rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  if (!vt_) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &OutputCallback, &reply_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);  // as a real terminal: the door draws on it
  vterm_screen_reset(screen_, 1);
  vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1);
}

// Frees the screen too, as it belongs to the VTerm.
TerminalScreen::~TerminalScreen() { vterm_free(vt_); }

void TerminalScreen::Feed(std::string_view bytes) {
  if (encoding_ == Encoding::kUtf8) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  std::string text = Cp437ToUtf8Text(bytes);
  vterm_input_write(vt_, text.data(), text.size());
}

void TerminalScreen::Resize(int rows, int cols) {
  vterm_set_size(vt_, rows, cols);
  // The bounds check and the row loops use these copies, so they must follow the emulator's size.
  rows_ = rows;
  cols_ = cols;
}

TerminalScreen::Cell TerminalScreen::ReadCell(int row, int col) const {
  Cell cell;
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return cell;
  VTermScreenCell raw;
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &raw)) return cell;
  // Zero is a cell never written, and -1 the second half of a wide character; both stay blank.
  if (raw.chars[0] != 0 && raw.chars[0] != static_cast<uint32_t>(-1)) cell.ch = raw.chars[0];
  cell.fg = PcColour(raw.fg, 7);
  cell.bg = PcColour(raw.bg, 0);
  // Swapped after the defaults are resolved, so reversed default text reads as 0 on 7.
  if (raw.attrs.reverse) std::swap(cell.fg, cell.bg);
  return cell;
}

std::string TerminalScreen::RowText(int row) const { return Text(row, 1, cols_); }

std::string TerminalScreen::Text(int row, int col, int length) const {
  std::string out;
  // Stops at the right edge, so the result can be shorter than asked.
  for (int c = col; c < col + length && c <= cols_; ++c) out += Utf8(ReadCell(row, c).ch);
  return out;
}

char32_t TerminalScreen::CellChar(int row, int col) const { return ReadCell(row, col).ch; }
int TerminalScreen::CellFg(int row, int col) const { return ReadCell(row, col).fg; }
int TerminalScreen::CellBg(int row, int col) const { return ReadCell(row, col).bg; }

bool TerminalScreen::Contains(std::string_view text) const { return Find(text).first != 0; }

// Searches row by row, so text that wraps onto the next row is not found.
std::pair<int, int> TerminalScreen::Find(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    std::string line = RowText(row);
    auto at = line.find(text);
    if (at == std::string::npos) continue;
    // Count the code points before the match to turn the byte offset into a column.
    int col = 1;
    for (size_t i = 0; i < at; ++i)
      if ((static_cast<uint8_t>(line[i]) & 0xC0) != 0x80) ++col;
    return {row, col};
  }
  return {0, 0};
}

int TerminalScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int TerminalScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

std::string TerminalScreen::Dump() const {
  std::ostringstream out;
  for (int row = 1; row <= rows_; ++row) {
    std::string line = RowText(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << (row < 10 ? " " : "") << row << "|" << line << "\n";
  }
  return out.str();
}

}  // namespace pr::e2e
