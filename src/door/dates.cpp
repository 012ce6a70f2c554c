/*
 * Computes month lengths from a fixed table for common years, corrected for leap years.
 */
#include "door/dates.h"

#include <array>
#include <cstddef>

namespace pr {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // February 2000 gives 29 here; 1900 falls through to 28.
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace pr
