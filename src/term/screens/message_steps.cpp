/*
 * Cuts a message's text into an ordered list of steps and, separately, turns a macro field into
 * the text it shows. MessageSteps goes through the bytes once from left to right; Operands tells
 * it how long a code is and CodeStep decodes it. Fields are only cut out there: their values come
 * in when ExpandField is called with a field's bytes, which uses FindMacro to choose the value.
 * Nothing is kept between calls.
 */
#include "term/screens/message_steps.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pr {

namespace {

constexpr char kEsc = '\x1b';

// The order decides, as FindMacro takes the first name found inside the field: BBSTYPE must stand
// before BBS, or a BBSTYPE field would show the BBS value.
constexpr std::array<Macro, 8> kMacros = {{
    {.name = "GAMENAME", .value = &MacroValues::gameName},
    {.name = "VERSION", .value = &MacroValues::version},
    {.name = "BBSTYPE", .value = &MacroValues::bbsType},
    {.name = "COMMENT", .value = &MacroValues::comment},
    {.name = "ADJ", .value = &MacroValues::adj, .ownWidth = true},
    {.name = "BBS", .value = &MacroValues::bbs},
    {.name = "SYSOP", .value = &MacroValues::sysop},
    {.name = "FN", .value = &MacroValues::fileBase},
}};

// The count of operand bytes after a code; nullopt for no code of the library.
std::optional<size_t> Operands(char code) {
  switch (code) {
    case 'F':
    case 'B':
    case 'J':
      return 1;
    case 'P':
      return 2;
    default:
      return std::nullopt;
  }
}

// The byte of a colour code; the character "0" stands for 0.
int CodeValue(char c) { return c == '0' ? 0 : static_cast<uint8_t>(c); }

// Needs as many operand bytes as Operands gives for the code. "P" is the default here, so a code
// added to Operands needs its own case.
MessageStep CodeStep(char code, std::string_view operands) {
  const auto byte = [&](size_t k) { return static_cast<int>(static_cast<uint8_t>(operands[k])); };
  switch (code) {
    case 'F':
      return {.kind = StepKind::kForeground, .bytes = {}, .value = CodeValue(operands[0])};
    case 'B':
      return {.kind = StepKind::kBackground, .bytes = {}, .value = CodeValue(operands[0])};
    case 'J':
      // The raw byte counts: the character "0" moves 48 columns here, while in a colour code it
      // means 0.
      return {.kind = StepKind::kRight, .bytes = {}, .value = byte(0)};
    default:
      return {.kind = StepKind::kAt, .bytes = {}, .value = 0, .row = byte(0), .col = byte(1)};
  }
}

}  // namespace

std::vector<MessageStep> MessageSteps(std::string_view text) {
  std::vector<MessageStep> steps;
  std::string pending;
  const auto flush = [&] {
    if (!pending.empty()) steps.push_back({.kind = StepKind::kText, .bytes = std::move(pending)});
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == kEsc) {
      flush();
      // An ESC as the last byte gets a count of 0, not nullopt, so it skips the unknown-code
      // branch, which reads the next byte, and ends in the length check below.
      const std::optional<size_t> operands =
          i + 1 < text.size() ? Operands(text[i + 1]) : std::optional<size_t>(0);
      if (!operands) {
        // The ESC is dropped and the code's byte is text, whatever it is.
        steps.push_back({.kind = StepKind::kBadCode, .bytes = std::string(1, kEsc)});
        pending += text[i + 1];
        i += 2;
        continue;
      }
      if (i + 2 + *operands > text.size()) {
        steps.push_back({.kind = StepKind::kBadCode, .bytes = std::string(text.substr(i))});
        return steps;
      }
      steps.push_back(CodeStep(text[i + 1], text.substr(i + 2, *operands)));
      i += 2 + *operands;
      continue;
    }
    if (c == '@') {
      flush();
      // The search ignores codes, so an ESC between two at signs stays part of the field.
      const size_t close = text.find('@', i + 1);
      if (close == std::string_view::npos) {
        steps.push_back({.kind = StepKind::kOpenField, .bytes = "@"});
        ++i;
        continue;
      }
      steps.push_back(
          {.kind = StepKind::kField, .bytes = std::string(text.substr(i, close - i + 1))});
      i = close + 1;
      continue;
    }
    pending += c;
    ++i;
  }
  flush();
  return steps;
}

std::optional<Macro> FindMacro(std::string_view field) {
  for (const Macro& macro : kMacros)
    if (field.find(macro.name) != std::string_view::npos) return macro;
  return std::nullopt;
}

std::string ExpandField(std::string_view field, const MacroValues& values) {
  const std::optional<Macro> macro = FindMacro(field);
  if (!macro) return std::string(field);
  const std::string& value = values.*(macro->value);
  if (macro->ownWidth) return value;
  const size_t width = field.size();
  std::string out(width, ' ');
  size_t start = 0;
  // A field 7 wide with a value of 4 starts at (7 - 4 + 1) / 2 = 2, the odd blank going to the
  // left. The size check keeps the unsigned subtraction from wrapping.
  if (field.find('~') != std::string_view::npos && value.size() <= width)
    start = (width - value.size() + 1) / 2;
  // A value longer than the field is cut at the field's width.
  const size_t n = std::min(value.size(), width - start);
  out.replace(start, n, value.substr(0, n));
  return out;
}

}  // namespace pr
