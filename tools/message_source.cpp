#include "message_source.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/cp437.h"
#include "term/line/output.h"

namespace pr {
namespace {

constexpr char kEsc = 0x1B;
constexpr std::string_view kLabelKey = "label:";

// ---- Reading a source -------------------------------------------------------------------

// One line of a source decoded into code points, with its 1-based line number.
struct SourceLine {
  int number = 0;
  std::u32string chars;
};

// Columns in errors count code points, not bytes, so they match what an editor shows. A sequence
// cut off by the end of the line is refused before its missing bytes are read.
std::u32string DecodeUtf8(std::string_view bytes, int lineNo) {
  std::u32string out;
  size_t i = 0;
  int column = 1;
  while (i < bytes.size()) {
    auto lead = static_cast<uint8_t>(bytes[i]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= bytes.size())
      throw SourceError(lineNo, column, "bad UTF-8");
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. C3
    // A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) throw SourceError(lineNo, column, "bad UTF-8");
      cp = (cp << 6) | (next & 0x3F);
    }
    // The least value each length may carry. It refuses overlong forms such as C0 80, which would
    // decode to 0; surrogates and values above 0x10FFFF are refused with them.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      throw SourceError(lineNo, column, "bad UTF-8");
    out.push_back(cp);
    i += extra + 1;
    ++column;
  }
  return out;
}

// A newline at the very end adds no empty line, while empty lines in between are kept so that the
// numbers stay right. An empty source gives no lines at all.
std::vector<SourceLine> SourceLines(std::string_view source) {
  std::vector<SourceLine> lines;
  int number = 0;
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    lines.push_back({number, DecodeUtf8(line, number)});
    start = end + 1;
  }
  return lines;
}

// The bytes a source must spell as a token. 0xFF is among them because CP437 has a no-break space
// there, which looks just like a blank.
bool IsControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7F || byte == 0xFF; }

// For error texts only: anything outside ASCII becomes a question mark.
std::string Narrow(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Reads a decimal number of a token; nullopt unless it is all digits and within max.
std::optional<int> TokenNumber(std::u32string_view digits, int max) {
  // Three digits at most keep the value below 1000, so the sum cannot overflow; leading zeros are
  // accepted.
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  int value = 0;
  for (char32_t c : digits) {
    if (c < U'0' || c > U'9') return std::nullopt;
    value = value * 10 + static_cast<int>(c - U'0');
  }
  if (value > max) return std::nullopt;
  return value;
}

std::optional<int> HexDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return std::nullopt;
}

// The bytes of one token (the text between the braces). Labels take only literal tokens.
std::string TokenBytes(std::u32string_view token, bool literalOnly, int lineNo, int column) {
  // Never returns: the string return type only lets callers write "return fail(...)" in a function
  // that returns bytes.
  auto fail = [&](const std::string& why) -> std::string {
    throw SourceError(lineNo, column, why + ": {" + Narrow(token) + "}");
  };
  if (token == U"sp") return " ";
  if (token.size() == 3 && token[0] == U'x') {
    auto hi = HexDigit(token[1]);
    auto lo = HexDigit(token[2]);
    if (!hi || !lo) return fail("bad byte token");
    return std::string(1, static_cast<char>(*hi * 16 + *lo));
  }
  // The order matters: {sp} and {xHH} are handled above, so a label gets this far only with a
  // token it may not hold. "{{" never arrives here, since LineBytes takes it first.
  if (literalOnly) return fail("only {sp}, {xHH} and {{ may stand in a label");
  if (token == U"cls") return std::string{kEsc, 'F', 16};
  if (token == U"cr") return "\r";
  if (token == U"lf") return "\n";
  size_t blank = token.find(U' ');
  std::u32string_view name = token.substr(0, blank);
  // A name without a blank gets empty arguments, which TokenNumber refuses, so "{fg}" ends in the
  // range error.
  std::u32string_view args = blank == std::u32string_view::npos ? U"" : token.substr(blank + 1);
  if (name == U"fg" || name == U"bg") {
    auto n = TokenNumber(args, name == U"fg" ? 15 : 7);
    if (!n)
      return fail(name == U"fg" ? "colour must be 0-15 ({cls} clears)" : "background must be 0-7");
    // Colour 0 is stored as the character '0', the others as the raw value: {fg 0} is ESC F 0x30,
    // {fg 7} is ESC F 0x07. FormatMessageSource and IsColourValue rely on the same rule.
    char code = *n == 0 ? '0' : static_cast<char>(*n);
    return std::string{kEsc, name == U"fg" ? 'F' : 'B', code};
  }
  if (name == U"right") {
    auto n = TokenNumber(args, 255);
    if (!n) return fail("count must be 0-255");
    return std::string{kEsc, 'J', static_cast<char>(*n)};
  }
  if (name == U"at") {
    size_t comma = args.find(U',');
    if (comma == std::u32string_view::npos) return fail("position needs row,column");
    auto row = TokenNumber(args.substr(0, comma), 255);
    auto col = TokenNumber(args.substr(comma + 1), 255);
    if (!row || !col) return fail("row and column must be 0-255");
    // Row and column are raw bytes, zero included. Only the byte range is enforced here; whether
    // the place is on the screen is for CheckMessage to say.
    return std::string{kEsc, 'P', static_cast<char>(*row), static_cast<char>(*col)};
  }
  return fail("unknown token");
}

