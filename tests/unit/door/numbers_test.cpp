/*
 * Checks how numbers are read from the start of a text and how they are rounded. Reading stops at
 * the first character that does not fit and gives 0 when no number was found; halves go to the
 * even neighbour, and results too large for the type stop at its limits.
 */
#include "door/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace pr {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct WholeCase {
  const char* text;
  int32_t expected;
};

// Rounding comes after the exponent is applied: "25e-1" is 2.5 and gives 2, while "3.5" gives 4.
// An exponent without digits is dropped, so "1e+" is 1. "4O" ends in a letter and gives 4. Huge
// exponents must neither overflow nor turn a zero into something else: "0.000e999999" stays 0.
TEST(NumbersTest, ReadsTheLeadingNumberOfALine) {
  const WholeCase cases[] = {
      {"40", 40},        {"4O", 4},          {"", 0},          {"2.5", 2},
      {"3.5", 4},        {"&H1F", 31},       {"&h1f", 31},     {" -3.5", -4},
      {"1e2", 100},      {"1E2", 100},       {"1e", 1},        {"1e+", 1},
      {".", 0},          {"-", 0},           {"+7", 7},        {"--5", 0},
      {"   12abc", 12},  {"12 34", 12},      {"1.5e1", 15},    {"25e-1", 2},
      {".5", 0},         {"1.5", 2},         {"-0.5", 0},      {"&H", 0},
      {"&HG1", 0},       {" &H10", 16},      {"abc", 0},       {"0045", 45},
      {"99999999999", kMax},                 {"-99999999999", kMin},
      {"1e400", kMax},   {"-1e400", kMin},   {"1e-400", 0},    {"&HFFFFFFFFFFFF", kMax},
      {"1e99999999999999999999", kMax},      {"0.000e999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadWholeNumber(c.text), c.expected) << '"' << c.text << '"';
}

// The reader itself does not round: 3599.6 keeps its fraction, and the "x" after -0.125 just ends
// the number.
TEST(NumbersTest, KeepsTheFractionUntilRounded) {
  EXPECT_DOUBLE_EQ(ReadNumber("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(ReadNumber(" -0.125x"), -0.125);
  EXPECT_DOUBLE_EQ(ReadNumber("3599.6"), 3599.6);
  EXPECT_DOUBLE_EQ(ReadNumber("&HFF"), 255);
}

TEST(NumbersTest, RoundsHalvesToTheEvenNeighbour) {
  const struct {
    double value;
    int64_t expected;
  } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},     {-0.5, 0},   {-1.5, -2},
               {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.5001, -3}, {7, 7}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
  // These have no nearest whole number, and converting them straight to an integer is undefined in
  // C++, so fixed results are expected: 0 for NaN, the ends of the range for the infinities.
  EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::infinity()),
            std::numeric_limits<int64_t>::max());
  EXPECT_EQ(RoundHalfEven(-std::numeric_limits<double>::infinity()),
            std::numeric_limits<int64_t>::min());
}

}  // namespace
}  // namespace pr
