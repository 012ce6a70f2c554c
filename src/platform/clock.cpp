/*
 * Turns a clock reading into fixed-width text. A fractional second of the day is first made whole
 * by WholeSecond, then split into hours, minutes and seconds for the two time formats.
 */
#include "platform/clock.h"

#include <cmath>
#include <cstdio>

namespace pr {

std::string DateText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100,
                t.year % 10000);
  return text;
}

int WholeSecond(double secondOfDay) {
  if (!(secondOfDay > 0)) return 0;  // also NaN
  // Halves go up: 59.5 gives 60. The cap below keeps the last half second of the day from becoming
  // 24:00:00.
  const double nearest = std::floor(secondOfDay + 0.5);
  return nearest >= 86399 ? 86399 : static_cast<int>(nearest);
}

int NowSecond(const Clock& clock) { return WholeSecond(clock.Now().secondOfDay); }

namespace {

// Out-of-range seconds are clamped, not wrapped. 3725 gives h 1, m 62 % 60 = 2, s 5.
void SplitSecond(int second, int& h, int& m, int& s) {
  if (second < 0) second = 0;
  if (second > 86399) second = 86399;
  h = second / 3600;
  m = second / 60 % 60;
  s = second % 60;
}

}  // namespace

std::string TimeHm(int second) {
  int h, m, s;
  SplitSecond(second, h, m, s);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", h, m);
  return text;
}

std::string TimeHms(int second) {
  int h, m, s;
  SplitSecond(second, h, m, s);
  char text[12];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
  return text;
}

}  // namespace pr
