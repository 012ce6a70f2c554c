/*
 * Checks the league's data from single bytes up to whole files. The two record codecs are compared
 * with records laid out by hand, so a mistake shared by encoder and decoder cannot cancel itself
 * out. Node file names and the text of the league file are then read, with malformed input refused
 * or given a warning. The last tests build node files from encoded records, look for damage in
 * them, and sort and format the scores.
 */
#include "league/league_files.h"

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

namespace pr {
namespace {

// The text must not be longer than the width: the unsigned difference would wrap to a huge count
// and the string could not be built.
std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// A node score record laid out by hand, byte by byte.
std::string HandMadeNodeRecord() {
  std::string bytes;
  // Numbers are stored low byte first. The explicit length keeps the zero bytes, at which a plain
  // literal would end.
  bytes += std::string("\x04\x00", 2);                          // month 4
  bytes += Padded("THE DICE DEN", 40);                          // BBS
  bytes += Padded("ALICE ADAMS", 30);                           // player
  // Scores are stored in ten-thousandths: the bytes read 0x01312D00, which is 20,000,000 for 2,000
  // points.
  bytes += std::string("\x00\x2d\x31\x01\x00\x00\x00\x00", 8);  // 2,000 points: 20,000,000
  bytes += std::string("\x0c\x00", 2);                          // 12 days
  bytes += std::string("\x07\x01", 2);                          // record 263
  return bytes;
}

TEST(NodeScoreRecordCodec, ReadsAndWritesTheFieldsAtTheirOffsets) {
  const std::string bytes = HandMadeNodeRecord();
  // 2 + 40 + 30 + 8 + 2 + 2 bytes make 84.
  ASSERT_EQ(bytes.size(), kNodeScoreRecordSize);
  const NodeScoreRecord record = DecodeNodeScoreRecord(bytes);
  EXPECT_EQ(record.month, 4);
  EXPECT_EQ(record.bbsName, Padded("THE DICE DEN", 40));
  EXPECT_EQ(record.playerName, Padded("ALICE ADAMS", 30));
  EXPECT_EQ(record.score, 20000000);
  EXPECT_EQ(record.daysPlayed, 12);
  EXPECT_EQ(record.localRecNo, 263);
  // Encoding must give back the hand-made bytes, blanks of the padding included.
  EXPECT_EQ(EncodeNodeScoreRecord(record), bytes);
}

TEST(NodeScoreRecordCodec, CutsLongTextsPadsShortOnesAndReadsAShortRecordAsZeros) {
  NodeScoreRecord record{.month = -1,
                         .bbsName = std::string(45, 'B'),
                         .playerName = "BO",
                         .score = -50000,
                         .daysPlayed = -2,
                         .localRecNo = 32767};
  const std::string bytes = EncodeNodeScoreRecord(record);
  ASSERT_EQ(bytes.size(), 84u);
  // -1 fills both bytes of the month; negative numbers go through unchanged.
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xff\xff", 2));
  EXPECT_EQ(bytes.substr(2, 40), std::string(40, 'B'));
  EXPECT_EQ(bytes.substr(42, 30), Padded("BO", 30));
  EXPECT_EQ(DecodeNodeScoreRecord(bytes).score, -50000);
  // The last four bytes are the days, -2 as FE FF, and the record number, 32767 as FF 7F.
  EXPECT_EQ(bytes.substr(80, 4), std::string("\xfe\xff\xff\x7f", 4));

  // 50 bytes hold the month, the BBS name and the first 8 characters of the player; the fields
  // after that are absent.
  const NodeScoreRecord shortOne = DecodeNodeScoreRecord(HandMadeNodeRecord().substr(0, 50));
  // The missing name bytes are zeros, which a decoded name shows as blanks.
  EXPECT_EQ(shortOne.playerName, Padded("ALICE AD", 30));
  EXPECT_EQ(shortOne.score, 0);
  EXPECT_EQ(shortOne.localRecNo, 0);
}

TEST(MemberRecordCodec, ReadsAndWritesTheFieldsAtTheirOffsets) {
  // The two leading bytes are skipped by the record's fields; then come the tag in 2 bytes, the
  // name in 40 and three lines of 30, 20 and 30.
  std::string bytes = std::string(2, '\0') + "#1" + Padded("THE DICE DEN", 40) +
                      Padded("Demo Sysop", 30) + Padded("555-0100", 20) + Padded("Springfield", 30);
  ASSERT_EQ(bytes.size(), kMemberRecordSize);
  const MemberRecord record = DecodeMemberRecord(bytes);
  EXPECT_EQ(record.memberTag, "#1");
  EXPECT_EQ(record.bbsName, Padded("THE DICE DEN", 40));
  EXPECT_EQ(record.line2, Padded("Demo Sysop", 30));
  EXPECT_EQ(record.line3, Padded("555-0100", 20));
  EXPECT_EQ(record.line4, Padded("Springfield", 30));
  EXPECT_EQ(EncodeMemberRecord(record), bytes);
  // The unused first two bytes are written as zeros whatever was read.
  bytes[0] = 'x';
  EXPECT_EQ(EncodeMemberRecord(DecodeMemberRecord(bytes)).substr(0, 2), std::string(2, '\0'));
}

TEST(ScoreRecords, WholeRecordsOnlyAndPlayersMatchedTrimmedAndUpperCased) {
  const std::string two = HandMadeNodeRecord() + HandMadeNodeRecord();
  EXPECT_EQ(DecodeScoreRecords(two).size(), 2u);
  // 7 trailing bytes do not make a record and are dropped without an error.
  EXPECT_EQ(DecodeScoreRecords(two + "partial").size(), 2u);
  EXPECT_EQ(DecodeScoreRecords("").size(), 0u);

  NodeScoreRecord a{.bbsName = "the dice den", .playerName = "  alice adams"};
  NodeScoreRecord b{.bbsName = Padded("THE DICE DEN", 40), .playerName = Padded("ALICE ADAMS", 30)};
  EXPECT_TRUE(SamePlayer(a, b));
  // Both names must match, each compared without outer blanks and regardless of case.
  b.bbsName = "OTHER BBS";
  EXPECT_FALSE(SamePlayer(a, b)) << "the same name on two BBSes is two players";
}

TEST(NodeFileName, IsThePrefixTheNumberWithoutLeadingZeroAndDat) {
  EXPECT_EQ(NodeFileName(3), "PR-3.DAT");
  EXPECT_EQ(NodeFileName(0), "PR-0.DAT");
  EXPECT_EQ(NodeFileName(21), "PR-21.DAT");
  // The kept copy adds the month after the member's number, here member 3 and month 4.
  EXPECT_EQ(KeptNodeFileName(3, 4), "PR-3-4.DAT");
  EXPECT_EQ(KeptNodeFileName(21, 12), "PR-21-12.DAT");
}

// The expected parts of a name. Month 0 marks a node file without a kept month.
struct NodeNameCase {
  const char* name;
  int member, month;  // member 0: not a node file's name
};

// Case does not matter, but the form does: no leading zeros, a month from 1 to 12, and nothing
// before or after, not even a line feed. PR-0.DAT is refused on reading although NodeFileName(0)
// produces that name.
const NodeNameCase kNodeNames[] = {
    {"PR-3.DAT", 3, 0},     {"pr-21.dat", 21, 0},   {"PR-3-4.DAT", 3, 4},
    {"Pr-20-12.Dat", 20, 12}, {"PR-0.DAT", 0, 0},   {"PR-03.DAT", 0, 0},
    {"PR-3-04.DAT", 0, 0},  {"PR-3-13.DAT", 0, 0},  {"PR-3-0.DAT", 0, 0},
    {"PR-3-.DAT", 0, 0},    {"PR-3-4-5.DAT", 0, 0}, {"PR-3.DAT.1", 0, 0},
    {"PR-3.DATX", 0, 0},    {"PR-X.DAT", 0, 0},     {"PR-1234567890.DAT", 0, 0},
    {"PR-3.DAT\n", 0, 0},   {"XPR-3.DAT", 0, 0},   {"PR3.DAT", 0, 0},
};

TEST(ReadNodeFileName, TellsTheMemberAndTheKeptMonthOfExactNamesOnly) {
  for (const NodeNameCase& c : kNodeNames) {
    const std::optional<NodeFileNameParts> parts = ReadNodeFileName(c.name);
    EXPECT_EQ(parts.has_value(), c.member != 0) << c.name;
    // A refused name has no parts to look at, and reading an empty optional would be undefined.
    if (!parts || c.member == 0) continue;
    EXPECT_EQ(parts->member, c.member) << c.name;
    EXPECT_EQ(parts->month, c.month) << c.name;
  }
}

// A league file's lines and a BBS name already trimmed and in capitals, with the member number
// expected; 0 means that no block holds the name.
struct NumberCase {
  const char* what;
  std::vector<std::string> lines;
  const char* bbs;
  int number;
};

class LeagueNumberTest : public testing::TestWithParam<NumberCase> {};

// The search goes through the descriptive lines too and does not stop at the first hit, so a name
// in blocks 1 and 2 gives 2.
TEST_P(LeagueNumberTest, IsTheLastBlockHoldingTheName) {
  EXPECT_EQ(LeagueNumberIn(GetParam().lines, GetParam().bbs), GetParam().number);
}

const std::vector<std::string> kTwoBlocks = {"#1", "ALPHA BBS", "a", "b", "c", "d", "",
                                             "#2", "BETA BBS",  "a", "b", "c", "d"};

INSTANTIATE_TEST_SUITE_P(
    Cases, LeagueNumberTest,
    testing::Values(
        NumberCase{"second block", kTwoBlocks, "BETA BBS", 2},
        NumberCase{"not found", kTwoBlocks, "GAMMA BBS", 0},
        NumberCase{
            "trimmed and upper-cased", {"#1", "  alpha bbs  ", "", "", "", ""}, "ALPHA BBS", 1},
        NumberCase{"later block wins",
                   {"#1", "ALPHA BBS", "", "", "", "", "#2", "ALPHA BBS", "", "", "", ""},
                   "ALPHA BBS",
                   2},
        NumberCase{
            "a descriptive line counts", {"#1", "X", "ALPHA BBS", "", "", ""}, "ALPHA BBS", 1},
        NumberCase{"before any tag", {"ALPHA BBS", "#1", "X", "", "", ""}, "ALPHA BBS", 0}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "not found" becomes
      // "not_found".
      std::string name = info.param.what;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(ReadLeagueLines, ReadsBlocksOfATagAndFiveLinesWithBlankLinesBetween) {
  // Blank lines before a tag are skipped, even those made of spaces. Each tag then takes exactly
  // the next five lines.
  const LeagueReading reading =
      ReadLeagueLines({"", "#1 first", "ALPHA BBS", "Al Sysop", "555-0101", "Alphaville", "dropped",
                       "   ", "#22", "BETA BBS", "Bea Sysop", "", "Betatown", "dropped"});
  ASSERT_FALSE(reading.fault) << *reading.fault;
  EXPECT_TRUE(reading.warnings.empty());
  ASSERT_EQ(reading.members.size(), 2u);
  EXPECT_EQ(reading.members[0].tag, "#1");
  EXPECT_EQ(reading.members[1].tag, "#2") << "a tag keeps its first two characters only";
  // The record takes the first four of the five lines; the fifth has no field.
  const MemberRecord beta = MemberRecordOf(reading.members[1]);
  EXPECT_EQ(beta.bbsName, "BETA BBS");
  EXPECT_EQ(beta.line2, "Bea Sysop");
  EXPECT_EQ(beta.line3, "") << "the five lines are taken as they come, blank ones too";
  EXPECT_EQ(beta.line4, "Betatown");
}

TEST(ReadLeagueLines, ASixthLineReadsTheNextFiveForTheSameMember) {
  const LeagueReading reading = ReadLeagueLines(
      {"#1", "ALPHA BBS", "a", "b", "c", "d", "sixth", "#2", "BETA BBS", "x", "y", "z"});
  ASSERT_FALSE(reading.fault) << *reading.fault;
  ASSERT_EQ(reading.members.size(), 1u);
  EXPECT_EQ(reading.members[0].lines[0], "#2") << "the next tag line is a descriptive line";
  EXPECT_EQ(reading.members[0].lines[1], "BETA BBS");
  ASSERT_EQ(reading.warnings.size(), 1u);
  EXPECT_EQ(reading.warnings[0],
            "line 7 is a sixth line of member 1: the five lines after it are read for member 1");
}

// The texts are compared whole, because they tell the reader where the file is broken.
struct FaultCase {
  const char* what;
  std::vector<std::string> lines;
  const char* fault;
};

class LeagueFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(LeagueFaultTest, NamesTheFault) {
  const LeagueReading reading = ReadLeagueLines(GetParam().lines);
  ASSERT_TRUE(reading.fault);
  EXPECT_EQ(*reading.fault, GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeagueFaultTest,
    testing::Values(
        FaultCase{"first line not a tag",
                  {"", "ALPHA BBS", "#1", "a", "b", "c", "d"},
                  "line 2 comes before the first tag line (a line beginning with \"#\")"},
        FaultCase{"cut short",
                  {"#1", "ALPHA BBS", "a", "b", "c", "d", "#2", "BETA BBS"},
                  "the file ends inside the block of member 2: a block is a tag and five lines"},
        FaultCase{"binary garbage",
                  {"#1", std::string("ALPHA\0BBS", 9), "a", "b", "c", "d"},
                  "line 2 holds control characters: this is not a text file"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Takes whole points and stores them in ten-thousandths: 100 becomes 1,000,000. The fixed BBS name
// matches the member used in the tests below.
NodeScoreRecord Score(const std::string& player, int64_t whole, int16_t days = 3) {
  return NodeScoreRecord{.month = 4,
                         .bbsName = "BETA BBS",
                         .playerName = player,
                         .score = whole * 10000,
                         .daysPlayed = days,
                         .localRecNo = 1};
}

// A node file is its encoded records one after another, with no header or separators.
std::string FileOf(const std::vector<NodeScoreRecord>& records) {
  std::string bytes;
  for (const auto& r : records) bytes += EncodeNodeScoreRecord(r);
  return bytes;
}

TEST(NodeFileFault, AcceptsAWholeFileOfTheMembersPlayers) {
  // Mixed case and a trailing blank in the league file still match the BBS name in the records.
  LeagueMember beta{.tag = "#2", .lines = {"Beta BBS ", "sysop", "", "", ""}};
  EXPECT_EQ(NodeFileFault(FileOf({Score("ANN", 100), Score("BOB", 0, 0)}), beta), std::nullopt);
}

TEST(NodeFileFault, RefusesDamageWithItsReason) {
  LeagueMember beta{.tag = "#2", .lines = {"BETA BBS", "", "", "", ""}};
  // One valid record. Where it is put before a damaged one the message must say record 2, which
  // shows that the check goes past the first and counts from 1.
  const std::string good = FileOf({Score("ANN", 100)});
  NodeScoreRecord foreign = Score("EVE", 900);
  foreign.bbsName = "ALPHA BBS";
  NodeScoreRecord garbage = Score(std::string("\x01\x02", 2), 5);
  // Names that read as names once their control bytes are blanked are refused as stored.
  NodeScoreRecord escapes = Score("EVE\x1b[2J", 5);
  NodeScoreRecord belled = Score("ANN", 5);
  belled.bbsName = "BETA BBS\x07";
  NodeScoreRecord badMonth = Score("ANN", 5);
  badMonth.month = 13;
  NodeScoreRecord huge = Score("ANN", 0);
  // The largest 64-bit number is far beyond any month's play, so the score is refused as damage.
  huge.score = INT64_MAX;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "it is empty"},
      {good.substr(0, 50), "50 bytes are not whole records of 84 bytes"},
      {good + "x", "85 bytes are not whole records of 84 bytes"},
      {good + FileOf({foreign}), "record 2 holds the BBS \"ALPHA BBS\", which is not this member"},
      {FileOf({garbage}), "record 1 holds a player name that is not a name"},
      {FileOf({Score("   ", 5)}), "record 1 holds a player name that is not a name"},
      {good + FileOf({escapes}), "record 2 holds a player name that is not a name"},
      {FileOf({belled}), "record 1 holds a BBS name that is not a name"},
      {good + FileOf({badMonth}), "record 2 holds month 13"},
      {FileOf({huge}), "record 1 holds a score no month can reach"},
      {FileOf({Score("ANN", 5, 40)}), "record 1 holds 40 days played"},
  };
  for (const auto& [bytes, fault] : cases)
    EXPECT_EQ(NodeFileFault(bytes, beta), fault) << bytes.size() << " bytes";
}

TEST(SortByScore, HighestFirstAndEqualScoresInFileOrder) {
  // Equal scores keep their order: B before D at 30, then E at 20, then A, C and F at 10.
  const auto sorted = SortByScore({Score("A", 10), Score("B", 30), Score("C", 10), Score("D", 30),
                                   Score("E", 20), Score("F", 10)});
  std::string order;
  for (const auto& r : sorted) order += r.playerName;
  EXPECT_EQ(order, "BDEACF");
}

TEST(LeagueChampionLines, NameCutScoreWithCommasDaysAndBbsTrimmedAndCut) {
  // The name fills its 30 characters, so the cut to 20 falls inside a word.
  NodeScoreRecord best = Score(Padded("A VERY LONG PLAYER NAME INDEED", 30), 1234567, 17);
  // Trimming comes before the cut to 25 characters; otherwise the two leading blanks would take up
  // room in the line.
  best.bbsName = Padded("  THE BOARD WITH A RATHER LONG NAME", 40);
  const auto lines = LeagueChampionLines(best);
  EXPECT_EQ(lines[0], "A VERY LONG PLAYER N");
  EXPECT_EQ(lines[1], "1,234,567");
  EXPECT_EQ(lines[2], "17");
  EXPECT_EQ(lines[3], "THE BOARD WITH A RATHER L");
}

}  // namespace
}  // namespace pr
