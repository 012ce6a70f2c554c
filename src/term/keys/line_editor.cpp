/*
 * Reads the sysop's keys for the tools and edits one line of text in place with them. EditLine
 * loops: it draws the field, blocks in ToolKey for the next key and passes it to ApplyEditKey,
 * until that reports a key which ends the edit. The text, cursor, length limit and insert mode
 * travel in one LineState, which StartLine sets up so that the cursor starts within the text. The
 * functions that change a LineState neither draw nor wait.
 */
#include "term/keys/line_editor.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/console.h"
#include "term/keys/keys.h"

namespace pr {

namespace {

// A wait for a key is renewed this often; nothing happens meanwhile.
constexpr double kKeyWaitSeconds = 3600;
constexpr Colour kEditColour{0, 7};

struct ScanName {
  char scan;
  NamedKey name;
};

// The extended keys the tools act on besides the cursor and editing keys; the rest are
// reported as kOtherExtended.
constexpr std::array<ScanName, 5> kToolScans = {{
    {.scan = scan::kCtrlLeft, .name = NamedKey::kCtrlLeft},
    {.scan = scan::kCtrlRight, .name = NamedKey::kCtrlRight},
    {.scan = scan::kCtrlEnd, .name = NamedKey::kCtrlEnd},
    {.scan = scan::kAltLeft, .name = NamedKey::kAltLeft},
    {.scan = scan::kAltRight, .name = NamedKey::kAltRight},
}};

// Needs a non-empty key, since its first byte is read unchecked. The tools' own table is searched
// only after CursorKeyName has found no name.
Key ToolKeyOf(const std::string& key) {
  if (!IsExtendedKey(key)) return Key(key[0]);
  if (const std::optional<NamedKey> name = CursorKeyName(key[1])) return Key(*name);
  for (const ScanName& entry : kToolScans)
    if (entry.scan == key[1]) return Key(entry.name);
  return Key(NamedKey::kOtherExtended);
}

bool IsBlank(char c) { return c == ' '; }

// Blanks are skipped before the word, so the cursor lands on a word's first letter: in "ab cd" it
// goes from 5 to 3, then from 3 to 0.
size_t WordLeft(const std::string& text, size_t at) {
  while (at > 0 && IsBlank(text[at - 1])) --at;
  while (at > 0 && !IsBlank(text[at - 1])) --at;
  return at;
}

// The word is skipped before the blanks: in "ab cd" it goes from 0 to 3, then to 5, the end of the
// text.
size_t WordRight(const std::string& text, size_t at) {
  while (at < text.size() && !IsBlank(text[at])) ++at;
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// The character a typed key puts into the field, if the entry takes it.
std::optional<char> Typed(char c, FieldInput entry) {
  // Where char is signed, bytes from 0x80 up would compare as negative and be dropped as control
  // characters.
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  switch (entry) {
    case FieldInput::kDigits:
      if (c < '0' || c > '9') return std::nullopt;
      return c;
    case FieldInput::kUpperCase:
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    case FieldInput::kAny:
      break;
  }
  return c;
}

void TypeChar(LineState& line, char c) {
  // Overwriting leaves the length alone, so it works in a full line too. At the end of the text it
  // falls back to inserting, which the limit stops.
  if (line.overwrite && line.cursor < line.text.size()) {
    line.text[line.cursor++] = c;
  } else if (line.text.size() < line.limit) {
    line.text.insert(line.cursor++, 1, c);
  }
}

// Applies a named key that edits; false for one that ends the edit.
bool ApplyNamedKey(LineState& line, Key key) {
  std::string& text = line.text;
  size_t& cursor = line.cursor;
  if (key.Is(NamedKey::kLeft)) {
    if (cursor > 0) --cursor;
  } else if (key.Is(NamedKey::kRight)) {
    if (cursor < text.size()) ++cursor;
  } else if (key.Is(NamedKey::kHome)) {
    cursor = 0;
  } else if (key.Is(NamedKey::kEnd)) {
    cursor = text.size();
  } else if (key.Is(NamedKey::kCtrlLeft)) {
    cursor = WordLeft(text, cursor);
  } else if (key.Is(NamedKey::kCtrlRight)) {
    cursor = WordRight(text, cursor);
  } else if (key.Is(NamedKey::kDelete)) {
    if (cursor < text.size()) text.erase(cursor, 1);
  } else if (key.Is(NamedKey::kCtrlEnd)) {
    // The cursor may equal the text's size, where this erases nothing; a cursor beyond it would
    // make erase throw.
    text.erase(cursor);
  } else if (key.Is(NamedKey::kInsert)) {
    line.overwrite = !line.overwrite;
  } else {
    return false;
  }
  return true;
}

void ShowLine(Door& door, const LineField& field, const LineState& line) {
  // The visible part is padded with blanks to the full width, so characters deleted since the last
  // drawing vanish from the screen.
  const size_t first = FirstShown(line, field.width);
  std::string shown = line.text.substr(first, static_cast<size_t>(field.width));
  shown.resize(static_cast<size_t>(field.width), ' ');
  PutText(door, shown, field.at, kEditColour);
  // A full field keeps its cursor on its last cell.
  const size_t place = std::min(line.cursor - first, static_cast<size_t>(field.width - 1));
  PutText(door, "", At{field.at.row, field.at.col + static_cast<int>(place)}, kSameColour);
  door.os.console.Screen().ShowCursor(true);
  door.os.console.Refresh();
}

}  // namespace

Key ToolKey(Door& door) {
  Console& console = door.os.console;
  for (;;) {
    const std::string key = console.ReadKey();
    // Keys are read before any wait, so one the console already holds is not left behind a block
    // on the descriptor.
    if (!key.empty()) return ToolKeyOf(key);
    const int fd = console.InputFd();
    if (fd < 0) EndProgram();
    // The console draws what changed before the tool waits for the sysop.
    console.Present();
    door.os.waiter.WaitForInput(kKeyWaitSeconds, fd, -1);
  }
}

LineState StartLine(std::string text, size_t cursor, int width) {
  const size_t limit = std::max(text.size(), static_cast<size_t>(std::max(width, 1)));
  cursor = std::min(cursor, text.size());
  // The cursor and the limit are worked out above because both need the size of the text, which is
  // moved away here.
  return LineState{.text = std::move(text), .cursor = cursor, .limit = limit};
}

bool ApplyEditKey(LineState& line, Key key, FieldInput entry) {
  const std::optional<char> c = key.Char();
  // ApplyNamedKey answers whether the key was an edit, the reverse of what is returned here.
  if (!c) return !ApplyNamedKey(line, key);
  // Enter, Esc and Backspace are picked out before Typed, which would discard them as control
  // characters.
  if (*c == '\r' || *c == '\x1b') return true;
  if (*c == '\b') {
    if (line.cursor > 0) line.text.erase(--line.cursor, 1);
  } else if (const std::optional<char> typed = Typed(*c, entry)) {
    TypeChar(line, *typed);
  }
  return false;
}

size_t FirstShown(const LineState& line, int width) {
  const auto shown = static_cast<size_t>(std::max(width, 1));
  // Past this test the cursor is at least the width, so the unsigned subtraction below cannot
  // wrap.
  if (line.text.size() <= shown || line.cursor < shown) return 0;
  // With a width of 10 and the cursor at 12 this gives 3: the field shows 3 to 12 and the cursor
  // stands in its last cell.
  return line.cursor - shown + 1;
}

LineEdit EditLine(Door& door, const LineField& field, std::string text, size_t cursor) {
  LineState line = StartLine(std::move(text), cursor, field.width);
  for (;;) {
    ShowLine(door, field, line);
    const Key key = ToolKey(door);
    if (ApplyEditKey(line, key, field.entry)) {
      door.os.console.Screen().ShowCursor(false);
      return LineEdit{.text = std::move(line.text), .key = key};
    }
  }
}

}  // namespace pr
