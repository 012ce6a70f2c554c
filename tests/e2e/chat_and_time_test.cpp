// A remote caller's visit under the sysop's and the clock's control: the sysop's chat, the
// time limit, the inactivity time-out, a caller who hangs up during the game or stops
// reading, the host ending the visit with a signal, the sysop's terminal going away, and what
// the caller's line carries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "standings/player_file.h"
#include "term/screens/formatting.h"
#include "terminal_screen.h"

namespace pr::e2e {
namespace {

// The screen a stream of output leaves, up to the end of the first occurrence of the text;
// nullptr when the text never came.
std::unique_ptr<TerminalScreen> ScreenUpTo(const std::string& transcript, std::string_view text,
                                           TerminalScreen::Encoding encoding) {
  size_t at = transcript.find(text);
  if (at == std::string::npos) return nullptr;
  auto screen = std::make_unique<TerminalScreen>(encoding);
  screen->Feed(std::string_view(transcript).substr(0, at + text.size()));
  return screen;
}

// The first screen a stream of output shows, read up to each escape sequence, that holds;
// nullptr when none does. The sysop's screen is drawn in batches: a frame shows whole only
// once its batch is read.
std::unique_ptr<TerminalScreen> FirstScreenWhere(
    const std::string& transcript, TerminalScreen::Encoding encoding,
    const std::function<bool(const TerminalScreen&)>& holds) {
  auto screen = std::make_unique<TerminalScreen>(encoding);
  for (size_t at = 0; at < transcript.size();) {
    size_t next = transcript.find('\x1b', at + 1);
    if (next == std::string::npos) next = transcript.size();
    screen->Feed(std::string_view(transcript).substr(at, next - at));
    if (holds(*screen)) return screen;
    at = next;
  }
  return nullptr;
}

// Rows 6-16, columns 17-64: the cells under the chat window.
std::vector<std::string> UnderTheWindow(const TerminalScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 6; row <= 16; ++row) rows.push_back(screen.Text(row, 17, 48));
  return rows;
}

// Rows 1-23, where the sysop's screen mirrors the caller's.
bool SameGameRows(const TerminalScreen& a, const TerminalScreen& b) {
  for (int row = 1; row <= 23; ++row)
    if (a.RowText(row) != b.RowText(row)) return false;
  return true;
}

// A remote caller on a raw line of his own, inherited as descriptor 3; the door's terminal
// stays the sysop's.
class RemoteVisitTest : public testing::Test {
 protected:
  RemoteVisitTest() {
    auto config = StandardConfig();
    config[0] = "FD3";
    dir.WriteConfig(config);
    RemoveTitlePictures(dir);
  }

  void Start(int minutes, std::string fakeTime = kFirstOfApril,
             CallerKind line = CallerKind::kPty) {
    DoorSysCaller caller;
    caller.local = false;
    caller.minutes = minutes;
    dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
    DoorOptions options = DoorIn(dir, {}, std::move(fakeTime));
    options.caller = line;
    options.callerFd = line == CallerKind::kControllingPty ? 0 : 3;
    door = std::make_unique<DoorProcess>(options);
  }

  // As a host's door runner starts a door of configuration STDIO: the caller's terminal is
  // the door's controlling terminal and its standard input/output.
  void StartOnTheHostsTerminal(bool multiNode = false) {
    auto config = StandardConfig();
    config[0] = "STDIO";
    config[1] = multiNode ? "Y" : "N";
    dir.WriteConfig(config);
    Start(45, kFirstOfApril, CallerKind::kControllingPty);
  }

  void Signal(int number) { ASSERT_EQ(kill(door->DoorPid(), number), 0); }

  // A clock that runs fast needs the preloaded library: the faketime command alone takes
  // only a start time here.
  static bool FastClockAvailable() { return !FakeTimeLibrary().empty(); }

  testing::AssertionResult ToTheMenu() {
    if (auto shown = door->WaitForCaller("* Press Any Key to continue *"); !shown) return shown;
    door->SendCaller(" ");
    return door->WaitForCaller(Sample(dir, 25));
  }

  // From the menu into a fresh hand: the hand has begun and counts for the day.
  testing::AssertionResult ToTheBoard() {
    if (auto shown = ToTheMenu(); !shown) return shown;
    return FromTheMenuToTheBoard();
  }

