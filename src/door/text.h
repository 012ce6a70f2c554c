// Small text helpers for CP437 byte strings.
#pragma once

#include <string>
#include <string_view>

namespace pr {

std::string Trim(std::string_view text);  // blanks on both sides
std::string UpperCase(std::string_view text);  // only a-z change
// Cut to width, or padded with blanks to it.
std::string PadOrCut(std::string_view text, size_t width);
// Text from outside the door (a drop file, the configuration, a data or league file) as the
// door keeps and shows it: every control byte (00h-1Fh, 7Fh) becomes a blank, so that none
// reaches a caller's terminal, a bulletin or the log to act there; letters and the CP437
// glyphs of 80h-FFh stay. Byte for byte, so a fixed-width field keeps its width.
std::string BlankControlBytes(std::string_view text);

}  // namespace pr
