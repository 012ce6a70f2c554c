/*
 * Checks the champions file at three levels: the 1,390-byte record against its encoded form, the
 * rules by which one result changes a record in memory, and the update of the file on disk at the
 * end of a visit. The codec tests start from bytes placed by hand, so an encoder and decoder that
 * share a mistake cannot hide it from each other. The later tests rely on the codec to set up and
 * read back their records. Scores are in points in the tests and multiplied by kPoints in the
 * record.
 */
#include "standings/champions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fake_platform.h"
#include "records.h"
#include "standings/player_file.h"

namespace pr::test {
namespace {

// A record built byte by byte at the file's offsets, with values that tell the fields apart.
std::string HandMadeRecord() {
  // The fields set below fill bytes 4 to 1385; the four bytes before and the four after them stay
  // zero as reserved.
  std::string bytes(1390, '\0');
  // Each replace has to put in as many bytes as it takes out, here 30, or the later offsets would
  // shift.
  bytes.replace(4, 30, Padded("MAY QUEEN"));
  PutLE(bytes, 34, 4321 * kPoints, 8);
  bytes.replace(42, 10, "05-02-1996");
  PutLE(bytes, 52, 7, 2);
  bytes.replace(54, 30, Padded("ALL TIMER"));
  PutLE(bytes, 84, 98765 * kPoints, 8);
  bytes.replace(92, 10, "01-17-1995");
  // The three day tables have 32 entries, so that the day of the month is the index. Day 17 has
  // its record number at 102 + 34 = 136, its name at 166 + 510 = 676 and its score at 1126 + 136 =
  // 1262.
  for (int d = 0; d < 32; ++d) {
    PutLE(bytes, 102 + 2 * d, 100 + d, 2);
    bytes.replace(166 + 30 * d, 30, Padded("DAY " + std::to_string(d)));
    PutLE(bytes, 1126 + 8 * d, (1000 + d) * kPoints, 8);
  }
  // A negative value shows that the two bytes are read back as a signed number.
  PutLE(bytes, 1382, -2, 2);
  PutLE(bytes, 1384, 23, 2);
  return bytes;
}

TEST(ChampionRecordCodec, DecodesEveryFieldAtItsOffset) {
  const ChampionRecord record = DecodeChampionRecord(HandMadeRecord());
  EXPECT_EQ(record.lastMonthChampion, Padded("MAY QUEEN"));
  EXPECT_EQ(record.lastMonthScore, 4321 * kPoints);
  EXPECT_EQ(record.lastMonthDate, "05-02-1996");
  EXPECT_EQ(record.unusedAt52, 7);
  EXPECT_EQ(record.allTimeChampion, Padded("ALL TIMER"));
  EXPECT_EQ(record.allTimeScore, 98765 * kPoints);
  EXPECT_EQ(record.allTimeDate, "01-17-1995");
  // Both ends and a middle entry are enough to expose a wrong start or a wrong stride in a table.
  for (int d : {0, 1, 17, 31}) {
    EXPECT_EQ(record.dayChampionRecNo[d], 100 + d) << d;
    EXPECT_EQ(record.dayChampion[d], Padded("DAY " + std::to_string(d))) << d;
    EXPECT_EQ(record.dayBestScore[d], (1000 + d) * kPoints) << d;
  }
  EXPECT_EQ(record.unusedAt1382, -2);
  EXPECT_EQ(record.lastMaintenanceDay, 23);
}

// The champions' names are shown on every standings screen and bulletin.
TEST(ChampionRecordCodec, NamesReadWithTheirControlBytesBlanked) {
  std::string bytes = HandMadeRecord();
  bytes.replace(4, 30, Padded("MAY\x1b[2J\x81"));
  bytes.replace(54, 30, Padded("\x1b]0;pwned\x07"));
  bytes.replace(166 + 30 * 17, 30, Padded("DAY\r\n17\x7f"));
  const ChampionRecord record = DecodeChampionRecord(bytes);
  // Each control byte turns into one blank, so the name keeps its length, and 0x81 stays as it is.
  // In the names below, 0x07, the line end and 0x7F are blanked too.
  EXPECT_EQ(record.lastMonthChampion, Padded("MAY [2J\x81"));
  EXPECT_EQ(record.allTimeChampion, Padded(" ]0;pwned "));
  EXPECT_EQ(record.dayChampion[17], Padded("DAY  17 "));
  EXPECT_EQ(record.dayChampion[16], Padded("DAY 16"));
}

TEST(ChampionRecordCodec, EncodesTheSameBytesWithTheReservedBytesZero) {
  std::string bytes = HandMadeRecord();
  // The two unused numbers survive the round trip because they are fields of the record; the
  // reserved bytes are not, so the stray values set next come back as zero.
  EXPECT_EQ(EncodeChampionRecord(DecodeChampionRecord(bytes)), bytes);
  bytes[0] = 'x';
  bytes[1389] = 'y';
  const std::string again = EncodeChampionRecord(DecodeChampionRecord(bytes));
  ASSERT_EQ(again.size(), 1390u);
  EXPECT_EQ(again[0], '\0');
  EXPECT_EQ(again[1389], '\0');
}

TEST(ChampionRecordCodec, ANewRecordStartsTheGame) {
  const std::string bytes = EncodeChampionRecord(NewChampionRecord(LocalTime{1996, 8, 14, 0}));
  EXPECT_EQ(bytes.substr(4, 30), Padded("No Champ"));
  EXPECT_EQ(bytes.substr(34, 8), std::string(8, '\0'));
  // Last month's date is set to the first of the current month, while the all-time date is the
  // very day the game starts.
  EXPECT_EQ(bytes.substr(42, 10), "08-01-1996");
  EXPECT_EQ(bytes.substr(52, 2), std::string(2, '\0'));
  EXPECT_EQ(bytes.substr(54, 30), Padded("Nobody"));
  EXPECT_EQ(bytes.substr(92, 10), "08-14-1996");
  // Starts at 1 because entry 0 is no day of the month.
  for (int d = 1; d <= 31; ++d) {
    EXPECT_EQ(bytes.substr(102 + 2 * d, 2), std::string(2, '\0')) << d;
    EXPECT_EQ(bytes.substr(166 + 30 * d, 30), Padded("Nobody Yet")) << d;
    EXPECT_EQ(bytes.substr(1126 + 8 * d, 8), std::string(8, '\0')) << d;
  }
  // The low byte comes first, and the starting day counts as already looked after.
  EXPECT_EQ(bytes[1384], 14);
  EXPECT_EQ(bytes[1385], 0);
}

TEST(EnterResultTest, DayAndAllTimeTitles) {
  // The caller is ERIN, record 5, playing day 9; the all-time title is OLD's with 900.
  struct Case {
    // The held values describe day 9 before the result is entered; the fields from recNo on are
    // what is expected afterwards.
    const char* what;
    int16_t heldRecNo;
    const char* heldName;
    int64_t best;
    int64_t dayScore;
    int64_t monthScore;
    int16_t recNo;  // the day's entry afterwards
    const char* name;
    int64_t newBest;
    const char* allTimeName;
    // Expected return value: true when a title changed hands or a day became tied.
    bool changed;
  } cases[] = {
      {"first positive score takes the day", 0, "Nobody Yet", 0, 120, 120, 5, "ERIN", 120, "OLD",
       true},
      {"0 on a day still at 0 is a tie", 0, "Nobody Yet", 0, 0, 0, 0, "Player's Tied", 0, "OLD",
       true},
      {"the champion equalling himself ties", 5, "ERIN", 120, 120, 500, 0, "Player's Tied", 120,
       "OLD", true},
      {"a higher score ends a tie", 0, "Player's Tied", 120, 130, 500, 5, "ERIN", 130, "OLD", true},
      {"a lower score changes nothing", 3, "CAROL", 120, 110, 500, 3, "CAROL", 120, "OLD", false},
      {"an equal monthly score leaves the all-time title", 3, "CAROL", 120, 10, 900, 3, "CAROL",
       120, "OLD", false},
      {"a higher monthly score takes it", 3, "CAROL", 120, 10, 901, 3, "CAROL", 120, "ERIN", true},
  };
  // A day score above the best takes the day, an equal one turns it into a tie with record number
  // 0, and a lower one leaves it alone. The all-time title goes by the monthly score and needs a
  // higher one: 900 against 900 keeps OLD, 901 gives it to ERIN.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChampionRecord record = NewChampionRecord(LocalTime{1996, 4, 1, 0});
    record.dayChampionRecNo[9] = c.heldRecNo;
    record.dayChampion[9] = Padded(c.heldName);
    record.dayBestScore[9] = c.best * kPoints;
    record.allTimeChampion = Padded("OLD");
    record.allTimeScore = 900 * kPoints;
    const DayResult result{.day = 9,
                           .recNo = 5,
                           .name = Padded("ERIN"),
                           .dayScore = c.dayScore * kPoints,
                           .monthScore = c.monthScore * kPoints};
    EXPECT_EQ(EnterResult(record, result, "04-09-1996"), c.changed);
    EXPECT_EQ(record.dayChampionRecNo[9], c.recNo);
    EXPECT_EQ(record.dayChampion[9], Padded(c.name));
    EXPECT_EQ(record.dayBestScore[9], c.newBest * kPoints);
    EXPECT_EQ(record.allTimeChampion, Padded(c.allTimeName));
    // The winning score of 901 is fixed below, so a new case in which ERIN takes the title with
    // another monthly score needs this check changed as well.
    const bool newAllTime = std::string(c.allTimeName) == "ERIN";
    EXPECT_EQ(record.allTimeScore, (newAllTime ? 901 : 900) * kPoints);
    EXPECT_EQ(record.allTimeDate, newAllTime ? "04-09-1996" : "04-01-1996");
    // The neighbouring days must stay untouched.
    for (int d : {8, 10}) EXPECT_EQ(record.dayChampion[d], Padded("Nobody Yet"));
  }
}

// A visit on April 20 whose scores beat a new champions file: 700 for the day and 1,500 for the
// month, both against 0.
class UpdateChampionsTest : public testing::Test {
 protected:
  void SetUp() override {
    world.clock.Set(1996, 4, 20, 15 * 3600.0);
    world.dir.Write("PIP-RUSH.CHP",
                    EncodeChampionRecord(NewChampionRecord(LocalTime{1996, 4, 1, 0})));
    Visit& visit = world.door->visit;
    visit.playerRecNo = 2;
    visit.record.name = Padded("ERIN EVANS");
    visit.playDay = 20;
    visit.record.dailyScore[20] = 700 * kPoints;
    visit.record.monthlyScore = 1500 * kPoints;
    // His record is number 2 of the month's player file.
    PlayerRecord other;
    other.name = Padded("DAVE DAVIS");
    world.dir.Write("PIP-RUSH.DAT", EncodePlayerRecord(other) + EncodePlayerRecord(visit.record));
    // Taken after the file is written, since the visit must hold the identity of the very file
    // that contains his record.
    visit.playerFile = OpenPlayerFile(*world.door, OpenKind::kShared)->Id();
  }
  ChampionRecord Stored() const { return DecodeChampionRecord(world.dir.Read("PIP-RUSH.CHP")); }
  FakeWorld world;
};

TEST_F(UpdateChampionsTest, WritesTheCallersDayAndAllTimeTitleIntoTheFile) {
  UpdateChampions(*world.door);
  const ChampionRecord record = Stored();
  EXPECT_EQ(record.dayChampionRecNo[20], 2);
  EXPECT_EQ(record.dayChampion[20], Padded("ERIN EVANS"));
  EXPECT_EQ(record.dayBestScore[20], 700 * kPoints);
  EXPECT_EQ(record.allTimeChampion, Padded("ERIN EVANS"));
  EXPECT_EQ(record.allTimeScore, 1500 * kPoints);
  EXPECT_EQ(record.allTimeDate, "04-20-1996");
  EXPECT_EQ(world.dir.Read("PIP-RUSH.CHP").size(), 1390u);

  // Quitting again without a better score ties his own day.
  UpdateChampions(*world.door);
  // The second run compares 700 with the 700 just stored, which is a tie.
  EXPECT_EQ(Stored().dayChampion[20], Padded("Player's Tied"));
  EXPECT_EQ(Stored().dayChampionRecNo[20], 0);
}

TEST_F(UpdateChampionsTest, AnExtraDayCompetesOnItsOwnDay) {
  Visit& visit = world.door->visit;
  // The clock and the 700 points of day 20 stay as set up, so the untouched day 20 shows that the
  // play day picks the entry.
  visit.playDay = 6;
  visit.record.dailyScore[6] = 300 * kPoints;
  UpdateChampions(*world.door);
  const ChampionRecord record = Stored();
  EXPECT_EQ(record.dayChampion[6], Padded("ERIN EVANS"));
  EXPECT_EQ(record.dayBestScore[6], 300 * kPoints);
  EXPECT_EQ(record.dayChampion[20], Padded("Nobody Yet"));
  EXPECT_EQ(record.dayBestScore[20], 0);
}

// The save went into a month that another node closed before the champions were updated:
// that month's champions were closed with it, and the new month's days are not his.
TEST_F(UpdateChampionsTest, NothingForAMonthClosedSinceTheSave) {
  const std::string before = world.dir.Read("PIP-RUSH.CHP");
  int month = 4;
  // Both texts are built before the first pass, so the second is the original player file even
  // though that file has been moved by then. With his name at number 2 again, only the file's
  // identity tells the months apart.
  for (const std::string& newMonth : {std::string(), world.dir.Read("PIP-RUSH.DAT")}) {
    // The closed file moves to its archive; the new month's file is empty, or holds his
    // name at the same number.
    std::filesystem::rename(world.dir.Path() / "PIP-RUSH.DAT",
                            world.dir.Path() / ("PIP-RUSH." + std::to_string(month++)));
    world.dir.Write("PIP-RUSH.DAT", newMonth);
    UpdateChampions(*world.door);
    EXPECT_EQ(world.dir.Read("PIP-RUSH.CHP"), before) << newMonth.size();
  }
}

TEST_F(UpdateChampionsTest, NothingBeforeTheCallersRecordExists) {
  // His scores would still win both titles; the record number 0 alone holds the update back.
  world.door->visit.playerRecNo = 0;
  const std::string before = world.dir.Read("PIP-RUSH.CHP");
  UpdateChampions(*world.door);
  EXPECT_EQ(world.dir.Read("PIP-RUSH.CHP"), before);
}

}  // namespace
}  // namespace pr::test
