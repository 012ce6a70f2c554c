// The door start as the sysop and a caller see it: opening screen, status lines, title
// picture, opening menu, and the start without a drop file.
#include <gtest/gtest.h>

#include <memory>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"

namespace pr::e2e {
namespace {

// Drives the real door program from start to exit and judges it by the screens it draws and the
// files it leaves. Configuration and drop file go into a DoorDir first, because a DoorProcess is
// built from that directory. The tests then wait for a message's text before they send the key
// that answers it, so keys and screens stay in step. After the exit they compare the log's IN and
// OUT lines, or check that no log was written. Two parameterized suites repeat one body: over the
// start's questions, and over the kinds of line a remote caller uses.
TEST(DoorStartTest, LocalPlayShowsOpeningScreenStatusLinesTitleAndMenu) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  DoorProcess door(DoorIn(dir, {"LOCAL"}));

  ASSERT_TRUE(door.WaitFor(Sample(dir, 1)));
  ASSERT_TRUE(WaitForPressAnyKey(door));
  // The minutes appear with the first time check of the prompt's wait.
  ASSERT_TRUE(door.WaitFor(
      [](const TerminalScreen& s) { return TrimmedText(s, 24, 77, 4) == "98"; },
      "98 minutes from row 24, column 77"));
  const TerminalScreen& screen = door.Screen();
  // Find gives the row and column where the text begins, both counted from 1.
  EXPECT_EQ(screen.Find("Baud: Local"), std::make_pair(24, 2));
  EXPECT_EQ(screen.Find("Pip-Rush 2.2"), std::make_pair(24, 33));
  EXPECT_EQ(screen.Find("KeyBrd"), std::make_pair(24, 64));
  // "Time:" fills columns 72 to 76, which is why the minutes were read from column 77.
  EXPECT_EQ(screen.Find("Time:"), std::make_pair(24, 72));
  EXPECT_EQ(screen.Find("User: [ANN SYSOP *********]"), std::make_pair(25, 2));
  EXPECT_EQ(screen.Find("[F1]=TimeUp"), std::make_pair(25, 31));
  EXPECT_EQ(screen.Find("[F2]=TimeDn"), std::make_pair(25, 45));
  EXPECT_EQ(screen.Find("[F7]=Chat"), std::make_pair(25, 59));
  EXPECT_EQ(screen.Find("[F10]=BBS"), std::make_pair(25, 71));
  // Two of these cells lie outside any text: column 1 stands before "Baud", and column 80 follows
  // "[F10]=BBS", which ends at 79. So the black on light grey is checked on the bars' blanks too.
  for (auto [row, col] : {std::pair{24, 1}, {24, 40}, {25, 80}, {25, 20}}) {
    EXPECT_EQ(screen.CellFg(row, col), 0) << row << "," << col;
    EXPECT_EQ(screen.CellBg(row, col), 7) << row << "," << col;
  }
  EXPECT_EQ(screen.CellFg(23, 26), 14);  // "* " in yellow, "Press " in white
  EXPECT_EQ(screen.CellFg(23, 28), 15);

  door.Send(" ");
  auto title = TitleRows(dir, 3);
  // The wait below reads title[0] for its description, so an empty list has to end the test here.
  ASSERT_FALSE(title.empty()) << "no title picture in the door directory";
  EXPECT_TRUE(door.WaitFor(
      [&](const TerminalScreen& s) {
        // All three rows must match on the same screen. TitleRows has trimmed its texts on the
        // right, so the screen's rows are trimmed the same way before comparing.
        for (const auto& [row, text] : title)
          if (RightTrim(s.RowText(row)) != text) return false;
        return true;
      },
      "the title picture's rows " + std::to_string(title[0].first) + ": " + title[0].second));
  EXPECT_EQ(door.Screen().Find("Baud: Local"), std::make_pair(24, 2))
      << "the title picture must leave the status lines alone";