// The bytes of the text of one source line; firstColumn is the column of its first character.
std::string LineBytes(const SourceLine& line, bool literalOnly, int firstColumn = 1) {
  const std::u32string& s = line.chars;
  if (!s.empty() && s.back() == U' ')
    throw SourceError(line.number, static_cast<int>(s.size()) + firstColumn - 1,
                      "a blank ends the line: write it as {sp}");
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const int column = static_cast<int>(i) + firstColumn;
    char32_t c = s[i];
    if (c == U'{') {
      // Must come before the search for a closing brace, or "{{sp}" would be read as a token
      // instead of the plain text "{sp}". A lone "}" needs no escape.
      if (i + 1 < s.size() && s[i + 1] == U'{') {
        out.push_back('{');
        ++i;
        continue;
      }
      size_t close = s.find(U'}', i + 1);
      if (close == std::u32string::npos)
        throw SourceError(line.number, column, "a \"{\" without its \"}\" (write {{ for a brace)");
      out += TokenBytes(std::u32string_view(s).substr(i + 1, close - i - 1), literalOnly,
                        line.number, column);
      i = close;
      continue;
    }
    auto byte = UnicodeToCp437(c);
    // A character that maps to a control byte is refused as well, with the hint to write it as
    // {xHH}; one without any CP437 byte gets no hint.
    if (!byte || IsControlByte(*byte)) {
      char hex[16];
      snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
      throw SourceError(
          line.number, column,
          std::string("no CP437 glyph for ") + hex + (byte ? " (write the byte as {xHH})" : ""));
    }
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

// ---- Writing a source ---------------------------------------------------------------------

std::string ByteToken(uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("{x") + kHex[byte >> 4] + kHex[byte & 15] + "}";
}

// The source spelling of one text byte.
std::string LiteralText(uint8_t byte) {
  // CR and LF are control bytes too, so their readable tokens must be chosen before the general
  // {xHH} form.
  if (byte == '\r') return "{cr}";
  if (byte == '\n') return "{lf}";
  if (byte == '{') return "{{";
  if (IsControlByte(byte)) return ByteToken(byte);
  std::string out;
  AppendUtf8(out, Cp437ToUnicode(byte));
  return out;
}

// Lays the source out in lines, one screen row to a line: a position code on another row
// than the last one starts a new line and takes the colour codes just before it along; a
// line feed ends its line.
class SourceWriter {
 public:
  void Text(uint8_t byte) {
    Content(LiteralText(byte));
    if (byte == '\n') EndLine();
  }
  // Colours wait here until the next content, because only that content decides whether they
  // belong to this line or to a new one.
  void Colour(const std::string& token) { colours_ += token; }
  void Content(const std::string& token) {
    line_ += colours_ + token;
    colours_.clear();
    hasContent_ = true;
  }
  // The old line must end before Content puts the waiting colours out. Text A at 1,1, then colour
  // 7, then B at 2,1 becomes the lines "{at 1,1}A" and "{fg 7}{at 2,1}B".
  void Position(int row, const std::string& token) {
    if (hasContent_ && row != row_) EndLine();
    row_ = row;
    Content(token);
  }
  // Colours after the last content still have to be written. The result is moved out, so call this
  // once, at the end.
  std::string Finish() {
    line_ += colours_;
    colours_.clear();
    if (!line_.empty()) EndLine();
    return std::move(out_);
  }

 private:
  void EndLine() {
    // LineBytes refuses a line that ends in a blank. Replacing the last one is enough: two blanks
    // become " {sp}".
    if (!line_.empty() && line_.back() == ' ') line_.replace(line_.size() - 1, 1, "{sp}");
    out_ += line_;
    out_ += '\n';
    line_.clear();
    hasContent_ = false;
  }

  std::string out_;
  std::string line_;
  std::string colours_;  // colour codes since the last content
  bool hasContent_ = false;
  int row_ = -1;  // of the last position code
};

// Drops the blanks and NULs that pad the end of a label. The set is given with its length because
// it holds a NUL, which would otherwise end it.
std::string LabelSource(std::string_view label) {
  size_t end = label.find_last_not_of(std::string_view(" \0", 2));
  label = end == std::string_view::npos ? std::string_view() : label.substr(0, end + 1);
  std::string out;
  for (char c : label) {
    auto byte = static_cast<uint8_t>(c);
    // Control bytes are tested first so that CR and LF come out as {x0D} and {x0A}: LiteralText
    // would give {cr} and {lf}, which the reader refuses in a label.
    out += IsControlByte(byte) ? ByteToken(byte) : LiteralText(byte);
  }
  return out;
}

// A raw 0 is not a colour value, so ESC F 0x00 is written as "{x1B}F{x00}" and keeps its bytes
// when read back.
bool IsColourValue(uint8_t c, int max) { return c == '0' || (c >= 1 && c <= max); }

}  // namespace

