// The Win32 clock, environment and login name.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32.h"

namespace pr {
namespace {

// The system's own reading is taken just before and just after Now(), so the clock's answer must
// lie between the two. The comparison means something only within one day: past midnight the
// second of the day starts again at 0, hence the check of wDay first.
TEST(Win32ClockTest, GivesTheLocalDateAndSecondOfDay) {
  auto clock = MakeSystemClock();
  SYSTEMTIME before{}, after{};
  GetLocalTime(&before);
  const LocalTime now = clock->Now();
  GetLocalTime(&after);
  ASSERT_EQ(before.wDay, after.wDay) << "the day turned during the test";
  EXPECT_EQ(now.year, before.wYear);
  EXPECT_EQ(now.month, before.wMonth);
  EXPECT_EQ(now.day, before.wDay);
  // Seconds since midnight with the milliseconds as a fraction: 14:05:09.250 gives 50400 + 300 + 9
  // + 0.25 = 50709.25.
  const auto second = [](const SYSTEMTIME& t) {
    return t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds / 1000.0;
  };
  // GetLocalTime counts whole milliseconds: the clock's fraction may lie within one of it.
  EXPECT_GE(now.secondOfDay, second(before) - 0.001);
  EXPECT_LE(now.secondOfDay, second(after) + 0.001);
}

TEST(Win32ClockTest, MonotonicReadingMovesWithTheTimeAndNeverBack) {
  auto clock = MakeSystemClock();
  const double first = clock->Monotonic();
  Sleep(30);
  const double second = clock->Monotonic();
  // The bounds are loose on purpose: a sleep of 30 ms may measure slightly short on a coarse
  // timer, and a loaded machine may stretch it far beyond.
  EXPECT_GE(second - first, 0.025);
  EXPECT_LT(second - first, 5.0);
}

TEST(Win32EnvironmentTest, GivesTheProcessesVariablesAsUtf8) {
  auto env = MakeProcessEnvironment();
  ASSERT_TRUE(SetEnvironmentVariableW(L"PIP_RUSH_TEST_NAME", L"Caf\u00e9 \u2592"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"PIP_RUSH_TEST_EMPTY", L""));
  const std::wstring longValue(5000, L'x');
  ASSERT_TRUE(SetEnvironmentVariableW(L"PIP_RUSH_TEST_LONG", longValue.c_str()));
  EXPECT_EQ(env->Get("PIP_RUSH_TEST_NAME"), "Caf\xc3\xa9 \xe2\x96\x92");
  EXPECT_EQ(env->Get("pip_rush_test_name"), "Caf\xc3\xa9 \xe2\x96\x92") << "names of any case";
  // A variable set to nothing must stay apart from one that is not set, although the Windows call
  // returns length 0 for both.
  EXPECT_EQ(env->Get("PIP_RUSH_TEST_EMPTY"), "");
  EXPECT_EQ(env->Get("PIP_RUSH_TEST_LONG"), std::string(5000, 'x'));
  EXPECT_EQ(env->Get("PIP_RUSH_TEST_MISSING"), std::nullopt);
  EXPECT_EQ(env->Get(""), std::nullopt);
  EXPECT_EQ(env->Get("PIP_RUSH_TEST_NAME=x"), std::nullopt);
  // A null value deletes the variable, so that later tests in this process do not find it.
  SetEnvironmentVariableW(L"PIP_RUSH_TEST_NAME", nullptr);
  SetEnvironmentVariableW(L"PIP_RUSH_TEST_EMPTY", nullptr);
  SetEnvironmentVariableW(L"PIP_RUSH_TEST_LONG", nullptr);
}

TEST(Win32LoginNameTest, IsTheUserTheSystemLoggedOn) {
  const std::string name = LoginName();
  ASSERT_FALSE(name.empty());
  const auto env = MakeProcessEnvironment()->Get("USERNAME");
  ASSERT_TRUE(env) << "Windows sets USERNAME for every logon";
  EXPECT_EQ(CompareStringOrdinal(std::wstring(name.begin(), name.end()).c_str(), -1,
                                 std::wstring(env->begin(), env->end()).c_str(), -1, TRUE),
            CSTR_EQUAL)
      << name << " / " << *env;
}

}  // namespace
}  // namespace pr
