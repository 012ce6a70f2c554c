/*
 * Checks month lengths and leap years, with the century years as the telling cases: 1900 and 2100
 * have no leap day, 2000 has one.
 */
#include "door/dates.h"

#include <gtest/gtest.h>

namespace pr {
namespace {

TEST(Dates, CountsDaysByTheGregorianCalendar) {
  struct Case {
    int year, month, days;
  } cases[] = {
      {.year = 1996, .month = 2, .days = 29}, {.year = 1997, .month = 2, .days = 28},
      {.year = 1900, .month = 2, .days = 28}, {.year = 2000, .month = 2, .days = 29},
      {.year = 1996, .month = 4, .days = 30}, {.year = 1996, .month = 12, .days = 31},
      {.year = 1996, .month = 13, .days = 0},
  };
  // Month 13 expects 0 days, so an impossible month is answered and not thrown on.
  for (const auto& c : cases) {
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2100));
}

}  // namespace
}  // namespace pr
