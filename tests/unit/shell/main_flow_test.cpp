/*
 * Drives the door's start, its exit and whole runs against a fake world whose clock, console,
 * files and caller link the tests control. Settings and drop files are written first and keys are
 * queued next, because the prompts take their answers from that queue once DoorStart or RunProgram
 * is running. Tests that call DoorStart directly and see it end the run pass the reason to
 * ExitDoor themselves, while RunProgram covers start, exit and terminal restore and gives back an
 * exit code. Results are read from the fake screen, the PIP-RUSH files and the fields of the
 * shared door.
 */
#include "shell/main_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/text.h"
#include "platform/errors.h"
#include "run_end_probe.h"
#include "shell_fixture.h"
#include "standings/champions.h"
#include "standings/player_file.h"

namespace pr::test {
namespace {

class MainFlowTest : public ShellTest {
 protected:
  // The settings must be on disk before a test body runs; a test that needs others writes the file
  // again before it starts the door.
  MainFlowTest() { Config(StandardConfig()); }

  void LocalDropCaller(const std::string& ansiWord) {
    world.dir.Write("DOOR.SYS", NumberedLines({{1, "COM0:"}, {10, "Eve Adams"}, {19, "30"},
                                               {20, ansiWord}},
                                              52));
  }
  // Cuts out the text between the last two line ends. For "A\r\nB\r\n" end is 4 and start is 1, so
  // substr(3, 1) gives "B". The log must hold at least two finished lines, since the search for
  // start relies on an earlier line end.
  std::string LastLogLine() const {
    const std::string log = File("PIP-RUSH.LOG");
    const size_t end = log.rfind("\r\n");
    const size_t start = log.rfind("\r\n", end - 1);
    return log.substr(start + 2, end - start - 2);
  }
  bool PromptShown() const { return Row(23).find("Press Any Key") != std::string::npos; }
};

TEST_F(MainFlowTest, TheRunClosesAnOpenLinkAndRestoresTheTerminalWhereverItEnds) {
  FakeLink& link = world.ConnectCaller();
  // The usage request is the shortest way through RunProgram, yet the link that was already open
  // must still be closed and the terminal restored exactly once.
  EXPECT_EQ(RunProgram(door, "?"), 0);
  EXPECT_TRUE(Shown(10));
  EXPECT_TRUE(link.closed_);
  EXPECT_FALSE(door.term.portOpen);
  EXPECT_EQ(world.console.restores_, 1);
}

// A logged visit with a stored record and running totals, ready for the exit.
void VisitReadyToExit(FakeWorld& world) {
  // The stored record keeps zero scores while the visit holds 700 and 900, so a score found in the
  // file afterwards proves that the exit did the update. playDay 1 makes dailyScore[1] the entry
  // to look at.
  Door& door = *world.door;
  door.config.bbsType = "Synchronet";
  door.config.bbsName = "The Dice Den";
  door.config.keepLog = true;
  door.caller.logInLine = "IN: EVE 14:00 04-01-1996 Local Color";
  PlayerRecord record;
  record.name = PadOrCut("EVE", 30);
  // The month the maintenance has begun: without it the door would start afresh.
  world.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord(world.clock.Now())));
  world.dir.Write("PIP-RUSH.DAT", EncodePlayerRecord(record));
  door.visit.record = record;
  door.visit.playerRecNo = 1;
  door.visit.playDay = 1;
  door.visit.todayScore = 700;
  door.visit.monthScore = 900;
}

// What one exit reason must lead to: whether the record is updated, whether the old screen is
// wiped, and the words that follow the time in the OUT line.
struct ExitCase {
  ExitReason reason;
  bool updates;
  bool clears;
  const char* logText;
};