  // The prompt has been answered already. WaitForOpeningMenu would wait for it a second time, so
  // only the second half of that way is used.
  ASSERT_TRUE(WaitForMenuAfterTitle(door, dir));
  door.Send("4");
  ASSERT_TRUE(door.WaitFor(Sample(dir, 35)));
  door.Send("Y");
  ASSERT_TRUE(door.WaitFor("Closing the Synchronet Door and Returning to The Dice Den"));
  EXPECT_TRUE(door.ExitsCleanly());
  EXPECT_EQ(door.Screen().Find("Closing the Synchronet Door"), std::make_pair(3, 1));
  EXPECT_EQ(door.Screen().Find("Please Wait..."), std::make_pair(5, 1));
  auto log = dir.LogLines();
  // An ASSERT, because log[2] is read next and must exist.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "OUT: 14:05 Quit Before Playing");
  // The sign-in wrote the new player's record; quitting before play saves nothing more.
  auto players = dir.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].handsPlayed[1], 0);
  EXPECT_EQ(players[0].monthlyScore, 0);
}

TEST(DoorStartTest, MissingDropFileShowsItsStageMessageAndEnds) {
  DoorDir dir;
  std::vector<std::string> config = StandardConfig();
  config[5] = "node1/";
  dir.WriteConfig(config);
  DoorProcess door(DoorIn(dir, {}));

  EXPECT_TRUE(door.WaitFor(Sample(dir, 15)));
  EXPECT_EQ(door.WaitExit(), ExitStatus::Exited(1)) << "a start that stopped";
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
  EXPECT_FALSE(dir.Exists("PIP-RUSH.LOG"));
}

// The door start's questions and the way out each answer gives.
struct QuestionCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  bool remote;           // a remote caller on standard input/output answers, else the sysop
  bool noColor;          // the sysop's terminal shows no colours
  bool multiNode;
  int minutes;
  const char* graphics;  // DOOR.SYS line 20
  // The door's clock at the start; the hours and minutes in inLine and outLine follow from it.
  const char* fakeTime;
  int message;           // the question
  const char* answer;
  // The log's second line, log[1]; outLine is its third, log[2].
  const char* inLine;
  const char* outLine;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in its messages
// instead of the struct's bytes.
void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

// The log's Mono or Color does not follow the graphics field alone: the remote NG caller is logged
// as Mono, while a local GR caller is Mono under NO_COLOR and Color without it.
const QuestionCase kQuestions[] = {
    {"RemoteCallerWithoutAnsiAborts", true, false, false, 45, "NG", "1996-04-01 14:05:00", 9,
     "a", "IN: JOHN DOE 14:05 04-01-1996 19200 Mono", "OUT: 14:05 None ANSI - Aborted Game"},
    // A local caller is shown as the sysop's own screen shows: here without colours.
    {"MonochromeSysopAborts", false, true, false, 45, "GR", "1996-04-01 14:05:00", 9, "A",
     "IN: JOHN DOE 14:05 04-01-1996 Local Mono", "OUT: 14:05 None ANSI - Aborted Game"},
    // 595 seconds are left before midnight: the 30 minutes are cut to 10.
    {"TimeCutBeforeMidnightRefused", false, false, true, 30, "GR", "1996-04-01 23:50:00", 3,
     "n", "IN: JOHN DOE 23:50 04-01-1996 Local Color",
     "OUT: 23:50 Selected No, To Time Adjustment"},
};

class DoorStartQuestionTest : public testing::TestWithParam<QuestionCase> {};

