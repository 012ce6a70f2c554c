// Player records and their fields as tests build them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/door.h"

namespace pr::test {

// One point in the stored currency.
inline constexpr int64_t kPoints = 10000;

// text padded with blanks (or cut) to width, as a record's text fields are stored.
inline std::string Padded(const std::string& text, size_t width = 30) {
  return text.size() >= width ? text.substr(0, width)
                              : text + std::string(width - text.size(), ' ');
}

// Writes value's low width bytes at at, least significant first, as the stored files do.
inline void PutLE(std::string& bytes, size_t at, int64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[at + i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
}

// ALICE, who last played on 10 April 1996, with handsPerDay hands on every day.
inline PlayerRecord FreshRecord(int handsPerDay) {
  PlayerRecord record;
  record.name = Padded("ALICE");
  record.lastPlayed = "04-10-1996";
  for (int d = 1; d <= 31; ++d) record.handsAllowed[d] = static_cast<int16_t>(handsPerDay);
  return record;
}

}  // namespace pr::test