  testing::AssertionResult FromTheMenuToTheBoard() {
    door->SendCaller("1");
    if (auto shown = door->WaitUntil([&] { return ShowsFreshBoard(door->CallerScreen()); },
                                     "a fresh board on the caller's screen");
        !shown)
      return shown;
    // The hand is counted once the board is drawn, before the door waits for his key.
    if (!door->WaitUntilReady(door->DoorCallerFd()))
      return testing::AssertionFailure() << "no wait on the board";
    return testing::AssertionSuccess();
  }

  // D, Q and N on the board: the hand ends, the caller quits the game and leaves.
  testing::AssertionResult LeaveFromTheBoard() {
    door->SendCaller("D");
    if (auto shown = door->WaitForCaller(Sample(dir, 39)); !shown) return shown;
    door->SendCaller("Q");
    if (auto shown = door->WaitForCaller(Sample(dir, 41)); !shown) return shown;
    door->SendCaller("N");
    return door->ExitsCleanly();
  }

  // The record as the exit sequence saves it once the caller had begun a hand: the day's
  // first visit writes it at once with no hand played, only the exit brings the hand in.
  void ExpectRecordWithTheHandBegun() {
    auto players = dir.Players();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(RightTrim(players[0].name), "JOHN DOE");
    EXPECT_TRUE(players[0].playedDay[1]);
    EXPECT_EQ(players[0].handsPlayed[1], 1);
    EXPECT_EQ(players[0].daysPlayed, 1);
    EXPECT_EQ(players[0].lastPlayed, "04-01-1996");
  }

  // The record and the bulletins hold the points the caller had when his visit ended.
  void ExpectPointsSaved(int points) {
    ASSERT_NO_FATAL_FAILURE(ExpectRecordWithTheHandBegun());
    const PlayerRecord player = dir.Players()[0];
    EXPECT_EQ(player.dailyScore[1], ToCurrency(points));
    EXPECT_EQ(player.monthlyScore, ToCurrency(points));
    const std::string shown = FormatThousands(std::to_string(points));
    for (const char* bulletin : {"BULL.ASC", "BULL.ANS"})
      EXPECT_NE(dir.Read(bulletin).find(shown), std::string::npos)
          << bulletin << " without " << shown << ":\n" << dir.Read(bulletin);
  }

  // The caller's terminal has the modes it was made with: the door gave it back as found.
  void ExpectTerminalAsFound() {
    termios now{}, made{};
    ASSERT_TRUE(door->CallerModes(now));
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave, &made), 0);
    close(master);
    close(slave);
    EXPECT_EQ(now.c_iflag, made.c_iflag);
    EXPECT_EQ(now.c_oflag, made.c_oflag);
    EXPECT_EQ(now.c_lflag, made.c_lflag);
    EXPECT_EQ(now.c_cflag, made.c_cflag);
  }

  // The door has the caller's terminal in raw mode: there is something to give back.
  void ExpectTerminalTaken() {
    termios now{};
    ASSERT_TRUE(door->CallerModes(now));
    EXPECT_FALSE(now.c_lflag & (ICANON | ECHO)) << "the caller's terminal is not raw";
  }

  // The log of the one visit: its OUT line's time and text.
  void ExpectOutLine(const std::string& earliest, const std::string& latest,
                     const std::string& reason) {
    auto log = dir.LogLines();
    ASSERT_EQ(log.size(), 3u) << dir.Read("PIP-RUSH.LOG");
    const std::string& out = log[2];
    ASSERT_EQ(out.size(), 11 + reason.size()) << out;
    EXPECT_EQ(out.substr(0, 5), "OUT: ") << out;
    EXPECT_EQ(out.substr(10), " " + reason) << out;
    std::string time = out.substr(5, 5);
    EXPECT_LE(earliest, time) << out;
    EXPECT_LE(time, latest) << out;
    EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR")) << dir.Read("PIP-RUSH.ERR");
  }

  DoorDir dir;
  std::unique_ptr<DoorProcess> door;
};