// Both branches follow the same steps, on the caller's screen or on the sysop's: wait for the
// question, send a key that is no answer, send the answer, then read the reason from the log.
TEST_P(DoorStartQuestionTest, AnswerEndsTheRunWithItsReason) {
  const QuestionCase& c = GetParam();
  DoorDir dir;
  auto config = StandardConfig();
  // STDIO is set for the local cases too; there DOOR.SYS says that the caller is local.
  config[0] = "STDIO";
  config[1] = c.multiNode ? "Y" : "N";
  dir.WriteConfig(config);
  DoorSysCaller caller;
  caller.local = !c.remote;
  caller.minutes = c.minutes;
  caller.graphics = c.graphics;
  dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
  DoorOptions options = DoorIn(dir, {}, c.fakeTime);
  if (c.remote) options.caller = CallerKind::kPty;
  if (c.noColor) options.env = {{"NO_COLOR", "1"}};
  DoorProcess door(options);

  std::string question = Sample(dir, c.message);
  if (c.remote) {
    ASSERT_TRUE(door.WaitForCaller(question));
    // The question comes before the press-any-key prompt, so the prompt must not be on the screen
    // yet.
    EXPECT_FALSE(door.CallerScreen().Contains("Press Any Key"));
    door.SendCaller("x");  // not an answer: asked again
    door.SendCaller(c.answer);
  } else {
    ASSERT_TRUE(door.WaitFor(question));
    EXPECT_FALSE(ShowsPressAnyKey(door.Screen()));
    door.Send("x");
    door.Send(c.answer);
  }
  EXPECT_TRUE(door.ExitsCleanly());
  auto log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], c.inLine);
  EXPECT_EQ(log[2], c.outLine);
  EXPECT_FALSE(dir.Exists("PIP-RUSH.DAT")) << "the run ends before the sign-in";
}

INSTANTIATE_TEST_SUITE_P(Answers, DoorStartQuestionTest, testing::ValuesIn(kQuestions),
                         [](const auto& info) { return std::string(info.param.name); });

// A question mark as the only argument shows message 10 and ends with a clean exit. No visit takes
// place, so neither a log nor an error file may appear.
TEST(DoorStartTest, UsageForAQuestionMark) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  DoorProcess door(DoorIn(dir, {"?"}));
  EXPECT_TRUE(door.WaitFor(Sample(dir, 10)));
  for (const char* word : {"WATCH [node]", "NODE n", "DROP path"})
    EXPECT_TRUE(door.Screen().Contains(word)) << word;
  EXPECT_TRUE(door.ExitsCleanly());
  EXPECT_FALSE(dir.Exists("PIP-RUSH.LOG"));
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
}

// Outside a door directory there is no usage screen to show: the door says what it needs.
TEST(DoorStartTest, UsageOutsideADoorDirectorySaysWhatItNeeds) {
  DoorDir dir;
  dir.Remove("PIP-RUSH.SLB");
  DoorProcess door(DoorIn(dir, {"?"}));
  EXPECT_TRUE(door.WaitFor("There is no PIP-RUSH.SLB here"));
  EXPECT_TRUE(door.ExitsCleanly());
  // Searches the whole output, not just the last screen, so that a raw error text drawn over later
  // would still be found.
  EXPECT_EQ(door.Transcript().find("File not found"), std::string::npos);
  // This test writes no configuration, so a file found here would come from the run itself.
  EXPECT_FALSE(dir.Exists("PIP-RUSH.CFG"));
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
}

struct RemoteCase {
  const char* name;
  CallerKind line;
};

void PrintTo(const RemoteCase& c, std::ostream* out) { *out << c.name; }

// A remote caller whom the BBS hands over on standard input and output.
class RemoteCallerTest : public testing::TestWithParam<RemoteCase> {
 protected:
  // GoogleTest builds a new fixture for each test, so each run gets its own directory with a
  // remote caller's DOOR.SYS in it.
  RemoteCallerTest() {
    std::vector<std::string> config = StandardConfig();
    config[0] = "STDIO";
    dir.WriteConfig(config);
    DoorSysCaller caller;
    caller.local = false;
    dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
  }

  // Kept apart from the constructor so that a test can still change the directory before the door
  // starts, as the menu test does with the title pictures. The returned door belongs to the test
  // body and is gone before the fixture's directory is destroyed.
  std::unique_ptr<DoorProcess> Start() {
    DoorOptions options = DoorIn(dir, {});
    options.caller = GetParam().line;
    return std::make_unique<DoorProcess>(options);
  }

  DoorDir dir;
};

