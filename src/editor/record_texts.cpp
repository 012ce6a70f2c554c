/*
 * Converts a player record to form texts and back, with each field addressed by its number 1 to
 * 11. TextsOf fills the texts, and FieldText maps a field and day to one string. CheckTexts and
 * ApplyTexts both walk the form through ForEachText and skip a text equal to the one shown, so the
 * same fields are checked and written. CheckTexts has to pass first, because the apply step
 * narrows numbers without testing them again.
 */
#include "editor/record_texts.h"

#include <cstdint>

#include "door/currency.h"
#include "door/numbers.h"
#include "door/text.h"
#include "standings/player_file.h"
#include "term/screens/formatting.h"

namespace pr {

namespace {

constexpr size_t kNameWidth = 30;
constexpr size_t kDateWidth = 10;

enum class Kind { kName, kCurrency, kPlayed, kCount, kDate };

struct FieldKind {
  Kind kind;
  const char* label;
};

constexpr std::array<FieldKind, kFormFieldCount> kFieldKinds = {{
    {.kind = Kind::kName, .label = "Player Name"},
    {.kind = Kind::kCurrency, .label = "Monthly Score"},
    {.kind = Kind::kPlayed, .label = "Played This Day"},
    {.kind = Kind::kCurrency, .label = "Day Score"},
    {.kind = Kind::kCount, .label = "Hands Played"},
    {.kind = Kind::kCount, .label = "Hands Allowed"},
    {.kind = Kind::kCount, .label = "Days Played"},
    {.kind = Kind::kCount, .label = "Wins"},
    {.kind = Kind::kCount, .label = "Free Hands"},
    {.kind = Kind::kCount, .label = "Extra Days"},
    {.kind = Kind::kDate, .label = "Last Played"},
}};

// Field numbers start at 1 and the table at 0; there is no range check, so field must be 1 to 11.
Kind KindOf(int field) { return kFieldKinds[static_cast<size_t>(field - 1)].kind; }
bool IsDayField(int field) { return field >= kFirstDayField && field <= kLastDayField; }

// Rounds to whole units, so the text can differ from the stored amount. An untouched score keeps
// its fraction because ApplyTexts skips texts that did not change.
std::string CurrencyText(int64_t currency) { return std::to_string(CurrencyHalfEven(currency)); }

// The limits a field's number must keep to.
struct Range {
  double least;
  double most;
};

Range RangeOf(int field) {
  if (KindOf(field) == Kind::kCurrency)
    return {static_cast<double>(-kMostWholeCurrency), static_cast<double>(kMostWholeCurrency)};
  return {INT16_MIN, INT16_MAX};
}

// The sign is taken off before grouping, so FormatThousands gets digits alone: -32768 becomes
// "-32,768".
std::string Thousands(double value) {
  const auto whole = static_cast<int64_t>(value);
  const std::string digits = std::to_string(whole < 0 ? -whole : whole);
  return (whole < 0 ? "-" : "") + FormatThousands(digits);
}

// Names, played flags and dates are accepted as they are; the numeric kinds are tested against
// RangeOf.
std::optional<std::string> ReasonAgainst(int field, const std::string& text) {
  const Kind kind = KindOf(field);
  if (kind != Kind::kCurrency && kind != Kind::kCount) return std::nullopt;
  const double value = ReadNumber(Trim(text));
  const Range range = RangeOf(field);
  // Rounded to the nearest whole number once within the range's half-unit edges.
  if (!(value < range.most + 0.5)) return "too large: " + Thousands(range.most) + " at most";
  // The edges follow half-even rounding: 32767.5 would round to 32768 and is refused, while
  // -32768.5 rounds to -32768 and passes. Both tests are negated comparisons, so a NaN is refused
  // as well.
  if (!(value >= range.least - 0.5)) return "too small: " + Thousands(range.least) + " at least";
  return std::nullopt;
}

// Parses exactly as ReasonAgainst does, so the number stored is the rounded form of the number
// that was checked.
int64_t WholeNumber(const std::string& text) { return RoundHalfEven(ReadNumber(Trim(text))); }

void ApplyDayField(PlayerRecord& record, int field, int day, const std::string& text) {
  const auto d = static_cast<size_t>(day);
  switch (field) {
    case 3:
      // Any text other than TRUE, in either case, stores false.
      record.playedDay[d] = UpperCase(Trim(text)) == "TRUE";
      break;
    case 4:
      record.dailyScore[d] = ToCurrency(WholeNumber(text));
      break;
    case 5:
      record.handsPlayed[d] = static_cast<int16_t>(WholeNumber(text));
      break;
    case 6:
      record.handsAllowed[d] = static_cast<int16_t>(WholeNumber(text));
      break;
    default:
      break;
  }
}

void ApplyField(PlayerRecord& record, int field, const std::string& text) {
  // The cast to int16_t keeps the value because CheckTexts has already held it to that range.
  const auto count = [&] { return static_cast<int16_t>(WholeNumber(text)); };
  switch (field) {
    case 1:
      record.name = PadOrCut(Trim(text), kNameWidth);
      break;
    case 2:
      record.monthlyScore = ToCurrency(WholeNumber(text));
      break;
    case 7:
      record.daysPlayed = count();
      break;
    case 8:
      record.wins = count();
      break;
    case 9:
      record.freeHands = count();
      break;
    case 10:
      record.extraDays = count();
      break;
    case 11:
      // Unlike the name, the date is not trimmed, so leading blanks stay in the stored text.
      record.lastPlayed = PadOrCut(text, kDateWidth);
      break;
    default:
      break;
  }
}

// Calls visit(field, day) for every text of the form: day 0 for the fields of the month.
template <class Visit>
void ForEachText(int lastDay, Visit&& visit) {
  // The order is by field, then by day: field 3 for all days comes before field 4 for day 1. That
  // decides which refusal CheckTexts reports first.
  for (int field = 1; field <= kFormFieldCount; ++field) {
    if (!IsDayField(field)) {
      visit(field, 0);
      continue;
    }
    for (int day = 1; day <= lastDay; ++day) visit(field, day);
  }
}

}  // namespace

RecordTexts TextsOf(const PlayerRecord& record, int lastDay) {
  RecordTexts texts{
      .name = Trim(BlankControlBytes(record.name)),
      .monthlyScore = CurrencyText(record.monthlyScore),
      .days = {},
      .daysPlayed = std::to_string(record.daysPlayed),
      .wins = std::to_string(record.wins),
      .freeHands = std::to_string(record.freeHands),
      .extraDays = std::to_string(record.extraDays),
      // Control bytes would move the cursor on the screen: they show as blanks.
      .lastPlayed = BlankControlBytes(record.lastPlayed),
  };
  // The second condition keeps the index inside the 32-element arrays even if lastDay is larger.
  for (int day = 1; day <= lastDay && day < 32; ++day) {
    const auto d = static_cast<size_t>(day);
    texts.days[d] = DayTexts{.played = record.playedDay[d] ? "TRUE" : "FALSE",
                             .score = CurrencyText(record.dailyScore[d]),
                             .handsPlayed = std::to_string(record.handsPlayed[d]),
                             .handsAllowed = std::to_string(record.handsAllowed[d])};
  }
  return texts;
}

std::string& FieldText(RecordTexts& texts, int field, int day) {
  // This element is looked up for month fields too, so day must be 0 to 31 whatever the field;
  // ForEachText passes 0 for them.
  DayTexts& days = texts.days[static_cast<size_t>(day)];
  switch (field) {
    case 1:
      return texts.name;
    case 2:
      return texts.monthlyScore;
    case 3:
      return days.played;
    case 4:
      return days.score;
    case 5:
      return days.handsPlayed;
    case 6:
      return days.handsAllowed;
    case 7:
      return texts.daysPlayed;
    case 8:
      return texts.wins;
    case 9:
      return texts.freeHands;
    case 10:
      return texts.extraDays;
    default:
      return texts.lastPlayed;
  }
}

const std::string& FieldText(const RecordTexts& texts, int field, int day) {
  // The cast lets both overloads share one switch; the other overload writes nothing, and the
  // result is const again.
  return FieldText(const_cast<RecordTexts&>(texts), field, day);
}

const char* FieldLabel(int field) { return kFieldKinds[static_cast<size_t>(field - 1)].label; }

std::optional<Refusal> CheckTexts(const RecordTexts& edited, const RecordTexts& shown,
                                  int lastDay) {
  std::optional<Refusal> refusal;
  ForEachText(lastDay, [&](int field, int day) {
    const std::string& text = FieldText(edited, field, day);
    // The walk cannot be stopped early, so once a refusal is held the remaining visits return here
    // and the first one stands.
    if (refusal || text == FieldText(shown, field, day)) return;
    if (std::optional<std::string> reason = ReasonAgainst(field, text))
      refusal = Refusal{.field = field, .day = day, .reason = std::move(*reason)};
  });
  return refusal;
}

// The record is a copy, so the caller's own stays unchanged and the result must be taken from the
// return value.
PlayerRecord ApplyTexts(PlayerRecord record, const RecordTexts& edited, const RecordTexts& shown,
                        int lastDay) {
  ForEachText(lastDay, [&](int field, int day) {
    const std::string& text = FieldText(edited, field, day);
    if (text == FieldText(shown, field, day)) return;
    if (day > 0) {
      ApplyDayField(record, field, day, text);
    } else {
      ApplyField(record, field, text);
    }
  });
  return record;
}

}  // namespace pr
