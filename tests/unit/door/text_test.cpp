/*
 * Checks the text helpers on bytes as well as letters: trimming, upper-casing, fitting to a width
 * and blanking control bytes. Bytes from 0x80 up are CP437 characters and have to come through
 * unchanged.
 */
#include "door/text.h"

#include <gtest/gtest.h>

#include <string>

namespace pr {
namespace {

// Tabs stay, since only the space character counts as a blank here.
TEST(TextTest, TrimsBlanksOnly) {
  EXPECT_EQ(Trim("  John Doe  "), "John Doe");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("\tx\t"), "\tx\t");
}

TEST(TextTest, UpperCasesPlainLettersOnly) {
  EXPECT_EQ(UpperCase("door.sys 3"), "DOOR.SYS 3");
  // CP437 accented letters keep their bytes.
  EXPECT_EQ(UpperCase("\x81z\x84"), "\x81Z\x84");
}

// Both cases end at exactly the width asked for, and a width of 0 is allowed.
TEST(TextTest, PadsOrCutsToTheWidth) {
  EXPECT_EQ(PadOrCut("ab", 4), "ab  ");
  EXPECT_EQ(PadOrCut("abcdef", 4), "abcd");
  EXPECT_EQ(PadOrCut("", 0), "");
}

struct ShownCase {
  const char* what;
  // A std::string, because one row holds NUL bytes: its length of 6 is given outright, where a C
  // string would end after JOHN.
  std::string stored;
  std::string shown;
};

const ShownCase kShownCases[] = {
    {"an escape sequence", "\x1b]0;pwned\x07\x1b[2J", " ]0;pwned  [2J"},
    {"a bell", "A\aB", "A B"},
    {"NUL bytes of a short record", std::string("JOHN\0\0", 6), "JOHN  "},
    {"a line end", "JOHN\r\nDOE", "JOHN  DOE"},
    {"a tab and a form feed", "\tA\x0c", " A "},
    {"the other control bytes", "\x01\x08\x1a\x1f", "    "},
    {"the delete byte", "AB\x7f", "AB "},
    {"CP437 letters and block glyphs", "M\x81LLER \xb0\xdb\xff\x80", "M\x81LLER \xb0\xdb\xff\x80"},
    {"plain letters, digits and signs", "John Doe 3rd!~ ", "John Doe 3rd!~ "},
    {"nothing", "", ""},
};

// Each control byte becomes one blank, so the length stays the same and columns do not shift.
TEST(TextTest, ControlBytesFromOutsideBecomeBlanksAndNothingElseChanges) {
  for (const ShownCase& c : kShownCases) {
    EXPECT_EQ(BlankControlBytes(c.stored), c.shown) << c.what;
    EXPECT_EQ(BlankControlBytes(c.stored).size(), c.stored.size()) << c.what;
  }
  // Tries every byte value. Where char is signed, 0x80 is -128, so a plain "less than 0x20" test
  // would wrongly blank the upper half.
  for (int byte = 0; byte < 256; ++byte) {
    const bool control = byte < 0x20 || byte == 0x7F;
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(BlankControlBytes(one), control ? " " : one) << "byte " << byte;
  }
}

}  // namespace
}  // namespace pr
