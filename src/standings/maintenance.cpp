#include "standings/maintenance.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "door/file_operation.h"
#include "door/numbers.h"
#include "door/text.h"
#include "league/league_files.h"
#include "league/league_month_end.h"
#include "platform/errors.h"
#include "standings/player_file.h"
#include "standings/ranking.h"
#include "door/record_bytes.h"
#include "term/line/output.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr const char* kResultsFile = "PIP-RUSH.RES";
constexpr const char* kMarkerFile = "PIP-RUSH.TMP";
constexpr const char* kMarkerText = "Temp File For Multi-Node Maintenance.";
// The month close writes these beside the files they replace; a close cut short leaves them.
constexpr const char* kSortedFile = "PIP-RUSH.SRT";
constexpr const char* kClosedChampionsFile = "PIP-RUSH.CHN";
constexpr const char* kHandsFile = "PIP-RUSH.HND";

constexpr double kMarkerWaitSeconds = 15;
// Another node's marker is tried again this often: a maintenance takes milliseconds, and the
// nodes that sign in at the same moment queue behind it one by one.
constexpr double kMarkerPollSeconds = 0.01;

int MonthOf(const std::string& date) { return ReadWholeNumber(date.substr(0, 2)); }
int YearOf(const std::string& date) {
  return date.size() >= 10 ? ReadWholeNumber(date.substr(6, 4)) : 0;
}

bool SameMonth(const ChampionRecord& champions, const LocalTime& today) {
  return MonthOf(champions.lastMonthDate) == today.month &&
         YearOf(champions.lastMonthDate) == today.year;
}

std::unique_ptr<File> OpenFile(Door& door, const char* name, OpenMode mode, OpenKind kind) {
  return door.os.files.Open(name, mode, kind, door.config.multiNode);
}

void RemoveIfThere(Door& door, const std::string& name) {
  if (door.os.files.Exists(name)) door.os.files.Remove(name);
}

void StartAfresh(Door& door, const LocalTime& today) {
  RemoveIfThere(door, kPlayerFile);
  RemoveLeagueMonthFiles(door);
  FileOperation(door, [&] {
    WriteChampions(*OpenChampionsFile(door, OpenKind::kExclusive), NewChampionRecord(today));
  });
}

// One attempt at the marker. The node running the maintenance holds its marker, made anew,
// with an exclusive lock, which the system lets go of should that node die: a marker nobody
// holds was left by a run that failed, and goes for this node's. Null while another node
// holds it.
std::unique_ptr<File> TryTakeMarker(Door& door) {
  try {
    auto marker = door.os.files.Open(kMarkerFile, OpenMode::kScratch, OpenKind::kExclusive, true);
    marker->WriteAt(0, std::string(kMarkerText) + "\r\n");
    return marker;
  } catch (const DoorError& error) {
    if (error.Number() == kErrPermission && !error.IsRefusal()) return nullptr;
    throw;
  }
}

// Returns once another node's marker is let go (its node removes it first), or when the
// seconds are over. Waits for the marker's lock, so this node goes on the moment the other
// is done; where the platform does not wait for locks, a short pause instead.
void WaitForMarker(Door& door, double seconds) {
  const double before = door.os.files.SetLockWait(seconds);
  bool held = false;
  try {
    // A shared lock: it waits for the other node's exclusive one, and needs no writing.
    door.os.files.Open(kMarkerFile, OpenMode::kRead, OpenKind::kShared, true);
  } catch (const DoorError& error) {
    // Gone already (53), or still held (70); anything else is for the next try to meet.
    held = error.Number() == kErrPermission && !error.IsRefusal();
  }
  door.os.files.SetLockWait(before);
  if (held) WaitSeconds(door, kMarkerPollSeconds);
}

// The marker, waiting up to 15 seconds for another node's to go; null when it did not.
std::unique_ptr<File> TakeMarker(Door& door) {
  const double start = door.os.clock.Monotonic();
  for (;;) {
    // Once the other node is done this run finds its work done too, and does nothing more.
    if (auto marker = TryTakeMarker(door)) return marker;
    const double left = kMarkerWaitSeconds - (door.os.clock.Monotonic() - start);
    if (left <= 0) return nullptr;
    WaitForMarker(door, left);
  }
}

std::string DaysWon(int recNo, const ChampionRecord& champions) {
  std::string days;
  for (int d = 1; d <= 31; ++d) {
    if (champions.dayChampionRecNo[d] == recNo)
      days += std::to_string(d / 10) + std::to_string(d % 10);
  }
  return days;
}

// Records read or written at a time: neither the player file nor its sorted copy is ever
// held whole.
constexpr int kBlockRecords = 128;

int64_t RecordAt(int recNo) { return static_cast<int64_t>(recNo - 1) * kPlayerRecordSize; }