TEST(ExitDoorTest, UpdatesOnlyForTheReasonsThatDo) {
  const ExitCase cases[] = {
      {kExitAlreadyPlayed, false, true, "Already Played Today"},
      {kExitQuitBeforePlaying, false, true, "Quit Before Playing"},
      {kExitNoAnsi, false, true, "None ANSI - Aborted Game"},
      {kExitRefusedTime, false, true, "Selected No, To Time Adjustment"},
      {kExitNormal, true, true, "Normal Exit"},
      {kExitTimeOut, true, true, "No-Input Time-Out"},
      {kExitCarrier, true, false, "Carrier Dropped"},
      {kExitTimeUsed, true, true, "Time Limit Exceeded"},
      {kExitMaintenanceWait, false, true, "Maintenance Busy On Another Node"},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.reason);
    // A fresh world for each reason, so that the log and the player file hold the traces of one
    // exit only.
    FakeWorld world;
    Door& door = *world.door;
    VisitReadyToExit(world);
    door.term.localMode = true;
    // A marker well away from the exit's own lines on rows 1, 3 and 5: it turns into a space if
    // the screen is cleared and survives if not. Only the dropped carrier leaves it standing.
    world.console.screen_.Set(10, 10, Cell{'x', 7});

    ExitDoor(door, c.reason);
    EXPECT_EQ(door.caller.exitReason, c.reason);
    EXPECT_EQ(world.console.screen_.At(10, 10).ch, c.clears ? ' ' : 'x');
    const std::string row1 = world.console.RowText(1);
    // rfind with position 0 can match only at the start of the row, so this asks whether the row
    // begins with the text. The two sides must agree, which also catches an update line shown for
    // a reason that does not update.
    EXPECT_EQ(row1.rfind("Updating Records & Bulletins.....", 0) == 0, c.updates) << row1;
    if (c.updates) {
      // "Updating " fills columns 1 to 9, so column 10 is the R of "Records", where the colour has
      // changed from 14 to 15.
      EXPECT_EQ(world.console.screen_.At(1, 1).attr, 14);
      EXPECT_EQ(world.console.screen_.At(1, 10).attr, 15);
    }
    EXPECT_EQ(world.console.RowText(3).rfind(
                  "Closing the Synchronet Door and Returning to The Dice Den", 0),
              0u);
    EXPECT_EQ(world.console.RowText(5).rfind("Please Wait...", 0), 0u);
    const PlayerRecord stored = DecodePlayerRecord(world.dir.Read("PIP-RUSH.DAT"));
    EXPECT_EQ(stored.dailyScore[1], c.updates ? ToCurrency(700) : 0);
    EXPECT_EQ(stored.monthlyScore, c.updates ? ToCurrency(900) : 0);
    const std::string log = world.dir.Read("PIP-RUSH.LOG");
    // The whole log is compared, so a second OUT line or a missing rule of 58 signs fails as well.
    EXPECT_EQ(log, std::string(58, '=') + "\r\nIN: EVE 14:00 04-01-1996 Local Color\r\nOUT: 14:00 " +
                       c.logText + "\r\n");
  }
}

// The force-back key has shown its line: only the log is written.
TEST_F(MainFlowTest, AForcedExitWritesTheLogAndNothingElse) {
  door.config.keepLog = true;
  door.caller.logInLine = "IN: EVE 14:00 04-01-1996 Local Color";
  // A record number is set but no player file exists, so an attempted update would show up as a
  // new PIP-RUSH.DAT.
  door.visit.playerRecNo = 1;
  world.console.screen_.Set(12, 24, Cell{'*', 7});
  ExitDoor(door, kExitForced);
  EXPECT_EQ(File("PIP-RUSH.LOG"), std::string(58, '=') +
                                      "\r\nIN: EVE 14:00 04-01-1996 Local Color\r\nOUT: 14:00 "
                                      "Forced Off By Sysop\r\n");
  EXPECT_FALSE(Exists("PIP-RUSH.DAT"));
  EXPECT_EQ(world.console.screen_.At(12, 24).ch, '*');
  EXPECT_FALSE(ScreenHas("Closing the"));
}

// A hang-up while the exit writes its lines silences the line; the update and the log are
// done once, for the reason the visit ended with.
TEST_F(MainFlowTest, AHangUpDuringTheExitFinishesItOnce) {
  VisitReadyToExit(world);
  FakeLink& link = world.ConnectCaller();
  // The carrier is gone from time 0, before the exit writes its first line. The door then turns to
  // local mode and the closing lines still reach the local screen.
  link.DropCarrierAt(0);
  ExitDoor(door, kExitNormal);
  EXPECT_TRUE(door.term.localMode);
  EXPECT_FALSE(Shown(21));
  EXPECT_EQ(Row(1).rfind("Updating Records & Bulletins.....", 0), 0u);
  EXPECT_EQ(Row(3).rfind("Closing the", 0), 0u);
  EXPECT_EQ(DecodePlayerRecord(File("PIP-RUSH.DAT")).monthlyScore, ToCurrency(900));
  const std::string log = File("PIP-RUSH.LOG");
  // The first and the last "OUT: " stand at the same place only if there is one of them or none;
  // the next check rules out none.
  EXPECT_EQ(log.find("OUT: "), log.rfind("OUT: "));
  EXPECT_NE(log.find("OUT: 14:00 Normal Exit\r\n"), std::string::npos);
}

