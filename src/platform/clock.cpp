#include "platform/clock.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/posix.h"

namespace pr {

std::string DateText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100,
                t.year % 10000);
  return text;
}

int WholeSecond(double secondOfDay) {
  if (!(secondOfDay > 0)) return 0;  // also NaN
  const double nearest = std::floor(secondOfDay + 0.5);
  return nearest >= 86399 ? 86399 : static_cast<int>(nearest);
}

int NowSecond(const Clock& clock) { return WholeSecond(clock.Now().secondOfDay); }

namespace {

void SplitSecond(int second, int& h, int& m, int& s) {
  if (second < 0) second = 0;
  if (second > 86399) second = 86399;
  h = second / 3600;
  m = second / 60 % 60;
  s = second % 60;
}

class SystemClock : public Clock {
 public:
  LocalTime Now() const override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // A leap second (tm_sec 60) still belongs to the day that is ending.
    const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
    double second = local.tm_hour * 3600.0 + local.tm_min * 60.0 + sec + now.tv_nsec / 1e9;
    if (second >= 86400) second = std::nextafter(86400.0, 0.0);
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, second};
  }

  double Monotonic() const override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
  }
};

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

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace pr
