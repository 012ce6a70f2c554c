// Reading numbers from text as every configuration and drop-file line is read.
#pragma once

#include <cstdint>
#include <string_view>

namespace pr {

// Leading blanks skipped, then the longest leading decimal number (sign, digits, point,
// exponent) or "&H" and hexadecimal digits; 0 when there is none.
double ReadNumber(std::string_view text);
// The nearest whole number, halves to the even neighbour.
int64_t RoundHalfEven(double value);
// ReadNumber rounded half to even and clamped to the int32 range.
int32_t ReadWholeNumber(std::string_view text);

}  // namespace pr
