/*
 * Builds number, rank and date strings from plain arguments alone; a day or month out of range
 * gives an empty string.
 */
#include "term/screens/formatting.h"

#include <algorithm>
#include <array>

namespace pr {

// Leading blanks go first, so a padded field works. For "1234567" head is 1 and the groups give
// "1,234,567"; for "123456" head is 0, and the comma that starts the result is cut off.
std::string FormatThousands(std::string_view digits) {
  const size_t first = digits.find_first_not_of(' ');
  digits = first == std::string_view::npos ? std::string_view() : digits.substr(first);
  if (digits.size() <= 3) return std::string(digits);
  const size_t head = digits.size() % 3;
  std::string result(digits.substr(0, head));
  for (size_t at = head; at < digits.size(); at += 3) {
    result += ',';
    result += digits.substr(at, 3);
  }
  if (result.front() == ',') result.erase(0, 1);
  return result;
}

namespace {

// Widens the lead by the digits missing from three, so the points line up: with lead 0, 7 gets two
// blanks, 42 one and 100 none.
std::string RankText(int n, int& lead, int trail) {
  if (n >= 1 && n <= 9) {
    lead += 2;
  } else if (n >= 10 && n <= 99) {
    lead += 1;
  }
  lead = std::max(lead, 0);
  return std::string(static_cast<size_t>(lead), ' ') + std::to_string(n) + "." +
         std::string(static_cast<size_t>(std::max(trail, 0)), ' ');
}

}  // namespace

std::string FormatRank(int n, int lead, int trail, int* adjustedLead) {
  std::string text = RankText(n, lead, trail);
  if (adjustedLead) *adjustedLead = lead;
  return text;
}

std::string Ordinal(int& day, int today) {
  if (day == 0) day = today;
  const char* ending = nullptr;
  // 11, 12 and 13 are left to the "th" range; a day outside 1-31 gets no text at all.
  if (day == 1 || day == 21 || day == 31) {
    ending = "st";
  } else if (day == 2 || day == 22) {
    ending = "nd";
  } else if (day == 3 || day == 23) {
    ending = "rd";
  } else if ((day >= 4 && day <= 20) || (day >= 24 && day <= 30)) {
    ending = "th";
  }
  return ending ? std::to_string(day) + ending : "";
}

std::string MonthName(int& month, int currentMonth) {
  if (month == 0) month = currentMonth;
  return MonthName(month);
}

std::string MonthName(int month) {
  static constexpr std::array<const char*, 12> kNames = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  if (month < 1 || month > 12) return "";
  return kNames[static_cast<size_t>(month - 1)];
}

}  // namespace pr
