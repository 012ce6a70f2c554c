/*
 * Follows the league's scores through a month: a leaving caller's score goes into a node file,
 * node files are merged into the master file, and the month's close names the champion, archives
 * the master and keeps this BBS's own node file. A test writes its input files, sets the clock,
 * calls the door's functions and then judges the resulting files, screen and log. The clock's
 * month, the month stamped in the records and the champions file together decide where scores may
 * go, so they are set before the call. The fixtures build on one another, the later ones starting
 * at a month's turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "league/league.h"
#include "league/league_month_end.h"
#include "league/league_update.h"
#include "league_fixture.h"
#include "marker_library.h"
#include "platform/errors.h"
#include "standings/champions.h"
#include "standings/league_run.h"
#include "standings/maintenance.h"
#include "system_files.h"

namespace pr {
namespace {

// The names come back in a sorted set, so two listings compare equal whatever order the file
// system gives them in. The spelling on disk is kept, but contents are not looked at.
std::set<std::string> DirectoryNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

using FindLeagueNumberTest = LeagueFixture;

// The configured name has a leading blank and mixed case while the file holds "beta bbs", so a
// match needs both differences ignored. The result is the member's place counted from 1.
TEST_F(FindLeagueNumberTest, FindsThisBbsInTheLeagueFileWhateverItsSpelling) {
  world.dir.Write("league.pr", LeagueText({"ALPHA BBS", "beta bbs", "GAMMA BBS"}));
  FindLeagueNumber(door);
  EXPECT_EQ(door.visit.leagueNumber, 2);

  // The number 2 found above is still set here, so the 0 expected next shows that a failed search
  // clears the old number instead of leaving it.
  world.dir.Write("league.pr", LeagueText({"ALPHA BBS", "GAMMA BBS"}));
  FindLeagueNumber(door);
  EXPECT_EQ(door.visit.leagueNumber, 0) << "not a member";

  std::filesystem::remove(world.dir.Path() / "league.pr");
  // A number left from before is put in first; otherwise the 0 expected below could simply be the
  // one set by the search above.
  door.visit.leagueNumber = 3;
  FindLeagueNumber(door);
  EXPECT_EQ(door.visit.leagueNumber, 0) << "no league file";
}

// Starts with Ann already written as the first record of PR-2.DAT, so the tests add to or update a
// file that exists.
class WriteNodeRecordTest : public LeagueFixture {
 protected:
  WriteNodeRecordTest() {
    door.visit.leagueNumber = 2;
    Leave("Ann Adams", 1, 1500, 2);
  }
  // The caller of player record recNo leaves with the month's score and days given.
  void Leave(const std::string& userName, int16_t recNo, int32_t monthScore, int16_t days) {
    door.caller.userName = userName;
    // The record holds the name in capitals and at the field's width of 30, whatever the caller
    // typed. "Ann Adams" and "ann adams" therefore give the same record name.
    door.visit.record.name = PadOrCut(UpperCase(userName), 30);
    door.visit.record.daysPlayed = days;
    door.visit.playerRecNo = recNo;
    door.visit.monthScore = monthScore;
    WriteNodeRecord(door);
  }
};

TEST_F(WriteNodeRecordTest, WritesTheCallersScoreAndUpdatesItInPlaceOnTheNextLeave) {
  auto records = Records("PR-2.DAT");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].month, 4);
  EXPECT_EQ(records[0].bbsName, PadOrCut("BETA BBS", 40));
  EXPECT_EQ(records[0].playerName, PadOrCut("ANN ADAMS", 30));
  // Scores are stored in ten-thousandths: the month score of 1500 becomes 15,000,000 in the file.
  EXPECT_EQ(records[0].score, 15000000);
  EXPECT_EQ(records[0].daysPlayed, 2);
  EXPECT_EQ(records[0].localRecNo, 1);

  // Bob's record is put after Ann's so that her next leave must write at the first place. With Ann
  // alone, an update of the last record would pass as well.
  Leave("Bob Brown", 2, 700, 1);
  world.clock.Set(1996, 4, 3, 9 * 3600.0);
  Leave("ann adams", 1, 2500, 3);
  records = Records("PR-2.DAT");
  ASSERT_EQ(records.size(), 2u) << "a second leave updates, never doubles";
  EXPECT_EQ(records[0].score, 25000000);
  EXPECT_EQ(records[0].daysPlayed, 3);
  EXPECT_EQ(Trim(records[1].playerName), "BOB BROWN");
}

// The name has 40 characters and its field 30, so the file holds "MAXIMILIAN BARTHOLOMEW FITZGER".
// A search with the uncut name would miss that record and append a third one on the second leave;
// the two expected are Ann's and this one.
TEST_F(WriteNodeRecordTest, ANameLongerThanItsFieldIsFoundAgain) {
  const std::string longName = "Maximilian Bartholomew Fitzgerald-Smythe";
  Leave(longName, 2, 100, 1);
  Leave(longName, 2, 300, 1);
  const auto records = Records("PR-2.DAT");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].score, 3000000);
}

// Record number 0 means the caller has no player record, so the node file must stay as it was byte
// for byte. League number 0 is different: the score is still written, to a file named with that 0.
TEST_F(WriteNodeRecordTest, NoRecordNumberWritesNothingAndANonMemberWritesPrZero) {
  const std::string before = world.dir.Read("PR-2.DAT");
  Leave("Cy Cole", 0, 100, 1);
  EXPECT_EQ(world.dir.Read("PR-2.DAT"), before);
  door.visit.leagueNumber = 0;
  Leave("Cy Cole", 3, 100, 1);
  EXPECT_EQ(Records("PR-0.DAT").size(), 1u);
}

TEST_F(WriteNodeRecordTest, HoldsTheNodeFileExclusivelyAgainstAnotherNode) {
  door.config.multiNode = true;
  // Another node reading the node file: the search-and-append waits for it.
  auto otherNode = test::MakeSystemFileSystem(world.dir.Path());
  // Even a shared open for reading is enough to block the write. The search for the player and the
  // append must be one exclusive step, or two nodes could both find the end of the file and write
  // there.
  auto held = otherNode->Open("PR-2.DAT", OpenMode::kRead, OpenKind::kShared, true);
  const double before = world.clock.Elapsed();
  try {
    Leave("Bob Brown", 2, 700, 1);
    FAIL() << "the write went ahead while another node held the file";
  } catch (const DoorError& error) {
    EXPECT_EQ(error.Number(), kErrPermission);
  }
  // The wait is measured on the world's clock, from just before the leave to the error that ends
  // the retries.
  EXPECT_NEAR(world.clock.Elapsed() - before, 25.0, 0.1) << "retried for about 25 seconds";
  // Letting go of the handle closes the other node's file; the same leave then succeeds and Bob
  // becomes the second record beside Ann.
  held.reset();
  Leave("Bob Brown", 2, 700, 1);
  EXPECT_EQ(Records("PR-2.DAT").size(), 2u);
}

// Members 1 and 3 have sent files and member 2, this BBS, has none, so the merge must step over a
// gap. Both files hold an ANN, one name is in lower case, and the records' month 4 agrees with the
// clock's April.
class RunLeagueUpdateTest : public LeagueFixture {
 protected:
  RunLeagueUpdateTest() {
    WriteLeague();
    world.dir.Write("PR-1.DAT",
                    FileOf({Score("ALPHA BBS", "ANN", 500), Score("ALPHA BBS", "AL", 900)}));
    world.dir.Write("pr-3.dat", FileOf({Score("GAMMA BBS", "ANN", 700)}));
    // The time is in seconds of the day: 3 hours, 4 minutes and 5 seconds give the 03:04:05
    // expected in TIMESTMP.DAT.
    world.clock.Set(1996, 4, 20, 3 * 3600.0 + 4 * 60 + 5);
  }
};

TEST_F(RunLeagueUpdateTest, WithoutALeagueFilePrintsNineLinesAndChangesNothing) {
  std::filesystem::remove(world.dir.Path() / "LEAGUE.PR");
  // Taken after LEAGUE.PR is removed, so the comparison below shows that the refused run creates
  // no master, member, time stamp or log file.
  const auto before = DirectoryNames(world.dir.Path());
  RunLeagueUpdate(door);
  EXPECT_EQ(ScreenLines(), (std::vector<std::string>{
                               "", "", "PIP-RUSH IBBS command not available at this time.", "",
                               "The Pip-Rush InterBBS Feature is not active because", "",
                               "the LEAGUE.PR file was not found.  See the INTERBBS.TXT file", "",
                               "for details on running a Pip-Rush InterBBS game."}));
  EXPECT_EQ(DirectoryNames(world.dir.Path()), before);
}

TEST_F(RunLeagueUpdateTest, MergesEveryNodeFileOfTheMonthAndASecondRunChangesNothing) {
  RunLeagueUpdate(door);
  EXPECT_EQ(ScreenLines(), (std::vector<std::string>{"Processing PR-1.DAT", "Processing PR-3.DAT",
                                                     "", "Master Score File Updated."}));
  EXPECT_EQ(world.console.notices_,
            (std::vector<std::string>{"Processing PR-1.DAT", "Processing PR-3.DAT",
                                      "Master Score File Updated."}))
      << "with no terminal, the lines go to the door's messages";
  const auto master = Records("MASTER.PR");
  // A player is known by BBS and name together. Matching by name alone would let the ANN of GAMMA
  // BBS overwrite the ANN of ALPHA BBS and leave two records.
  ASSERT_EQ(master.size(), 3u) << "the same name on two BBSes is two players";
  EXPECT_EQ(Trim(master[0].playerName), "ANN");
  EXPECT_EQ(Trim(master[0].bbsName), "ALPHA BBS");
  EXPECT_EQ(Trim(master[1].playerName), "AL");
  EXPECT_EQ(Trim(master[2].bbsName), "GAMMA BBS");
  EXPECT_EQ(master[2].score, 7000000);
  EXPECT_EQ(world.dir.Read("TIMESTMP.DAT"), "04-20-1996 03:04:05\r\n");

  const auto members = DecodeMemberRecords(world.dir.Read("WHOSWHO.DAT"));
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[1].memberTag, "#2");
  EXPECT_EQ(Trim(members[1].bbsName), "BETA BBS");
  EXPECT_EQ(Trim(members[1].line2), "Sysop 2");
  EXPECT_EQ(Trim(members[1].line3), "555-0101");
  EXPECT_EQ(Trim(members[1].line4), "Town 2");

  // On the second run each record finds its own place and is written over with the same values.
  // Comparing the bytes also catches a player appended twice or a change of order.
  const std::string merged = world.dir.Read("MASTER.PR");
  RunLeagueUpdate(door);
  EXPECT_EQ(world.dir.Read("MASTER.PR"), merged);
}

TEST_F(RunLeagueUpdateTest, ANewerNodeFileReplacesItsPlayersScoresInPlace) {
  RunLeagueUpdate(door);
  std::string master = world.dir.Read("MASTER.PR");
  // A record is 84 bytes, so offset 84 is the first byte of the second record, AL's. The low byte
  // of the month is stored first, which turns 4 into 9; the merge of AL's new score must leave
  // that 9 alone.
  master[84] = 9;  // the month of record 2 is not the merge's to keep up
  world.dir.Write("MASTER.PR", master);
  world.dir.Write("PR-1.DAT",
                  FileOf({Score("ALPHA BBS", "al", 1200, 5), Score("ALPHA BBS", "NEW", 50)}));
  world.dir.Write("pr-3.dat", FileOf({Score("GAMMA BBS", "ANN", 700, 3, 3)}));  // last month's
  RunLeagueUpdate(door);
  EXPECT_EQ(ScreenLines()[0], "Processing PR-1.DAT");
  const auto records = Records("MASTER.PR");
  // Three players were there before and only NEW is added: "al" is matched to AL in spite of its
  // case, and the file of month 3 is passed over.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].score, 12000000);
  EXPECT_EQ(records[1].daysPlayed, 5);
  EXPECT_EQ(records[1].month, 9);
  EXPECT_EQ(records[0].score, 5000000) << "a player missing from the newer file keeps his score";
  EXPECT_EQ(Trim(records[3].playerName), "NEW");
}

TEST_F(RunLeagueUpdateTest, NodeFilesOfAnotherMonthAreNotMerged) {
  world.dir.Write("PR-1.DAT", FileOf({Score("ALPHA BBS", "ANN", 500, 3, 3)}));
  std::filesystem::remove(world.dir.Path() / "pr-3.dat");
  // An older stamp is planted because a run that merges nothing must leave the time of the last
  // real merge standing.
  world.dir.Write("TIMESTMP.DAT", "03-30-1996 10:00:00\r\n");
  RunLeagueUpdate(door);
  EXPECT_EQ(ScreenLines(), (std::vector<std::string>{"", "", "There were no Node Files to process",
                                                     "The Master Score File was Not Updated"}));
  EXPECT_FALSE(world.dir.Exists("MASTER.PR"));
  EXPECT_EQ(world.dir.Read("TIMESTMP.DAT"), "03-30-1996 10:00:00\r\n");
}

// A file is refused as a whole: the first record of each damaged file is valid, with 600 and 800
// for the two ANNs, yet neither score may reach the master. Merging up to the bad record would
// leave half a file's scores in it.
TEST_F(RunLeagueUpdateTest, ADamagedNodeFileIsReportedAndChangesNoOtherMembersScores) {
  RunLeagueUpdate(door);
  const auto before = Records("MASTER.PR");
  // Member 3's file now claims a score for a player of member 1.
  world.dir.Write("pr-3.dat",
                  FileOf({Score("GAMMA BBS", "ANN", 800), Score("ALPHA BBS", "AL", 99999)}));
  // One record of 84 bytes and three more make the 87 bytes named in the message.
  world.dir.Write("PR-1.DAT", FileOf({Score("ALPHA BBS", "ANN", 600)}) + "xyz");
  RunLeagueUpdate(door);
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{
                "PR-1.DAT is damaged and was not merged:",
                "  87 bytes are not whole records of 84 bytes.",
                "PR-3.DAT is damaged and was not merged:",
                "  record 2 holds the BBS \"ALPHA BBS\", which is not this member.", "", "",
                "There were no Node Files to process", "The Master Score File was Not Updated"}));
  EXPECT_EQ(world.dir.Read("MASTER.PR"), FileOf(before));
  // Two runs were made and the log holds just these two entries, so the good first run logs
  // nothing. Each report takes two lines on the screen but one in the log.
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "IBBS: 03:04 04-20-1996 PR-1.DAT is damaged and was not merged: 87 bytes are not "
                "whole records of 84 bytes.",
                "IBBS: 03:04 04-20-1996 PR-3.DAT is damaged and was not merged: record 2 holds the "
                "BBS \"ALPHA BBS\", which is not this member."}));
}

TEST_F(RunLeagueUpdateTest, ADamagedLeagueFileIsReportedAndNothingChanges) {
  RunLeagueUpdate(door);
  const std::string master = world.dir.Read("MASTER.PR");
  const std::string members = world.dir.Read("WHOSWHO.DAT");
  world.dir.Write("PR-1.DAT", FileOf({Score("ALPHA BBS", "ANN", 999)}));
  // A BBS name placed before the first "#" line belongs to no member, so the file cannot be read
  // with certainty. The run must stop before it touches the member list or merges the 999 waiting
  // in PR-1.DAT.
  world.dir.Write("LEAGUE.PR", "ALPHA BBS\r\n" + LeagueText({"ALPHA BBS"}));
  RunLeagueUpdate(door);
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{
                "LEAGUE.PR is damaged: the league files were not changed.",
                "  line 1 comes before the first tag line (a line beginning with \"#\")."}));
  EXPECT_EQ(world.dir.Read("MASTER.PR"), master);
  EXPECT_EQ(world.dir.Read("WHOSWHO.DAT"), members);
  EXPECT_EQ(LogLines().size(), 1u);
}

// Member records are written at the place of their number and the file is not shortened. OMEGA BBS
// takes the first place from ALPHA BBS, while the second and third records stay from the league of
// three.
TEST_F(RunLeagueUpdateTest, AShrunkLeagueLeavesTheFormerMembersRecords) {
  RunLeagueUpdate(door);
  WriteLeague({"OMEGA BBS"});
  RunLeagueUpdate(door);
  const auto members = DecodeMemberRecords(world.dir.Read("WHOSWHO.DAT"));
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(Trim(members[0].bbsName), "OMEGA BBS");
  EXPECT_EQ(Trim(members[2].bbsName), "GAMMA BBS");
}

TEST_F(RunLeagueUpdateTest, ALeagueOfMoreThanTwentyMembersMergesThemAll) {
  std::vector<std::string> names;
  for (int n = 1; n <= 27; ++n) names.push_back("BOARD " + std::to_string(n));
  WriteLeague(names);
  // That file holds a player of GAMMA BBS, but member 3 is now BOARD 3, so it would be reported as
  // damaged and spoil the expected screen. PR-1.DAT needs no removal, since the loop writes it
  // anew.
  std::filesystem::remove(world.dir.Path() / "pr-3.dat");
  // The numbers lie at both ends of the league and on each side of twenty, so a limit of twenty
  // members would lose the last two files.
  for (int n : {1, 20, 21, 27})
    world.dir.Write(NodeFileName(n),
                    FileOf({Score(names[n - 1], "PLAYER " + std::to_string(n), n)}));
  RunLeagueUpdate(door);
  EXPECT_EQ(ScreenLines(), (std::vector<std::string>{"Processing PR-1.DAT", "Processing PR-20.DAT",
                                                     "Processing PR-21.DAT", "Processing PR-27.DAT",
                                                     "", "Master Score File Updated."}));
  EXPECT_EQ(Records("MASTER.PR").size(), 4u);
  EXPECT_EQ(DecodeMemberRecords(world.dir.Read("WHOSWHO.DAT")).size(), 27u);
  door.config.bbsName = "board 27";
  FindLeagueNumber(door);
  EXPECT_EQ(door.visit.leagueNumber, 27);
}

using LeagueMonthEndTest = LeagueFixture;

TEST_F(LeagueMonthEndTest, WritesTheBestPlayerOfTheMasterFile) {
  // CY and BO both have 1500, and CY's record comes first. His more days played, 9 against 2, play
  // no part in the expectation, which rests on the order of the records.
  world.dir.Write("Master.PR",
                  FileOf({Score("ALPHA BBS", "ANN", 500, 4), Score("GAMMA BBS", "CY", 1500, 9),
                          Score("BETA BBS", "BO", 1500, 2)}));
  world.dir.Write("ibbs.chp", "OLD\r\n");
  LeagueMonthEnd(door);
  EXPECT_EQ(world.dir.Read("ibbs.chp"),
            "CY" + std::string(18, ' ') + "\r\n1,500\r\n9\r\nGAMMA BBS\r\n")
      << "a tie at the top goes to the earlier record";
  // Read from the listing: a case-blind file system finds IBBS.CHP by either spelling.
  EXPECT_EQ(DirectoryNames(world.dir.Path()).count("IBBS.CHP"), 0u)
      << "the file keeps the sysop's spelling";
}

// With no players there is nobody to name, and an empty champion would wipe out the one shown
// until now. Once the master has a single record, even a score of 5 replaces the old champion.
TEST_F(LeagueMonthEndTest, AnEmptyMasterFileLeavesLastMonthsChampion) {
  world.dir.Write("IBBS.CHP", "OLD\r\n");
  LeagueMonthEnd(door);
  EXPECT_EQ(world.dir.Read("IBBS.CHP"), "OLD\r\n");
  EXPECT_EQ(world.dir.Read("MASTER.PR"), "") << "created empty, for the month end to archive";
  world.dir.Write("MASTER.PR", FileOf({Score("ALPHA BBS", "ANN", 5)}));
  LeagueMonthEnd(door);
  EXPECT_EQ(SplitLines(world.dir.Read("IBBS.CHP"))[0], PadOrCut("ANN", 20));
}

// The door's month close of April, on May 2nd.
class ClosingAprilFixture : public LeagueFixture {
 protected:
  // The champions file is of April and the clock stands in May, which is what makes maintenance
  // close a month. MASTER.4 is already taken by last year's archive, so the close must be able to
  // replace it.
  ClosingAprilFixture() {
    world.dir.Write("PIP-RUSH.SLB", test::MarkerLibrary('#'));
    world.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord(LocalTime{1996, 4, 10, 0})));
    world.dir.Write("IBBS.CHP", "MARCH'S\r\n");
    world.dir.Write("MASTER.4", "a year ago");
    world.clock.Set(1996, 5, 2, 9 * 3600.0);
  }
  // The names in the door directory that the close takes for node files (PR*.DAT).
  std::set<std::string> NodeFilesLeft() const {
    std::set<std::string> names;
    for (const std::string& name : DirectoryNames(world.dir.Path()))
      if (name.starts_with("PR") && name.ends_with(".DAT")) names.insert(name);
    return names;
  }
};

// The league closes its month whether or not the BBS is in a league.
class MonthCloseTest : public ClosingAprilFixture, public testing::WithParamInterface<bool> {};

// Runs once with a league and its master and once with neither. In the league BO's 900 beats ANN's
// 500; outside it the champion file must keep its old first line.
TEST_P(MonthCloseTest, ArchivesTheLeaguesMasterFileAndWritesItsChampion) {
  const bool inALeague = GetParam();
  const std::string master = FileOf({Score("ALPHA BBS", "ANN", 500), Score("BETA BBS", "BO", 900)});
  if (inALeague) {
    WriteLeague();
    world.dir.Write("MASTER.PR", master);
  }
  RunMaintenance(door);
  EXPECT_FALSE(world.dir.Exists("MASTER.PR"));
  // Outside a league the master file is made empty and archived in place of a year ago's.
  EXPECT_EQ(world.dir.Read("MASTER.4"), inALeague ? master : "");
  EXPECT_EQ(SplitLines(world.dir.Read("IBBS.CHP"))[0], inALeague ? PadOrCut("BO", 20) : "MARCH'S");
}

INSTANTIATE_TEST_SUITE_P(Leagues, MonthCloseTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "InALeague" : "OutsideALeague";
                         });

// This BBS's own node file of April (Beta BBS is member 2) may hold scores not yet carried to
// the merging BBS: the close keeps it under April's name. Every other node file goes: one of
// another BBS (a merging BBS holds the members'), of member 0, of another month, a kept one
// of another month, one whose name is not exactly a node file's.
using KeptNodeFileTest = ClosingAprilFixture;

TEST_F(KeptNodeFileTest, TheCloseKeepsThisBbsNodeFileOfTheMonthUnderTheMonthsName) {
  WriteLeague();
  // The second record belongs to another BBS on purpose: the file is kept byte for byte as it was,
  // without its records being sorted out or rewritten.
  const std::string april = FileOf({Score("BETA BBS", "BO", 9500), Score("ALPHA BBS", "X", 1)});
  world.dir.Write("pr-2.dat", april);
  world.dir.Write("PR-2-3.DAT", FileOf({Score("BETA BBS", "BO", 800, 3, 3)}));
  world.dir.Write("PR-1.DAT", FileOf({Score("ALPHA BBS", "ANN", 500)}));
  world.dir.Write("PR-3-4.DAT", FileOf({Score("GAMMA BBS", "CY", 300)}));
  // This file and the next two hold the same April records as the one that is kept, so only their
  // names can be the reason they go.
  world.dir.Write("PR-0.DAT", april);
  world.dir.Write("PR-2-04.DAT", april);
  world.dir.Write("PR-2.DAT.DAT", april);
  RunMaintenance(door);
  EXPECT_EQ(NodeFilesLeft(), (std::set<std::string>{"PR-2-4.DAT"}));
  EXPECT_EQ(world.dir.Read("PR-2-4.DAT"), april);

  // A close cut short after this step does it again when it resumes.
  FinishLeagueMonthClose(door, 4, 5);
  // On this second pass there is no PR-2.DAT left to keep. The file already kept must not be swept
  // away with the other node files, or resuming a close would lose the month's last scores.
  EXPECT_EQ(NodeFilesLeft(), (std::set<std::string>{"PR-2-4.DAT"}));
  EXPECT_EQ(world.dir.Read("PR-2-4.DAT"), april);
}

TEST_F(KeptNodeFileTest, TheMonthsNodeFileReplacesOneKeptOfTheSameMonthAYearAgo) {
  WriteLeague();
  const std::string april = FileOf({Score("BETA BBS", "BO", 9500)});
  // The name carries the month but no year, so a year later it is already in use. The score of 100
  // tells the old file from the new one, which must win.
  world.dir.Write("PR-2-4.DAT", FileOf({Score("BETA BBS", "BO", 100)}));
  world.dir.Write("PR-2.DAT", april);
  RunMaintenance(door);
  EXPECT_EQ(NodeFilesLeft(), (std::set<std::string>{"PR-2-4.DAT"}));
  EXPECT_EQ(world.dir.Read("PR-2-4.DAT"), april);
}

// The close reads the node file's first record: while another node's caller writes his
// record, it waits as every file operation does, and then keeps the file.
TEST_F(KeptNodeFileTest, WaitsForAnotherNodeWritingTheNodeFile) {
  door.config.multiNode = true;
  WriteLeague();
  const std::string april = FileOf({Score("BETA BBS", "BO", 9500)});
  world.dir.Write("PR-2.DAT", april);
  auto otherNode = test::MakeSystemFileSystem(world.dir.Path());
  auto held = otherNode->Open("PR-2.DAT", OpenMode::kReadWrite, OpenKind::kExclusive, true);
  const double before = world.clock.Elapsed();
  try {
    // The step is called by itself, not through the whole maintenance, so the time measured is
    // that of its own wait.
    FinishLeagueMonthClose(door, 4, 5);
    FAIL() << "the close went ahead while another node wrote the node file";
  } catch (const DoorError& error) {
    EXPECT_EQ(error.Number(), kErrPermission);
  }
  EXPECT_NEAR(world.clock.Elapsed() - before, 25.0, 0.1) << "retried for about 25 seconds";
  held.reset();  // read once let go: on Windows the exclusive open keeps out every reader
  // The failed attempt must leave the node file where it was with its bytes unchanged; otherwise
  // the repeated call below would have nothing to keep.
  EXPECT_EQ(world.dir.Read("PR-2.DAT"), april);
  FinishLeagueMonthClose(door, 4, 5);
  EXPECT_EQ(NodeFilesLeft(), (std::set<std::string>{"PR-2-4.DAT"}));
}

// The name alone would fit this BBS's current node file, but its record is of month 3 while month
// 4 is closed. Keeping it as PR-2-4.DAT would pass March scores off as April's.
TEST_F(KeptNodeFileTest, ANodeFileOfAnotherMonthThanTheOneClosedGoes) {
  WriteLeague();
  world.dir.Write("PR-2.DAT", FileOf({Score("BETA BBS", "BO", 9500, 3, 3)}));
  RunMaintenance(door);
  EXPECT_EQ(NodeFilesLeft(), std::set<std::string>{});
}

// Where a node file goes, by the month of its records, on a BBS whose standings are of the
// clock's month: this month's into MASTER.PR, last month's into the archive its close made
// (and the league champion named anew from it), any other left out.
struct MonthCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  int year, month;  // the clock's, the 2nd of the month at 05:00
  // Stamped into the node file's record and into the one already in the archive.
  int16_t fileMonth;
  bool standings;  // a champions file of the clock's month
  const char* archive;  // made before the run; "" for none
  const char* into;     // where the node file goes; "" when it is left out
  const char* file = "PR-1.DAT";  // or the one the member's own close kept
};

const MonthCase kMonthCases[] = {
    {"ThisMonths", 1996, 5, 5, true, "MASTER.4", "MASTER.PR"},
    {"LastMonths", 1996, 5, 4, true, "MASTER.4", "MASTER.4"},
    {"LastYearsDecember", 1997, 1, 12, true, "MASTER.12", "MASTER.12"},
    {"TwoMonthsOld", 1996, 5, 3, true, "MASTER.3", ""},
    {"LastMonthsWithoutItsArchive", 1996, 5, 4, true, "", ""},
    {"LastMonthsWithoutStandings", 1996, 5, 4, false, "MASTER.4", ""},
    {"KeptOfLastMonth", 1996, 5, 4, true, "MASTER.4", "MASTER.4", "PR-1-4.DAT"},
    {"KeptOfLastYearsDecember", 1997, 1, 12, true, "MASTER.12", "MASTER.12", "pr-1-12.dat"},
    {"KeptOfTwoMonthsAgo", 1996, 5, 3, true, "MASTER.3", "", "PR-1-3.DAT"},
    {"KeptOfLastMonthWithoutItsArchive", 1996, 5, 4, true, "", "", "PR-1-4.DAT"},
};

class NodeFileMonthTest : public LeagueFixture, public testing::WithParamInterface<MonthCase> {};

TEST_P(NodeFileMonthTest, GoesIntoTheMasterFileOfItsMonth) {
  const MonthCase& c = GetParam();
  world.clock.Set(c.year, c.month, 2, 5 * 3600.0);
  if (c.standings)
    world.dir.Write("PIP-RUSH.CHP",
                    EncodeChampionRecord(NewChampionRecord(LocalTime{c.year, c.month, 2, 0})));
  // ZED's 300 is lower than ANN's 700, so once ANN is merged she must become the champion, and her
  // record must follow his in the archive.
  const std::string archived = FileOf({Score("GAMMA BBS", "ZED", 300, 5, c.fileMonth)});
  if (*c.archive) world.dir.Write(c.archive, archived);
  WriteLeague();
  const NodeScoreRecord ann = Score("ALPHA BBS", "ANN", 700, 4, c.fileMonth);
  world.dir.Write(c.file, FileOf({ann}));
  RunLeagueUpdate(door);

  // As a string it is compared by its text; two plain character pointers would be compared by
  // address.
  const std::string into = c.into;
  EXPECT_EQ(world.dir.Exists("MASTER.PR"), into == "MASTER.PR");
  if (into == "MASTER.PR") {
    EXPECT_EQ(world.dir.Read("MASTER.PR"), FileOf({ann}));
  }
  if (*c.archive) {
    EXPECT_EQ(world.dir.Read(c.archive),
              into == c.archive ? archived + FileOf({ann}) : archived);
  }
  // The champion is named anew when last month's archive has changed. A merge into this month's
  // master leaves the champion file unwritten, since that month is still being played.
  if (!into.empty() && into != "MASTER.PR") {
    EXPECT_EQ(world.dir.Read("IBBS.CHP"),
              PadOrCut("ANN", 20) + "\r\n700\r\n4\r\nALPHA BBS\r\n");
  } else {
    EXPECT_FALSE(world.dir.Exists("IBBS.CHP"));
  }
  const std::vector<std::string> screen = ScreenLines();
  const bool noneMerged =
      std::find(screen.begin(), screen.end(), "There were no Node Files to process") !=
      screen.end();
  // A file left out for its month counts as no file at all, so the message must appear in just the
  // cases with an empty target.
  EXPECT_EQ(noneMerged, into.empty());
}

INSTANTIATE_TEST_SUITE_P(Months, NodeFileMonthTest, testing::ValuesIn(kMonthCases),
                         [](const testing::TestParamInfo<MonthCase>& info) {
                           return info.param.name;
                         });

// On the merging BBS a member's April may come twice: the node file he sent before his own
// close, and the one that close kept with the last scores. The kept one is merged after it.
using KeptNodeFileMergeTest = LeagueFixture;

TEST_F(KeptNodeFileMergeTest, ComesAfterTheMembersNodeFileOfThatMonth) {
  world.clock.Set(1996, 5, 1, 5 * 3600.0);
  world.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord(LocalTime{1996, 5, 1, 0})));
  world.dir.Write("MASTER.4", FileOf({Score("BETA BBS", "BO", 9000)}));
  WriteLeague();
  // By plain name order this file would come first, because "-" sorts before ".". BO would then go
  // from 9000 to 12000 and back to 9500; merged in the right order he goes to 9500 and ends at
  // 12000.
  world.dir.Write("PR-2-4.DAT", FileOf({Score("BETA BBS", "BO", 12000)}));
  world.dir.Write("PR-2.DAT", FileOf({Score("BETA BBS", "BO", 9500)}));
  RunLeagueUpdate(door);
  EXPECT_EQ(world.dir.Read("MASTER.4"), FileOf({Score("BETA BBS", "BO", 12000)}));
  const std::vector<std::string> screen = ScreenLines();
  // Stops the test here if the screen is shorter, since the range taken below reaches two lines
  // in.
  ASSERT_GE(screen.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(screen.begin(), screen.begin() + 2),
            (std::vector<std::string>{"Processing PR-2.DAT into MASTER.4",
                                      "Processing PR-2-4.DAT into MASTER.4"}));
  EXPECT_EQ(SplitLines(world.dir.Read("IBBS.CHP"))[1], "12,000");
  // Merged into the archive, the kept file goes; the member's PR-2.DAT waits for his next.
  EXPECT_FALSE(world.dir.Exists("PR-2-4.DAT"));
  EXPECT_TRUE(world.dir.Exists("PR-2.DAT"));
}

TEST_F(KeptNodeFileMergeTest, StaysWhereThereIsNoArchiveToMergeItInto) {
  world.clock.Set(1996, 5, 1, 5 * 3600.0);
  world.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord(LocalTime{1996, 5, 1, 0})));
  WriteLeague();
  world.dir.Write("PR-2-4.DAT", FileOf({Score("BETA BBS", "BO", 12000)}));
  RunLeagueUpdate(door);
  // The kept file may be removed once its scores are in the archive. Without MASTER.4 they have
  // gone nowhere, and deleting it would lose them.
  EXPECT_TRUE(world.dir.Exists("PR-2-4.DAT"));
}

}  // namespace
}  // namespace pr