// The month's results written into the results file a block at a time, and the player
// file's records ranked, from one pass over the player file.
std::vector<RankedRecord> WriteResults(File& players, File& results,
                                       const ChampionRecord& champions) {
  constexpr size_t kResultsBlock = kBlockRecords * kResultRecordSize;
  std::string block;
  int64_t at = 0;
  const auto flush = [&] {
    results.WriteAt(at, block);
    at += static_cast<int64_t>(block.size());
    block.clear();
  };
  std::vector<RankedRecord> ranked = RankRecords(players, [&](int recNo, std::string_view record) {
    if (GetInt64(record, kMonthlyScoreAt) <= 0) return;
    block += EncodeResultRecord(DecodeNameAndTotals(record), recNo, champions);
    if (block.size() >= kResultsBlock) flush();
  });
  flush();
  return ranked;
}

// The champions record that closes the month whose best record is `best` (none: an empty
// player file).
ChampionRecord ClosingChampions(ChampionRecord champions, const std::optional<PlayerRecord>& best,
                                const LocalTime& today) {
  const std::string today10 = DateText(today);
  champions.lastMonthChampion = PadOrCut(kNoChamp, 30);
  champions.lastMonthScore = 0;
  if (best) {
    champions.lastMonthChampion = best->name;
    champions.lastMonthScore = best->monthlyScore;
    if (best->monthlyScore > champions.allTimeScore) {
      champions.allTimeChampion = best->name;
      champions.allTimeScore = best->monthlyScore;
      champions.allTimeDate = today10;
    }
  }
  champions.lastMonthDate = today10;
  ClearDayChampions(champions);
  champions.lastMaintenanceDay = static_cast<int16_t>(today.day);
  return champions;
}

// A file written whole beside its place, on the disk before it is renamed into it. Kept open
// with its lock, so that a node that opens it under the new name waits for the close.
std::unique_ptr<File> WriteBeside(Door& door, const char* name, const std::string& bytes) {
  auto file = OpenFile(door, name, OpenMode::kScratch, OpenKind::kExclusive);
  file->WriteAt(0, bytes);
  file->Sync();
  return file;
}

// Records of the sorted file gathered in memory at a time: 2 MB.
constexpr size_t kSortWindowRecords = 4096;

// The records of ranks [first, first + n) into window, read in runs of neighbours (players
// of equal score keep their order, so the runs are long at the foot of the standings).
void ReadRuns(File& players, const std::vector<RankedRecord>& ranked, size_t first, size_t n,
              std::string& window) {
  for (size_t i = first; i < first + n;) {
    size_t run = 1;
    while (i + run < first + n &&
           ranked[i + run].recNo == ranked[i].recNo + static_cast<int>(run))
      ++run;
    const std::string records = players.ReadAt(RecordAt(ranked[i].recNo), run * kPlayerRecordSize);
    if (records.size() != run * kPlayerRecordSize)
      throw DoorError(kErrDeviceIo, "PIP-RUSH.DAT: cut short during the month's close");
    window.replace((i - first) * kPlayerRecordSize, records.size(), records);
    i += run;
  }
}

// The same from large reads of the records between the window's lowest and highest record
// number, each record copied to its rank's place: for a window of many short runs, a few
// large reads cost less than one small read a run.
void ReadByScan(File& players, const std::vector<RankedRecord>& ranked,
                const std::vector<int32_t>& rankOf, size_t first, size_t n, std::string& window) {
  int lowest = ranked[first].recNo, highest = lowest;
  for (size_t i = first; i < first + n; ++i) {
    lowest = std::min(lowest, ranked[i].recNo);
    highest = std::max(highest, ranked[i].recNo);
  }
  constexpr int kScanRecords = 8 * kBlockRecords;
  size_t placed = 0;
  for (int recNo = lowest; recNo <= highest; recNo += kScanRecords) {
    const int count = std::min(kScanRecords, highest - recNo + 1);
    const std::string records =
        players.ReadAt(RecordAt(recNo), static_cast<size_t>(count) * kPlayerRecordSize);
    if (records.size() != static_cast<size_t>(count) * kPlayerRecordSize)
      throw DoorError(kErrDeviceIo, "PIP-RUSH.DAT: cut short during the month's close");
    for (int k = 0; k < count; ++k) {
      const int32_t rank = rankOf[static_cast<size_t>(recNo + k)];
      if (rank < static_cast<int32_t>(first) || rank >= static_cast<int32_t>(first + n)) continue;
      window.replace((static_cast<size_t>(rank) - first) * kPlayerRecordSize, kPlayerRecordSize,
                     records, static_cast<size_t>(k) * kPlayerRecordSize, kPlayerRecordSize);
      ++placed;
    }
  }
  if (placed != n) throw DoorError(kErrDeviceIo, "PIP-RUSH.DAT: changed during the month's close");
}

