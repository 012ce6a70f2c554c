// Counting days by the Gregorian calendar.
#pragma once

namespace pr {

bool IsLeapYear(int year);
// 0 for a month outside 1-12.
int DaysInMonth(int year, int month);

}  // namespace pr
