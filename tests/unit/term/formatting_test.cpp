/*
 * Checks the helpers that turn numbers into display text by comparing their results with literal
 * strings. FormatRank can hand its adjusted lead back through a pointer, while Ordinal and
 * MonthName fill a variable that holds zero from their second argument and leave other values as
 * they are.
 */
#include "term/screens/formatting.h"

#include <gtest/gtest.h>

#include <string>

namespace pr {
namespace {

TEST(FormattingTest, GroupsDigitsInThrees) {
  // Leading blanks are stripped before grouping, so " 1000" becomes "1,000"; an empty string stays
  // empty.
  const struct {
    const char* digits;
    const char* expected;
  } cases[] = {{"999", "999"},         {"1000", "1,000"},        {"123456", "123,456"},
               {"1234567", "1,234,567"}, {" 1000", "1,000"},     {"   42", "42"},
               {"0", "0"},             {"", ""},                 {"12345", "12,345"}};
  for (const auto& c : cases) EXPECT_EQ(FormatThousands(c.digits), c.expected) << c.digits;
}

TEST(FormattingTest, RightAlignsRanksWithAPoint) {
  EXPECT_EQ(FormatRank(5, 0, 2), "  5.  ");
  EXPECT_EQ(FormatRank(7), "  7.  ");
  EXPECT_EQ(FormatRank(10, 0, 2), " 10.  ");
  EXPECT_EQ(FormatRank(99), " 99.  ");
  EXPECT_EQ(FormatRank(123), "123.  ");
  EXPECT_EQ(FormatRank(0), "0.  ");
  // A negative third argument adds no blanks after the point.
  EXPECT_EQ(FormatRank(12, 0, -3), " 12.");
}

TEST(FormattingTest, HandsTheAdjustedLeadBack) {
  int lead = 1;
  // One digit adds two to the lead, so 1 becomes 3 blanks.
  EXPECT_EQ(FormatRank(3, lead, 0, &lead), "   3.");
  EXPECT_EQ(lead, 3);
  lead = -5;
  // Two digits add one to the lead: -5 becomes -4, which is raised to 0.
  EXPECT_EQ(FormatRank(40, lead, 1, &lead), "40. ");
  EXPECT_EQ(lead, 0);
}

TEST(FormattingTest, GivesDaysTheirEnglishEndings) {
  const struct {
    int day;
    const char* expected;
  } cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"},
               {12, "12th"}, {13, "13th"}, {20, "20th"}, {21, "21st"}, {22, "22nd"},
               {23, "23rd"}, {24, "24th"}, {30, "30th"}, {31, "31st"}, {32, ""},
               {-1, ""}};
  for (const auto& c : cases) {
    // Ordinal may write to its argument, so it gets a copy of the constant table's value.
    int day = c.day;
    EXPECT_EQ(Ordinal(day, 9), c.expected) << c.day;
    EXPECT_EQ(day, c.day);
  }
  int today = 0;
  EXPECT_EQ(Ordinal(today, 22), "22nd");
  EXPECT_EQ(today, 22);
}

TEST(FormattingTest, NamesMonths) {
  EXPECT_EQ(MonthName(1), "January");
  EXPECT_EQ(MonthName(9), "September");
  EXPECT_EQ(MonthName(12), "December");
  EXPECT_EQ(MonthName(13), "");
  EXPECT_EQ(MonthName(0), "");
  int month = 0;
  EXPECT_EQ(MonthName(month, 4), "April");
  EXPECT_EQ(month, 4);
  month = 13;
  EXPECT_EQ(MonthName(month, 4), "");
  EXPECT_EQ(month, 13);
}

}  // namespace
}  // namespace pr
