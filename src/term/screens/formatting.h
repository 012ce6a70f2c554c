// Numbers, ranks, ordinals and month names for lists and headings.
#pragma once

#include <string>
#include <string_view>

namespace pr {

std::string FormatThousands(std::string_view digits);
// lead is adjusted (2 more for 1-9, 1 more for 10-99, at least 0) and handed back through
// adjustedLead when one is given.
std::string FormatRank(int n, int lead = 0, int trail = 2, int* adjustedLead = nullptr);
// day 0 is replaced by today's day of the month (and handed back).
std::string Ordinal(int& day, int today);
// month 0 is replaced by the current month (and handed back).
std::string MonthName(int& month, int currentMonth);
std::string MonthName(int month);

}  // namespace pr
