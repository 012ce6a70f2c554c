/*
 * Exercises the ways a run ends on an error and the repeating of file work that meets another
 * node's hold. FileOperation runs an operation and retries sharing conflicts in multi-node mode; a
 * DoorError that still gets out is handed to ErrorTrap. From the stage, the error and the
 * multi-node flag the trap picks either a stage message or the fatal report, which goes to the
 * screen, the console's notices, a connected caller and PIP-RUSH.ERR. Both endings throw RunEnded,
 * so the tests catch it and then look at what was left behind.
 */
#include "shell/error_trap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/errors.h"
#include "run_end_probe.h"
#include "shell_fixture.h"
#include "system_files.h"

namespace pr::test {
namespace {

class ErrorTrapTest : public ShellTest {
 protected:
  // Gives 0 when the operation ends without an error. Only a DoorError is caught, so the end of a
  // run passes through.
  int ErrorNumberOf(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const DoorError& error) {
      return error.Number();
    }
    return 0;
  }
  // A file operation that meets a sharing conflict the given number of times.
  std::function<void()> Conflicting(int conflicts, int& attempts) {
    // The counter is held by reference and must outlive the returned function. It goes up before
    // the comparison, so 20 conflicts throw on attempts 1 to 20 and attempt 21 succeeds.
    return [this, conflicts, &attempts] {
      FileOperation(door, [&] {
        if (++attempts <= conflicts) throw DoorError(kErrPermission);
      });
    };
  }
};

// A number without a text of its own, 0 included, gets the general one. The comparison is of the
// characters, not of the pointers.
TEST_F(ErrorTrapTest, NamesTheErrorsItKnows) {
  const struct {
    int number;
    const char* text;
  } cases[] = {{57, "Comm Port I/O Error"}, {64, "Bad file name specified"},
               {53, "File not found"},      {70, "Permission denied"},
               {76, "Path Not Found"},      {62, "Unexplainable Error"},
               {255, "Unexplainable Error"}, {0, "Unexplainable Error"}};
  for (const auto& c : cases) EXPECT_STREQ(ErrorText(c.number), c.text) << c.number;
}

TEST_F(ErrorTrapTest, ShowsTheStageMessageOnACleanScreenWithoutAnErrorFile) {
  const struct {
    int stage;
    int message;
  } cases[] = {{1, 10}, {2, 13}, {3, 15}, {4, 16}, {8, 17}, {10, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    FakeWorld fresh;
    // The fresh world needs a message library of its own. In this one, message n puts its mark in
    // column n of row 25, which is how the message shown is recognised below.
    fresh.dir.Write("PIP-RUSH.SLB", ShellMarkLibrary());
    Door& d = *fresh.door;
    ScreenModel& screen = fresh.console.screen_;
    // A coloured letter is left on the screen, and colour 0x1E stays current. The blank with
    // attribute 7 found there later proves that the trap cleared the screen in the normal colours
    // and not in the current one.
    screen.Set(5, 5, Cell{'x', 0x1E});
    screen.SetAttr(0x1E);
    d.run.failStage = static_cast<FailStage>(c.stage);
    EXPECT_THROW(ErrorTrap(d, DoorError(kErrFileNotFound)), RunEnded);
    EXPECT_EQ(screen.At(25, c.message).ch, kMark);
    EXPECT_EQ(screen.At(5, 5), (Cell{' ', 7}));
    EXPECT_FALSE(fresh.dir.Exists("PIP-RUSH.ERR"));
    EXPECT_FALSE(d.run.reported);
  }
}

TEST_F(ErrorTrapTest, AFailureDuringTheGameGetsTheFatalReport) {
  FakeLink& link = world.ConnectCaller();
  world.dir.Write("PIP-RUSH.ERR", "Pip-Rush ERROR 76 on 03-31-1996 at 09:00:00\r\n");
  // This is 14:05:09.4, and the error file drops the fraction. The entry written beforehand must
  // survive, as the report appends to the file.
  world.clock.SetSecond(14 * 3600 + 5 * 60 + 9.4);
  EXPECT_THROW(ErrorTrap(door, DoorError(kErrFileNotFound)), RunEnded);

  EXPECT_EQ(File("PIP-RUSH.ERR"),
            "Pip-Rush ERROR 76 on 03-31-1996 at 09:00:00\r\n"
            "Pip-Rush ERROR 53 on 04-01-1996 at 14:05:09\r\n");
  EXPECT_TRUE(ScreenHas("File not found"));
  EXPECT_TRUE(ScreenHas("Please notify SYSOP of program failure in Pip-Rush"));
  // Also for a console that has no terminal to show them on, after what failed.
  EXPECT_EQ(world.console.notices_,
            (std::vector<std::string>{"Pip-Rush: error 53", "File not found",
                                      "Please notify SYSOP of program failure in Pip-Rush"}));
  EXPECT_EQ(door.run.end, ProgramEnd::kFailed);

  // The caller got 23 empty lines, then the two lines of the report.
  const std::string sent = link.sent_;
  const size_t text = sent.find("File not found");
  ASSERT_NE(text, std::string::npos);
  int lineEnds = 0;
  // Counts the line ends before the text. When none is left, find returns npos, the largest value,
  // which is not below text and ends the loop.
  for (size_t at = sent.find("\r\n"); at < text; at = sent.find("\r\n", at + 2)) ++lineEnds;
  EXPECT_EQ(lineEnds, 23);
  EXPECT_NE(sent.find("Please notify SYSOP of program failure in Pip-Rush\r\n", text),
            std::string::npos);
}

// A failure that knows its cause keeps its number and text, and says the cause beside them.
TEST_F(ErrorTrapTest, TheReportAndTheErrorFileNameTheCauseOfAFailure) {
  // The number alone selects the text, so 61 stays an Unexplainable Error and the cause has to
  // explain it. The last case has a stage with a message of its own, but a permission error in
  // multi-node mode gets the fatal report all the same.
  const struct {
    const char* name;
    FailStage stage;
    bool multiNode;
    DoorError error;
    const char* text;
  } cases[] = {
      {"full disk", FailStage::kNone, false,
       DoorError(61, "write ./PIP-RUSH.DAT: No space left on device",
                 "the disk is full (writing PIP-RUSH.DAT)"),
       "Unexplainable Error"},
      {"directory", FailStage::kNone, false,
       DoorError(kErrDeviceIo, "open ./PIP-RUSH.DAT: Is a directory",
                 "it is a directory, not a file (opening PIP-RUSH.DAT)"),
       "Comm Port I/O Error"},
      {"held too long", FailStage::kCallerTime, true,
       DoorError(kErrPermission, "open ./PIP-RUSH.CHP: held by another node",
                 "another node holds it (opening PIP-RUSH.CHP)"),
       "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld fresh;
    Door& d = *fresh.door;
    d.run.failStage = c.stage;
    d.config.multiNode = c.multiNode;
    EXPECT_THROW(ErrorTrap(d, c.error), RunEnded);
    EXPECT_EQ(fresh.dir.Read("PIP-RUSH.ERR"),
              "Pip-Rush ERROR " + std::to_string(c.error.Number()) + " on 04-01-1996 at " +
                  "14:00:00 - " + c.error.Cause() + "\r\n");
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += fresh.console.RowText(row) + "\n";
    const size_t text = screen.find(c.text);
    ASSERT_NE(text, std::string::npos) << screen;
    EXPECT_NE(screen.find(c.error.Cause(), text), std::string::npos) << screen;
    // The first notice carries the detailed text of the exception; the lines after it are those of
    // the report in their order on the screen.
    EXPECT_EQ(fresh.console.notices_,
              (std::vector<std::string>{std::string("Pip-Rush: ") + c.error.what(), c.text,
                                        c.error.Cause(),
                                        "Please notify SYSOP of program failure in Pip-Rush"}));
  }
}

// Losing the caller in the middle of the report must not cost the record: the error file and the
// local screen are complete, and the door has gone over to local mode.
TEST_F(ErrorTrapTest, AHangUpDuringTheReportStillRecordsTheFailure) {
  FakeLink& link = world.ConnectCaller();
  link.DropCarrierAt(0);
  EXPECT_EQ(EndReasonOf([&] { ErrorTrap(door, DoorError(kErrFileNotFound)); }), 0);
  EXPECT_EQ(File("PIP-RUSH.ERR"), "Pip-Rush ERROR 53 on 04-01-1996 at 14:00:00\r\n");
  EXPECT_TRUE(ScreenHas("File not found"));
  EXPECT_TRUE(door.term.localMode);
}

// The flag run.reported guards the report. A second call still ends the run but writes nothing, so
// both the file and the screen keep error 76 and not 53.
TEST_F(ErrorTrapTest, TheReportRunsOnce) {
  EXPECT_THROW(FatalReport(door, kErrPathNotFound), RunEnded);
  EXPECT_TRUE(door.run.reported);
  EXPECT_THROW(FatalReport(door, kErrFileNotFound), RunEnded);
  EXPECT_EQ(File("PIP-RUSH.ERR"), "Pip-Rush ERROR 76 on 04-01-1996 at 14:00:00\r\n");
  const ScreenModel& screen = world.console.screen_;
  bool white = false;
  for (int row = 1; row <= 25; ++row)
    if (Row(row).rfind("Path Not Found", 0) == 0) white = screen.At(row, 1).attr == 15;
  EXPECT_TRUE(white);
  EXPECT_FALSE(ScreenHas("File not found"));
}

TEST_F(ErrorTrapTest, ARefusalIsNeverRetriedAndIsReportedWithItsReasonEvenAtTheStart) {
  // Multi-node mode is on because a plain permission error would be retried there. One attempt and
  // no time passed show that a refusal is not.
  door.config.multiNode = true;
  door.run.failStage = FailStage::kConfig;
  int attempts = 0;
  const DoorError refusal =
      DoorError::Refusal(kErrPermission, "open /door/PIP-RUSH.LOG: a link owned by another user");
  EXPECT_EQ(ErrorNumberOf([&] { FileOperation(door, [&] { ++attempts, throw refusal; }); }),
            kErrPermission);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(world.clock.Elapsed(), 0);

  EXPECT_THROW(ErrorTrap(door, refusal), RunEnded);
  EXPECT_EQ(File("PIP-RUSH.ERR"),
            "Pip-Rush ERROR 70 on 04-01-1996 at 14:00:00 - open /door/PIP-RUSH.LOG: a link owned "
            "by another user\r\n");
  EXPECT_TRUE(ScreenHas("Permission denied"));
  EXPECT_TRUE(ScreenHas("open /door/PIP-RUSH.LOG: a link owned by another user"));
  EXPECT_FALSE(Shown(13)) << "the configuration's stage message says nothing of the link";
}

// Stops without any exception to report: the stage gives the message, and the run ends as
// kStopped, where the fatal report leaves kFailed.
TEST_F(ErrorTrapTest, StageStopUsesTheMessageOfTheStage) {
  door.run.failStage = FailStage::kDropFileMissing;
  EXPECT_THROW(StageStop(door), RunEnded);
  EXPECT_TRUE(Shown(15));
  EXPECT_FALSE(Exists("PIP-RUSH.ERR"));
  EXPECT_EQ(door.run.end, ProgramEnd::kStopped);
}

// The same message 10 as at stage 1, but the run ends as kFinished because the text was asked for.
TEST_F(ErrorTrapTest, TheUsageAskedForIsNoStop) {
  EXPECT_THROW(ShowUsage(door), RunEnded);
  EXPECT_TRUE(Shown(10));
  EXPECT_EQ(door.run.end, ProgramEnd::kFinished);
}

// The message as the screen shows it, line by line, for a console with no terminal.
TEST_F(ErrorTrapTest, AStageMessageIsNoticedAsThePlainWordsOfTheScreen) {
  // The library is filled with empty entries so that index 15 is message 16, the one for
  // kDropFile.
  std::vector<LibraryMessage> messages(70, LibraryMessage{"M", ""});
  // Both position bytes are 3 and then 5, so the two parts start in columns 3 and 5 and come out
  // with 2 and 4 leading blanks. The untouched row between them is left out, and the blank after
  // file is trimmed. The literal is split before bad because b, a and d are hex digits and would
  // be drawn into the escape.
  messages[15].text = "\x1BP\x03\x03\xC9\xCD Drop file \x1BP\x05\x05"
                      "bad";
  world.dir.Write("PIP-RUSH.SLB", EncodeLibrary(messages));
  door.run.failStage = FailStage::kDropFile;
  EXPECT_THROW(ErrorTrap(door, DoorError(kErrPastEnd, "DOOR32.SYS has 5 lines")), RunEnded);
  EXPECT_EQ(world.console.notices_,
            (std::vector<std::string>{"Pip-Rush: DOOR32.SYS has 5 lines", "  ╔═ Drop file",
                                      "    bad"}));
}

TEST_F(ErrorTrapTest, AFailedLeagueRunIsLoggedAndReported) {
  door.config.keepLog = true;
  door.run.failStage = FailStage::kLeagueRun;
  // This is 05:00:30. The log keeps only hours and minutes, the error file the seconds too.
  world.clock.SetSecond(5 * 3600 + 30);
  // This error has a detail but no separate cause, so the log falls back on the detail while the
  // line in the error file ends after the time.
  EXPECT_THROW(ErrorTrap(door, DoorError(kErrPermission, "open MASTER.PR: held")), RunEnded);
  EXPECT_EQ(File("PIP-RUSH.LOG"),
            "IBBS: 05:00 04-01-1996 The league run stopped on error 70 (Permission denied): "
            "open MASTER.PR: held.\r\n");
  EXPECT_EQ(File("PIP-RUSH.ERR"), "Pip-Rush ERROR 70 on 04-01-1996 at 05:00:30\r\n");
  EXPECT_TRUE(ScreenHas("Permission denied"));
  EXPECT_FALSE(Shown(10));
  EXPECT_EQ(door.run.end, ProgramEnd::kFailed);
}

TEST_F(ErrorTrapTest, AFailedLeagueRunLogsTheCauseOfItsFailure) {
  door.config.keepLog = true;
  door.run.failStage = FailStage::kLeagueRun;
  // With a cause given, both files name it, and the detailed text with the path appears in
  // neither.
  EXPECT_THROW(ErrorTrap(door, DoorError(61, "write ./MASTER.PR: No space left on device",
                                         "the disk is full (writing MASTER.PR)")),
               RunEnded);
  EXPECT_EQ(File("PIP-RUSH.LOG"),
            "IBBS: 14:00 04-01-1996 The league run stopped on error 61 (Unexplainable Error): "
            "the disk is full (writing MASTER.PR).\r\n");
  EXPECT_EQ(File("PIP-RUSH.ERR"),
            "Pip-Rush ERROR 61 on 04-01-1996 at 14:00:00 - the disk is full (writing MASTER.PR)\r\n");
}

TEST_F(ErrorTrapTest, RetriesASharingConflictForAboutTwentyFiveSecondsInMultiNode) {
  door.config.multiNode = true;
  int attempts = 0;
  // The 100000 conflicts are never used up: the retries stop after about 25 seconds on the fake
  // clock and the last conflict comes out as error 70.
  EXPECT_EQ(ErrorNumberOf(Conflicting(100000, attempts)), kErrPermission);
  EXPECT_GT(attempts, 1000);  // tried again within milliseconds
  EXPECT_NEAR(world.clock.Elapsed(), 25, 0.05);

  // Each operation has retries of its own.
  for (int round = 0; round < 2; ++round) {
    attempts = 0;
    EXPECT_EQ(ErrorNumberOf(Conflicting(20, attempts)), 0);
    EXPECT_EQ(attempts, 21);
  }

  // Out of retries, the trap reports the conflict even during the door start.
  door.run.failStage = FailStage::kDropFile;
  EXPECT_THROW(ErrorTrap(door, DoorError(kErrPermission)), RunEnded);
  EXPECT_FALSE(Shown(16));
  EXPECT_TRUE(ScreenHas("Permission denied"));
  EXPECT_EQ(File("PIP-RUSH.ERR").rfind("Pip-Rush ERROR 70 on ", 0), 0u);
}

// Both conditions are needed for a retry: the mode must be multi-node and the error a sharing
// conflict. With either missing, the first error comes straight out after one attempt.
TEST_F(ErrorTrapTest, DoesNotRetryInSingleNodeOrOtherErrors) {
  int attempts = 0;
  EXPECT_EQ(ErrorNumberOf(Conflicting(1000, attempts)), kErrPermission);
  EXPECT_EQ(attempts, 1);
  EXPECT_DOUBLE_EQ(world.clock.Elapsed(), 0);

  door.config.multiNode = true;
  attempts = 0;
  EXPECT_EQ(ErrorNumberOf([&] {
              FileOperation(door, [&] {
                ++attempts;
                throw DoorError(kErrFileNotFound);
              });
            }),
            kErrFileNotFound);
  EXPECT_EQ(attempts, 1);

  // In single-node operation a conflict during the door start is a failure of that stage.
  door.config.multiNode = false;
  door.run.failStage = FailStage::kDropFile;
  EXPECT_THROW(ErrorTrap(door, DoorError(kErrPermission)), RunEnded);
  EXPECT_TRUE(Shown(16));
  EXPECT_FALSE(Exists("PIP-RUSH.ERR"));
}

TEST_F(ErrorTrapTest, WaitsOutAnotherNodesHold) {
  door.config.multiNode = true;
  // A second file system on the same directory plays the other node, and its exclusive hold lasts
  // as long as held does.
  auto otherNode = MakeSystemFileSystem(world.dir.Path());
  auto held = otherNode->Open("PIP-RUSH.DAT", OpenMode::kReadWrite, OpenKind::kExclusive, true);
  int attempts = 0;
  const std::string bytes = FileOperation(door, [&] {
    // The hold is let go just before the fourth open, so three attempts fail and the fourth reads
    // the still empty file. FileOperation hands the result of the successful attempt back to the
    // caller.
    if (++attempts == 4) held.reset();
    return door.os.files.Open("PIP-RUSH.DAT", OpenMode::kRead, OpenKind::kShared, true)->ReadAll();
  });
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(attempts, 4);
  EXPECT_LT(world.clock.Elapsed(), 0.02);  // three short pauses, not three seconds
}

}  // namespace
}  // namespace pr::test