TEST_F(RemoteVisitTest, SysopChatsWithTheCallerAndEscRestoresBothScreens) {
  Start(45);
  ASSERT_TRUE(ToTheMenu());
  // The menu complete on both sides: the door waits for a key and the screens agree.
  ASSERT_TRUE(door->WaitUntilReady(3));
  ASSERT_TRUE(door->WaitUntil([&] { return SameGameRows(door->Screen(), door->CallerScreen()); },
                              "the same menu on both screens"));
  const std::vector<std::string> sysopBefore = UnderTheWindow(door->Screen());
  const std::vector<std::string> callerBefore = UnderTheWindow(door->CallerScreen());

  door->Send(keys::kF7);
  std::string window = Sample(dir, 22);
  auto drawn = [&](const TerminalScreen& s) {
    return s.Contains(window) && s.CellChar(6, 17) == U'╔' && s.CellChar(16, 64) == U'╝';
  };
  ASSERT_TRUE(door->WaitFor(drawn, "the chat window"));
  ASSERT_TRUE(door->WaitUntil([&] { return drawn(door->CallerScreen()); },
                              "the chat window on the caller's screen"));
  EXPECT_EQ(door->CallerScreen().Find(window), door->Screen().Find(window));

  // The sysop's text in yellow from row 7, column 20, on both screens.
  door->Send("Hi");
  ASSERT_TRUE(door->WaitUntil(
      [&] {
        return door->CallerScreen().Text(7, 20, 2) == "Hi" && door->Screen().Text(7, 20, 2) == "Hi";
      },
      "the sysop's text on both screens"));
  EXPECT_EQ(door->CallerScreen().CellFg(7, 20), 14);
  EXPECT_EQ(door->Screen().CellFg(7, 21), 14);

  // The caller's text in light cyan from row 12, column 20; Enter takes it to row 13.
  door->SendCaller("Yo\rok");
  ASSERT_TRUE(door->WaitFor([](const TerminalScreen& s) { return s.Text(13, 20, 2) == "ok"; },
                            "the caller's second line on the sysop's screen"));
  EXPECT_EQ(door->Screen().Text(12, 20, 2), "Yo");
  EXPECT_EQ(door->Screen().CellFg(12, 20), 11);
  EXPECT_EQ(door->Screen().CellFg(13, 21), 11);
  ASSERT_TRUE(door->WaitUntil([&] { return door->CallerScreen().Text(13, 20, 2) == "ok"; },
                              "the caller's own text echoed to him"));
  EXPECT_EQ(door->CallerScreen().Text(12, 20, 2), "Yo");
  EXPECT_EQ(door->CallerScreen().CellFg(12, 20), 11);
  // Neither side's text strays into the other's rows.
  EXPECT_EQ(RightTrim(door->CallerScreen().Text(7, 20, 42)), "Hi");
  EXPECT_EQ(RightTrim(door->Screen().Text(12, 20, 42)), "Yo");

  // A caller cannot end the chat; the sysop's ESC does, and the menu is back on both sides.
  door->SendCaller("\x1b");
  ASSERT_TRUE(door->WaitUntilReady(0));
  EXPECT_TRUE(door->Screen().Contains(window));
  door->Send(keys::kEscape);
  EXPECT_TRUE(door->WaitUntil([&] { return UnderTheWindow(door->Screen()) == sysopBefore; },
                              "the sysop's screen under the window restored"))
      << door->Screen().Dump();
  EXPECT_TRUE(door->WaitUntil([&] { return UnderTheWindow(door->CallerScreen()) == callerBefore; },
                              "the caller's screen under the window restored"))
      << door->CallerScreen().Dump();
  EXPECT_FALSE(door->CallerScreen().Contains(window));

  // The menu still answers the caller.
  door->SendCaller("4");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 35)));
  door->SendCaller("y");
  EXPECT_TRUE(door->ExitsCleanly());
  ExpectOutLine("14:05", "14:06", "Quit Before Playing");
}

