// A player record as the data editor's form shows it: eleven fields of text, four of them
// held for every day of the month, and the rules that turn edited texts back into a record.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "door/door.h"

namespace pr {

inline constexpr int kFormFieldCount = 11;
inline constexpr int kPlayedField = 3;    // toggled, not typed
inline constexpr int kFirstDayField = 3;  // fields 3-6 belong to the selected day
inline constexpr int kLastDayField = 6;

struct DayTexts {
  std::string played;  // "TRUE" or "FALSE"
  std::string score;
  std::string handsPlayed;
  std::string handsAllowed;
};

struct RecordTexts {
  std::string name;
  std::string monthlyScore;
  std::array<DayTexts, 32> days;  // 1..the last day of the month; element 0 unused
  std::string daysPlayed;
  std::string wins;
  std::string freeHands;
  std::string extraDays;
  std::string lastPlayed;
};

// The texts of the record's fields for days 1 to lastDay.
RecordTexts TextsOf(const PlayerRecord& record, int lastDay);
// The text of field 1-11; fields 3-6 that of the day given.
std::string& FieldText(RecordTexts& texts, int field, int day);
const std::string& FieldText(const RecordTexts& texts, int field, int day);
// The form's label of the field, as the save's messages name it.
const char* FieldLabel(int field);

// A text the record cannot hold: which field (and day, for fields 3-6), and why.
struct Refusal {
  int field = 1;
  int day = 0;
  std::string reason;  // such as "too large: 32,767 at most"
};

// The first text the sysop changed from what the form showed that the record cannot hold:
// a score past the largest whole currency value, a count outside the int16 range.
std::optional<Refusal> CheckTexts(const RecordTexts& edited, const RecordTexts& shown, int lastDay);
// The record with every text the sysop changed from what the form showed applied to it; the
// rest of the record stays as it is, also what another node saved meanwhile.
// REQUIRES: CheckTexts(edited, shown, lastDay) found nothing.
PlayerRecord ApplyTexts(PlayerRecord record, const RecordTexts& edited, const RecordTexts& shown,
                        int lastDay);

}  // namespace pr
