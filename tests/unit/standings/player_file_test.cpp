/*
 * Checks the 504-byte player record codec, the conversion between currency and whole scores, and
 * the sign-in and save of a caller against PIP-RUSH.DAT. Most file tests build records in memory,
 * encode them into the fake directory, sign a caller in and then decode the stored bytes to see
 * what really reached the file. Sign-in fills door.visit with the record number, the record and
 * the running totals, and a save works from that state, so it has to come after the sign-in. The
 * last test leaves the fakes for a real directory and forked processes, to show that simultaneous
 * sign-ins do not overwrite each other.
 */
#include "standings/player_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "door/text.h"
#include "fake_platform.h"
#include "platform/errors.h"
#include "platform/posix.h"
#include "read_watch.h"
#include "records.h"

namespace pr {
namespace {

using test::kPoints;
using test::Padded;
using test::PutLE;

// The largest whole score whose currency form still fits in 64 bits. The division drops the
// remainder, so kLargestWhole * kPoints stays within range while one more whole unit overflows.
constexpr int64_t kLargestWhole = std::numeric_limits<int64_t>::max() / kPoints;

// The per-day arrays are indexed by day of the month, so the loop fills 1 to 31 and leaves slot 0
// at its default. The last-played date is earlier than the fixture's clock, which makes a sign-in
// the first visit of the day unless a test sets playedDay.
PlayerRecord NamedRecord(const std::string& name) {
  PlayerRecord record;
  record.name = Padded(name, 30);
  record.lastPlayed = "04-01-1996";
  for (int d = 1; d <= 31; ++d) record.handsAllowed[d] = 3;
  return record;
}

// Records lie back to back with no header or separator, so record n, counted from 1, starts at
// byte (n - 1) * 504.
std::string FileOf(const std::vector<PlayerRecord>& records) {
  std::string bytes;
  for (const auto& record : records) bytes += EncodePlayerRecord(record);
  return bytes;
}

// Removes only the padding at the end. Leading blanks stay, so a test can still see that a stored
// name such as "  bob Smith" was kept as it was.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A record built byte by byte at the file's offsets, with values that tell the fields apart.
std::string HandMadeRecord() {
  // The fields fill the record without gaps: 30 + 32*8 + 8 + 2 + 2 + 32*2 + 32*2 + 2 + 10 + 32*2 +
  // 2 = 504. Offsets are written as plain numbers here so that a mistake shared by the encoder and
  // the decoder cannot hide itself.
  std::string bytes(504, '\0');
  bytes.replace(0, 30, Padded("ALICE SMITH", 30));
  // Each array gets its own pattern per slot, so reading the wrong array or a neighbouring slot
  // gives a wrong value. For d = 12 the score is 112 whole units, hands allowed is 13, hands
  // played is 12 and the flag is 0.
  for (int d = 0; d < 32; ++d) {
    PutLE(bytes, 30 + 8 * d, (100 + d) * kPoints, 8);
    PutLE(bytes, 298 + 2 * d, d + 1, 2);
    PutLE(bytes, 362 + 2 * d, d, 2);
    PutLE(bytes, 438 + 2 * d, d % 2 ? -1 : 0, 2);
  }
  // Replaces the 131 that the loop stored for day 31, so that a negative 64-bit score is covered
  // too.
  PutLE(bytes, 30 + 8 * 31, -7 * kPoints, 8);
  // Larger than 32 bits can hold even before scaling, so a decoder that narrows the monthly score
  // fails.
  PutLE(bytes, 286, 123456789012LL * kPoints, 8);
  PutLE(bytes, 294, 7, 2);
  PutLE(bytes, 296, -3, 2);
  PutLE(bytes, 426, 4, 2);
  bytes.replace(428, 10, "03-15-1996");
  PutLE(bytes, 502, 5, 2);
  return bytes;
}

TEST(PlayerRecordCodec, DecodesEveryFieldAtItsOffset) {
  const PlayerRecord record = DecodePlayerRecord(HandMadeRecord());
  EXPECT_EQ(record.name, Padded("ALICE SMITH", 30));
  EXPECT_EQ(record.dailyScore[0], 100 * kPoints);
  EXPECT_EQ(record.dailyScore[12], 112 * kPoints);
  EXPECT_EQ(record.dailyScore[31], -7 * kPoints);
  EXPECT_EQ(record.monthlyScore, 123456789012LL * kPoints);
  EXPECT_EQ(record.daysPlayed, 7);
  EXPECT_EQ(record.wins, -3);
  EXPECT_EQ(record.handsAllowed[1], 2);
  EXPECT_EQ(record.handsAllowed[31], 32);
  EXPECT_EQ(record.handsPlayed[1], 1);
  EXPECT_EQ(record.handsPlayed[31], 31);
  EXPECT_EQ(record.freeHands, 4);
  EXPECT_EQ(record.lastPlayed, "03-15-1996");
  for (int d = 0; d < 32; ++d) EXPECT_EQ(record.playedDay[d], d % 2 == 1) << d;
  EXPECT_EQ(record.extraDays, 5);
}

TEST(PlayerRecordCodec, EncodesTheSameBytes) {
  const std::string bytes = HandMadeRecord();
  // The hand-made record holds only flags of 0 and -1 and a fully padded name. Those are the forms
  // the encoder writes, which is why the round trip can be exact to the byte.
  EXPECT_EQ(EncodePlayerRecord(DecodePlayerRecord(bytes)), bytes);
}

TEST(PlayerRecordCodec, AnyNonZeroFlagIsTrueAndIsWrittenAsMinusOne) {
  std::string bytes = HandMadeRecord();
  // Slot 4 is even, so its flag was 0. The 1 stored at byte 446 must read as true, yet come back
  // as FF FF, the 16-bit form of -1.
  PutLE(bytes, 438 + 2 * 4, 1, 2);
  const PlayerRecord record = DecodePlayerRecord(bytes);
  EXPECT_TRUE(record.playedDay[4]);
  const std::string again = EncodePlayerRecord(record);
  EXPECT_EQ(static_cast<uint8_t>(again[438 + 8]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(again[438 + 9]), 0xFF);
}

TEST(PlayerRecordCodec, PadsAndCutsTextFields) {
  PlayerRecord record;
  record.name = "BOB";
  // Longer than the 10-byte date field. Without the cut, the extra text would run into the flags
  // that start at byte 438.
  record.lastPlayed = "04-01-1996 and more";
  std::string bytes = EncodePlayerRecord(record);
  ASSERT_EQ(bytes.size(), 504u);
  EXPECT_EQ(bytes.substr(0, 30), Padded("BOB", 30));
  EXPECT_EQ(bytes.substr(428, 10), "04-01-1996");

  record.name = std::string(40, 'Z');
  bytes = EncodePlayerRecord(record);
  EXPECT_EQ(bytes.substr(0, 30), std::string(30, 'Z'));
  // Byte 30 is the first byte of dailyScore[0], which is zero here. A 'Z' in it would mean that
  // the 40-character name had spilled out of its field.
  EXPECT_EQ(bytes[30], '\0');
}

TEST(PlayerRecordCodec, ShortBytesReadAsZeros) {
  // The cut at 300 falls just after handsAllowed[0], which occupies bytes 298 and 299. That slot
  // keeps its 1, while handsAllowed[1] and everything behind it must read as zero instead of past
  // the end of the string.
  const PlayerRecord record = DecodePlayerRecord(HandMadeRecord().substr(0, 300));
  EXPECT_EQ(record.daysPlayed, 7);
  EXPECT_EQ(record.handsAllowed[0], 1);
  EXPECT_EQ(record.handsAllowed[1], 0);
  EXPECT_EQ(record.extraDays, 0);
}

// A name an older door stored as the drop file gave it, with a caller's escape sequence.
const std::string kEscapedName = "\x1b]0;pwned\x07\x1b[2J";
// The same length as the stored name: each control byte becomes one blank, so the 07 and 1B in the
// middle give two blanks in a row and no later character moves.
const std::string kEscapedShown = " ]0;pwned  [2J";

TEST(PlayerRecordCodec, ANameReadsWithItsControlBytesBlankedAndItsGlyphsKept) {
  std::string bytes = HandMadeRecord();
  // Bytes 81 and DB are above the ASCII range and must survive as glyphs, while 7F, carriage
  // return and line feed count as control bytes and turn into blanks.
  bytes.replace(0, 30, Padded(kEscapedName + "\x81\xdb\x7f\r\n", 30));
  const PlayerRecord record = DecodePlayerRecord(bytes);
  EXPECT_EQ(record.name, Padded(kEscapedShown + "\x81\xdb   ", 30));
  // Written back, the name keeps its field: 30 bytes, blank-padded, the rest unchanged.
  const std::string again = EncodePlayerRecord(record);
  EXPECT_EQ(again.substr(0, 30), record.name);
  EXPECT_EQ(again.substr(30), bytes.substr(30));
}

TEST(Currency, ConvertsToTheNearestWholeNumber) {
  // Ties go to the even neighbour: 15000 is 1.5 and gives 2, 25000 is 2.5 and also gives 2, but
  // 25001 is past the tie and gives 3. Negative amounts mirror this, so -25000 gives -2.
  struct Case {
    int64_t currency;
    int64_t whole;
  } cases[] = {
      {0, 0},
      {12345, 1},
      {15000, 2},
      {25000, 2},
      {25001, 3},
      {-15000, -2},
      {-25000, -2},
      {-16000, -2},
      {int64_t{std::numeric_limits<int32_t>::max()} * kPoints, std::numeric_limits<int32_t>::max()},
      {int64_t{std::numeric_limits<int32_t>::min()} * kPoints, std::numeric_limits<int32_t>::min()},
      {(int64_t{1} << 31) * kPoints, int64_t{1} << 31},
      {kLargestWhole * kPoints, kLargestWhole},
      // Past the largest whole value: rounding up would give a total that cannot be stored.
      {std::numeric_limits<int64_t>::max(), kLargestWhole},
      {std::numeric_limits<int64_t>::min(), -kLargestWhole},
  };
  for (const auto& c : cases) EXPECT_EQ(CurrencyToWhole(c.currency), c.whole) << c.currency;
  EXPECT_EQ(ToCurrency(-12), -12 * kPoints);
  // A total at the very top of the range must survive the trip to whole and back. The result is
  // the largest whole amount, slightly below the input; rounding up instead would make ToCurrency
  // throw.
  EXPECT_EQ(ToCurrency(CurrencyToWhole(std::numeric_limits<int64_t>::max())),
            kLargestWhole * kPoints);
}

TEST(Currency, PastTheLargestWholeValueIsOverflow) {
  // One step beyond the limit on each side. The sums themselves fit easily in 64 bits; only the
  // multiplication by kPoints would not.
  for (int64_t whole : {kLargestWhole + 1, -kLargestWhole - 1}) {
    try {
      ToCurrency(whole);
      ADD_FAILURE() << whole << " converted";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.Number(), kErrOverflow);
    }
  }
}

// A door on a fake platform whose clock stands at 14:00 on 10 April 1996, which is why slot 10 of
// the per-day arrays is today in the tests below. The directory outlives a visit, so one test can
// sign in several times against the same file.
class PlayerFileTest : public ::testing::Test {
 protected:
  PlayerFileTest() {
    world.clock.Set(1996, 4, 10, 14 * 3600.0);
    door.config.handsPerDay = 3;
  }

