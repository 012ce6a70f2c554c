#include "door/currency.h"

#include <gtest/gtest.h>

#include <limits>

namespace pr {
namespace {

// The game's scores round halves to the even neighbour, the league's champion line away
// from zero; both agree off the halves, and neither overflows at the ends of the range.
TEST(CurrencyRounding, HalvesGoToTheEvenNeighbourOrAwayFromZero) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t currency, halfEven, halfAway;
  } cases[] = {
      {0, 0, 0},           {4999, 0, 0},          {5000, 0, 1},          {5001, 1, 1},
      {15000, 2, 2},       {25000, 2, 3},         {-5000, 0, -1},        {-15000, -2, -2},
      {-25000, -2, -3},    {-25001, -3, -3},      {1234560000, 123456, 123456},
      {kMax, kMostWholeCurrency + 1, kMostWholeCurrency + 1},
      {kMin, -kMostWholeCurrency - 1, -kMostWholeCurrency - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CurrencyHalfEven(c.currency), c.halfEven) << c.currency;
    EXPECT_EQ(CurrencyHalfAway(c.currency), c.halfAway) << c.currency;
  }
}

}  // namespace
}  // namespace pr
