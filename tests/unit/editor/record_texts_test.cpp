/*
 * Checks the way from a player record to editable texts and back. TextsOf makes the texts,
 * CheckTexts refuses values that the record cannot hold, and ApplyTexts writes into a record only
 * those texts that differ from the ones first shown. Checking comes before applying, and both need
 * the original texts for comparison.
 */
#include "editor/record_texts.h"

#include <gtest/gtest.h>

#include "standings/player_file.h"

namespace pr {
namespace {

PlayerRecord Sample() {
  PlayerRecord r;
  r.name = "JOHN DOE";
  r.name.resize(30, ' ');
  r.monthlyScore = ToCurrency(12345);
  r.dailyScore[5] = ToCurrency(700);
  // Outside the 30 days the tests ask for, so it shows whether hidden days are left alone.
  r.dailyScore[31] = ToCurrency(9);
  r.handsPlayed[5] = 3;
  r.handsAllowed[5] = 40;
  r.playedDay[5] = true;
  r.daysPlayed = 4;
  r.wins = 2;
  r.lastPlayed = "04-05-1996";
  return r;
}

TEST(RecordTextsTest, ShowsTheRecordAsTexts) {
  RecordTexts t = TextsOf(Sample(), 30);
  EXPECT_EQ(t.name, "JOHN DOE");
  EXPECT_EQ(t.monthlyScore, "12345");
  // FieldText takes a field number and a day; fields that are not kept by day are asked for with
  // day 0.
  EXPECT_EQ(FieldText(t, 3, 5), "TRUE");
  EXPECT_EQ(FieldText(t, 3, 6), "FALSE");
  EXPECT_EQ(FieldText(t, 4, 5), "700");
  EXPECT_EQ(FieldText(t, 6, 5), "40");
  EXPECT_EQ(FieldText(t, 11, 0), "04-05-1996");
}

TEST(RecordTextsTest, OnlyTheChangedTextsReachTheRecord) {
  const PlayerRecord found = Sample();
  const RecordTexts shown = TextsOf(found, 30);
  RecordTexts edited = shown;
  FieldText(edited, 2, 0) = "0";
  FieldText(edited, 3, 5) = "FALSE";
  FieldText(edited, 4, 5) = "0";
  // Another node saved meanwhile: its wins and its hands stay.
  PlayerRecord now = found;
  // The edited texts still say 2 wins, as first shown. Since that text was not changed, the newer
  // 3 must win over it.
  now.wins = 3;
  now.handsPlayed[5] = 4;
  ASSERT_EQ(CheckTexts(edited, shown, 30), std::nullopt);
  const PlayerRecord saved = ApplyTexts(now, edited, shown, 30);
  EXPECT_EQ(saved.monthlyScore, 0);
  EXPECT_FALSE(saved.playedDay[5]);
  EXPECT_EQ(saved.dailyScore[5], 0);
  EXPECT_EQ(saved.wins, 3);
  EXPECT_EQ(saved.handsPlayed[5], 4);
  // Day 31 lies past a 30-day month: neither shown nor changed.
  EXPECT_EQ(saved.dailyScore[31], ToCurrency(9));
  // With nothing edited, the encoded record has to come out byte for byte the same.
  EXPECT_EQ(EncodePlayerRecord(ApplyTexts(found, shown, shown, 30)), EncodePlayerRecord(found));
}

// Scores are stored in ten-thousandths in 64 bits, so the largest whole score is
// 9,223,372,036,854,775,807 / 10,000, cut to 922,337,203,685,477; one more is refused. The counts
// stop at the 16-bit limits, and the date field takes free text.
TEST(RecordTextsTest, ATextTheRecordCannotHoldIsRefused) {
  const struct {
    int field;
    int day;
    const char* text;
    const char* reason;  // empty when accepted
  } cases[] = {
      {2, 0, "922337203685477", ""},
      {2, 0, "922337203685478", "too large: 922,337,203,685,477 at most"},
      {4, 7, "9999999999", ""},
      {5, 7, "32767", ""},
      {5, 7, "40000", "too large: 32,767 at most"},
      {8, 0, "32768", "too large: 32,767 at most"},
      {10, 0, "-40000", "too small: -32,768 at least"},
      {11, 0, "anything at all", ""},
  };
  const RecordTexts shown = TextsOf(Sample(), 30);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RecordTexts edited = shown;
    // A second, valid change comes first, so the refusal must name the field at fault and not
    // simply the first one edited.
    FieldText(edited, 1, 0) = "NEW NAME";
    FieldText(edited, c.field, c.day) = c.text;
    const std::optional<Refusal> refusal = CheckTexts(edited, shown, 30);
    if (*c.reason == '\0') {
      EXPECT_EQ(refusal, std::nullopt);
      continue;
    }
    ASSERT_NE(refusal, std::nullopt);
    EXPECT_EQ(refusal->field, c.field);
    EXPECT_EQ(refusal->day, c.day);
    EXPECT_EQ(refusal->reason, c.reason);
  }
}

}  // namespace
}  // namespace pr