// The player file's records in rank order, written beside it a window at a time: each
// window is read in its runs of neighbours when they are long, else by large reads over the
// records it draws from.
std::unique_ptr<File> WriteSortedBeside(Door& door, File& players,
                                        const std::vector<RankedRecord>& ranked) {
  auto file = OpenFile(door, kSortedFile, OpenMode::kScratch, OpenKind::kExclusive);
  int highest = 0;
  for (const RankedRecord& r : ranked) highest = std::max(highest, r.recNo);
  std::vector<int32_t> rankOf(static_cast<size_t>(highest) + 1, -1);
  for (size_t i = 0; i < ranked.size(); ++i)
    rankOf[static_cast<size_t>(ranked[i].recNo)] = static_cast<int32_t>(i);
  std::string window;
  for (size_t first = 0; first < ranked.size(); first += kSortWindowRecords) {
    const size_t n = std::min(ranked.size() - first, kSortWindowRecords);
    window.assign(n * kPlayerRecordSize, '\0');
    size_t runs = 1;
    for (size_t i = first + 1; i < first + n; ++i)
      if (ranked[i].recNo != ranked[i - 1].recNo + 1) ++runs;
    if (runs * 16 > n) ReadByScan(players, ranked, rankOf, first, n, window);
    else ReadRuns(players, ranked, first, n, window);
    file->WriteAt(static_cast<int64_t>(first) * kPlayerRecordSize, window);
  }
  file->Sync();
  return file;
}

// The files a month close holds until it is over.
struct CloseHold {
  std::unique_ptr<File> players, champions, results, sorted, closedChampions;
  int month = 0;  // the month closed
};

// From the sorted file in place to the commit: the archives, the deletions, then the
// champions record that says the month is closed. A close cut short resumes here.
void FinishClose(Door& door, int month, int thisMonth) {
  // An archive is there only once this close has made it (the one of a year ago went before
  // the commit): a player file then is the new month's, begun by a save meanwhile, and a
  // league file one that a league run made meanwhile.
  if (door.os.files.Exists(kPlayerFile) && !door.os.files.Exists(ArchiveName(month)))
    door.os.files.Rename(kPlayerFile, ArchiveName(month));
  FinishLeagueMonthClose(door, month, thisMonth);
  RemoveIfThere(door, kHandsFile);
  door.os.files.Rename(kClosedChampionsFile, kChampionsFileName);
}

// Under the exclusive opens: the results, the sorted file renamed into place, the closed
// champions record written beside its file and the league's month closed. Nothing of the old month is changed before the
// rename, and the rename is the one step after which the close resumes rather than restarts.
std::optional<CloseHold> BeginClose(Door& door, const LocalTime& today) {
  CloseHold hold;
  hold.champions = OpenChampionsFile(door, OpenKind::kExclusive);
  ChampionRecord champions = ReadChampions(door, *hold.champions);
  if (SameMonth(champions, today)) {
    // Another node closed it meanwhile: only the day is left.
    champions.lastMaintenanceDay = static_cast<int16_t>(today.day);
    WriteChampions(*hold.champions, champions);
    return std::nullopt;
  }
  hold.month = MonthOf(champions.lastMonthDate);
  hold.players = OpenFile(door, kPlayerFile, OpenMode::kReadWrite, OpenKind::kExclusive);
  // Made anew, as the sorted file is: the old month's results go, and nothing at the name
  // is written through.
  hold.results = OpenFile(door, kResultsFile, OpenMode::kScratch, OpenKind::kExclusive);
  const std::vector<RankedRecord> ranked = WriteResults(*hold.players, *hold.results, champions);
  hold.results->Sync();  // on the disk before the commit, like the files renamed into place
  std::optional<PlayerRecord> best;
  if (!ranked.empty()) best = ReadPlayer(*hold.players, ranked.front().recNo);
  hold.sorted = WriteSortedBeside(door, *hold.players, ranked);
  hold.closedChampions = WriteBeside(
      door, kClosedChampionsFile, EncodeChampionRecord(ClosingChampions(champions, best, today)));
  // The league closes its month whether or not the BBS is in one. The same month's archives
  // of a year ago, which the close replaces, go before the commit, so that a resumed close
  // knows its own archives by their being there.
  BeginLeagueMonthClose(door, hold.month, today.month);
  RemoveIfThere(door, ArchiveName(hold.month));
  door.os.files.Rename(kSortedFile, kPlayerFile);
  return hold;
}

