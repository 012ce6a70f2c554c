/*
 * Runs WriteBulletins in a fake world and compares the two score lists it leaves on disk, one
 * coloured with ANSI sequences and one plain, with text spelled out by hand. The fixture sets the
 * clock, both paths and the champions file; a test may add a player file before the call and then
 * reads the results back. Both lists share one layout, a head with the champions, the ranked rows
 * and a closing rule, so a change of layout has to be made in both expected texts.
 */
#include "standings/bulletins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "standings_data.h"

namespace pr::test {
namespace {

// Being a std::string, it lets a chain of + that begins with it join text; two bare literals
// cannot be added.
const std::string kEsc = "\x1b";
const std::string kCrLf = "\r\n";

class BulletinsTest : public testing::Test {
 protected:
  BulletinsTest() {
    // The 5th is the day whose scores the last column shows.
    world.clock.Set(1996, 4, 5, 15 * 3600.0);
    // The door is given backslashes while the tests read with forward slashes, so both spellings
    // have to reach the same file.
    world.door->config.asciiBulletin = "bulletins\\BULL99.ASC";
    world.door->config.ansiBulletin = "bulletins\\BULL99.ANS";
    std::filesystem::create_directory(world.dir.Path() / "bulletins");
    // A new record already holds the last month's entry both heads expect, No Champ with 0. Scores
    // are stored as points times kPoints, so 1250 * kPoints is shown as 1,250.
    ChampionRecord champions = NewChampionRecord(LocalTime{1996, 4, 1, 0});
    champions.allTimeChampion = Padded("ALICE ADAMS");
    champions.allTimeScore = 1250 * kPoints;
    world.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(champions));
  }
  std::string Ansi() const { return world.dir.Read("bulletins/BULL99.ANS"); }
  std::string Plain() const { return world.dir.Read("bulletins/BULL99.ASC"); }
  FakeWorld world;
};

// The file heads, written out by hand: the champions are ALICE ADAMS with 1,250 (pad 18)
// and No Champ with 0 (pad 20).
std::string AnsiHead() {
  // Colour sequences take no columns, so the pads equal those of the plain head. They centre each
  // line in 79 columns: the all-time line shows 43 characters, (79 - 43) / 2 = 18, and last
  // month's 39, (79 - 39) / 2 = 20.
  return kEsc + "[2J" + kCrLf +  //
         kEsc + "[1;33m" + std::string(28, ' ') + "* " + kEsc + "[1;37mPip-Rush Score Card" + kEsc +
         "[1;33m *" + kCrLf +                                 //
         kEsc + "[0;35m" + std::string(79, '\xDF') + kCrLf +  //
         std::string(18, ' ') + kEsc + "[1;33mAll Time Champion " + kEsc + "[1;31mis " + kEsc +
         "[1;36mALICE ADAMS" + kEsc + "[1;31m with " + kEsc + "[1;36m1,250" + kCrLf +  //
         kEsc + "[0;35m     " + std::string(70, '\xC4') + kCrLf +                      //
         std::string(20, ' ') + kEsc + "[1;33mLast Months Champion " + kEsc + "[1;31mis " + kEsc +
         "[1;36mNo Champ" + kEsc + "[1;31m with " + kEsc + "[1;36m0" + kCrLf +  //
         kEsc + "[0;35m" + std::string(79, '\xCD') + kCrLf +                    //
         kEsc + "[1;37m Rank       Players            Monthly     Games      Days       Today's" +
         kCrLf +  //
         kEsc + "[1;37m  ##         Name               Score       Won      Played       Score" +
         kCrLf +  //
         kEsc + "[0;35m" + std::string(79, '\xCD') + kCrLf;
}

// A form feed stands where the coloured head has its clear-screen sequence.
std::string PlainHead() {
  return "\x0c" + kCrLf + std::string(28, ' ') + "* Pip-Rush Score Card *" + kCrLf +
         std::string(79, '\xDF') + kCrLf + std::string(18, ' ') +
         "All Time Champion is ALICE ADAMS with 1,250" + kCrLf + "     " + std::string(70, '\xC4') +
         kCrLf + std::string(20, ' ') + "Last Months Champion is No Champ with 0" + kCrLf +
         std::string(79, '\xCD') + kCrLf +
         " Rank       Players            Monthly     Games      Days       Today's" + kCrLf +
         "  ##         Name               Score       Won      Played       Score" + kCrLf +
         std::string(79, '\xCD') + kCrLf;
}

TEST_F(BulletinsTest, BothFilesByteForByte) {
  // CAROLINE is second in the file but ranks first; ALICE and BOB are equal at 1,250 and keep
  // their file order.
  world.dir.Write("PIP-RUSH.DAT",
                  PlayerFileOf({{"ALICE ADAMS", 1250, 2, 3, 5, 250},
                                {"CAROLINE CHRISTINA CUMBERBATCH", 1234567, 12, 4, 4, 900},
                                {"BOB BROWN", 1250, 0, 1, 5, 1250}}));
  WriteBulletins(*world.door);
  // The 30-character name shows its first 20; today's score is the 5th's, so CAROLINE has 0.
  EXPECT_EQ(Plain(),
            PlainHead() + "  1.  CAROLINE CHRISTINA C  1,234,567       12         4             0" +
                kCrLf + "  2.  ALICE ADAMS               1,250        2         3           250" +
                kCrLf + "  3.  BOB BROWN                 1,250        0         1         1,250" +
                kCrLf + std::string(79, '\xDF') + kCrLf);
  const std::string W = kEsc + "[1;37m", Y = kEsc + "[1;33m";
  EXPECT_EQ(Ansi(), AnsiHead() +  //
                        W + "  1.  " + Y + "CAROLINE CHRISTINA C" + W + "  1,234,567" + Y +
                        "       12" + Y + "         4" + W + "             0" + kCrLf +  //
                        W + "  2.  " + Y + "ALICE ADAMS         " + W + "      1,250" + Y +
                        "        2" + Y + "         3" + W + "           250" + kCrLf +  //
                        W + "  3.  " + Y + "BOB BROWN           " + W + "      1,250" + Y +
                        "        0" + Y + "         1" + W + "         1,250" + kCrLf +  //
                        kEsc + "[0;35m" + std::string(79, '\xDF') + kCrLf + kEsc + "[0m" + kCrLf);
}

TEST_F(BulletinsTest, AnEmptyPlayerFileGivesTheHeadAndTheClosingLines) {
  // No player file is written here, so the rows are missing, but the coloured list must still end
  // with its colour reset.
  WriteBulletins(*world.door);
  EXPECT_EQ(Plain(), PlainHead() + std::string(79, '\xDF') + kCrLf);
  EXPECT_EQ(Ansi(),
            AnsiHead() + kEsc + "[0;35m" + std::string(79, '\xDF') + kCrLf + kEsc + "[0m" + kCrLf);
}

TEST_F(BulletinsTest, TenPlayersAreListedAndRankTenHasOneLeadingBlank) {
  std::vector<Player> players;
  // Scores fall from 1,900 for PLAYER 1 to 1,000 for PLAYER 10 and 900 for PLAYER 11, who is the
  // one left out.
  for (int i = 1; i <= 11; ++i) players.push_back({"PLAYER " + std::to_string(i), 100 * (20 - i)});
  world.dir.Write("PIP-RUSH.DAT", PlayerFileOf(players));
  WriteBulletins(*world.door);
  const std::string plain = Plain();
  // With a wrong head the test stops here, since cutting off the head's length would leave
  // meaningless rows or throw on a shorter text.
  ASSERT_EQ(plain.rfind(PlainHead(), 0), 0u);
  const std::string rows = plain.substr(PlainHead().size());
  // The line end in front pins the start of the row: one blank before 10, where rank 1 has two.
  EXPECT_NE(rows.find(kCrLf + " 10.  PLAYER 10                 1,000"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("PLAYER 11"), std::string::npos);
  // Ten rows and the closing rule make eleven line ends.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 11);
}

TEST_F(BulletinsTest, NothingIsWrittenUnlessBothPathsAreConfigured) {
  world.door->config.asciiBulletin = "";
  WriteBulletins(*world.door);
  // Each half looks for the file whose path is still set, the one that would appear if the two
  // were handled separately.
  EXPECT_FALSE(world.dir.Exists("bulletins/BULL99.ANS"));
  world.door->config.asciiBulletin = "bulletins\\BULL99.ASC";
  world.door->config.ansiBulletin = "";
  WriteBulletins(*world.door);
  EXPECT_FALSE(world.dir.Exists("bulletins/BULL99.ASC"));
}

TEST_F(BulletinsTest, AnOldLongerBulletinIsReplacedWhole) {
  // Far longer than the new text, so writing over it without truncating would leave a tail.
  world.dir.Write("bulletins/BULL99.ASC", std::string(20000, 'z'));
  WriteBulletins(*world.door);
  EXPECT_EQ(Plain(), PlainHead() + std::string(79, '\xDF') + kCrLf);
}

}  // namespace
}  // namespace pr::test