TEST_F(MainFlowTest, LocalPlayOnAColourScreenAsksNothing) {
  door.run.commandTail = "LOCAL";
  // The space answers the press-any-key prompt. That no key is left at the end shows that the
  // prompt really took it.
  TypeKeys(" ");
  DoorStart(door);
  EXPECT_TRUE(Shown(1));
  EXPECT_FALSE(Shown(3));
  EXPECT_FALSE(Shown(9));
  EXPECT_EQ(door.term.callerDisplay, Display::kColour);
  EXPECT_EQ(door.caller.logInLine, "IN: ANN SYSOP 14:00 04-01-1996 Local Color");
  EXPECT_EQ(door.run.failStage, FailStage::kNone);
  EXPECT_EQ(door.caller.doorState, DoorState::kStarting);
  EXPECT_TRUE(door.term.keyboardFlag);
  EXPECT_NE(Row(24).find("KeyBrd"), std::string::npos);
  EXPECT_FALSE(world.console.KeysLeft());

  // The prompt is 29 characters long and sits in the middle of the 80 columns. Offset 25 in the
  // string is column 26 on the screen, which is where the colour checks below start counting.
  EXPECT_EQ(Row(23).substr(25, 29), "* Press Any Key to continue *");
  const ScreenModel& screen = world.console.screen_;
  EXPECT_EQ(screen.At(23, 26).attr, 14);  // "* "
  EXPECT_EQ(screen.At(23, 28).attr, 15);  // "Press "
  EXPECT_EQ(screen.At(23, 34).attr, 14);  // "Any Key "
  EXPECT_EQ(screen.At(23, 42).attr, 15);  // "to continue"
  EXPECT_EQ(screen.At(23, 54).attr, 14);  // " *"
}

TEST_F(MainFlowTest, AMonochromeScreenIsAskedForColour) {
  door.run.commandTail = "LOCAL";
  world.console.displayKind_ = 2;
  // The x is no answer to the colour question and is passed over; the m picks mono. An answered
  // question also takes the place of the press-any-key prompt, so no third key is needed.
  TypeKeys("xm");
  DoorStart(door);
  EXPECT_TRUE(Shown(9));
  EXPECT_EQ(door.term.callerDisplay, Display::kMono);
  EXPECT_FALSE(PromptShown());
  // The IN line is prepared before the question.
  EXPECT_EQ(door.caller.logInLine, "IN: ANN SYSOP 14:00 04-01-1996 Local Mono");
}

TEST_F(MainFlowTest, AbortAtTheColourQuestionEndsTheRun) {
  door.run.commandTail = "LOCAL";
  world.console.displayKind_ = 2;
  TypeKeys("a");
  // DoorStart ends the run here instead of returning, and no RunProgram is around it to carry out
  // the exit. The test therefore hands the same reason to ExitDoor to get the log line.
  EXPECT_EQ(EndReasonOf([&] { DoorStart(door); }), kExitNoAnsi);
  ExitDoor(door, kExitNoAnsi);
  EXPECT_EQ(LastLogLine(), "OUT: 14:00 None ANSI - Aborted Game");
}

TEST_F(MainFlowTest, ALocalCallerOfADropFileGetsTheLocalScreensColours) {
  // The drop file's word alone would not promise colour, but a local caller sits at this very
  // screen, so its display kind decides and nothing is asked.
  LocalDropCaller("NG");
  TypeKeys(" ");
  DoorStart(door);
  EXPECT_FALSE(Shown(9));
  EXPECT_EQ(door.term.callerDisplay, Display::kColour);
  EXPECT_TRUE(PromptShown());
}

