/*
 * Keeps the champions record: converts it to and from its fixed byte layout, starts it afresh, and
 * enters results into it. UpdateChampions carries a caller's result through the whole path,
 * reading, changing and writing the record under one exclusive open. EnterResult works on the
 * record in memory alone and reports whether a write is needed.
 */
#include "standings/champions.h"

#include "door/file_operation.h"
#include "door/text.h"
#include "standings/player_file.h"
#include "door/record_bytes.h"

namespace pr {

namespace {

constexpr size_t kNameWidth = 30;
constexpr size_t kDateWidth = 10;

// Byte offsets of the stored layout, each field starting where the one before ends. The day arrays
// hold 32 elements: 102 + 32 * 2 = 166, 166 + 32 * 30 = 1126, 1126 + 32 * 8 = 1382. Moving one
// breaks the reading of existing files.
constexpr size_t kLastMonthChampionAt = 4;
constexpr size_t kLastMonthScoreAt = 34;
constexpr size_t kLastMonthDateAt = 42;
constexpr size_t kUnusedAt52 = 52;
constexpr size_t kAllTimeChampionAt = 54;
constexpr size_t kAllTimeScoreAt = 84;
constexpr size_t kAllTimeDateAt = 92;
constexpr size_t kDayChampionRecNoAt = 102;
constexpr size_t kDayChampionAt = 166;
constexpr size_t kDayBestScoreAt = 1126;
constexpr size_t kUnusedAt1382 = 1382;
constexpr size_t kLastMaintenanceDayAt = 1384;

// Keeps the leading zero that a date needs: 7 gives "07".
std::string TwoDigits(int n) {
  return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10);
}

}  // namespace

// Bytes 0 to 3 and 1386 to 1389 belong to no field and are written as zeros.
std::string EncodeChampionRecord(const ChampionRecord& record) {
  std::string bytes(kChampionRecordSize, '\0');
  PutField(bytes, kLastMonthChampionAt, record.lastMonthChampion, kNameWidth);
  PutInt64(bytes, kLastMonthScoreAt, record.lastMonthScore);
  PutField(bytes, kLastMonthDateAt, record.lastMonthDate, kDateWidth);
  PutInt16(bytes, kUnusedAt52, record.unusedAt52);
  PutField(bytes, kAllTimeChampionAt, record.allTimeChampion, kNameWidth);
  PutInt64(bytes, kAllTimeScoreAt, record.allTimeScore);
  PutField(bytes, kAllTimeDateAt, record.allTimeDate, kDateWidth);
  for (int d = 0; d < 32; ++d) {
    PutInt16(bytes, kDayChampionRecNoAt + 2 * d, record.dayChampionRecNo[d]);
    PutField(bytes, kDayChampionAt + kNameWidth * d, record.dayChampion[d], kNameWidth);
    PutInt64(bytes, kDayBestScoreAt + 8 * d, record.dayBestScore[d]);
  }
  PutInt16(bytes, kUnusedAt1382, record.unusedAt1382);
  PutInt16(bytes, kLastMaintenanceDayAt, record.lastMaintenanceDay);
  return bytes;
}

// Cutting or filling to the full size first keeps every fixed offset inside the string; substr
// would throw for a start beyond the end of a short one.
ChampionRecord DecodeChampionRecord(const std::string& stored) {
  std::string bytes = stored.substr(0, kChampionRecordSize);
  bytes.resize(kChampionRecordSize, '\0');  // a short tail reads as zeros
  ChampionRecord record;
  // The names are shown on every standings screen and bulletin: their control bytes blanked.
  record.lastMonthChampion = BlankControlBytes(bytes.substr(kLastMonthChampionAt, kNameWidth));
  record.lastMonthScore = GetInt64(bytes, kLastMonthScoreAt);
  record.lastMonthDate = bytes.substr(kLastMonthDateAt, kDateWidth);
  record.unusedAt52 = GetInt16(bytes, kUnusedAt52);
  record.allTimeChampion = BlankControlBytes(bytes.substr(kAllTimeChampionAt, kNameWidth));
  record.allTimeScore = GetInt64(bytes, kAllTimeScoreAt);
  record.allTimeDate = bytes.substr(kAllTimeDateAt, kDateWidth);
  for (int d = 0; d < 32; ++d) {
    record.dayChampionRecNo[d] = GetInt16(bytes, kDayChampionRecNoAt + 2 * d);
    record.dayChampion[d] =
        BlankControlBytes(bytes.substr(kDayChampionAt + kNameWidth * d, kNameWidth));
    record.dayBestScore[d] = GetInt64(bytes, kDayBestScoreAt + 8 * d);
  }
  record.unusedAt1382 = GetInt16(bytes, kUnusedAt1382);
  record.lastMaintenanceDay = GetInt16(bytes, kLastMaintenanceDayAt);
  return record;
}

