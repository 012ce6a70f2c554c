// Player and champions files for the standings' tests, built record by record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standings/champions.h"
#include "standings/player_file.h"
#include "records.h"

namespace pr::test {

// Here monthly and today are in whole points, which RecordOf scales by kPoints. todayDay is the
// day of the month, 1 to 31, whose daily score receives today.
struct Player {
  std::string name;
  int64_t monthly = 0;
  int16_t wins = 0;
  int16_t days = 0;
  int todayDay = 1;
  int64_t today = 0;
};

inline PlayerRecord RecordOf(const Player& player) {
  PlayerRecord record;
  record.name = Padded(player.name);
  record.monthlyScore = player.monthly * kPoints;
  record.wins = player.wins;
  record.daysPlayed = player.days;
  record.dailyScore[player.todayDay] = player.today * kPoints;
  record.lastPlayed = "04-01-1996";
  for (int d = 1; d <= 31; ++d) record.handsAllowed[d] = 3;
  return record;
}

// Records follow one another with no header, so players[i] becomes record i + 1 and an empty list
// gives an empty file.
inline std::string PlayerFileOf(const std::vector<Player>& players) {
  std::string bytes;
  for (const auto& player : players) bytes += EncodePlayerRecord(RecordOf(player));
  return bytes;
}

}  // namespace pr::test
