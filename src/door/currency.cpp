/*
 * Converts between whole numbers and scaled int64 currency in integer arithmetic alone, so large
 * values lose nothing to floating point.
 */
#include "door/currency.h"

#include <algorithm>
#include <string>

#include "platform/errors.h"

namespace pr {

int64_t ToCurrency(int64_t whole) {
  if (whole > kMostWholeCurrency || whole < -kMostWholeCurrency) {
    throw DoorError(kErrOverflow, "currency value " + std::to_string(whole));
  }
  return whole * kCurrencyScale;
}

int64_t CurrencyHalfEven(int64_t currency) {
  int64_t whole = currency / kCurrencyScale;
  const int64_t rest = currency % kCurrencyScale;
  const int64_t half = kCurrencyScale / 2;
  // Division truncates toward zero, so rest carries the sign of currency: 25000 leaves 2 and 5000
  // and stays 2, while 35000 goes from 3 to 4.
  if (rest > half || (rest == half && whole % 2 != 0)) ++whole;
  if (rest < -half || (rest == -half && whole % 2 != 0)) --whole;
  return whole;
}

int64_t CurrencyHalfAway(int64_t currency) {
  // Rounded from the remainder rather than by adding a half, which overflows at the ends.
  int64_t whole = currency / kCurrencyScale;
  const int64_t rest = currency % kCurrencyScale;
  const int64_t half = kCurrencyScale / 2;
  if (rest >= half) ++whole;
  if (rest <= -half) --whole;
  return whole;
}

int64_t CurrencyToWhole(int64_t currency) {
  // Rounding INT64_MAX lands one above kMostWholeCurrency, which ToCurrency would refuse; the
  // clamp prevents that.
  return std::clamp(CurrencyHalfEven(currency), -kMostWholeCurrency, kMostWholeCurrency);
}

}  // namespace pr
