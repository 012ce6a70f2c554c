// The player files the benchmarks measure on: players of April 1996, each with a score of
// his own, the last of them played on the 10th.
#pragma once

#include <string>

#include "standings/player_file.h"

namespace pr::bench {

// Player n of the file.
inline std::string PlayerBytes(int n) {
  PlayerRecord record;
  record.name = "PLAYER " + std::to_string(n);
  record.monthlyScore = static_cast<int64_t>(n * 7919 % 5000) * 10000;
  record.dailyScore[10] = record.monthlyScore;
  record.lastPlayed = "04-10-1996";
  return EncodePlayerRecord(record);
}

inline std::string PlayerFile(int players) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(players) * kPlayerRecordSize);
  for (int n = 1; n <= players; ++n) bytes += PlayerBytes(n);
  return bytes;
}

}  // namespace pr::bench
