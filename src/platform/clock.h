// Local date and time of day.
#pragma once

#include <string>

namespace pr {

struct LocalTime {
  int year = 1996;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  double secondOfDay = 0;  // seconds since local midnight, with fraction, [0, 86400)
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  // Seconds from an arbitrary start on a clock that only moves forward: neither midnight nor
  // a change of the system time moves it. For measuring spans of time.
  virtual double Monotonic() const = 0;
};

// "mm-dd-yyyy".
std::string DateText(const LocalTime& t);
// The second of the day to the nearest whole second (86400 never: 86399.6 gives 86399).
int WholeSecond(double secondOfDay);
// The clock's second of the day, to the nearest whole second.
int NowSecond(const Clock& clock);
// "hh:mm" and "hh:mm:ss" of a whole second of the day.
std::string TimeHm(int second);
std::string TimeHms(int second);

}  // namespace pr
