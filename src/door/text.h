// Small text helpers for CP437 byte strings.
#pragma once

#include <string>
#include <string_view>

namespace pr {

std::string Trim(std::string_view text);  // blanks on both sides
std::string UpperCase(std::string_view text);  // only a-z change
// Cut to width, or padded with blanks to it.
std::string PadOrCut(std::string_view text, size_t width);

}  // namespace pr
