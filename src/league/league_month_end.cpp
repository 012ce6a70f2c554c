#include "league/league_month_end.h"

#include <string>
#include <vector>

#include "door/file_operation.h"
#include "door/record_bytes.h"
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

// Whether MASTER.PR is already the new month's: on a member BBS, one that came back from the
// merging BBS after that BBS had closed the month, before this BBS's own close (its records
// are of the month the close runs in). It is no record of the month closed: it stays as the
// new month's standings with its time stamp, and last month's league champion came with it.
bool MasterOfNewMonth(Door& door, int closedMonth, int thisMonth) {
  if (closedMonth == thisMonth || !door.os.files.Exists(kMasterFileName)) return false;
  const std::string first =
      door.os.files.Open(kMasterFileName, OpenMode::kRead, OpenKind::kShared,
                         door.config.multiNode)
          ->ReadAt(0, 2);
  return first.size() == 2 && GetInt16(first, 0) == thisMonth;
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

void BeginLeagueMonthClose(Door& door, int month, int thisMonth) {
  if (MasterOfNewMonth(door, month, thisMonth)) return;
  LeagueMonthEnd(door);
  RemoveIfThere(door, MasterArchiveName(month));
}

void FinishLeagueMonthClose(Door& door, int month, int thisMonth) {
  RemoveNodeFiles(door);
  if (MasterOfNewMonth(door, month, thisMonth)) return;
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