TEST_F(RemoteVisitTest, TimeRunningOutDuringTheHandSendsTheCallerOffAndSavesHisRecord) {
  if (!FastClockAvailable()) GTEST_SKIP() << "no libfaketime to run the clock fast";
  // Three minutes on a clock sixty times as fast: three seconds.
  Start(3, "1996-04-01 14:00:00 x60");
  ASSERT_TRUE(ToTheBoard());
  EXPECT_TRUE(door->ExitsCleanly(15));
  std::string shown = Cp437ToUtf8Text(door->CallerTranscript());
  EXPECT_NE(shown.find(Sample(dir, 23)), std::string::npos) << "the time-is-up message";
  EXPECT_NE(shown.find("Updating "), std::string::npos);
  EXPECT_TRUE(ShowsTheUpdateOnce(door->Transcript()));
  // Three minutes less the five seconds a drop file's time is cut by: not up before 14:02:55.
  ExpectOutLine("14:02", "14:59", "Time Limit Exceeded");
  ExpectRecordWithTheHandBegun();
}

TEST_F(RemoteVisitTest, FiveMinutesWithoutAKeyEndTheVisitAndSaveTheRecord) {
  if (!FastClockAvailable()) GTEST_SKIP() << "no libfaketime to run the clock fast";
  // 300 seconds on a clock 120 times as fast: two and a half seconds.
  Start(45, "1996-04-01 14:00:00 x120");
  ASSERT_TRUE(ToTheBoard());
  EXPECT_TRUE(door->ExitsCleanly(15));

  // The notice stands on row 1 of a cleared screen until the exit's own lines follow.
  struct Side {
    const char* name;
    const std::string& transcript;
    TerminalScreen::Encoding encoding;
  };
  const Side sides[] = {
      {"caller", door->CallerTranscript(), TerminalScreen::Encoding::kCp437},
      {"sysop", door->Transcript(), TerminalScreen::Encoding::kUtf8},
  };
  auto noticeAlone = [](const TerminalScreen& screen) {
    for (int row = 2; row <= 23; ++row)
      if (!RightTrim(screen.RowText(row)).empty()) return false;
    return RightTrim(screen.RowText(1)) == "No input in 5 minutes!";
  };
  for (const Side& side : sides) {
    SCOPED_TRACE(side.name);
    ASSERT_TRUE(ScreenUpTo(side.transcript, " minutes! ", side.encoding)) << "no time-out notice";
    auto screen = FirstScreenWhere(side.transcript, side.encoding, noticeAlone);
    ASSERT_TRUE(screen) << "the notice never stood alone on a cleared screen";
    EXPECT_EQ(screen->CellFg(1, 1), 15);
    EXPECT_EQ(screen->CellFg(1, 13), 4);
    EXPECT_EQ(screen->CellFg(1, 15), 15);
  }
  EXPECT_TRUE(ShowsTheUpdateOnce(door->Transcript()));
  ExpectOutLine("14:05", "14:59", "No-Input Time-Out");
  ExpectRecordWithTheHandBegun();
}

TEST_F(RemoteVisitTest, HangingUpDuringTheHandSavesTheRecord) {
  Start(45);
  ASSERT_TRUE(ToTheBoard());
  door->HangUp();
  EXPECT_TRUE(door->ExitsCleanly());
  // Only the sysop's screen is left to write to, and it is not cleared first.
  EXPECT_TRUE(ShowsTheUpdateOnce(door->Transcript()));
  ExpectOutLine("14:05", "14:06", "Carrier Dropped");
  ExpectRecordWithTheHandBegun();
}

// A host that gives the caller a pseudo-terminal closes it when he hangs up, and the door,
// whose controlling terminal it is, gets SIGHUP: the visit ends as a lost carrier, with the
// hand's points saved and shown in the bulletins.
TEST_F(RemoteVisitTest, TheHostClosingTheCallersTerminalMidHandSavesThePointsSoFar) {
  StartOnTheHostsTerminal();
  ASSERT_TRUE(ToTheBoard());
  int points = 0;
  ASSERT_TRUE(CallerShutsOneThrow(*door, dir, points));
  ASSERT_TRUE(door->WaitUntilReady(0));
  door->HangUp();
  EXPECT_TRUE(door->ExitsCleanly());
  ExpectOutLine("14:05", "14:06", "Carrier Dropped");
  ExpectPointsSaved(points);
}

