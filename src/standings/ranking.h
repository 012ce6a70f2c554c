// The ranking every standings list shares: monthly score highest first, equal scores in the
// order of their records, every record included.
#pragma once

#include <cstdint>
#include <functional>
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

// A record's place in the ranking: what it is ranked by, and where to read it.
struct RankedRecord {
  int64_t monthlyScore = 0;  // currency
  int recNo = 0;             // from 1
  bool operator==(const RankedRecord&) const = default;
};

// Positions (from 0) in rank order. Stable, so it gives the order the exchange sort of
// neighbours with a lower first score gives.
std::vector<int> RankOrder(std::span<const int64_t> scores);

// Every whole record of an open player file or archive in rank order, from one pass over
// the file a block at a time: the records themselves are never held. Each record is shown
// to `each` on the way, in file order.
using EachRecord = std::function<void(int recNo, std::string_view record)>;
std::vector<RankedRecord> RankRecords(File& file, const EachRecord& each = {});
// The standing lines of the ranked records given, each record read by its number. Stops at a
// record the file no longer holds whole.
std::vector<StandingRow> ReadStandings(File& file, std::span<const RankedRecord> ranked, int day);

// The whole points of a currency value as comma-grouped text.
std::string ScoreText(int64_t currency);
// The column that centres a line of fixed text of the given length and a name and a score
// on 80 columns: 40 - L / 2, halves to the even neighbour.
int CentredStart(int fixedLength, std::string_view name, std::string_view score);
// Right-aligned in width; a longer text is given in full.
std::string RightAligned(std::string_view text, size_t width);

}  // namespace pr