// A close cut short: before the sorted file was renamed into place it starts again, after it
// it is finished.
void ResumeClose(Door& door) {
  FileOperation(door, [&] {
    auto champions = OpenChampionsFile(door, OpenKind::kExclusive);
    // Never made here: an empty file would be archived over the month's archive.
    std::unique_ptr<File> players;
    if (door.os.files.Exists(kPlayerFile))
      players = OpenFile(door, kPlayerFile, OpenMode::kRead, OpenKind::kExclusive);
    if (!door.os.files.Exists(kClosedChampionsFile)) return;
    if (door.os.files.Exists(kSortedFile)) {
      door.os.files.Remove(kSortedFile);
      door.os.files.Remove(kClosedChampionsFile);
      return;
    }
    FinishClose(door, MonthOf(ReadChampions(door, *champions).lastMonthDate),
                door.os.clock.Now().month);
  });
}

// Whether this step closed a month (resumed closes and closes by other nodes not counted).
bool DayOrMonthStep(Door& door, const LocalTime& today, bool withCaller) {
  if (door.os.files.Exists(kClosedChampionsFile)) ResumeClose(door);
  if (SameMonth(ReadChampions(door), today)) {
    FileOperation(door, [&] {
      auto file = OpenChampionsFile(door, OpenKind::kExclusive);
      ChampionRecord champions = ReadChampions(door, *file);
      champions.lastMaintenanceDay = static_cast<int16_t>(today.day);
      WriteChampions(*file, champions);
    });
    return false;
  }
  if (withCaller) {
    // The caller's visit belongs to the month he signed in for, also when it turned during
    // the visit: his record goes into that month's file before the close, and the close
    // takes it with the month. Nothing of the visit is written into the next month's files
    // after it.
    SavePlayer(door);
    ShowMessage(door, kMsgNewMonth, true);
    // The caller reads why he waits while the month closes, not after.
    FlushOutput(door);
  }
  std::optional<CloseHold> hold = FileOperation(door, [&] { return BeginClose(door, today); });
  if (hold) FinishClose(door, hold->month, today.month);
  door.visit.playerRecNo = 0;
  return hold.has_value();
}

bool LooksAfterToday(Door& door, const LocalTime& today) {
  return door.os.files.Exists(kChampionsFileName) && LooksAfter(ReadChampions(door), today) &&
         !door.os.files.Exists(kClosedChampionsFile);
}

// The marker taken, the step run on the date read under it, the marker let go.
template <class Step>
bool UnderMarker(Door& door, Step step) {
  std::unique_ptr<File> marker;
  if (door.config.multiNode && !(marker = TakeMarker(door))) return false;
  // The files and the date once the marker is ours: another node may have started the game
  // or closed the month meanwhile. Starting afresh again would delete the players it has
  // taken in since, and a date read before the wait would close the new month again. When
  // that node has looked after the day, nothing is left to do.
  const LocalTime today = door.os.clock.Now();
  if (!LooksAfterToday(door, today)) step(today);
  // Removed while still held, so that no node takes a marker on its way out for a stale one.
  if (marker) RemoveIfThere(door, kMarkerFile);
  return true;
}

}  // namespace

bool LooksAfter(const ChampionRecord& champions, const LocalTime& today) {
  return champions.lastMaintenanceDay == today.day && SameMonth(champions, today);
}

std::string EncodeResultRecord(const PlayerRecord& player, int recNo,
                               const ChampionRecord& champions) {
  std::string bytes(kResultRecordSize, '\0');
  PutField(bytes, 0, player.name, 30);
  PutInt64(bytes, 30, player.monthlyScore);
  PutInt64(bytes, 38, 0);  // bonus
  PutField(bytes, 46, DaysWon(recNo, champions), 62);
  PutInt16(bytes, 108, player.daysPlayed);
  PutInt16(bytes, 110, player.wins);
  PutInt16(bytes, 112, player.freeHands);
  return bytes;
}

bool TryMaintenance(Door& door) {
  door.visit.leagueActive = door.os.files.Exists(kLeagueFileName);
  if (LooksAfterToday(door, door.os.clock.Now())) return true;
  return UnderMarker(door, [&](const LocalTime& today) {
    if (!door.os.files.Exists(kChampionsFileName))
      StartAfresh(door, today);
    else
      DayOrMonthStep(door, today, true);
  });
}

MonthClose CloseEndedMonth(Door& door) {
  // A game not begun is left to its first caller, who starts it afresh.
  if (!door.os.files.Exists(kChampionsFileName)) return MonthClose::kNoStandings;
  if (LooksAfterToday(door, door.os.clock.Now())) return MonthClose::kOpen;
  bool closed = false;
  if (!UnderMarker(door, [&](const LocalTime& today) {
        closed = DayOrMonthStep(door, today, false);
      }))
    return MonthClose::kBusy;
  return closed ? MonthClose::kClosed : MonthClose::kOpen;
}

void RunMaintenance(Door& door) {
  if (!TryMaintenance(door)) EndVisit(kExitMaintenanceWait);
}

}  // namespace pr