// A host ends a door with SIGTERM: at the opening menu that is a lost carrier too, and the
// caller's terminal, still open, gets its modes back.
TEST_F(RemoteVisitTest, TheHostsSigtermAtTheOpeningMenuEndsTheVisitAsALostCarrier) {
  StartOnTheHostsTerminal();
  ASSERT_TRUE(ToTheMenu());
  ASSERT_TRUE(door->WaitUntilReady(0));
  ExpectTerminalTaken();
  Signal(SIGTERM);
  EXPECT_TRUE(door->ExitsCleanly());
  ExpectOutLine("14:05", "14:06", "Carrier Dropped");
  ExpectTerminalAsFound();
}

// SIGHUP sent by hand while the caller's line stays open ends the hand as a hang-up does.
TEST_F(RemoteVisitTest, ASighupFromTheHostMidHandSavesThePointsAndGivesTheTerminalBack) {
  StartOnTheHostsTerminal();
  ASSERT_TRUE(ToTheBoard());
  int points = 0;
  ASSERT_TRUE(CallerShutsOneThrow(*door, dir, points));
  ASSERT_TRUE(door->WaitUntilReady(0));
  Signal(SIGHUP);
  EXPECT_TRUE(door->ExitsCleanly());
  ExpectOutLine("14:05", "14:06", "Carrier Dropped");
  ExpectPointsSaved(points);
  ExpectTerminalAsFound();
}

// Another node holds the player file, so the exit's save waits while the host keeps sending
// SIGHUP and SIGTERM: none of them kills the door or starts the exit again.
TEST_F(RemoteVisitTest, SignalsDuringTheExitNeitherKillTheDoorNorRepeatTheExit) {
  StartOnTheHostsTerminal(true);
  ASSERT_TRUE(ToTheBoard());
  int points = 0;
  ASSERT_TRUE(CallerShutsOneThrow(*door, dir, points));
  ASSERT_TRUE(door->WaitUntilReady(0));
  const int held = open((dir.Path() / "PIP-RUSH.DAT").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(HoldAsAnotherNode(held));
  Signal(SIGHUP);
  // The door waits for the file to save; the signals fall into that wait.
  for (int i = 0; i < 15 && door->Running(); ++i) {
    door->Drain(0.1);
    Signal(i % 2 ? SIGHUP : SIGTERM);
  }
  close(held);
  EXPECT_TRUE(door->ExitsCleanly(10));
  ExpectOutLine("14:05", "14:06", "Carrier Dropped");
  ExpectPointsSaved(points);
}

// A caller whose client keeps the connection but reads nothing more: once his line has
// taken no byte for a minute he is gone, his record saved and the time of the end logged.
TEST_F(RemoteVisitTest, ACallerWhoStopsReadingIsEndedWithinAMinute) {
  if (!FastClockAvailable()) GTEST_SKIP() << "no libfaketime to run the clock fast";
  // A minute on a clock sixty times as fast: a second.
  Start(45, "1996-04-01 14:00:00 x60", CallerKind::kTelnetSocket);
  ASSERT_TRUE(ToTheBoard());
  door->StopReadingCaller();
  // Each key moves the cursor on the board: far more output than the line holds.
  std::string keys;
  while (keys.size() < 6 * 1024) keys += "6464";
  door->SendCallerRaw(keys);
  EXPECT_TRUE(door->ExitsCleanly(20));
  // The hand began at 14:00 and a minute of silence from the line ends the visit.
  ExpectOutLine("14:01", "14:04", "Carrier Dropped");
  ExpectRecordWithTheHandBegun();
}

// The sysop closes his terminal window while a caller on a socket plays: the door gives the
// console up and serves the caller to the end of his visit.
TEST_F(RemoteVisitTest, ClosingTheSysopsTerminalLeavesTheCallerPlaying) {
  Start(45, kFirstOfApril, CallerKind::kTelnetSocket);
  ASSERT_TRUE(ToTheMenu());
  ASSERT_TRUE(door->WaitUntilReady(3));
  door->CloseSysopTerminal();
  ASSERT_TRUE(FromTheMenuToTheBoard());
  EXPECT_TRUE(LeaveFromTheBoard());
  EXPECT_TRUE(door->CallerScreen().Contains("Closing the Synchronet Door"));
  ExpectOutLine("14:05", "14:06", "Normal Exit");
  ExpectRecordWithTheHandBegun();
}

// A subnegotiation longer than any telnet parser holds is discarded to its end: none of it,
// nor what follows it before its end, is taken as a key.
TEST_F(RemoteVisitTest, AnOverLongSubnegotiationIsNeverTakenAsKeys) {
  Start(45, kFirstOfApril, CallerKind::kTelnetSocket);
  ASSERT_TRUE(ToTheMenu());
  ASSERT_TRUE(door->WaitUntilReady(3));
  door->SendCallerRaw("\xff\xfa\x18" + std::string(16400, 'x') + "4");
  ASSERT_TRUE(door->WaitUntilReady(3));
  door->Drain(0.2);
  EXPECT_FALSE(door->CallerScreen().Contains(Sample(dir, 35))) << "the 4 was taken as a key";
  door->SendCallerRaw("\xff\xf0");
  door->SendCaller("4");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 35)));
  door->SendCaller("y");
  EXPECT_TRUE(door->ExitsCleanly());
  ExpectOutLine("14:05", "14:06", "Quit Before Playing");
}