SourceError::SourceError(int lineNo, int columnNo, const std::string& what)
    : std::runtime_error("line " + std::to_string(lineNo) + ", column " + std::to_string(columnNo) +
                         ": " + what),
      line(lineNo),
      column(columnNo) {}

LibraryMessage ParseMessageSource(std::string_view source) {
  std::vector<SourceLine> lines = SourceLines(source);
  if (lines.empty()) throw SourceError(1, 1, "empty file: line 1 must be \"label: ...\"");
  std::u32string& head = lines[0].chars;
  std::u32string key(kLabelKey.begin(), kLabelKey.end());
  if (head.compare(0, key.size(), key) != 0)
    throw SourceError(1, 1, "line 1 must start with \"label:\"");
  SourceLine labelLine{1, head.substr(key.size())};
  int labelColumn = static_cast<int>(key.size()) + 1;
  // Only one blank after the key is dropped, so a label's own leading blank survives. The label's
  // text starts in column 8 with that blank and in column 7 without it.
  if (!labelLine.chars.empty() && labelLine.chars[0] == U' ') {
    labelLine.chars.erase(0, 1);
    ++labelColumn;
  }
  LibraryMessage message;
  message.label = LineBytes(labelLine, true, labelColumn);
  // The limit applies to the bytes after the tokens are resolved, so {x41} counts as one.
  if (message.label.size() > static_cast<size_t>(kLabelSize))
    throw SourceError(1, labelColumn, "the label is longer than 20 characters");
  // Line ends add no bytes, so a source can be broken anywhere; a break in the message itself
  // needs {cr} or {lf}.
  for (size_t k = 1; k < lines.size(); ++k) message.text += LineBytes(lines[k], false);
  return message;
}

std::string FormatMessageSource(const LibraryMessage& message) {
  std::string out = "label: " + LabelSource(message.label) + "\n";
  SourceWriter writer;
  const std::string& t = message.text;
  for (size_t i = 0; i < t.size(); ++i) {
    auto byte = static_cast<uint8_t>(t[i]);
    // A code is taken only when its argument bytes are there. Each branch skips the code's
    // remaining bytes and leaves the last step to the loop.
    if (byte == 0x1B && i + 2 < t.size()) {
      char code = t[i + 1];
      auto arg = static_cast<uint8_t>(t[i + 2]);
      if (code == 'F' && arg == 16) {
        writer.Colour("{cls}");
        i += 2;
        continue;
      }
      if ((code == 'F' && IsColourValue(arg, 15)) || (code == 'B' && IsColourValue(arg, 7))) {
        writer.Colour(std::string(code == 'F' ? "{fg " : "{bg ") +
                      std::to_string(arg == '0' ? 0 : arg) + "}");
        i += 2;
        continue;
      }
      if (code == 'J') {
        writer.Content("{right " + std::to_string(arg) + "}");
        i += 2;
        continue;
      }
      if (code == 'P' && i + 3 < t.size()) {
        writer.Position(arg, "{at " + std::to_string(arg) + "," +
                                 std::to_string(static_cast<uint8_t>(t[i + 3])) + "}");
        i += 3;
        continue;
      }
    }
    // An ESC that starts no complete, known code is kept as {x1B} and the bytes after it go on as
    // ordinary text, so nothing is lost.
    if (byte == 0x1B) {
      writer.Content(ByteToken(byte));
      continue;
    }
    writer.Text(byte);
  }
  return out + writer.Finish();
}

