// Control bytes in what the door wrote (to a caller, a bulletin, the log) other than its own.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pr::test {

// Each control byte (00h-1Fh, 7Fh) of bytes that is neither one of allowed nor, when csi is
// set, the ESC of a CSI sequence (ESC "[", digits and ";", one final letter), the door's own
// kind of sequence; as "1B at 17, " for each. Empty when there is none.
inline std::string ForeignControlBytes(std::string_view bytes, std::string_view allowed, bool csi) {
  std::string found;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte >= 0x20 && byte != 0x7F) continue;
    if (allowed.find(bytes[i]) != std::string_view::npos) continue;
    if (csi && bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() &&
             (std::isdigit(static_cast<uint8_t>(bytes[end])) != 0 || bytes[end] == ';'))
        ++end;
      if (end < bytes.size() && std::isalpha(static_cast<uint8_t>(bytes[end])) != 0) {
        i = end;
        continue;
      }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02X at %zu, ", byte, i);
    found += text;
  }
  return found;
}

}  // namespace pr::test
