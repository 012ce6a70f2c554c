#include "league/league_month_end.h"

#include <optional>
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
bool NodeFileLike(const std::string& name) {
  const std::string upper = UpperCase(name);
  return upper.size() >= 6 && upper.starts_with("PR") && upper.ends_with(".DAT");
}

void RemoveNodeFiles(Door& door) {
  for (const std::string& name : door.os.files.List())
    if (NodeFileLike(name)) door.os.files.Remove(name);
}

// The first record of a score file; nullopt when the file is missing or too short for a
// month. Retried while another node's caller writes his node record.
std::optional<NodeScoreRecord> FirstRecord(Door& door, const std::string& name) {
  return FileOperation(door, [&]() -> std::optional<NodeScoreRecord> {
    if (!door.os.files.Exists(name)) return std::nullopt;
    const std::string first =
        door.os.files.Open(name, OpenMode::kRead, OpenKind::kShared, door.config.multiNode)
            ->ReadAt(0, kNodeScoreRecordSize);
    if (first.size() < 2) return std::nullopt;
    return DecodeNodeScoreRecord(first);
  });
}

// Whether a node file holds this BBS's own scores of the month: its first record says so.
bool OwnNodeFileOf(Door& door, const std::string& name, int month) {
  const std::optional<NodeScoreRecord> first = FirstRecord(door, name);
  return first && first->month == month && LeagueKey(first->bbsName) == BbsNameUpper(door);
}

// The node files go, but for this BBS's own of the month closed: its callers' last scores
// may not have been carried to the merging BBS yet, so it stays under that month's name
// (PR-2-4.DAT for April) until league-ftn.sh sends it, or the next close. A merging BBS's
// node files of the other members go: each member keeps his own.
void CloseNodeFiles(Door& door, int month) {
  for (const std::string& name : door.os.files.List()) {
    if (!NodeFileLike(name)) continue;
    const std::optional<NodeFileNameParts> parts = ReadNodeFileName(name);
    const bool keep =
        parts && (parts->month == 0 || parts->month == month) && OwnNodeFileOf(door, name, month);
    if (!keep)
      door.os.files.Remove(name);
    else if (parts->month == 0)
      door.os.files.Rename(name, KeptNodeFileName(parts->member, month));
  }
}

// Whether MASTER.PR is already the new month's: on a member BBS, one that came back from the
// merging BBS after that BBS had closed the month, before this BBS's own close (its records
// are of the month the close runs in). It is no record of the month closed: it stays as the
// new month's standings with its time stamp, and last month's league champion came with it.
bool MasterOfNewMonth(Door& door, int closedMonth, int thisMonth) {
  if (closedMonth == thisMonth) return false;
  const std::optional<NodeScoreRecord> first = FirstRecord(door, kMasterFileName);
  return first && first->month == thisMonth;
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
  CloseNodeFiles(door, month);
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
