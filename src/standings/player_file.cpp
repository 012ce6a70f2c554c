#include "standings/player_file.h"

#include <algorithm>
#include <limits>

#include "door/file_operation.h"
#include "door/record_bytes.h"
#include "door/text.h"
#include "platform/errors.h"
#include "standings/play_days.h"

namespace pr {

namespace {

constexpr size_t kNameWidth = 30;
constexpr size_t kDateWidth = 10;

constexpr size_t kNameAt = 0;
constexpr size_t kDailyScoreAt = 30;
constexpr size_t kDaysPlayedAt = 294;
constexpr size_t kWinsAt = 296;
constexpr size_t kHandsAllowedAt = 298;
constexpr size_t kHandsPlayedAt = 362;
constexpr size_t kFreeHandsAt = 426;
constexpr size_t kLastPlayedAt = 428;
constexpr size_t kPlayedDayAt = 438;
constexpr size_t kExtraDaysAt = 502;

int64_t RecordOffset(int recNo) {
  if (recNo < 1) throw DoorError(kErrIllegalCall, "player record number " + std::to_string(recNo));
  return static_cast<int64_t>(recNo - 1) * kPlayerRecordSize;
}

// The name as names are compared: as shown (control bytes blanked, as the caller's name
// from the drop file is), blanks trimmed, a-z upper-cased. A record stored with control
// bytes is still found by the caller whose name held them.
std::string NameKey(std::string_view name) { return UpperCase(Trim(BlankControlBytes(name))); }

// Records read at a time by a search: the file is never held whole.
constexpr int kRecordsPerRead = 128;

// A byte of a stored name as names are compared: control bytes as blanks, a-z upper-cased.
char ComparedByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7F) return ' ';
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the stored name's NameKey is key, without building it: the search compares every
// record's name.
bool NameIs(std::string_view stored, std::string_view key) {
  size_t first = 0, last = stored.size();
  while (first < last && ComparedByte(stored[first]) == ' ') ++first;
  while (last > first && ComparedByte(stored[last - 1]) == ' ') --last;
  if (last - first != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (ComparedByte(stored[first + i]) != key[i]) return false;
  return true;
}

// The first record from number `from` to `to` whose name matches the key, 0 when there is
// none: one pass over them, a block at a time.
int FindRecord(File& file, const std::string& key, int from, int to) {
  for (int first = from; first <= to; first += kRecordsPerRead) {
    const int n = std::min(kRecordsPerRead, to - first + 1);
    const std::string bytes =
        file.ReadAt(RecordOffset(first), static_cast<size_t>(n) * kPlayerRecordSize);
    for (size_t at = 0; at + kNameWidth <= bytes.size(); at += kPlayerRecordSize) {
      if (NameIs(std::string_view(bytes).substr(at + kNameAt, kNameWidth), key))
        return first + static_cast<int>(at / kPlayerRecordSize);
    }
  }
  return 0;
}

PlayerRecord NewPlayerRecord(const std::string& name, int handsPerDay, const std::string& today) {
  PlayerRecord record;
  record.name = PadOrCut(name, kNameWidth);
  for (int d = 1; d <= 31; ++d) record.handsAllowed[d] = static_cast<int16_t>(handsPerDay);
  record.lastPlayed = today;
  return record;
}

int16_t RecordNumber(int n) {
  if (n > std::numeric_limits<int16_t>::max()) {
    throw DoorError(kErrOverflow, "player record number " + std::to_string(n));
  }
  return static_cast<int16_t>(n);
}

// Takes record n of the file held open as the caller's and runs the day
// check on it. The record is read afresh each time, so a retried operation starts clean.
void SignInOn(Door& door, File& file, int n) {
  Visit& visit = door.visit;
  visit.record = ReadPlayer(file, n);
  visit.playerRecNo = RecordNumber(n);
  visit.playerFile = file.Id();
  if (BeginDay(visit, door.os.clock.Now())) WritePlayer(file, n, visit.record);
}

}  // namespace

std::string ArchiveName(int month) { return std::string(kFileBase) + "." + std::to_string(month); }

bool HoldsTheCallersRecord(File& file, const Visit& visit) {
  if (visit.playerFile && file.Id() != *visit.playerFile) return false;
  if (visit.playerRecNo > PlayerCount(file)) return false;
  return NameKey(ReadPlayer(file, visit.playerRecNo).name) == NameKey(visit.record.name);
}

std::unique_ptr<File> OpenPlayerFile(Door& door, OpenKind kind) {
  return door.os.files.Open(kPlayerFile, OpenMode::kReadWrite, kind, door.config.multiNode);
}

std::string EncodePlayerRecord(const PlayerRecord& record) {
  std::string bytes(kPlayerRecordSize, '\0');
  PutField(bytes, kNameAt, record.name, kNameWidth);
  for (int d = 0; d < 32; ++d) {
    PutInt64(bytes, kDailyScoreAt + 8 * d, record.dailyScore[d]);
    PutInt16(bytes, kHandsAllowedAt + 2 * d, record.handsAllowed[d]);
    PutInt16(bytes, kHandsPlayedAt + 2 * d, record.handsPlayed[d]);
    PutInt16(bytes, kPlayedDayAt + 2 * d, record.playedDay[d] ? -1 : 0);
  }
  PutInt64(bytes, kMonthlyScoreAt, record.monthlyScore);
  PutInt16(bytes, kDaysPlayedAt, record.daysPlayed);
  PutInt16(bytes, kWinsAt, record.wins);
  PutInt16(bytes, kFreeHandsAt, record.freeHands);
  PutField(bytes, kLastPlayedAt, record.lastPlayed, kDateWidth);
  PutInt16(bytes, kExtraDaysAt, record.extraDays);
  return bytes;
}

PlayerRecord DecodePlayerRecord(const std::string& stored) {
  std::string bytes = stored.substr(0, kPlayerRecordSize);
  bytes.resize(kPlayerRecordSize, '\0');  // a short tail reads as zeros
  PlayerRecord record;
  // The name is shown to other callers and in the bulletins: its control bytes blanked.
  record.name = BlankControlBytes(bytes.substr(kNameAt, kNameWidth));
  for (int d = 0; d < 32; ++d) {
    record.dailyScore[d] = GetInt64(bytes, kDailyScoreAt + 8 * d);
    record.handsAllowed[d] = GetInt16(bytes, kHandsAllowedAt + 2 * d);
    record.handsPlayed[d] = GetInt16(bytes, kHandsPlayedAt + 2 * d);
    record.playedDay[d] = GetInt16(bytes, kPlayedDayAt + 2 * d) != 0;
  }
  record.monthlyScore = GetInt64(bytes, kMonthlyScoreAt);
  record.daysPlayed = GetInt16(bytes, kDaysPlayedAt);
  record.wins = GetInt16(bytes, kWinsAt);
  record.freeHands = GetInt16(bytes, kFreeHandsAt);
  record.lastPlayed = bytes.substr(kLastPlayedAt, kDateWidth);
  record.extraDays = GetInt16(bytes, kExtraDaysAt);
  return record;
}

PlayerRecord DecodeNameAndTotals(std::string_view record) {
  PlayerRecord totals;
  totals.name = BlankControlBytes(record.substr(kNameAt, kNameWidth));
  totals.monthlyScore = GetInt64(record, kMonthlyScoreAt);
  totals.daysPlayed = GetInt16(record, kDaysPlayedAt);
  totals.wins = GetInt16(record, kWinsAt);
  totals.freeHands = GetInt16(record, kFreeHandsAt);
  return totals;
}

int PlayerCount(File& file) {
  const int64_t count = file.Size() / kPlayerRecordSize;
  return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : static_cast<int>(count);
}

PlayerRecord ReadPlayer(File& file, int recNo) {
  return DecodePlayerRecord(file.ReadAt(RecordOffset(recNo), kPlayerRecordSize));
}

void WritePlayer(File& file, int recNo, const PlayerRecord& record) {
  file.WriteAt(RecordOffset(recNo), EncodePlayerRecord(record));
}

void FindOrCreatePlayer(Door& door, const std::string& userName) {
  Visit& visit = door.visit;
  const LocalTime now = door.os.clock.Now();
  visit.playDay = static_cast<int16_t>(now.day);
  // The stored name is cut to the field, so the search compares the cut name too.
  const std::string name = PadOrCut(Trim(userName), kNameWidth);
  const std::string key = NameKey(name);

  FileOperation(door, [&] {
    auto file = OpenPlayerFile(door, OpenKind::kShared);
    const int searched = PlayerCount(*file);
    int n = FindRecord(*file, key, 1, searched);
    if (n == 0) {
      // Counting and appending one node at a time, while the other nodes go on reading and
      // saving: two nodes signing in new players at once get a record each. The records
      // another node appended since the search may hold this name.
      file->LockAppends();
      const int count = PlayerCount(*file);
      n = FindRecord(*file, key, searched + 1, count);
      if (n == 0) {
        // Record numbers are int16: a full file turns the caller away, writing nothing.
        if (count >= kMostPlayers) EndVisit(kExitPlayerFileFull);
        n = RecordNumber(count + 1);
        WritePlayer(*file, n, NewPlayerRecord(name, door.config.handsPerDay, DateText(now)));
      }
    }
    SignInOn(door, *file, n);
  });
  const OpenDays open = CountOpenDays(visit.record, door.os.clock.Now());
  visit.missedDays = open.missed;
  visit.aheadDays = open.ahead;
  // An exit before play begins saves the record too: it must carry the stored scores, not 0.
  LoadRunningTotals(door);
}

void SavePlayer(Door& door) {
  Visit& visit = door.visit;
  if (visit.playerRecNo < 1) return;
  for (;;) {
    const bool saved = FileOperation(door, [&] {
      auto file = OpenPlayerFile(door, OpenKind::kShared);
      // A month closed during the visit: the record number belongs to the closed month.
      if (!HoldsTheCallersRecord(*file, visit)) return false;
      visit.record.dailyScore[visit.playDay] = ToCurrency(visit.todayScore);
      visit.record.monthlyScore = ToCurrency(visit.monthScore);
      WritePlayer(*file, visit.playerRecNo, visit.record);
      return true;
    });
    if (saved) return;
    MoveIntoNewMonth(door);
  }
}

void MoveIntoNewMonth(Door& door) {
  Visit& visit = door.visit;
  const int64_t unsaved = visit.monthScore - CurrencyToWhole(visit.record.monthlyScore);
  FindOrCreatePlayer(door, door.caller.userName);
  visit.todayScore += unsaved;
  visit.monthScore += unsaved;
}

void LoadRunningTotals(Door& door) {
  Visit& visit = door.visit;
  visit.monthScore = CurrencyToWhole(visit.record.monthlyScore);
  visit.todayScore = CurrencyToWhole(visit.record.dailyScore[visit.playDay]);
}

int PlayerCount(Door& door) {
  return FileOperation(door, [&] { return PlayerCount(*OpenPlayerFile(door, OpenKind::kShared)); });
}

PlayerRecord ReadPlayer(Door& door, int recNo) {
  return FileOperation(door, [&] {
    return ReadPlayer(*OpenPlayerFile(door, OpenKind::kShared), recNo);
  });
}

void WritePlayer(Door& door, int recNo, const PlayerRecord& record) {
  FileOperation(door, [&] { WritePlayer(*OpenPlayerFile(door, OpenKind::kShared), recNo, record); });
}

}  // namespace pr
