/*
 * Cuts text into lines in one pass, copying each, so they outlive the text.
 */
#include "platform/files.h"

namespace pr {

std::vector<std::string> SplitLines(std::string_view text) {
  while (!text.empty() && text.back() == '\x1a') text.remove_suffix(1);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Without this skip, "a\r\nb" would give an empty line between a and b.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // "a\n" gives one line, with no empty one after it.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace pr
