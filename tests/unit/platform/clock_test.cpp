#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include "platform/posix.h"

namespace pr {
namespace {

TEST(ClockTextTest, DatesAndTimesOfDay) {
  EXPECT_EQ(DateText(LocalTime{1996, 4, 1, 0}), "04-01-1996");
  EXPECT_EQ(DateText(LocalTime{2031, 12, 31, 86399.9}), "12-31-2031");
  struct Case {
    double secondOfDay;
    int whole;
    const char* hm;
    const char* hms;
  } cases[] = {
      {0, 0, "00:00", "00:00:00"},
      {0.49, 0, "00:00", "00:00:00"},
      {0.5, 1, "00:00", "00:00:01"},
      {59.5, 60, "00:01", "00:01:00"},
      {14 * 3600 + 5 * 60 + 9.2, 50709, "14:05", "14:05:09"},
      {86399.4, 86399, "23:59", "23:59:59"},
      {86399.6, 86399, "23:59", "23:59:59"},  // never 86400: the day has not turned
      {-3, 0, "00:00", "00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondOfDay);
    EXPECT_EQ(WholeSecond(c.secondOfDay), c.whole);
    EXPECT_EQ(TimeHm(c.whole), c.hm);
    EXPECT_EQ(TimeHms(c.whole), c.hms);
  }
}

TEST(SystemClockTest, GivesTheLocalDateAndSecondOfDay) {
  // The system time itself, not time(): glibc's time() reads a coarse clock that may lag the
  // precise one by a few milliseconds, and across a second's turn that reads as a second ago.
  const auto seconds = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec;
  };
  auto clock = MakeSystemClock();
  const time_t before = seconds();
  const LocalTime now = clock->Now();
  const time_t after = seconds();
  tm a{}, b{};
  localtime_r(&before, &a);
  localtime_r(&after, &b);
  ASSERT_EQ(a.tm_mday, b.tm_mday) << "the day turned during the test";
  EXPECT_EQ(now.year, a.tm_year + 1900);
  EXPECT_EQ(now.month, a.tm_mon + 1);
  EXPECT_EQ(now.day, a.tm_mday);
  EXPECT_GE(now.secondOfDay, a.tm_hour * 3600 + a.tm_min * 60 + a.tm_sec);
  EXPECT_LT(now.secondOfDay, b.tm_hour * 3600 + b.tm_min * 60 + b.tm_sec + 1);
}

TEST(SystemClockTest, MonotonicReadingMovesWithTheTimeAndNeverBack) {
  auto clock = MakeSystemClock();
  const double first = clock->Monotonic();
  timespec pause{0, 20'000'000};
  nanosleep(&pause, nullptr);
  const double second = clock->Monotonic();
  EXPECT_GE(second - first, 0.019);
  EXPECT_LT(second - first, 5.0);
}

}  // namespace
}  // namespace pr
