/*
 * Runs the league standings and member screens on a simulated console and checks the text and
 * colours they leave there. A test writes league files into the world's directory, then RunWith
 * types the keys, adds a closing F10 and calls the screen; the row helpers then read the console.
 * The result of RunWith tells whether the screen ended by itself or was still waiting for a key.
 * Key times only grow within a test, since lastKeyAt carries over from one run to the next.
 */
#include "league/league_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control_bytes.h"
#include "league_fixture.h"
#include "platform/console.h"
#include "run_end_probe.h"

namespace pr {
namespace {

class LeagueScreensTest : public LeagueFixture {
 protected:
  LeagueScreensTest() {
    world.InstallData();
    door.term.localMode = true;
    world.StartGame(600);
  }

  // Keys two seconds apart: every input wait drops keys typed ahead of it.
  void Type(const std::string& keys) {
    // A later run starts from the clock when that has passed the last key, so no key is stamped in
    // the past: with lastKeyAt at 4 and the clock at 10, the next two keys come at 12 and 14.
    lastKeyAt = std::max(lastKeyAt, world.clock.Elapsed());
    for (char key : keys) world.console.Type(std::string(1, key), lastKeyAt += 2);
  }
  // Runs the screen with the keys typed, then the sysop's F10, which ends the run in the wait
  // after the last key and leaves the screen as that wait had it (but for row 12). Returns
  // whether the screen returned by itself before.
  template <class Screen>
  bool RunWith(const std::string& keys, Screen screen) {
    Type(keys);
    world.console.Type(ExtendedKey(scan::kF10), lastKeyAt += 2);
    try {
      screen(door);
    } catch (const RunEnded&) {
      // The F10 comes out of the screen's wait as this exception; one of another type would pass
      // on and fail the test.
      return false;
    }
    return true;
  }
  std::string Text(int row, int col, int length) const {
    // Columns count from 1, substr from 0: column 15 is index 14.
    return world.console.RowText(row).substr(col - 1, length);
  }
  std::string Row(int row) const {
    // On a blank row the search finds nothing and npos + 1 wraps to 0, so the whole row is erased
    // and the result is empty.
    std::string text = world.console.RowText(row);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  // The low four bits of an attribute are the foreground: 0x1E gives 14.
  int Fg(int row, int col) const { return world.console.screen_.At(row, col).attr & 0x0F; }

  // Scores rise with the number, so the list shows the players in reverse: of 13, PLAYER 13 with
  // 1300 leads and PLAYER 1 with 100 comes last.
  void WriteMaster(int players) {
    std::vector<NodeScoreRecord> records;
    for (int n = 1; n <= players; ++n)
      records.push_back(
          Score("BBS " + std::to_string(n), "PLAYER " + std::to_string(n), 100 * n, n));
    world.dir.Write("MASTER.PR", FileOf(records));
  }

  static constexpr const char* kContinue = "* Press Any Key to continue *";
  static constexpr const char* kMore = "* More? Any Key  Abort: A *";
  double lastKeyAt = 0;
};

TEST_F(LeagueScreensTest, StandingsWithoutLeagueFilesShowTheHeadingsNotUpdatedAndAnEmptyList) {
  EXPECT_FALSE(RunWith("", ShowLeagueStandings));
  EXPECT_EQ(Text(3, 15, 40), "Last InterBBS Update was on  Not Updated");
  EXPECT_EQ(Fg(3, 15), 14);
  EXPECT_EQ(Fg(3, 40), 12);
  // Column 44 is where the stamp begins: 15 plus the 29 characters of heading and blanks before
  // it.
  EXPECT_EQ(Fg(3, 44), 11);
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(Text(23, 25, 29), kContinue);
  EXPECT_EQ(Fg(23, 25), 12);
  // The prompt starts at column 25, so 27 is the P of Press and 33 the A of Any.
  EXPECT_EQ(Fg(23, 27), 15);
  EXPECT_EQ(Fg(23, 33), 14);
  EXPECT_TRUE(world.dir.Exists("MASTER.PR")) << "left behind, empty";
  EXPECT_EQ(world.dir.Read("MASTER.PR"), "");

  EXPECT_TRUE(RunWith(" ", ShowLeagueStandings));
  // The answered prompt is wiped over its full 29 characters before the screen returns.
  EXPECT_EQ(Text(23, 25, 29), std::string(29, ' '));
}

TEST_F(LeagueScreensTest, StandingsListTheMasterFileBestFirstUnderTheChampionAndTheStamp) {
  world.dir.Write("MASTER.PR",
                  FileOf({Score("ALPHA BBS", "ANN", 1500, 4), Score("  GAMMA BBS", "CY", 12345, 9),
                          Score("BETA BBS", "BO", 1500, 2)}));
  // The names of this file and the next are not in capitals, and the screen must find them all the
  // same.
  world.dir.Write("ibbs.chp", "LAST CHAMP\r\n99,000\r\n21\r\nOMEGA BBS\r\n");
  world.dir.Write("TimeStmp.DAT", "04-20-1996 03:04:05\r\n");
  EXPECT_FALSE(RunWith("", ShowLeagueStandings));
  EXPECT_EQ(Text(3, 15, 48), "Last InterBBS Update was on  04-20-1996 03:04:05");
  EXPECT_EQ(Text(5, 8, 10), "LAST CHAMP");
  EXPECT_EQ(Text(5, 31, 6), "99,000");
  EXPECT_EQ(Text(5, 47, 2), "21");
  EXPECT_EQ(Text(5, 54, 9), "OMEGA BBS");
  EXPECT_EQ(Fg(5, 8), 14);
  // The two blanks before GAMMA BBS in the record do not show: the name starts in the same column
  // as ALPHA BBS below.
  EXPECT_EQ(Row(10), "   1.  CY                       12,345         9    GAMMA BBS");
  EXPECT_EQ(Row(11), "   2.  ANN                       1,500         4    ALPHA BBS");
  // Only the start of row 12 is compared, because the F10 writes on that row.
  EXPECT_EQ(Text(12, 1, 10), "   3.  BO ") << "an equal score keeps the master file's order";
  EXPECT_EQ(Fg(10, 2), 15);
  EXPECT_EQ(Text(23, 25, 29), kContinue);
}

TEST_F(LeagueScreensTest, TwelveStandingsFillOnePageWithoutAPagePrompt) {
  WriteMaster(12);
  EXPECT_FALSE(RunWith("", ShowLeagueStandings));
  // The list starts on row 10, so the twelfth entry is on row 21. The blank after PLAYER 1 tells
  // it from PLAYER 10, 11 and 12.
  EXPECT_EQ(Text(21, 2, 15), " 12.  PLAYER 1 ");
  EXPECT_EQ(Text(23, 25, 29), kContinue);
}

TEST_F(LeagueScreensTest, ThirteenStandingsAskAfterTheTwelfthAndAStopsTheList) {
  WriteMaster(13);
  // A small a stops the list too, and the screen returns without waiting for another key.
  EXPECT_TRUE(RunWith("a", ShowLeagueStandings));
  EXPECT_EQ(Text(23, 26, 27), kMore) << "no continue line after A";
  EXPECT_EQ(Text(21, 2, 16), " 12.  PLAYER 2  ");
}

TEST_F(LeagueScreensTest, AnotherKeyAtThePagePromptShowsTheNextPage) {
  WriteMaster(13);
  EXPECT_FALSE(RunWith("x", ShowLeagueStandings));
  // The second page starts on row 10 again while the numbering goes on at 13; the rows below must
  // hold nothing of the first page.
  EXPECT_EQ(Text(10, 2, 16), " 13.  PLAYER 1  ");
  for (int row = 11; row <= 21; ++row) {
    if (row == 12) continue;  // the sysop's F10 line
    EXPECT_EQ(Row(row), "") << "row " << row;
  }
  EXPECT_EQ(Text(23, 25, 29), kContinue);
}

TEST_F(LeagueScreensTest, MembersListTheMemberFileFourteenAPage) {
  std::string members;
  for (int n = 1; n <= 15; ++n) {
    members += EncodeMemberRecord(
        MemberRecord{.memberTag = "#" + std::to_string(n % 10),
                     .bbsName = "THE BOARD NUMBER " + std::to_string(n) + " OF MANY",
                     .line2 = "Sysop Number " + std::to_string(n) + " Longname",
                     .line3 = "555-0100-" + std::to_string(n) + "-extension",
                     .line4 = "Some Town " + std::to_string(n) + ", Somewhere"});
  }
  world.dir.Write("whoswho.dat", members);
  EXPECT_FALSE(RunWith("", ShowLeagueMembers));
  // Each text is cut to its column: 24, 18, 19 and 13 characters with two blanks between them, 80
  // in all. line4 is shown before line3.
  EXPECT_EQ(Row(7),
            "THE BOARD NUMBER 1 OF MA  Sysop Number 1 Lon  Some Town 1, Somewh  555-0100-1-ex");
  EXPECT_EQ(Fg(7, 1), 15);
  EXPECT_EQ(Text(20, 1, 20), "THE BOARD NUMBER 14 ");
  EXPECT_EQ(Text(23, 26, 27), kMore);

  // With a fresh model the rows checked next can only hold what the second run draws. That run
  // lists from the first member again, and its blank turns the page.
  world.console.screen_ = ScreenModel();
  EXPECT_FALSE(RunWith(" ", ShowLeagueMembers));
  EXPECT_EQ(Text(7, 1, 20), "THE BOARD NUMBER 15 ");
  EXPECT_EQ(Row(8), "");
  EXPECT_EQ(Text(23, 25, 29), kContinue);
}

// The league files a member gets back from the merging BBS, with a caller's escape sequences
// in every text the screens show: the caller receives them with their control bytes blanked.
TEST_F(LeagueScreensTest, TextsFromTheMergingBbsReachTheCallerWithoutTheirControlBytes) {
  auto escaped = [](const std::string& mark) { return "\x1b]0;" + mark + "\x07\x1b[2J"; };
  // Each control byte becomes one blank, so the length stays: the BEL and the ESC after it give
  // the two blanks before [2J.
  auto shown = [](const std::string& mark) { return " ]0;" + mark + "  [2J"; };
  NodeScoreRecord record = Score(escaped("bbs"), escaped("player"), 1500);
  world.dir.Write("MASTER.PR", FileOf({record}));
  world.dir.Write("IBBS.CHP",
                  escaped("champ") + "\r\n99,000\r\n21\r\n" + escaped("chbbs") + "\r\n");
  world.dir.Write("TIMESTMP.DAT", "04-20-1996 " + escaped("stamp") + "\r\n");
  world.dir.Write("WHOSWHO.DAT", EncodeMemberRecord(MemberRecord{.memberTag = "#1",
                                                                 .bbsName = escaped("member"),
                                                                 .line2 = escaped("l2"),
                                                                 .line3 = escaped("l3"),
                                                                 .line4 = escaped("l4")}));
  test::FakeLink& link = world.ConnectCaller();
  EXPECT_FALSE(RunWith("", ShowLeagueStandings));
  EXPECT_FALSE(RunWith("", ShowLeagueMembers));
  const std::string sent = link.TakeSent();
  EXPECT_EQ(test::ForeignControlBytes(sent, "\r\n", true), "");
  // Finding each blanked text shows that it was really sent, so the check above did not pass
  // merely because a text was left out.
  for (const char* mark : {"bbs", "player", "champ", "chbbs", "stamp", "member", "l2", "l3", "l4"})
    EXPECT_NE(sent.find(shown(mark)), std::string::npos) << mark;
  // The local screen has the blanked text as well: 15 characters, filled up to the 24 of the
  // column.
  EXPECT_EQ(Text(7, 1, 24), PadOrCut(shown("member"), 24));
}

TEST_F(LeagueScreensTest, NoMemberFileShowsTheHeadingAndAnEmptyList) {
  EXPECT_TRUE(RunWith(" ", ShowLeagueMembers));
  EXPECT_EQ(Row(7), "");
  EXPECT_EQ(world.dir.Read("WHOSWHO.DAT"), "");
}

}  // namespace
}  // namespace pr