  void WriteFile(const std::vector<PlayerRecord>& records, const std::string& tail = "") {
    world.dir.Write("PIP-RUSH.DAT", FileOf(records) + tail);
  }
  std::string FileBytes() const { return world.dir.Read("PIP-RUSH.DAT"); }
  // Decodes from the file's bytes and not from door.visit, so a change that was made in memory but
  // never written shows up as a failure. Record numbers start at 1.
  PlayerRecord StoredRecord(int n) const {
    return DecodePlayerRecord(FileBytes().substr((n - 1) * 504, 504));
  }
  // A fresh visit of the same caller on the same door directory.
  void NewVisit() { door.visit = Visit{}; }

  test::FakeWorld world;
  // Refers to the door that world owns, so world has to be declared first: members are initialised
  // in the order of declaration.
  Door& door = *world.door;
};

TEST_F(PlayerFileTest, FirstCallerOfAMissingFileIsRecordOne) {
  FindOrCreatePlayer(door, "ALICE");
  EXPECT_EQ(door.visit.playerRecNo, 1);
  EXPECT_EQ(door.visit.playDay, 10);
  EXPECT_TRUE(door.visit.mayPlay);
  ASSERT_EQ(FileBytes().size(), 504u);
  const PlayerRecord stored = StoredRecord(1);
  EXPECT_EQ(stored.name, Padded("ALICE", 30));
  EXPECT_EQ(stored.lastPlayed, "04-10-1996");
  EXPECT_EQ(stored.daysPlayed, 1);
  EXPECT_EQ(stored.monthlyScore, 0);
  for (int d = 1; d <= 31; ++d) {
    EXPECT_EQ(stored.handsAllowed[d], 3) << d;
    EXPECT_EQ(stored.handsPlayed[d], 0) << d;
    EXPECT_EQ(stored.playedDay[d], d == 10) << d;
  }
  // On the 10th, days 1 to 9 are missed. April has 30 days, so 11 to 30 leaves 20 days ahead.
  EXPECT_EQ(door.visit.missedDays, 9);
  EXPECT_EQ(door.visit.aheadDays, 20);
}

// The day check's changes reach the file at the sign-in only on the first visit of the day.
TEST_F(PlayerFileTest, SignInWritesTheRecordOnTheFirstVisitOfTheDayOnly) {
  struct Case {
    const char* name;
    bool played;
    int handsPlayed;
    const char* lastPlayed;
    bool mayPlay, written;
  } cases[] = {
      {.name = "first visit of the day",
       .played = false,
       .handsPlayed = 0,
       .lastPlayed = "04-09-1996",
       .mayPlay = true,
       .written = true},
      {.name = "returning with hands left",
       .played = true,
       .handsPlayed = 1,
       .lastPlayed = "04-10-1996",
       .mayPlay = true,
       .written = false},
      {.name = "finished, played ahead earlier",
       .played = true,
       .handsPlayed = 3,
       .lastPlayed = "04-02-1996",
       .mayPlay = false,
       .written = false},
      {.name = "finished today",
       .played = true,
       .handsPlayed = 3,
       .lastPlayed = "04-10-1996",
       .mayPlay = false,
       .written = false},
  };
  for (const auto& c : cases) {
    PlayerRecord record = NamedRecord("ALICE");
    record.playedDay[10] = c.played;
    record.handsPlayed[10] = static_cast<int16_t>(c.handsPlayed);
    record.lastPlayed = c.lastPlayed;
    record.daysPlayed = 4;
    record.extraDays = 2;
    WriteFile({NamedRecord("ZED"), record});
    NewVisit();
    // Starts from the opposite of the expected answer, so the case passes only if the sign-in
    // really sets mayPlay and does not leave an old value in place.
    door.visit.mayPlay = !c.mayPlay;
    FindOrCreatePlayer(door, "ALICE");
    EXPECT_EQ(door.visit.mayPlay, c.mayPlay) << c.name;
    const PlayerRecord stored = StoredRecord(2);
    // The record starts with 4 days played and 2 extra days. A first visit raises the former to 5
    // and clears the latter; on later visits both must stay, or signing in again would count the
    // same day twice.
    EXPECT_EQ(stored.daysPlayed, c.written ? 5 : 4) << c.name;
    EXPECT_EQ(stored.playedDay[10], c.played || c.written) << c.name;
    EXPECT_EQ(stored.extraDays, c.written ? 0 : 2) << c.name;
    EXPECT_EQ(stored.lastPlayed, c.written ? "04-10-1996" : c.lastPlayed) << c.name;
    EXPECT_EQ(StoredRecord(1).name, NamedRecord("ZED").name) << c.name;
  }
}

TEST_F(PlayerFileTest, FindsTheNameWhateverItsCaseAndBlanks) {
  // The wanted name differs from the stored one in both case and leading blanks. The match must
  // ignore these, but the stored spelling stays and no fourth record is added.
  WriteFile({NamedRecord("ALICE"), NamedRecord("  bob Smith"), NamedRecord("CAROL")});
  FindOrCreatePlayer(door, "BOB SMITH");
  EXPECT_EQ(door.visit.playerRecNo, 2);
  EXPECT_EQ(Trimmed(door.visit.record.name), "  bob Smith");
  EXPECT_EQ(FileBytes().size(), 3 * 504u);
}

// The caller's name from the drop file has its control bytes blanked: the record an older
// door stored with them is still his, and saving it stores the name as it is shown.
TEST_F(PlayerFileTest, ARecordStoredWithControlBytesIsFoundAndSavedBlanked) {
  PlayerRecord escaped = NamedRecord("ALICE");
  escaped.name = Padded(UpperCase(kEscapedName), 30);
  escaped.monthlyScore = 700 * kPoints;
  WriteFile({NamedRecord("ALICE"), escaped});
  // The name comes without its leading blank, although the stored one begins with a control byte
  // that reads as a blank. The match therefore needs both the blanking and the trimming.
  FindOrCreatePlayer(door, "]0;PWNED  [2J");
  EXPECT_EQ(door.visit.playerRecNo, 2);
  EXPECT_EQ(door.visit.monthScore, 700);
  door.visit.monthScore += 50;
  SavePlayer(door);
  ASSERT_EQ(FileBytes().size(), 2 * 504u);
  EXPECT_EQ(FileBytes().substr(504, 30), Padded(UpperCase(kEscapedShown), 30));
  EXPECT_EQ(StoredRecord(2).monthlyScore, 750 * kPoints);
}

TEST_F(PlayerFileTest, TakesTheFirstOfTwoEqualNames) {
  WriteFile({NamedRecord("ALICE"), NamedRecord("DAVE"), NamedRecord("dave")});
  FindOrCreatePlayer(door, "DAVE");
  EXPECT_EQ(door.visit.playerRecNo, 2);
  EXPECT_EQ(FileBytes().size(), 3 * 504u);
}

TEST_F(PlayerFileTest, FindsALongNameAgain) {
  // The name has 38 characters, but the field keeps only 30, ending in "WORTHIN". The search must
  // compare the cut form; comparing the full name would never match and would append a new record
  // at every sign-in.
  const std::string longName = "BARTHOLOMEW MAXIMILIAN WORTHINGTON III";
  FindOrCreatePlayer(door, longName);
  EXPECT_EQ(StoredRecord(1).name, longName.substr(0, 30));
  NewVisit();
  FindOrCreatePlayer(door, longName);
  EXPECT_EQ(door.visit.playerRecNo, 1);
  EXPECT_EQ(FileBytes().size(), 504u);
}

TEST_F(PlayerFileTest, OddLengthFileKeepsItsRecords) {
  const std::vector<PlayerRecord> records = {NamedRecord("ALICE"), NamedRecord("BOB")};
  const std::string tail(100, 'T');
  WriteFile(records, tail);

  FindOrCreatePlayer(door, "BOB");
  ASSERT_EQ(door.visit.playerRecNo, 2);
  door.visit.todayScore = 400;
  door.visit.monthScore = 900;
  SavePlayer(door);
  std::string bytes = FileBytes();
  // The save rewrites record 2 in place, bytes 504 to 1007, and must neither cut nor shift the 100
  // bytes behind it.
  ASSERT_EQ(bytes.size(), 2 * 504u + 100);
  EXPECT_EQ(bytes.substr(0, 504), EncodePlayerRecord(records[0]));
  EXPECT_EQ(StoredRecord(2).monthlyScore, 900 * kPoints);
  EXPECT_EQ(bytes.substr(1008), tail);

  NewVisit();
  FindOrCreatePlayer(door, "CAROL");
  EXPECT_EQ(door.visit.playerRecNo, 3);
  bytes = FileBytes();
  // The new record starts at byte 1008, on the record boundary, and covers the 100 stray bytes:
  // 1108 bytes become 1512. Appending at the physical end would put it out of step with the
  // numbering.
  ASSERT_EQ(bytes.size(), 3 * 504u);
  EXPECT_EQ(bytes.substr(0, 504), EncodePlayerRecord(records[0]));
  EXPECT_EQ(Trimmed(StoredRecord(2).name), "BOB");
  EXPECT_EQ(Trimmed(StoredRecord(3).name), "CAROL");
}

// The search reads the file a block of records at a time: the caller is found, or appended,
// wherever a block ends, and a partial record at the end is never taken for his.
TEST_F(PlayerFileTest, TheSearchFindsOrAppendsTheCallerAcrossBlocks) {
  // The counts sit around a block of 128 records: 127 others plus the caller fill one block
  // exactly, and 128 plus the caller put him alone in the second.
  const struct Case {
    const char* what;
    int records;         // before the caller's
    bool callersRecord;  // the caller's record follows them
    size_t tail;         // bytes of a partial record at the end
    int expected;
  } cases[] = {
      {"an empty file", 0, false, 0, 1},
      {"a file of a partial record", 0, false, 300, 1},
      {"the last record of a block", 127, true, 0, 128},
      {"exactly one block, the caller not in it", 128, false, 0, 129},
      {"alone in the last block", 128, true, 0, 129},
      {"a block and a half", 200, true, 0, 201},
      {"the last record, a partial one after it", 256, true, 100, 257},
      {"not in a file ending in a partial record", 257, false, 503, 258},
  };
  for (const Case& c : cases) {
    std::vector<PlayerRecord> records;
    for (int n = 1; n <= c.records; ++n)
      records.push_back(NamedRecord("PLAYER " + std::to_string(n)));
    if (c.callersRecord) records.push_back(NamedRecord("ALICE"));
    // The partial record holds the caller's name: only whole records are the file's.
    std::string tail = EncodePlayerRecord(NamedRecord("ALICE")).substr(0, c.tail);
    WriteFile(records, tail);
    NewVisit();
    FindOrCreatePlayer(door, "alice");
    EXPECT_EQ(door.visit.playerRecNo, c.expected) << c.what;
    // An appended record replaces the partial one, since a tail is at most 503 bytes and so is
    // covered completely. When the caller is found nothing is appended, and the tail must still be
    // there.
    const size_t whole = records.size() + (c.callersRecord ? 0 : 1);
    EXPECT_EQ(FileBytes().size(), whole * 504 + (c.callersRecord ? c.tail : 0)) << c.what;
    // The case of the letters tells the two paths apart: a found record keeps its stored "ALICE",
    // while an appended one takes "alice" as given at the sign-in.
    EXPECT_EQ(Trimmed(StoredRecord(c.expected).name), c.callersRecord ? "ALICE" : "alice")
        << c.what;
  }
}

// The sign-in reads the file a block at a time, never whole: a visit's memory stays small
// however many players the month has.
TEST_F(PlayerFileTest, TheSignInNeverReadsTheFileWhole) {
  std::vector<PlayerRecord> records;
  for (int n = 1; n <= 1000; ++n) records.push_back(NamedRecord("PLAYER " + std::to_string(n)));
  WriteFile(records);
  test::ReadWatch watch(*world.files);
  const Platform& p = *world.platform;
  // The same fake platform with only the file system swapped for the watching one, so reads made
  // by the door are measured while the test's own reads through world.dir are not.
  Platform watched{p.clock, watch, p.console, p.waiter, p.random, p.env, p.links, p.watch};
  for (const bool multiNode : {false, true}) {
    for (const char* name : {"PLAYER 1000", "NEWCOMER"}) {
      // A new door for each pass gives a fresh visit, but all four passes share one watch and one
      // file. NEWCOMER is appended in the single-node round and must be found in the multi-node
      // one, hence 1001 records at the end.
      Door node(watched);
      node.config.multiNode = multiNode;
      node.config.handsPerDay = 3;
      FindOrCreatePlayer(node, name);
      EXPECT_EQ(Trimmed(StoredRecord(node.visit.playerRecNo).name), name);
    }
  }
  EXPECT_EQ(FileBytes().size(), 1001 * 504u);  // the newcomer found again
  // Shows that the watch saw reads of this file at all; without it the upper limit below would
  // also hold if nothing had been measured.
  EXPECT_GT(watch.LargestRead("PIP-RUSH.DAT"), 0u);
  EXPECT_LE(watch.LargestRead("PIP-RUSH.DAT"), 128 * 504u);
}

// A new player's record that another node appends while this node searches is found when
// this node's turn to append comes, not appended twice.
TEST_F(PlayerFileTest, ARecordAppendedDuringTheSearchIsFoundAtTheAppendTurn) {
  std::vector<PlayerRecord> records;
  for (int n = 1; n <= 200; ++n) records.push_back(NamedRecord("PLAYER " + std::to_string(n)));
  WriteFile(records);
  test::ReadWatch watch(*world.files);
  // Stands in for the other node: it runs after the search has missed the caller and before this
  // node appends. PLAYER 201 goes in ahead of ALICE, so looking at just the first new record would
  // not find her.
  watch.beforeAppendTurn = [&] {
    records.push_back(NamedRecord("PLAYER 201"));
    records.push_back(NamedRecord("ALICE"));
    WriteFile(records);
  };
  const Platform& p = *world.platform;
  Platform watched{p.clock, watch, p.console, p.waiter, p.random, p.env, p.links, p.watch};
  Door node(watched);
  node.config.multiNode = true;
  node.config.handsPerDay = 3;
  FindOrCreatePlayer(node, "ALICE");
  // The hook is empty once it has run. If it were still set, the append turn would not have been
  // reached and the checks below would prove nothing about it.
  EXPECT_FALSE(watch.beforeAppendTurn) << "no append turn taken";
  EXPECT_EQ(node.visit.playerRecNo, 202);
  EXPECT_EQ(FileBytes().size(), 202 * 504u);
}

TEST_F(PlayerFileTest, SaveChangesTheScoreOfPlayDayOnly) {
  PlayerRecord record = NamedRecord("ALICE");
  // Every slot, including the unused slot 0, gets its own score, so a save that touches the wrong
  // day changes a value that is checked below.
  for (int d = 0; d < 32; ++d) record.dailyScore[d] = d * 100 * kPoints;
  WriteFile({NamedRecord("ZED"), record});
  FindOrCreatePlayer(door, "ALICE");
  LoadRunningTotals(door);
  EXPECT_EQ(door.visit.todayScore, 1000);
  door.visit.todayScore = 1777;
  door.visit.monthScore = 98765;
  ++door.visit.record.wins;
  SavePlayer(door);

  const PlayerRecord stored = StoredRecord(2);
  for (int d = 0; d < 32; ++d) {
    EXPECT_EQ(stored.dailyScore[d], (d == 10 ? 1777 : d * 100) * kPoints) << d;
  }
  EXPECT_EQ(stored.monthlyScore, 98765 * kPoints);
  EXPECT_EQ(stored.wins, 1);
  EXPECT_EQ(FileBytes().substr(0, 504), EncodePlayerRecord(NamedRecord("ZED")));
}

TEST_F(PlayerFileTest, SaveBeforeSignInWritesNothing) {
  // No record number has been set, so there is no place in the file for this score. The save must
  // do nothing at all, not even create an empty file.
  door.visit.todayScore = 5;
  SavePlayer(door);
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.DAT"));
}

TEST_F(PlayerFileTest, RunningTotalsComeFromTheRecord) {
  PlayerRecord record = NamedRecord("ALICE");
  record.monthlyScore = 123456 * kPoints;
  record.dailyScore[10] = 2300 * kPoints;
  WriteFile({record});
  FindOrCreatePlayer(door, "ALICE");
  LoadRunningTotals(door);
  EXPECT_EQ(door.visit.monthScore, 123456);
  EXPECT_EQ(door.visit.todayScore, 2300);
}

// A caller who drops carrier at the opening menu is saved before play has begun.
TEST_F(PlayerFileTest, SaveRightAfterSignInKeepsTheStoredScores) {
  PlayerRecord record = NamedRecord("ALICE");
  record.monthlyScore = 123456 * kPoints;
  record.dailyScore[10] = 2300 * kPoints;
  // With today already marked as played, the sign-in writes nothing, so the stored scores that are
  // checked afterwards come from the save. It must write back the loaded totals, not zeros.
  record.playedDay[10] = true;
  WriteFile({record});
  FindOrCreatePlayer(door, "ALICE");
  SavePlayer(door);
  const PlayerRecord stored = StoredRecord(1);
  EXPECT_EQ(stored.monthlyScore, 123456 * kPoints);
  EXPECT_EQ(stored.dailyScore[10], 2300 * kPoints);
}

// The data editor stores monthly scores up to the largest whole currency value: such a
// caller signs in, and leaving saves his totals as they were.
TEST_F(PlayerFileTest, HugeStoredTotalsSignInAndSaveUnchanged) {
  // The first two cases are whole values of 2^31 and 2^32, beyond 32-bit integers, and the last is
  // the limit itself. The visit is not reset between cases, so each sign-in must also replace the
  // totals left by the one before.
  struct Case {
    int64_t month;
    int64_t today;
  } cases[] = {{(int64_t{1} << 31) * kPoints, 0},
               {0, (int64_t{1} << 32) * kPoints},
               {kLargestWhole * kPoints, kLargestWhole * kPoints}};
  for (const auto& c : cases) {
    PlayerRecord record = NamedRecord("ALICE");
    record.monthlyScore = c.month;
    record.dailyScore[10] = c.today;
    record.playedDay[10] = true;
    WriteFile({record});
    FindOrCreatePlayer(door, "ALICE");
    EXPECT_EQ(door.visit.monthScore, c.month / kPoints);
    EXPECT_EQ(door.visit.todayScore, c.today / kPoints);
    SavePlayer(door);
    EXPECT_EQ(StoredRecord(1).monthlyScore, c.month);
    EXPECT_EQ(StoredRecord(1).dailyScore[10], c.today);
  }
}

TEST_F(PlayerFileTest, ReadsAndWritesRecordsByNumber) {
  WriteFile({NamedRecord("ALICE"), NamedRecord("BOB")}, "xyz");
  // Only whole records count: 1011 bytes divided by 504 gives 2, and the three bytes left over are
  // ignored.
  EXPECT_EQ(PlayerCount(door), 2);
  EXPECT_EQ(Trimmed(ReadPlayer(door, 2).name), "BOB");
  WritePlayer(door, 1, NamedRecord("CAROL"));
  EXPECT_EQ(Trimmed(StoredRecord(1).name), "CAROL");
  EXPECT_EQ(Trimmed(StoredRecord(2).name), "BOB");
  EXPECT_THROW(ReadPlayer(door, 0), DoorError);
}

// Every child signs in its own new player on the shared directory at the same moment.
TEST(PlayerFileNodes, SimultaneousNewPlayersGetARecordEach) {
  constexpr int kNodes = 8;
  test::TempDir dir;
  // The pipe serves as a starting gate. Nothing is ever written to it; the children wait in read
  // until the last write end is closed, which lets them all go together.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> children;
  for (int node = 1; node <= kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child inherits a copy of the write end. If it kept that open, the end of file would
      // never come and every child would wait forever.
      close(start[1]);
      auto files = MakePosixFileSystem(dir.Path());
      auto clock = MakeSystemClock();
      auto waiter = MakePollWaiter();
      test::FakeConsole console;
      test::FakeRandom random;
      test::FakeEnvironment env;
      test::FakeLinkOpener links;
      test::FakeNodeWatch watch;
      Platform platform{*clock, *files, console, *waiter, random, env, links, watch};
      Door door(platform);
      door.config.multiNode = true;
      door.config.handsPerDay = 2;
      door.term.localMode = true;
      char go;
      // End of file returns 0 and is the signal to start. Any other result means that the gate did
      // not work, reported as exit code 3.
      if (read(start[0], &go, 1) != 0) _exit(3);
      try {
        FindOrCreatePlayer(door, "NODE " + std::to_string(node) + " PLAYER");
      } catch (const DoorError&) {
        _exit(1);
      } catch (const RunEnded&) {
        _exit(2);
      }
      // _exit ends the child without running the destructors and exit handlers it inherited from
      // the test process. Code 4 stands for a record number outside 1 to 8; 1 and 2 tell which
      // exception ended the sign-in.
      _exit(door.visit.playerRecNo >= 1 && door.visit.playerRecNo <= kNodes ? 0 : 4);
    }
    children.push_back(pid);
  }
  close(start[0]);
  close(start[1]);  // every child starts at once
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only if the child ended normally, so WIFEXITED is tested first.
    // A child killed by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  const std::string bytes = dir.Read("PIP-RUSH.DAT");
  ASSERT_EQ(bytes.size(), kNodes * 504u);
  std::set<std::string> names;
  for (int n = 0; n < kNodes; ++n) {
    const PlayerRecord record = DecodePlayerRecord(bytes.substr(n * 504, 504));
    names.insert(Trimmed(record.name));
    EXPECT_EQ(record.daysPlayed, 1);
  }
  // Eight records and eight different names together show that no node overwrote another's record
  // and none was appended twice.
  EXPECT_EQ(names.size(), static_cast<size_t>(kNodes));
}

}  // namespace
}  // namespace pr
