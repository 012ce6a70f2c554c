/*
 * Each helper works on bytes and returns a new string, independent of the locale.
 */
#include "door/text.h"

namespace pr {

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // Empty or all-blank text ends here, so both positions below exist.
  if (first == std::string_view::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string PadOrCut(std::string_view text, size_t width) {
  std::string result(text.substr(0, width));
  // Text shorter than width grows with blanks here; longer text was already cut above.
  result.resize(width, ' ');
  return result;
}

std::string BlankControlBytes(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return shown;
}

}  // namespace pr