// The caller's terminal sends its arrow keys as escape sequences: on the board they move the
// cursor as 4, 6, 8 and 2 do, and the hand goes on.
TEST_F(RemoteVisitTest, TheCallersArrowKeysMoveTheCursorAndTheHandGoesOn) {
  Start(45, kFirstOfApril, CallerKind::kTelnetSocket);
  ASSERT_TRUE(ToTheBoard());
  door->SendCallerRaw(keys::kLeft);
  ASSERT_TRUE(door->WaitUntil(
      [&] {
        return TileColour(door->CallerScreen(), 9) == 12 &&
               TileColour(door->CallerScreen(), 1) == 15;
      },
      "the cursor from tile 1 to tile 9"));
  ASSERT_TRUE(door->WaitUntilReady(3));
  EXPECT_FALSE(door->CallerScreen().Contains(Sample(dir, 39))) << "the left arrow ended the hand";
  door->SendCallerRaw("\x1bOA");  // up, in application cursor mode
  ASSERT_TRUE(door->WaitUntil([&] { return TileColour(door->CallerScreen(), 6) == 12; },
                              "the cursor up from tile 9 to tile 6"));
  EXPECT_TRUE(LeaveFromTheBoard());
}

// Telnet clients send DEL for Backspace: in the field of the day to play it erases.
TEST_F(RemoteVisitTest, TheCallersDelErasesInTheDayField) {
  auto config = StandardConfig();
  config[0] = "FD3";
  config[11] = "1";  // one hand a day: the first is the last
  dir.WriteConfig(config);
  Start(45, "1996-04-05 14:05:00", CallerKind::kTelnetSocket);
  ASSERT_TRUE(ToTheBoard());
  door->SendCaller("D");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 50)));
  door->SendCaller("C");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 43)));
  door->SendCaller("Y");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 31)));
  door->SendCaller("Y");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 32)));
  door->SendCaller("3");
  ASSERT_TRUE(door->WaitUntil([&] { return door->CallerScreen().Text(17, 37, 2) == "3 "; },
                              "the 3 typed in the field"));
  door->SendCaller(keys::kBackspace);
  ASSERT_TRUE(door->WaitUntil([&] { return door->CallerScreen().Text(17, 37, 2) == "  "; },
                              "the 3 erased"));
  door->SendCaller("2\r");
  ASSERT_TRUE(door->WaitUntil([&] { return ShowsFreshBoard(door->CallerScreen()); },
                              "a fresh board for day 2"));
  ASSERT_TRUE(door->WaitUntilReady(3));
  auto players = dir.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_TRUE(players[0].playedDay[2]);
  EXPECT_FALSE(players[0].playedDay[3]);
}

// What the door sends for one key of the game goes out together: one write to the caller's
// line and one drawing of the sysop's screen, not a write per piece.
TEST_F(RemoteVisitTest, AMoveOnTheBoardIsAFewWritesNotOnePerPiece) {
  Start(45);
  ASSERT_TRUE(ToTheBoard());
  const long before = door->WriteCalls();
  ASSERT_GE(before, 0) << "no write count in /proc";
  door->SendCaller("6");
  ASSERT_TRUE(door->WaitUntil([&] { return TileColour(door->CallerScreen(), 2) == 12; },
                              "the cursor on tile 2 on the caller's screen"));
  ASSERT_TRUE(door->WaitUntilReady(3));
  // The caller's write and the sysop's drawing; one more drawing if the move took 20 ms.
  EXPECT_LE(door->WriteCalls() - before, 3);
}

