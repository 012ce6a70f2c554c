// The setup tool's form as data: its 14 fields, their help, and the rules that turn the
// fields into the configuration file's lines and back.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "term/keys/line_editor.h"

namespace pr {

inline constexpr int kSetupFieldCount = 14;

// The fields' values, field 1 first (the form's order, not the file's).
using SetupFields = std::array<std::string, kSetupFieldCount>;

struct SetupField {
  int row;
  int col;
  int width;
  int line;    // the configuration line it holds
  bool upper;  // upper-cased once edited: the yes/no fields; names and paths stay as typed
};

// REQUIRES: 1 <= field <= kSetupFieldCount, for each of these.
const SetupField& SetupFieldAt(int field);
const std::vector<HelpLine>& SetupHelp(int field);

// The fields from the file's lines; lines the file lacks leave their fields empty.
SetupFields FieldsFromLines(const std::vector<std::string>& lines);
// The 14 lines of the file as saved: trimmed, the drop file directory ending in a
// backslash, the log as "LOG" or "NOLOG".
std::vector<std::string> LinesFromFields(const SetupFields& fields);

// The field's value once its edit has ended: the BBS type and drop file shortcuts, the
// ANSI bulletin named after the ASCII one, upper-casing. When field 10 was filled from
// field 9, returns where field 10's next edit starts its cursor.
std::optional<size_t> AdjustField(SetupFields& fields, int field);

}  // namespace pr