// Each run of other characters becomes one dash, with none at either end: 7 and "Hi, Bob!" give
// "007-hi-bob.txt". A label without letters or digits gives just "007.txt".
std::string MessageFileName(int number, std::string_view label) {
  char digits[16];
  snprintf(digits, sizeof digits, "%03d", number);
  std::string slug;
  for (char c : label) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 0x80) {
      slug.push_back(static_cast<char>(std::tolower(u)));
    } else if (!slug.empty() && slug.back() != '-') {
      slug.push_back('-');
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return std::string(digits) + (slug.empty() ? "" : "-" + slug) + ".txt";
}

// Reads the leading digits after the last slash, six at most so that the number cannot overflow:
// "007-hi-bob.txt" gives 7. A name that starts with no digit gives 0.
int MessageNumberFromFileName(std::string_view fileName) {
  size_t slash = fileName.find_last_of('/');
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  int number = 0;
  size_t i = 0;
  for (; i < fileName.size() && i < 6 && std::isdigit(static_cast<unsigned char>(fileName[i])); ++i)
    number = number * 10 + (fileName[i] - '0');
  return i == 0 ? 0 : number;
}

MacroValues PreviewMacroValues() {
  // The named fields must keep the order in which MacroValues declares them.
  return MacroValues{.gameName = kGameTitle,
                     .version = std::string("Version ") + kVersion,
                     .bbsType = "Synchronet",
                     .comment = "This door dedicated to every caller who rolls",
                     .adj = "12",
                     .bbs = "The Dice Den BBS",
                     .sysop = "Ann Sysop",
                     .fileBase = kFileBase};
}

void RenderMessage(ScreenModel& screen, std::string_view text, const MacroValues& values,
                   bool clearFirst, bool mono) {
  // The cursor is put back after the window changes, so text that begins without a position goes
  // on from where the cursor stood.
  if (screen.WindowTop() != 1 || screen.WindowBottom() != 23) {
    int row = screen.CursorRow(), col = screen.CursorCol();
    screen.SetWindow(1, 23);
    screen.MoveTo(row, col);
  }
  // -1 leaves that half of the colour alone. The background is set before a foreground of 16
  // clears the window, so {cls} with a new background must stay in this order.
  auto setColour = [&](int fg, int bg) {
    if (mono) {
      fg = MonoForeground(fg, bg);
      bg = MonoBackground(bg);
    }
    if (bg >= 0 && bg <= 7) screen.SetBackground(bg);
    if (fg >= 0 && fg <= 15) screen.SetForeground(fg);
    if (fg == 16) screen.ClearWindow();
  };
  if (clearFirst) {
    setColour(16, 0);
    screen.MoveTo(1, 1);
  }
  for (const MessageStep& step : MessageSteps(text)) {
    switch (step.kind) {
      case StepKind::kText:
        screen.Write(step.bytes);
        break;
      case StepKind::kField:
        screen.Write(ExpandField(step.bytes, values));
        break;
      case StepKind::kOpenField:
        screen.Write(step.bytes);
        break;
      case StepKind::kForeground:
        setColour(step.value, -1);
        break;
      case StepKind::kBackground:
        setColour(-1, step.value);
        break;
      case StepKind::kRight:
        // Writes blanks instead of only moving the cursor, so {right 5} overwrites five cells with
        // the current colours.
        screen.Write(std::string(step.value, ' '));
        break;
      case StepKind::kAt:
        screen.MoveTo(step.row, step.col);
        break;
      case StepKind::kBadCode:
        break;
    }
  }
}

