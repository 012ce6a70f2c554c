/*
 * Ranks player records by monthly score and turns the ranked places into the rows and text of a
 * standings list. RankRecords passes over the file once and keeps just a score and a record number
 * per player. ReadStandings then goes back to the file for the places it is given, so a caller can
 * pass a shortened span to get the top few.
 */
#include "standings/ranking.h"

#include <algorithm>
#include <numeric>

#include "door/currency.h"
#include "door/door.h"
#include "door/numbers.h"
#include "door/record_bytes.h"
#include "standings/player_file.h"
#include "term/screens/formatting.h"

namespace pr {

namespace {

// Records read at a time: the whole file is never held at once.
constexpr int kRecordsPerRead = 128;

}  // namespace

// Sorts positions, not scores: 5, 9, 5 gives 1, 0, 2.
std::vector<int> RankOrder(std::span<const int64_t> scores) {
  std::vector<int> order(scores.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
  return order;
}

std::vector<RankedRecord> RankRecords(File& file, const EachRecord& each) {
  const int count = PlayerCount(file);
  std::vector<RankedRecord> ranked;
  ranked.reserve(static_cast<size_t>(count));
  for (int first = 1; first <= count; first += kRecordsPerRead) {
    // The last block may be smaller: 300 records are read as 128, 128 and 44.
    const int n = std::min(kRecordsPerRead, count - first + 1);
    const std::string bytes = file.ReadAt(static_cast<int64_t>(first - 1) * kPlayerRecordSize,
                                          static_cast<size_t>(n) * kPlayerRecordSize);
    // A file cut short meanwhile ends the ranking at its last whole record.
    for (size_t at = 0; at + kPlayerRecordSize <= bytes.size(); at += kPlayerRecordSize) {
      const int recNo = first + static_cast<int>(at / kPlayerRecordSize);
      ranked.push_back({.monthlyScore = GetInt64(bytes, at + kMonthlyScoreAt), .recNo = recNo});
      // The view points into this block's bytes, so `each` must copy whatever it keeps.
      if (each) each(recNo, std::string_view(bytes).substr(at, kPlayerRecordSize));
    }
    if (bytes.size() < static_cast<size_t>(n) * kPlayerRecordSize) break;
  }
  // Higher scores first, equal scores in file order: the order of the exchange sort.
  std::sort(ranked.begin(), ranked.end(), [](const RankedRecord& a, const RankedRecord& b) {
    // The record number settles ties, so the result is fixed although std::sort is not stable.
    return a.monthlyScore != b.monthlyScore ? a.monthlyScore > b.monthlyScore : a.recNo < b.recNo;
  });
  return ranked;
}

std::vector<StandingRow> ReadStandings(File& file, std::span<const RankedRecord> ranked, int day) {
  std::vector<StandingRow> rows;
  rows.reserve(ranked.size());
  for (const RankedRecord& place : ranked) {
    const std::string bytes =
        file.ReadAt(static_cast<int64_t>(place.recNo - 1) * kPlayerRecordSize, kPlayerRecordSize);
    // Checked before decoding, which would fill the missing bytes with zeros and list a false row.
    if (bytes.size() < static_cast<size_t>(kPlayerRecordSize)) break;
    const PlayerRecord record = DecodePlayerRecord(bytes);
    rows.push_back({.name = record.name,
                    .monthlyScore = record.monthlyScore,
                    .wins = record.wins,
                    .daysPlayed = record.daysPlayed,
                    .dayScore = day >= 0 && day <= 31 ? record.dailyScore[day] : 0});
  }
  return rows;
}

std::string ScoreText(int64_t currency) {
  const int64_t whole = CurrencyHalfEven(currency);
  // The sign is set apart so that only digits are grouped.
  if (whole < 0) return "-" + FormatThousands(std::to_string(-whole));
  return FormatThousands(std::to_string(whole));
}

int CentredStart(int fixedLength, std::string_view name, std::string_view score) {
  const int length = fixedLength + static_cast<int>(name.size() + score.size());
  // Lengths 45 and 47 give 17.5 and 16.5, hence columns 18 and 16.
  return static_cast<int>(RoundHalfEven(40.0 - length / 2.0));
}

std::string RightAligned(std::string_view text, size_t width) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

}  // namespace pr
