// The champions file PIP-RUSH.CHP: one 1390-byte record of the day, last month's and the
// all-time champions, and the state the maintenance carries from run to run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "door/door.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace pr {

inline constexpr int kChampionRecordSize = 1390;
inline constexpr const char* kChampionsFileName = "PIP-RUSH.CHP";
inline constexpr const char* kNobodyYet = "Nobody Yet";
inline constexpr const char* kPlayersTied = "Player's Tied";
inline constexpr const char* kNoChamp = "No Champ";
inline constexpr const char* kNobody = "Nobody";

// Arrays are indexed by day of month; element 0 is unused. Names are kept as stored (30
// characters, blank-padded).
struct ChampionRecord {
  std::string lastMonthChampion;
  int64_t lastMonthScore = 0;  // currency
  std::string lastMonthDate;   // "mm-dd-yyyy": its month and year are the standings'
  int16_t unusedAt52 = 0;
  std::string allTimeChampion;
  int64_t allTimeScore = 0;  // currency
  std::string allTimeDate;
  std::array<int16_t, 32> dayChampionRecNo{};
  std::array<std::string, 32> dayChampion{};
  std::array<int64_t, 32> dayBestScore{};  // currency
  int16_t unusedAt1382 = 0;
  int16_t lastMaintenanceDay = 0;
};

std::string EncodeChampionRecord(const ChampionRecord& record);
// Reads the first 1390 bytes; missing bytes of a short record read as zeros.
ChampionRecord DecodeChampionRecord(const std::string& bytes);

// The record of a game started afresh on the date given.
ChampionRecord NewChampionRecord(const LocalTime& today);
// Every day's champion back to "Nobody Yet" with no score.
void ClearDayChampions(ChampionRecord& record);

// The caller's result on one day, as the champions see it.
struct DayResult {
  int day = 0;
  int16_t recNo = 0;
  std::string name;
  int64_t dayScore = 0;    // currency
  int64_t monthScore = 0;  // currency
};
// Enters the result: a higher day's score takes the day, an equal one ties it, a higher
// monthly score takes the all-time title. True when the record changed.
bool EnterResult(ChampionRecord& record, const DayResult& result, const std::string& today);

// PIP-RUSH.CHP opened for reading and writing with the kind the operation names.
std::unique_ptr<File> OpenChampionsFile(Door& door, OpenKind kind);
// Record 1 of the open file; an empty file reads as a record started afresh today.
ChampionRecord ReadChampions(Door& door, File& file);
void WriteChampions(File& file, const ChampionRecord& record);
// The record, read with a shared open.
ChampionRecord ReadChampions(Door& door);

// Enters the caller's saved playDay score and monthly score into the champions file.
void UpdateChampions(Door& door);

}  // namespace pr
