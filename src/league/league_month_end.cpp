#include "league/league_month_end.h"

#include <string>
#include <vector>

#include "door/file_operation.h"
#include "league/league_files.h"

namespace pr {

void NameLeagueChampion(Door& door, const std::string& masterName) {
  const std::vector<NodeScoreRecord> records = FileOperation(door, [&] {
    auto master = door.os.files.Open(masterName, OpenMode::kReadWrite, OpenKind::kShared,
                                     door.config.multiNode);
    return DecodeScoreRecords(master->ReadAll());
  });
  if (records.empty()) return;
  const auto lines = LeagueChampionLines(SortByScore(records).front());
  WriteLeagueTextAnew(door, kLeagueChampionFileName, {lines.begin(), lines.end()});
}

void LeagueMonthEnd(Door& door) { NameLeagueChampion(door, kMasterFileName); }

}  // namespace pr
