#include "league/league_month_end.h"

#include <string>
#include <vector>

#include "door/file_operation.h"
#include "door/text.h"
#include "league/league_files.h"

namespace pr {

namespace {

void RemoveIfThere(Door& door, const std::string& name) {
  if (door.os.files.Exists(name)) door.os.files.Remove(name);
}

// The node score files: "PR" followed by anything and ".DAT", any letter case.
void RemoveNodeFiles(Door& door) {
  for (const std::string& name : door.os.files.List()) {
    const std::string upper = UpperCase(name);
    if (upper.size() >= 6 && upper.starts_with("PR") && upper.ends_with(".DAT"))
      door.os.files.Remove(name);
  }
}

}  // namespace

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

std::string MasterArchiveName(int month) { return "MASTER." + std::to_string(month); }

void BeginLeagueMonthClose(Door& door, int month) {
  LeagueMonthEnd(door);
  RemoveIfThere(door, MasterArchiveName(month));
}

void FinishLeagueMonthClose(Door& door, int month) {
  RemoveNodeFiles(door);
  if (door.os.files.Exists(kMasterFileName) && !door.os.files.Exists(MasterArchiveName(month)))
    door.os.files.Rename(kMasterFileName, MasterArchiveName(month));
  RemoveIfThere(door, kTimeStampFileName);
}

void RemoveLeagueMonthFiles(Door& door) {
  RemoveNodeFiles(door);
  RemoveIfThere(door, kMasterFileName);
  RemoveIfThere(door, kTimeStampFileName);
}

}  // namespace pr