TEST_F(MainFlowTest, ATimeCutBeforeMidnightIsAskedAbout) {
  std::vector<std::string> config = StandardConfig();
  config[1] = "Y";
  Config(config);
  LocalDropCaller("GR");
  // At 23:50 ten minutes are left before midnight, fewer than the 30 in the drop file, so the time
  // is cut to 10 and the caller must agree. The q is passed over and the y accepts.
  world.clock.SetSecond(23 * 3600 + 50 * 60);
  TypeKeys("qy");
  DoorStart(door);
  EXPECT_TRUE(Shown(3));
  EXPECT_FALSE(Shown(9));
  EXPECT_EQ(door.caller.adjustedMinutes, 10);
  EXPECT_FALSE(PromptShown());
  EXPECT_EQ(door.run.failStage, FailStage::kNone);

  // The same door starts a second time with the same files and clock, and now the cut is refused.
  TypeKeys("n");
  EXPECT_EQ(EndReasonOf([&] { DoorStart(door); }), kExitRefusedTime);
  ExitDoor(door, kExitRefusedTime);
  EXPECT_NE(File("PIP-RUSH.LOG").find("OUT: 23:50 Selected No, To Time Adjustment\r\n"),
            std::string::npos);
}

TEST_F(MainFlowTest, ATimeCutAndNoAnsiAskBoth) {
  std::vector<std::string> config = StandardConfig();
  config[1] = "Y";
  Config(config);
  LocalDropCaller("GR");
  world.console.displayKind_ = 2;
  world.clock.SetSecond(23 * 3600 + 50 * 60);
  // The order of the keys fixes the order of the questions: y accepts the shorter time, then c
  // picks colour.
  TypeKeys("yc");
  DoorStart(door);
  EXPECT_TRUE(Shown(3));
  EXPECT_TRUE(Shown(9));
  EXPECT_EQ(door.term.callerDisplay, Display::kColour);
  EXPECT_FALSE(PromptShown());
}

// Hands out fake lines on which the caller has already pressed a key.
class KeyedLinkOpener : public FakeLinkOpener {
 public:
  explicit KeyedLinkOpener(const FakeClock& clock) { clock_ = &clock; }
  std::unique_ptr<Link> Open(const LinkRequest&) override {
    auto link = std::make_unique<FakeLink>();
    link->clock_ = clock_;
    link->Receive(" ");
    // last_ only looks at the link, which belongs to whoever receives the returned pointer. It
    // stays good as long as that door keeps the link, so the test must not use it after the door
    // is gone.
    last_ = link.get();
    return link;
  }
};

TEST_F(MainFlowTest, ARipCallerGetsTheResetFirst) {
  world.dir.Write("DOOR.SYS", NumberedLines({{1, "COM1:"}, {2, "19200"}, {10, "Rip User"},
                                             {19, "30"}, {20, "RIP"}},
                                            52));
  // The platform holds the opener the door will use, so this test builds its own door instead of
  // using the fixture's. The prompt is answered by the space waiting on the line, not by a typed
  // key.
  KeyedLinkOpener opener(world.clock);
  Platform platform{world.clock,  *world.files, world.console, world.waiter,
                    world.random, world.env,    opener,        world.watch};
  Door remote(platform);
  DoorStart(remote);
  ASSERT_NE(opener.last_, nullptr);
  const std::string sent = opener.last_->TakeSent();
  // Position 0 means that nothing at all was sent to the caller before the reset.
  EXPECT_EQ(sent.find("!|w0000270N02|1K|#|#|#\r"), 0u);
  EXPECT_EQ(remote.caller.logInLine, "IN: RIP USER 14:00 04-01-1996 19200 Color");
  EXPECT_FALSE(remote.term.keyboardFlag);
}

TEST_F(MainFlowTest, TheSplitSwitchPartsTheOpeningScreen) {
  // An opening screen with a picture in the rows that part.
  std::vector<LibraryMessage> messages(10, LibraryMessage{"x", ""});
  // The bytes after ESC P are a row and a column: row 5 with column 1, then row 5 with column
  // 0x46, which is 70. In the zero-based row string RIGHT therefore starts at 69.
  messages[0].text = std::string("\x1BP\x05\x01") + "LEFT" + "\x1BP\x05\x46" + "RIGHT";
  world.dir.Write("PIP-RUSH.SLB", EncodeLibrary(messages));
  for (const char* tail : {"LOCAL", "LOCAL SPLIT"}) {
    door.run.commandTail = tail;
    TypeKeys(" ");
    DoorStart(door);
    const bool split = door.run.splitSwitch;
    EXPECT_EQ(Row(5).find("LEFT") == 0, !split) << tail;
    EXPECT_EQ(Row(5).find("RIGHT") == 69, !split) << tail;
    if (split) {
      // After the split the whole row must be blank, not merely free of the two words.
      EXPECT_EQ(Row(5), std::string(80, ' '));
    }
    EXPECT_TRUE(PromptShown()) << tail;
  }
}

