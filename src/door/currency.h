// Currency as the files hold it: an int64 of the value x 10,000.
#pragma once

#include <cstdint>
#include <limits>

namespace pr {

inline constexpr int64_t kCurrencyScale = 10000;
// The largest whole number a currency value holds.
inline constexpr int64_t kMostWholeCurrency = std::numeric_limits<int64_t>::max() / kCurrencyScale;

// The currency value of a whole number; DoorError 6 past kMostWholeCurrency either way.
int64_t ToCurrency(int64_t whole);
// The nearest whole number of a currency value, halves to the even neighbour: the game's
// scores, shown and carried into a visit.
int64_t CurrencyHalfEven(int64_t currency);
// The nearest whole number of a currency value, halves away from zero: the league's
// champion line.
int64_t CurrencyHalfAway(int64_t currency);
// CurrencyHalfEven kept within kMostWholeCurrency either way, so that it can be stored again.
int64_t CurrencyToWhole(int64_t currency);

}  // namespace pr