// The caller hangs up while the door waits at the prompt. That must still count as a clean exit,
// with the dropped carrier as the reason in the log.
TEST_P(RemoteCallerTest, SeesTheGameButNoStatusLinesUntilHangingUp) {
  auto door = Start();
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 1)));
  ASSERT_TRUE(door->WaitForCaller("* Press Any Key to continue *"));
  EXPECT_EQ(door->CallerScreen().Find("* Press Any Key to continue *"), std::make_pair(23, 26));
  EXPECT_EQ(door->CallerScreen().CellFg(23, 26), 14);
  EXPECT_EQ(door->CallerScreen().CellFg(23, 28), 15);
  EXPECT_FALSE(door->CallerScreen().Contains("Baud:"));
  EXPECT_FALSE(door->CallerScreen().Contains("[F10]=BBS"));

  door->HangUp();
  EXPECT_TRUE(door->ExitsCleanly());
  auto log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "IN: JOHN DOE 14:05 04-01-1996 19200 Color");
  EXPECT_EQ(log[2], "OUT: 14:05 Carrier Dropped");
}

TEST_P(RemoteCallerTest, QuitsFromTheOpeningMenuWithHisKeys) {
  // Must come before Start. With no title picture to sit through, the one blank below is enough to
  // reach the menu.
  RemoveTitlePictures(dir);
  auto door = Start();
  ASSERT_TRUE(door->WaitForCaller("* Press Any Key to continue *"));
  door->SendCaller(" ");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 25)));
  // Counts the cells whose foreground is 14, yellow; each comparison adds 0 or 1.
  int coloured = 0;
  for (int row = 1; row <= 23; ++row)
    for (int col = 1; col <= 80; ++col) coloured += door->CallerScreen().CellFg(row, col) == 14;
  EXPECT_GT(coloured, 0) << "a colour caller sees the menu in colour";
  door->SendCaller("4");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 35)));
  door->SendCaller("y");
  EXPECT_TRUE(door->WaitForCaller("Closing the Synchronet Door and Returning to The Dice Den"));
  EXPECT_TRUE(door->ExitsCleanly());
  auto log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "OUT: 14:05 Quit Before Playing");
}

TEST(MonoCallerTest, ChoosingMonoLeavesOnlyGreysOnTheCallersScreen) {
  DoorDir dir;
  auto config = StandardConfig();
  config[0] = "STDIO";
  dir.WriteConfig(config);
  RemoveTitlePictures(dir);
  DoorSysCaller caller;
  caller.local = false;
  // NG makes the door ask message 9, the same question that "a" answers with an abort in the table
  // above. Here "m" goes on without colours.
  caller.graphics = "NG";
  dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
  DoorOptions options = DoorIn(dir, {});
  options.caller = CallerKind::kPty;
  DoorProcess door(options);

  ASSERT_TRUE(door.WaitForCaller(Sample(dir, 9)));
  door.SendCaller("m");
  // No blank is sent first: after the answer the menu has to come without another key.
  ASSERT_TRUE(door.WaitForCaller(Sample(dir, 25)));
  const TerminalScreen& screen = door.CallerScreen();
  int white = 0, grey = 0;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // A blank shows no foreground, so its colour would say nothing.
      if (screen.CellChar(row, col) == U' ') continue;
      int fg = screen.CellFg(row, col), bg = screen.CellBg(row, col);
      // Allowed are 7, 8 and 15, and black only on light grey. Yellow, 14, would fail, and so
      // would black on black, which nobody could read.
      EXPECT_TRUE(fg == 7 || fg == 8 || fg == 15 || (fg == 0 && bg == 7))
          << "colour " << fg << " at " << row << "," << col;
      EXPECT_TRUE(bg == 0 || bg == 7) << "background " << bg << " at " << row << "," << col;
      white += fg == 15;
      grey += fg == 7;
    }
  }
  // An empty screen would pass the loop above without one check, so both shades must really occur.
  EXPECT_GT(white, 0);
  EXPECT_GT(grey, 0);
  door.SendCaller("4");
  ASSERT_TRUE(door.WaitForCaller(Sample(dir, 35)));
  door.SendCaller("Y");
  EXPECT_TRUE(door.ExitsCleanly());
}

// Two tests over two kinds of line make four runs.
INSTANTIATE_TEST_SUITE_P(Lines, RemoteCallerTest,
                         testing::Values(RemoteCase{"Pty", CallerKind::kPty},
                                         RemoteCase{"TelnetSocket", CallerKind::kTelnetSocket}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pr::e2e