TEST_F(MainFlowTest, TheUsageAskedForIsAFinishedRun) {
  EXPECT_EQ(RunProgram(door, "?"), 0);
  EXPECT_TRUE(Shown(10));
  EXPECT_EQ(world.console.restores_, 1);
  EXPECT_EQ(door.run.commandTail, "?");
  EXPECT_FALSE(Exists("PIP-RUSH.ERR"));
}

TEST_F(MainFlowTest, ALocalGameQuitFromTheMenu) {
  // The press-any-key prompt, then opening menu key 4 and yes to the quit question.
  TypeKeys(" 4y");
  EXPECT_EQ(RunProgram(door, "local fossil"), 0);
  EXPECT_EQ(door.run.commandTail, "LOCAL FOSSIL");
  EXPECT_TRUE(door.term.fossilInUse);
  // The fossil switch is taken over, but local play needs no line, so the opener is never asked
  // for one.
  EXPECT_TRUE(world.links.requests_.empty());
  EXPECT_EQ(door.caller.exitReason, kExitQuitBeforePlaying);
  EXPECT_EQ(LastLogLine(), "OUT: 14:00 Quit Before Playing");
  EXPECT_EQ(world.console.restores_, 1);
}

TEST_F(MainFlowTest, AShortFileFailsTheGameSettingsWithTheFatalReport) {
  std::vector<std::string> config = StandardConfig();
  // The settings file has 14 lines. With twelve the start still succeeds and takes its key at the
  // prompt; the failure comes later, when the game settings are read.
  config.resize(12);
  Config(config);
  TypeKeys(" ");
  EXPECT_EQ(RunProgram(door, "LOCAL"), 2);
  EXPECT_TRUE(ScreenHas("Unexplainable Error"));
  EXPECT_TRUE(ScreenHas("Please notify SYSOP of program failure in Pip-Rush"));
  EXPECT_EQ(File("PIP-RUSH.ERR"), "Pip-Rush ERROR 62 on 04-01-1996 at 14:00:01\r\n");
  EXPECT_FALSE(Exists("PIP-RUSH.LOG"));
}

TEST_F(MainFlowTest, AReportThatCannotWriteItsFileStillEnds) {
  std::vector<std::string> config = StandardConfig();
  config.resize(12);
  Config(config);
  // A directory under the report's name makes it impossible to open the file for writing. The
  // screen report, the exit code and the restore must not depend on that file.
  std::filesystem::create_directory(world.dir.Path() / "PIP-RUSH.ERR");
  TypeKeys(" ");
  EXPECT_EQ(RunProgram(door, "LOCAL"), 2);
  EXPECT_TRUE(door.run.reported);
  EXPECT_TRUE(ScreenHas("Unexplainable Error"));
  EXPECT_EQ(world.console.restores_, 1);
}

TEST_F(MainFlowTest, LeavingAtTheOpeningMenuKeepsTheStoredScores) {
  PlayerRecord record;
  record.name = PadOrCut("ANN SYSOP", 30);
  // The array is indexed by the day of the month, so it is filled from 1 to 31 and entry 0 stays
  // unused.
  for (int d = 1; d <= 31; ++d) record.handsAllowed[d] = 3;
  record.lastPlayed = "04-01-1996";
  record.dailyScore[1] = ToCurrency(700);
  record.monthlyScore = ToCurrency(900);
  world.dir.Write("PIP-RUSH.DAT", EncodePlayerRecord(record));
  // A game under way: without a champions file the door would start afresh.
  world.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord(world.clock.Now())));
  // The press-any-key prompt, then nothing: the time runs out at the opening menu, and the
  // exit saves the record before the game has taken the running totals.
  TypeKeys(" ");
  EXPECT_EQ(RunProgram(door, "LOCAL"), 0);
  EXPECT_EQ(door.caller.exitReason, kExitTimeUsed);
  const PlayerRecord stored = DecodePlayerRecord(File("PIP-RUSH.DAT"));
  // The visit's own totals are still zero at that point; had the exit copied them over, both
  // scores would read 0 here.
  EXPECT_EQ(stored.monthlyScore, ToCurrency(900));
  EXPECT_EQ(stored.dailyScore[1], ToCurrency(700));
}

}  // namespace
}  // namespace pr::test
