// The ranking every standings list shares: monthly score highest first, equal scores in the
// order of their records, every record included.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace pr {

// What a standings line shows of one player record.
struct StandingRow {
  std::string name;          // 30 characters as stored
  int64_t monthlyScore = 0;  // currency
  int16_t wins = 0;
  int16_t daysPlayed = 0;
  int64_t dayScore = 0;  // currency: dailyScore of the day asked for
};

// Positions (from 0) in rank order. Stable, so it gives the order the exchange sort of
// neighbours with a lower first score gives.
std::vector<int> RankOrder(std::span<const int64_t> scores);

// Every record of an open player file or archive in rank order, with the day's score of day.
std::vector<StandingRow> RankedStandings(File& file, int day);

// The whole points of a currency value as comma-grouped text.
std::string ScoreText(int64_t currency);
// The column that centres a line of fixed text of the given length and a name and a score
// on 80 columns: 40 - L / 2, halves to the even neighbour.
int CentredStart(int fixedLength, std::string_view name, std::string_view score);
// Right-aligned in width; a longer text is given in full.
std::string RightAligned(std::string_view text, size_t width);

}  // namespace pr