// The standings' date is set to the first of the current month, "07-01-" and the year for a day in
// July. With the maintenance day also set to today, LooksAfter finds nothing left to do for a new
// game.
ChampionRecord NewChampionRecord(const LocalTime& today) {
  ChampionRecord record;
  record.lastMonthChampion = PadOrCut(kNoChamp, kNameWidth);
  record.lastMonthDate = TwoDigits(today.month) + "-01-" + DateText(today).substr(6);
  record.allTimeChampion = PadOrCut(kNobody, kNameWidth);
  record.allTimeDate = DateText(today);
  record.lastMaintenanceDay = static_cast<int16_t>(today.day);
  // ClearDayChampions starts at day 1, so element 0 gets its blanks here.
  record.dayChampion[0] = std::string(kNameWidth, ' ');
  ClearDayChampions(record);
  return record;
}

// Record number 0 stands for no single holder. Player records are numbered from 1, so DaysWon
// credits such a day to nobody.
void ClearDayChampions(ChampionRecord& record) {
  for (int d = 1; d <= 31; ++d) {
    record.dayChampionRecNo[d] = 0;
    record.dayChampion[d] = PadOrCut(kNobodyYet, kNameWidth);
    record.dayBestScore[d] = 0;
  }
}

// If record 3 holds a day with 500 and record 7 also brings 500, the number becomes 0 and the name
// the tie text, while the best score stays 500; a later 600 takes the day outright. A day outside
// 1 to 31 skips this part, but the month score is still compared. Equalling the all-time score
// leaves its holder in place.
bool EnterResult(ChampionRecord& record, const DayResult& result, const std::string& today) {
  bool changed = false;
  const int d = result.day;
  if (d >= 1 && d <= 31) {
    if (result.dayScore > record.dayBestScore[d]) {
      record.dayChampionRecNo[d] = result.recNo;
      record.dayChampion[d] = PadOrCut(result.name, kNameWidth);
      record.dayBestScore[d] = result.dayScore;
      changed = true;
    } else if (result.dayScore == record.dayBestScore[d]) {
      // A shared best score is a tie whoever holds it, the caller himself included.
      record.dayChampionRecNo[d] = 0;
      record.dayChampion[d] = PadOrCut(kPlayersTied, kNameWidth);
      changed = true;
    }
  }
  if (result.monthScore > record.allTimeScore) {
    record.allTimeChampion = PadOrCut(result.name, kNameWidth);
    record.allTimeScore = result.monthScore;
    record.allTimeDate = today;
    changed = true;
  }
  return changed;
}

std::unique_ptr<File> OpenChampionsFile(Door& door, OpenKind kind) {
  return door.os.files.Open(kChampionsFileName, OpenMode::kReadWrite, kind, door.config.multiNode);
}

// The fresh record is only returned, not written. A file that is short but not empty goes through
// the decoder, which fills it with zeros.
ChampionRecord ReadChampions(Door& door, File& file) {
  const std::string bytes = file.ReadAt(0, kChampionRecordSize);
  // A file made by the open itself (the sysop removed it meanwhile) holds nothing yet.
  if (bytes.empty()) return NewChampionRecord(door.os.clock.Now());
  return DecodeChampionRecord(bytes);
}

void WriteChampions(File& file, const ChampionRecord& record) {
  file.WriteAt(0, EncodeChampionRecord(record));
}

// The file is closed again on return, so the result is a snapshot. Code that means to change the
// record has to read it again under an exclusive open, or it could overwrite another node's entry.
ChampionRecord ReadChampions(Door& door) {
  return FileOperation(door, [&] {
    auto file = OpenChampionsFile(door, OpenKind::kShared);
    return ReadChampions(door, *file);
  });
}

void UpdateChampions(Door& door) {
  const Visit& visit = door.visit;
  // The month close sets playerRecNo to 0, so a visit it has ended enters nothing here.
  if (visit.playerRecNo < 1) return;
  const DayResult result{.day = visit.playDay,
                         .recNo = visit.playerRecNo,
                         .name = visit.record.name,
                         .dayScore = visit.record.dailyScore[visit.playDay],
                         .monthScore = visit.record.monthlyScore};
  const std::string today = DateText(door.os.clock.Now());
  FileOperation(door, [&] {
    // The exclusive open spans both the read and the write, so no other node's result is lost
    // between them. Champions file first, player file second is also the order in BeginClose;
    // reversing it here could leave two nodes waiting for each other.
    auto file = OpenChampionsFile(door, OpenKind::kExclusive);
    // A month closed since the save took his result with it: the record number and day are
    // the closed month's. A close holds this file first, so none can start meanwhile.
    if (!HoldsTheCallersRecord(*OpenPlayerFile(door, OpenKind::kShared), visit)) return;
    ChampionRecord record = ReadChampions(door, *file);
    if (EnterResult(record, result, today)) WriteChampions(*file, record);
  });
}

}  // namespace pr
