#include "league/league.h"

#include <algorithm>
#include <vector>

#include "door/currency.h"
#include "door/file_operation.h"
#include "door/text.h"
#include "league/league_files.h"

namespace pr {

namespace {

constexpr size_t kBbsNameWidth = 40;
constexpr size_t kPlayerNameWidth = 30;

NodeScoreRecord CallersNodeRecord(Door& door) {
  const Visit& visit = door.visit;
  return NodeScoreRecord{
      .month = static_cast<int16_t>(door.os.clock.Now().month),
      .bbsName = BbsNameUpper(door),
      .playerName = visit.record.name,
      .score = ToCurrency(visit.monthScore),
      .daysPlayed = visit.record.daysPlayed,
      .localRecNo = visit.playerRecNo,
  };
}

}  // namespace

void FindLeagueNumber(Door& door) {
  const auto lines = ReadLeagueText(door, kLeagueFileName, OpenKind::kShared);
  door.visit.leagueNumber =
      lines ? static_cast<int16_t>(LeagueNumberIn(*lines, BbsNameUpper(door))) : 0;
}

void WriteNodeRecord(Door& door) {
  if (door.visit.playerRecNo < 1) return;
  const NodeScoreRecord record = CallersNodeRecord(door);
  // The stored names are cut to their fields, so the search compares the cut names.
  NodeScoreRecord key = record;
  key.bbsName = PadOrCut(record.bbsName, kBbsNameWidth);
  key.playerName = PadOrCut(Trim(door.caller.userName), kPlayerNameWidth);
  // Held exclusively from the search to the write: two nodes appending new players at once
  // each get a record of their own.
  FileOperation(door, [&] {
    auto file = door.os.files.Open(NodeFileName(door.visit.leagueNumber), OpenMode::kReadWrite,
                                   OpenKind::kExclusive, door.config.multiNode);
    const std::vector<NodeScoreRecord> records = DecodeScoreRecords(file->ReadAll());
    const auto place = std::find_if(records.begin(), records.end(),
                                    [&](const NodeScoreRecord& r) { return SamePlayer(r, key); });
    const auto at = static_cast<int64_t>(place - records.begin()) * kNodeScoreRecordSize;
    file->WriteAt(at, EncodeNodeScoreRecord(record));
  });
}

}  // namespace pr