// Another node holds the player file while the exit writes its lines, so the caller's hang-up
// falls inside the exit: the update, the save and the log line are done once, for the reason
// the visit ended with.
TEST_F(RemoteVisitTest, HangingUpDuringTheExitFinishesItOnce) {
  auto config = StandardConfig();
  config[0] = "FD3";
  config[1] = "Y";
  dir.WriteConfig(config);
  Start(45);
  ASSERT_TRUE(ToTheBoard());
  door->SendCaller("D");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 39)));
  door->SendCaller("Q");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 41)));

  const int held = open((dir.Path() / "PIP-RUSH.DAT").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(HoldAsAnotherNode(held));
  door->SendCaller("N");
  ASSERT_TRUE(door->WaitForCaller("Updating Records & Bulletins"));
  door->HangUp();
  // The door waits for the file while it is held.
  door->Drain(1.5);
  close(held);
  EXPECT_TRUE(door->ExitsCleanly(10));

  EXPECT_TRUE(ShowsTheUpdateOnce(door->Transcript()));
  ExpectOutLine("14:05", "14:06", "Normal Exit");
  ExpectRecordWithTheHandBegun();
}

// The day's last hand, then Q and N: the caller leaves with the one update block on the
// sysop's screen.
TEST_F(RemoteVisitTest, LeavingAfterTheDaysLastHandShowsTheUpdateOnce) {
  auto config = StandardConfig();
  config[0] = "FD3";
  config[11] = "1";  // one hand a day: the first is the last
  dir.WriteConfig(config);
  Start(45);
  ASSERT_TRUE(ToTheBoard());
  door->SendCaller("D");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 50)));
  door->SendCaller("Q");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 41)));
  door->SendCaller("N");
  ASSERT_TRUE(door->WaitForCaller("Closing the Synchronet Door and Returning to The Dice Den"));
  EXPECT_TRUE(door->ExitsCleanly());
  EXPECT_TRUE(ShowsTheUpdateOnce(door->Transcript()));
  EXPECT_TRUE(door->Screen().Contains("Updating Records & Bulletins....."));
  ExpectOutLine("14:05", "14:06", "Normal Exit");
  ExpectRecordWithTheHandBegun();
}

// A caller with no time left at the door start goes through it, and the game part's first
// time check sends him off.
struct NoTimeCase {
  const char* name;
  bool multiNode;
  int minutes;
  const char* fakeTime;
};

void PrintTo(const NoTimeCase& c, std::ostream* out) { *out << c.name; }

class NoTimeLeftTest : public RemoteVisitTest, public testing::WithParamInterface<NoTimeCase> {};

TEST_P(NoTimeLeftTest, TheGamesFirstTimeCheckEndsTheVisit) {
  const NoTimeCase& c = GetParam();
  auto config = StandardConfig();
  config[0] = "FD3";
  config[1] = c.multiNode ? "Y" : "N";
  dir.WriteConfig(config);
  Start(c.minutes, c.fakeTime);
  ASSERT_TRUE(door->WaitForCaller("* Press Any Key to continue *"));
  door->SendCaller(" ");
  EXPECT_TRUE(door->ExitsCleanly());
  EXPECT_NE(Cp437ToUtf8Text(door->CallerTranscript()).find(Sample(dir, 23)), std::string::npos)
      << "the time-is-up message";
  auto log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u) << dir.Read("PIP-RUSH.LOG");
  EXPECT_EQ(log[2].substr(0, 5), "OUT: ");
  EXPECT_EQ(log[2].substr(10), " Time Limit Exceeded");
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR")) << dir.Read("PIP-RUSH.ERR");
}

INSTANTIATE_TEST_SUITE_P(
    Starts, NoTimeLeftTest,
    testing::Values(NoTimeCase{"NoMinutesInTheDropFile", false, 0, kFirstOfApril},
                    // The cut to 5 seconds before midnight leaves nothing to play.
                    NoTimeCase{"MultiNodeStartThreeSecondsBeforeMidnight", true, 45,
                               "1996-04-30 23:59:57"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pr::e2e
