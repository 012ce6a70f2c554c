/*
 * Checks how a message text is split into steps before anything is shown, and how the name in an @
 * field is looked up. Small builder functions make the expected steps, a table pairs them with
 * texts, and one parameterised test compares the two lists. A second table covers FindMacro, whose
 * ownWidth marks the field that is not padded.
 */
#include "term/screens/message_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pr::test {
namespace {

// The builders set only what a kind of step uses; the rest keeps its default, so a stray value in
// a result shows as a difference.
MessageStep Text(std::string bytes) { return {.kind = StepKind::kText, .bytes = std::move(bytes)}; }
MessageStep Field(std::string bytes) {
  return {.kind = StepKind::kField, .bytes = std::move(bytes)};
}
// Holds the bytes of the broken code that were read: the ESC alone for an unknown code, or
// "\033P\002" for a position without its column.
MessageStep Bad(std::string bytes) {
  return {.kind = StepKind::kBadCode, .bytes = std::move(bytes)};
}
// An @ without a partner is a step of its own, apart from the text around it.
MessageStep Open() { return {.kind = StepKind::kOpenField, .bytes = "@"}; }
MessageStep Fg(int value) { return {.kind = StepKind::kForeground, .bytes = {}, .value = value}; }
MessageStep Bg(int value) { return {.kind = StepKind::kBackground, .bytes = {}, .value = value}; }
MessageStep Right(int value) { return {.kind = StepKind::kRight, .bytes = {}, .value = value}; }
MessageStep Place(int row, int col) {
  return {.kind = StepKind::kAt, .bytes = {}, .value = 0, .row = row, .col = col};
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct StepCase {
  const char* name;
  std::string text;
  std::vector<MessageStep> steps;
};

// ESC is written \033 and the other bytes in octal, so that no escape runs into a letter.
const StepCase kStepCases[] = {
    {"Empty", "", {}},
    {"PlainText", "Roll 'em", {Text("Roll 'em")}},
    {"Colours", "\033F\016a\033B\004", {Fg(14), Text("a"), Bg(4)}},
    {"CharacterZeroIsColourZero", "\033F0\033B0", {Fg(0), Bg(0)}},
    {"ClearIsForeground16", "\033F\020", {Fg(16)}},
    {"RightAndPosition", "\033J\003\033P\002\005x", {Right(3), Place(2, 5), Text("x")}},
    {"OperandBytesAreNeverText", "\033P@\001@x@", {Place(64, 1), Field("@x@")}},
    {"FieldKeepsItsAtSignsAndBlanks", "x@SYSOP~  @y", {Text("x"), Field("@SYSOP~  @"), Text("y")}},
    {"EmptyField", "@@", {Field("@@")}},
    {"FieldReachesOverCodes", "@\033F\001@", {Field("@\033F\001@")}},
    {"UnknownCodeByteIsText", "a\033Qb", {Text("a"), Bad("\033"), Text("Qb")}},
    {"UnknownCodeByteIsTextEvenAnEsc", "\033\033F\001", {Bad("\033"), Text("\033F\001")}},
    {"UnknownCodeByteIsTextEvenAnAtSign", "\033@SYSOP@", {Bad("\033"), Text("@SYSOP"), Open()}},
    {"LoneEscEndsTheText", "ab\033", {Text("ab"), Bad("\033")}},
    {"CodeWithoutItsValue", "ab\033F", {Text("ab"), Bad("\033F")}},
    {"PositionCutOffEndsTheSteps", "ab\033P\002", {Text("ab"), Bad("\033P\002")}},
    {"OpenAtSignIsTextAndCodesGoOn",
     "a@b\033F\001c",
     {Text("a"), Open(), Text("b"), Fg(1), Text("c")}},
};

class MessageStepsTest : public ::testing::TestWithParam<StepCase> {};

// Operands are taken before @ signs are looked for: in "\033P@\001@x@" the first @ is row 64, and
// only the later pair forms a field. After an unknown code the next byte is plain text, so in
// "\033@SYSOP@" the first @ opens nothing and the last one is left without a partner.
TEST_P(MessageStepsTest, TextBecomesItsSteps) {
  EXPECT_EQ(MessageSteps(GetParam().text), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageStepsTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "@BBSTYPE@" contains BBS as well, so the longer name has to win. Names match in capitals only.
TEST(MacroTableTest, FirstNameTheFieldContainsIsTheMacro) {
  struct Case {
    const char* field;
    const char* name;  // "" for none
  };
  const Case cases[] = {
      {"@GAMENAME@", "GAMENAME"},
      {"@BBSTYPE@", "BBSTYPE"},
      {"@BBS SYSOP@", "BBS"},
      {"@SYSOP FN@", "SYSOP"},
      {"@ADJ BBS@", "ADJ"},
      {"@VERSION@", "VERSION"},
      {"@COMMENT@", "COMMENT"},
      {"@FN@", "FN"},
      {"@sysop@", ""},
      {"@@", ""},
  };
  for (const Case& c : cases) {
    const std::optional<Macro> macro = FindMacro(c.field);
    EXPECT_EQ(macro ? std::string(macro->name) : "", c.name) << c.field;
    EXPECT_EQ(macro && macro->ownWidth, std::string(c.name) == "ADJ") << c.field;
  }
}

}  // namespace
}  // namespace pr::test
