/*
 * Turns text into numbers without ever failing: what cannot be read counts as 0, and what is too
 * large becomes an infinity or the nearest limit. ReadNumber picks the hexadecimal or the decimal
 * path; for decimals ScanDecimal first finds how far the number reaches, then from_chars converts
 * just that part. ReadWholeNumber chains ReadNumber, RoundHalfEven and a clamp.
 */
#include "door/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace pr {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Stops at the first character that is not a hexadecimal digit, so "3F8/4" gives 3, 63, then 1016;
// no digit at all gives 0. A double holds the sum, so a long run of digits loses precision but
// does not wrap.
double ReadHex(std::string_view digits) {
  double value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) break;
    value = value * 16 + d;
  }
  return value;
}

// The extent of a decimal number at the start of text, and the power of ten of its first
// significant digit, which tells an overflow from an underflow.
struct DecimalPart {
  size_t length = 0;
  bool negative = false;
  long long magnitude = 0;
  bool hasNonZero = false;
};

// Length 0 means no number: a lone sign or point has no digits.
DecimalPart ScanDecimal(std::string_view text) {
  DecimalPart part;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    part.negative = text[i] == '-';
    ++i;
  }
  size_t digits = 0;
  long long intDigits = 0;
  long long zerosAfterPoint = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
    if (text[i] != '0' || part.hasNonZero) {
      part.hasNonZero = true;
      ++intDigits;
    }
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
      if (!part.hasNonZero && text[i] == '0') ++zerosAfterPoint;
      if (text[i] != '0') part.hasNonZero = true;
    }
  }
  if (digits == 0) return DecimalPart{};
  part.length = i;
  // "123.4" gives 3, "0.5" gives 0 and "0.005" gives -2; an exponent is added below.
  part.magnitude = intDigits > 0 ? intDigits : -zerosAfterPoint;

  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    // An "E" without digits after it is left out of the number, so "5E" reads as 5.
    if (j < text.size() && IsDigit(text[j])) {
      long long exponent = 0;
      for (; j < text.size() && IsDigit(text[j]); ++j)
        exponent = std::min(exponent * 10 + (text[j] - '0'), 1'000'000'000LL);
      part.length = j;
      part.magnitude += expNegative ? -exponent : exponent;
    }
  }
  return part;
}

}  // namespace

double ReadNumber(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  text.remove_prefix(start);

  if (text.size() >= 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h'))
    return ReadHex(text.substr(2));

  const DecimalPart part = ScanDecimal(text);
  if (part.length == 0) return 0;
  std::string_view number = text.substr(0, part.length);
  // from_chars takes a leading minus but no plus.
  if (number[0] == '+') number.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars leaves value unset for both extremes, so the magnitude decides: "1e400" has 401 and
  // becomes infinity, "1e-400" has -399 and becomes 0.
  if (ec == std::errc::result_out_of_range) {
    if (!part.hasNonZero || part.magnitude <= 0) return 0;
    return part.negative ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
  }
  if (ec != std::errc()) return 0;
  return value;
}

int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kTop = 9223372036854775807.0;  // 2^63
  // The limits come before the cast, which is undefined for a double outside the int64 range.
  if (value >= kTop) return std::numeric_limits<int64_t>::max();
  if (value <= -kTop) return std::numeric_limits<int64_t>::min();
  double whole = std::floor(value);
  const double fraction = value - whole;
  // 2.5 stays 2 and 3.5 becomes 4; -2.5 has floor -3, which is odd, so it becomes -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  return static_cast<int64_t>(whole);
}

int32_t ReadWholeNumber(std::string_view text) {
  const int64_t value = RoundHalfEven(ReadNumber(text));
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace pr
