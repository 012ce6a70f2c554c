/*
 * Supplies local date and time of day from the wall clock, and a separate count of seconds for
 * measuring intervals.
 */
#include <time.h>

#include <cmath>
#include <memory>

#include "platform/clock.h"
#include "platform/posix.h"

namespace pr {

namespace {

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
    // Keeps the time of day below 86400, so it never reads as the next day.
    if (second >= 86400) second = std::nextafter(86400.0, 0.0);
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, second};
  }

  // Setting the system's date does not move this clock; only differences between two readings mean
  // anything.
  double Monotonic() const override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
  }
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace pr
