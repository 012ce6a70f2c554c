// The sysop's tools on his own terminal: their keys and the line editor of their forms.
#pragma once

#include <cstddef>
#include <string>

#include "door/door.h"
#include "door/key.h"
#include "term/line/output.h"

namespace pr {

// One key of the sysop's keyboard for the tools, which run without a caller: a character,
// or a named key (cursor and editing keys, Ctrl-Left/Right/End, Alt-Left/Right, any other
// extended key). Blocks without spinning; ends the program, with nothing written, when the
// terminal has gone.
Key ToolKey(Door& door);

// A line of a form's help text at its place.
struct HelpLine {
  int row;
  int col;
  const char* text;
};

// What a field takes from the keys typed into it.
enum class FieldInput {
  kAny,
  kDigits,
  kUpperCase,  // letters arrive upper-cased
};

// A field of a tool's form: where it stands, how many columns it shows, what it takes.
struct LineField {
  At at;
  int width = 1;
  FieldInput entry = FieldInput::kAny;
};

// The line being edited. Typed characters are inserted (Ins switches to overwriting and
// back); the text never grows past its limit: the field's width, or a longer text's own
// length when it was longer from the start.
struct LineState {
  std::string text;
  size_t cursor = 0;  // 0..text.size()
  size_t limit = 0;
  bool overwrite = false;
};

LineState StartLine(std::string text, size_t cursor, int width);
// Applies one key: cursor keys, Home, End, Ctrl-Left and Ctrl-Right move; Delete,
// Backspace and Ctrl-End delete; Ins switches the mode; a character the entry takes is
// typed. Returns true when the key ends the edit instead: Enter, Esc, cursor up or down,
// and every other named key.
bool ApplyEditKey(LineState& line, Key key, FieldInput entry);
// The first column shown when the text is longer than the field: the cursor stays in view.
size_t FirstShown(const LineState& line, int width);

struct LineEdit {
  std::string text;
  Key key;  // the key that ended the edit
};

// Edits the text in place in black on light grey, the cursor starting at the given place,
// until a key ends the edit.
LineEdit EditLine(Door& door, const LineField& field, std::string text, size_t cursor = 0);

}  // namespace pr
