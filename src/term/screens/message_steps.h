// A library message's text read as steps, and the macro fields it may hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pr {

enum class StepKind {
  kText,        // bytes shown as they are
  kField,       // a macro field, at signs included
  kForeground,  // ESC "F": value 0-15, or 16 to clear the screen
  kBackground,  // ESC "B": value 0-7
  kRight,       // ESC "J": the cursor value columns to the right
  kAt,          // ESC "P": the cursor to row, col
  kBadCode,     // an ESC without a code of the library: bytes are what is dropped
  kOpenField,   // an at sign without its closing one, shown as text
};

// One step of a message. An ESC before an unknown code is a kBadCode of the ESC alone and
// the code's byte starts the next text; a code cut off by the end of the text is a kBadCode
// of all that is left, and the last step.
struct MessageStep {
  StepKind kind = StepKind::kText;
  std::string bytes;  // kText, kField, kBadCode, kOpenField
  int value = 0;      // kForeground, kBackground, kRight
  int row = 0;        // kAt
  int col = 0;        // kAt

  bool operator==(const MessageStep&) const = default;
};

// The steps of a message's text, in order; text runs are as long as they can be.
std::vector<MessageStep> MessageSteps(std::string_view text);

// What the macro fields show.
struct MacroValues {
  std::string gameName;
  std::string version;
  std::string bbsType;
  std::string comment;
  std::string adj;
  std::string bbs;
  std::string sysop;
  std::string fileBase;
};

struct Macro {
  std::string_view name;
  std::string MacroValues::*value;
  bool ownWidth = false;  // written at the value's width, not the field's
};

// The macro a field names: the first of GAMENAME, VERSION, BBSTYPE, COMMENT, ADJ, BBS,
// SYSOP, FN that the field contains.
std::optional<Macro> FindMacro(std::string_view field);

// The text a field (at signs included) shows: the value at the field's width, centred when
// the field holds "~" and the value fits; the field as written when it names no macro.
std::string ExpandField(std::string_view field, const MacroValues& values);

}  // namespace pr
