#include "league/league_merge.h"

#include <unordered_map>

#include "league/league_files.h"

namespace pr {

namespace {

// A player as SamePlayer tells players apart: the keys of his name and of his BBS's name,
// the first one's length ahead so that no two pairs of names give the same text.
std::string PlayerKey(const NodeScoreRecord& record) {
  const std::string player = LeagueKey(record.playerName);
  return std::to_string(player.size()) + ':' + player + LeagueKey(record.bbsName);
}

}  // namespace

std::string MergeScoreRecords(std::string master, std::string_view nodeRecords) {
  constexpr size_t kSize = kNodeScoreRecordSize;
  size_t count = master.size() / kSize;
  const size_t incoming = nodeRecords.size() / kSize;
  std::unordered_map<std::string, size_t> index;
  index.reserve(count + incoming);
  // A player held twice is found at his first record, as a search from record 1 finds him.
  for (size_t n = 0; n < count; ++n)
    index.try_emplace(
        PlayerKey(DecodeNodeScoreRecord(std::string_view(master).substr(n * kSize, kSize))), n);

  master.reserve((count + incoming) * kSize);
  for (size_t k = 0; k < incoming; ++k) {
    NodeScoreRecord record = DecodeNodeScoreRecord(nodeRecords.substr(k * kSize, kSize));
    const auto [place, joins] = index.try_emplace(PlayerKey(record), count);
    const size_t at = place->second * kSize;
    if (joins) {
      ++count;
      master.resize(at);  // over a partial record at the end
      master += EncodeNodeScoreRecord(record);
    } else {
      // The master record's month stays as it was.
      record.month = DecodeNodeScoreRecord(std::string_view(master).substr(at, kSize)).month;
      master.replace(at, kSize, EncodeNodeScoreRecord(record));
    }
  }
  return master;
}

}  // namespace pr
