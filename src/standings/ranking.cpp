#include "standings/ranking.h"

#include <algorithm>
#include <numeric>

#include "door/currency.h"
#include "door/door.h"
#include "door/numbers.h"
#include "standings/player_file.h"
#include "term/screens/formatting.h"

namespace pr {

namespace {

// Records read at a time: the whole file is never held at once.
constexpr int kRecordsPerRead = 1024;

}  // namespace

std::vector<int> RankOrder(std::span<const int64_t> scores) {
  std::vector<int> order(scores.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
  return order;
}

std::vector<StandingRow> RankedStandings(File& file, int day) {
  const int count = PlayerCount(file);
  std::vector<StandingRow> rows;
  rows.reserve(static_cast<size_t>(count));
  for (int first = 1; first <= count; first += kRecordsPerRead) {
    const int n = std::min(kRecordsPerRead, count - first + 1);
    const std::string bytes = file.ReadAt(static_cast<int64_t>(first - 1) * kPlayerRecordSize,
                                          static_cast<size_t>(n) * kPlayerRecordSize);
    for (int i = 0; i < n; ++i) {
      const size_t at = static_cast<size_t>(i) * kPlayerRecordSize;
      if (at >= bytes.size()) break;
      const PlayerRecord record = DecodePlayerRecord(bytes.substr(at, kPlayerRecordSize));
      rows.push_back({.name = record.name,
                      .monthlyScore = record.monthlyScore,
                      .wins = record.wins,
                      .daysPlayed = record.daysPlayed,
                      .dayScore = day >= 0 && day <= 31 ? record.dailyScore[day] : 0});
    }
  }
  std::vector<int64_t> scores(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) scores[i] = rows[i].monthlyScore;
  std::vector<StandingRow> ranked;
  ranked.reserve(rows.size());
  for (int i : RankOrder(scores)) ranked.push_back(std::move(rows[static_cast<size_t>(i)]));
  return ranked;
}

std::string ScoreText(int64_t currency) {
  const int64_t whole = CurrencyHalfEven(currency);
  if (whole < 0) return "-" + FormatThousands(std::to_string(-whole));
  return FormatThousands(std::to_string(whole));
}

int CentredStart(int fixedLength, std::string_view name, std::string_view score) {
  const int length = fixedLength + static_cast<int>(name.size() + score.size());
  return static_cast<int>(RoundHalfEven(40.0 - length / 2.0));
}

std::string RightAligned(std::string_view text, size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

}  // namespace pr
