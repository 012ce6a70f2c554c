#include <windows.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "platform/win32.h"

namespace pr {

namespace {

constexpr double kTicksPerSecond = 1e7;  // a FILETIME counts 100 ns

uint64_t Ticks(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

class SystemClock : public Clock {
 public:
  // The system time in the time zone's rules for this very moment (summer time included),
  // to the tick: the second of the day keeps its fraction.
  LocalTime Now() const override {
    FILETIME utc{};
    GetSystemTimePreciseAsFileTime(&utc);
    SYSTEMTIME utcParts{}, local{};
    FileTimeToSystemTime(&utc, &utcParts);
    SystemTimeToTzSpecificLocalTime(nullptr, &utcParts, &local);
    const double fraction =
        static_cast<double>(Ticks(utc) % static_cast<uint64_t>(kTicksPerSecond)) / kTicksPerSecond;
    double second = local.wHour * 3600.0 + local.wMinute * 60.0 + local.wSecond + fraction;
    if (second >= 86400) second = std::nextafter(86400.0, 0.0);
    return LocalTime{local.wYear, local.wMonth, local.wDay, second};
  }

  double Monotonic() const override {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return static_cast<double>(count.QuadPart) / frequency_;
  }

 private:
  double frequency_ = [] {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
  }();
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace pr