std::string ScreenToAnsi(const ScreenModel& screen, int rows) {
  // The attribute has blue as bit 0 and red as bit 2, ANSI the other way round, so 1 and 4 swap,
  // and so do 3 and 6.
  static constexpr int kAnsiColour[] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string out = "\x1b[0m\x1b[2J";
  for (int row = 1; row <= rows; ++row) {
    int last = ScreenModel::kCols;
    // Blanks at the end of a row are left out only on a plain black background, where the opening
    // clear already shows the same; coloured ones must be sent.
    while (last > 0 && screen.At(row, last).ch == ' ' && (screen.At(row, last).attr >> 4) == 0)
      --last;
    if (last == 0) continue;
    out += "\x1b[" + std::to_string(row) + ";1H";
    // No attribute equals -1, so each row sends its colours before its first character.
    int attr = -1;
    for (int col = 1; col <= last; ++col) {
      Cell cell = screen.At(row, col);
      if (cell.attr != attr) {
        attr = cell.attr;
        int fg = attr & 15, bg = (attr >> 4) & 7;
        // Starting from 0 drops the bold of the cell before. Attribute 0x1E, colour 14 on 1, gives
        // "0;1;33;44".
        out += "\x1b[0;" + std::string(fg >= 8 ? "1;" : "") + "3" +
               std::to_string(kAnsiColour[fg & 7]) + ";4" + std::to_string(kAnsiColour[bg]) + "m";
      }
      out.push_back(static_cast<char>(cell.ch));
    }
  }
  return out + "\x1b[0m\x1b[24;1H";
}

// Returns an empty list when nothing is found. Unlike the source reader it does not stop at the
// first fault.
std::vector<std::string> CheckMessage(std::string_view text) {
  std::vector<std::string> faults;
  int row = 0, col = 0;  // 0: not placed yet
  auto where = [&] { return " at row " + std::to_string(row) + ", column " + std::to_string(col); };
  auto advance = [&](std::string_view what, int width) {
    if (row == 0) {
      faults.push_back(std::string(what) + " before the first {at}");
      // -1 means the place is unknown: widths and line ends are then ignored until the next {at},
      // so one mistake is not reported again for everything after it.
      row = -1;
    }
    if (row < 0) return;
    // The last column touched is col + width - 1: ten characters from column 70 end in 79, eleven
    // in 80.
    if (col + width - 1 >= ScreenModel::kCols)
      faults.push_back(std::string(what) + " reaches column 80" + where());
    col += width;
  };
  for (const MessageStep& step : MessageSteps(text)) {
    switch (step.kind) {
      case StepKind::kText: {
        size_t start = 0;
        // Runs one past the end so that the last stretch of text is measured too. "AB", CR, LF,
        // "C" is measured as 2 columns and then 1.
        for (size_t k = 0; k <= step.bytes.size(); ++k) {
          if (k < step.bytes.size() && !IsControlByte(static_cast<uint8_t>(step.bytes[k])))
            continue;
          if (k > start) advance("text", static_cast<int>(k - start));
          start = k + 1;
          if (k == step.bytes.size()) break;
          char c = step.bytes[k];
          if (c == '\r' && row > 0) {
            col = 1;
          } else if (c == '\n' && row > 0) {
            // A line feed keeps the column; only CR goes back to 1. The row still counts on past
            // 23, so each further line feed is reported as well.
            if (row >= 23) faults.push_back("a line feed scrolls the screen" + where());
            ++row;
          } else if (c != '\r' && c != '\n') {
            faults.push_back("control byte " + ByteToken(static_cast<uint8_t>(c)) + where());
          }
        }
        break;
      }
      case StepKind::kField: {
        const std::optional<Macro> macro = FindMacro(step.bytes);
        if (!macro) faults.push_back("field " + step.bytes + " names no macro");
        if (step.bytes.find_first_of("\x1b\r\n") != std::string::npos)
          faults.push_back("a control code inside field " + step.bytes);
        // A macro with ownWidth counts as 2 columns whatever its value; any other field, unknown
        // ones included, counts the length of its step's bytes.
        advance("field", macro && macro->ownWidth ? 2 : static_cast<int>(step.bytes.size()));
        break;
      }
      case StepKind::kOpenField:
        faults.push_back("an at sign without its closing one" + where());
        advance("text", 1);
        break;
      case StepKind::kForeground:
        // 16 passes because it is the clear code of {cls}.
        if (step.value > 16) faults.push_back("no foreground colour " + std::to_string(step.value));
        break;
      case StepKind::kBackground:
        if (step.value > 7) faults.push_back("no background colour " + std::to_string(step.value));
        break;
      case StepKind::kRight:
        if (step.value == 0) faults.push_back("{right 0} moves one column on many terminals");
        advance("{right}", step.value);
        break;
      case StepKind::kAt:
        row = step.row;
        col = step.col;
        if (row < 1 || row > 23 || col < 1 || col > 79) {
          faults.push_back("position " + std::to_string(row) + "," + std::to_string(col) +
                           " is outside rows 1-23, columns 1-79");
          row = -1;
        }
        break;
      case StepKind::kBadCode:
        faults.push_back("ESC without a code of the library");
        break;
    }
  }
  return faults;
}

}  // namespace pr
