#include "door/text.h"

#include <gtest/gtest.h>

namespace pr {
namespace {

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

TEST(TextTest, PadsOrCutsToTheWidth) {
  EXPECT_EQ(PadOrCut("ab", 4), "ab  ");
  EXPECT_EQ(PadOrCut("abcdef", 4), "abcd");
  EXPECT_EQ(PadOrCut("", 0), "");
}

}  // namespace
}  // namespace pr
