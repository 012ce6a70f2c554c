// The harness against small shell programs, so that a failing door test points at the door.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "door_dir.h"
#include "door_process.h"
#include "other_user.h"
#include "terminal_screen.h"

namespace pr::e2e {
namespace {

// The script travels as a single argument after -c, so the shell alone interprets its quoting.
// Other options keep their defaults, and a test that needs a caller, a directory or a fake time
// sets it on the result before starting the process.
DoorOptions Shell(const std::string& script) {
  DoorOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", script};
  return options;
}

TEST(TerminalScreenTest, ReadsTextColoursAndPositions) {
  TerminalScreen screen(TerminalScreen::Encoding::kUtf8);
  screen.Feed("\x1b[2J\x1b[1;1HHello\x1b[12;30H\x1b[1;33;44mYellow\x1b[0m"
              "\x1b[24;2H\x1b[30;47mBaud\x1b[25;1H\x1b[0;7mrev\x1b[0m"
              "\x1b[3;5H\x1b[38;5;203mR\x1b[38;2;85;255;255mC\x1b[92mG\xe2\x96\x88");
  // Cells never written read as blanks, and a row comes back at its full 80 columns.
  EXPECT_EQ(screen.RowText(1).substr(0, 6), "Hello ");
  EXPECT_EQ(screen.RowText(1).size(), 80u);
  EXPECT_EQ(screen.Text(12, 30, 6), "Yellow");
  // Colours are numbered in PC order, not ANSI order: 33 is ANSI yellow, which is PC 6, and bold
  // adds 8, giving 14. Background 44 is ANSI blue, which is PC 1.
  EXPECT_EQ(screen.CellFg(12, 30), 14);
  EXPECT_EQ(screen.CellBg(12, 30), 1);
  EXPECT_EQ(screen.CellFg(1, 1), 7);
  EXPECT_EQ(screen.CellBg(1, 1), 0);
  EXPECT_EQ(screen.CellFg(24, 2), 0);
  EXPECT_EQ(screen.CellBg(24, 2), 7);
  EXPECT_EQ(screen.CellFg(25, 1), 0);  // reverse video of the defaults
  EXPECT_EQ(screen.CellBg(25, 1), 7);
  // Extended colours land on the nearest of the 16 PC colours. Entry 203 of the 256-colour palette
  // is a light red and gives 12, the RGB triple 85,255,255 is light cyan, 11, and the bright code
  // 92 is light green, 10.
  EXPECT_EQ(screen.CellFg(3, 5), 12);
  EXPECT_EQ(screen.CellFg(3, 6), 11);
  EXPECT_EQ(screen.CellFg(3, 7), 10);
  EXPECT_EQ(screen.CellChar(3, 8), U'█');
  EXPECT_EQ(screen.Find("Yellow"), std::make_pair(12, 30));
  EXPECT_EQ(screen.Find("G█"), std::make_pair(3, 7));
  EXPECT_FALSE(screen.Contains("Purple"));
  // R, C, G and the block fill columns 5 to 8, so the cursor rests on 9: the three UTF-8 bytes of
  // the block take one cell.
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorCol(), 9);
}

TEST(TerminalScreenTest, ShowsCp437BytesAsAPcWould) {
  TerminalScreen screen(TerminalScreen::Encoding::kCp437);
  // 9Bh is a CP437 letter, not the C1 control that starts a sequence.
  screen.Feed("\x1b[5;1H\x82\xdb\xc4\x9b\xfe\xe1 x");
  // The length counts cells, not bytes: eight CP437 bytes fill eight cells, though their UTF-8
  // form is 17 bytes long.
  EXPECT_EQ(screen.Text(5, 1, 8), "é█─¢■ß x");
  EXPECT_EQ(Cp437ToUtf8Text("\xb0\xdf"), "░▀");
}

TEST(DoorProcessTest, RunsInAPseudoTerminalAndTakesKeys) {
  // The read holds the script on its first screen until a line arrives, so the colour check cannot
  // race with the second printf. Exit code 3 differs from both success and a usual shell failure.
  DoorProcess p(Shell("printf '\\033[2J\\033[12;30H\\033[1;31mready'; read x; "
                      "printf '\\033[1;1Hgot:%s' \"$x\"; exit 3"));
  ASSERT_TRUE(p.WaitFor("ready"));
  EXPECT_EQ(p.Screen().CellFg(12, 30), 12);
  p.Send("abc");
  // Enter is sent as a carriage return; the terminal, still in line mode here, turns it into the
  // newline that ends the read.
  p.Send(keys::kEnter);
  ASSERT_TRUE(p.WaitFor("got:abc"));
  EXPECT_EQ(p.WaitExit(), ExitStatus::Exited(3));
  EXPECT_FALSE(p.Running());
}

TEST(DoorProcessTest, SendsKeysAsAnXtermDoes) {
  // The marker is printed after stty, so seeing it means that raw mode is on and neither echo nor
  // carriage return translation can alter the keys. The eight keys and the x make exactly 26
  // bytes; with one fewer, head would go on waiting and "end" would not appear.
  DoorProcess p(Shell("stty raw -echo; printf 'raw:'; head -c 26 | od -An -v -tx1 | "
                      "tr -d ' \\n'; printf '\\r\\nend'"));
  ASSERT_TRUE(p.WaitFor("raw:"));
  for (auto key : {keys::kF1, keys::kF2, keys::kF7, keys::kF10, keys::kAltK, keys::kUp,
                   keys::kLeft, keys::kEnter})
    p.SendRaw(key);
  p.SendRaw("x");
  ASSERT_TRUE(p.WaitFor("end"));
  // The 26 bytes at two hex digits each make 52 columns, and "raw:" takes 4 more: 56.
  EXPECT_EQ(p.Screen().Text(1, 1, 56),
            "raw:1b4f501b4f511b5b31387e1b5b32317e1b6b1b5b411b5b440d78");
  EXPECT_TRUE(p.ExitsCleanly());
}

TEST(DoorProcessTest, SendWaitsUntilTheProgramWaitsForItsKey) {
  // Like the door, the program throws away what was typed while it was busy.
  DoorProcess p(Shell("stty raw -echo; printf ready; exec bash -c 'sleep 0.3; "
                      "stty min 0; cat >/dev/null; stty min 1; read -n 1 a; read -n 1 b; "
                      "printf \"[%s%s]\" \"$a\" \"$b\"'"));
  ASSERT_TRUE(p.WaitFor("ready"));
  // The marker appears before the sleep and the cat that empties the queue. Keys written at once
  // would be swallowed there, leaving the first read waiting, so "[xy]" can only appear if Send
  // holds them back until the program is reading.
  p.Send("xy");
  EXPECT_TRUE(p.WaitFor("[xy]"));
  EXPECT_TRUE(p.ExitsCleanly());
}

// A key is a plain character, a whole UTF-8 character, ESC O with one letter, ESC [ through its
// final byte, or ESC with the letter typed with Alt. An ESC with nothing after it is a key by
// itself.
TEST(DoorProcessTest, SplitsKeysAtTheirSequences) {
  EXPECT_EQ(SplitKeys("a\x1bOP\x1b[21~\x1bk\r\xc3\xa9\x1b"),
            (std::vector<std::string>{"a", "\x1bOP", "\x1b[21~", "\x1bk", "\r", "\xc3\xa9",
                                      "\x1b"}));
}

TEST(DoorProcessTest, ReportsADeathBySignal) {
  DoorProcess p(Shell("kill -SEGV $$"));
  EXPECT_EQ(p.WaitExit(), ExitStatus::Signalled(SIGSEGV));
  // Asked after the death has been reported, this must still be false: an end by signal does not
  // count as clean.
  EXPECT_FALSE(p.ExitsCleanly(0.1));
}

TEST(DoorProcessTest, GivesUpWaitingInTimeAndShowsTheScreen) {
  DoorProcess p(Shell("printf 'something else'; sleep 30"));
  // The 30-second sleep outlasts both waits, so each one has to end by its own limit. The failed
  // result carries the screen text in its message, and an empty ExitStatus stands for a program
  // that has not ended.
  auto result = p.WaitFor("never shown", 0.3);
  ASSERT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("something else"), std::string::npos);
  EXPECT_EQ(p.WaitExit(0.1), ExitStatus{});
}

TEST(DoorProcessTest, KillsWhatIsStillRunning) {
  // The pid is kept outside the block because the process object, whose destructor is under test,
  // is gone by the time it is checked.
  pid_t pid;
  {
    DoorProcess p(Shell("sleep 30"));
    pid = p.Pid();
    EXPECT_TRUE(p.Running());
  }
  // Signal 0 only asks whether the process exists. A killed child that nobody had waited for would
  // still count as existing, so -1 shows that it was reaped as well.
  EXPECT_EQ(kill(pid, 0), -1);
}

TEST(DoorProcessTest, StartsTheClockAtTheFakeTime) {
  // One bash process takes both readings with its printf builtin. The 1.2-second sleep is longer
  // than a second, so a running clock gives a difference of at least 1, while a frozen one would
  // print "ran 0".
  DoorOptions options = Shell(
      "printf '%s\\r\\n' \"$(date '+%m-%d-%Y %H:%M')\"; "
      "exec bash -c 'a=$(printf \"%(%s)T\" -1); sleep 1.2; b=$(printf \"%(%s)T\" -1); "
      "echo \"ran $((b - a))\"'");
  options.fakeTime = "1996-04-01 14:05:00";
  DoorProcess p(options);
  ASSERT_TRUE(p.WaitFor("ran"));
  EXPECT_TRUE(p.Screen().Contains("04-01-1996 14:05"));
  EXPECT_FALSE(p.Screen().Contains("ran 0"));  // the clock runs on
  EXPECT_TRUE(p.ExitsCleanly());
}

TEST(DoorProcessTest, SetsTheTerminalTypeAndWorkingDirectory) {
  DoorDir dir;
  DoorOptions options = Shell("printf '%s %s %s' \"$TERM\" \"$(pwd)\" \"$EXTRA\"");
  options.dir = dir.Path();
  options.env = {{"EXTRA", "node7"}};
  DoorProcess p(options);
  ASSERT_TRUE(p.WaitFor("xterm-256color " + dir.Path().string() + " node7"));
  EXPECT_TRUE(p.ExitsCleanly());
}

TEST(DoorProcessTest, CallerOnStandardInputAndOutput) {
  // The caller has standard input and output, and standard error reaches the sysop's screen. Octal
  // 202 and 333 are the CP437 bytes 82h and DBh, which the caller's screen must show as é and █.
  DoorOptions options =
      Shell("printf '\\033[3;3H\\202\\333 caller'; read x; printf 'sysop:%s' \"$x\" >&2");
  options.caller = CallerKind::kPty;
  DoorProcess p(options);
  ASSERT_TRUE(p.WaitForCaller("é█ caller"));
  EXPECT_EQ(p.CallerScreen().Find("é█ caller"), std::make_pair(3, 3));
  EXPECT_FALSE(p.Screen().Contains("caller"));
  p.SendCaller("hi\n");
  ASSERT_TRUE(p.WaitFor("sysop:hi"));
  EXPECT_TRUE(p.ExitsCleanly());
}

TEST(DoorProcessTest, CallerOnADescriptorBesideTheSysop) {
  // With the caller on descriptor 3, standard input and output stay with the sysop's terminal, so
  // the two greetings must arrive on different screens.
  DoorOptions options = Shell("printf 'to caller' >&3; printf 'to sysop'; read x <&3; "
                              "printf ' read:%s' \"$x\"");
  options.caller = CallerKind::kPty;
  options.callerFd = 3;
  DoorProcess p(options);
  ASSERT_TRUE(p.WaitForCaller("to caller"));
  ASSERT_TRUE(p.WaitFor("to sysop"));
  // The shell reads the line through its standard input, a copy of descriptor 3.
  p.SendCallerRaw("yes\n");
  ASSERT_TRUE(p.WaitFor("read:yes"));
  EXPECT_TRUE(p.ExitsCleanly());
}

TEST(DoorProcessTest, HangingUpEndsTheCallersLine) {
  // The cat ends only when reading the caller's line ends or fails, so the message proves that the
  // hang-up arrived. It goes to standard error because the caller's side is closed by then.
  DoorOptions options = Shell("cat >/dev/null 2>&1; printf 'line gone' >&2; sleep 5");
  options.caller = CallerKind::kPty;
  DoorProcess p(options);
  p.HangUp();
  EXPECT_TRUE(p.WaitFor("line gone"));
}

// As a host's door runner: the caller's terminal is the program's controlling one, so
// closing it sends the program SIGHUP; standard error is kept apart.
TEST(DoorProcessTest, TheCallersTerminalAsTheControllingOne) {
  DoorOptions options = Shell("printf 'on error' >&2; read x; printf 'got:%s' \"$x\"; sleep 5");
  options.caller = CallerKind::kControllingPty;
  DoorProcess p(options);
  p.SendCaller("hi\n");
  ASSERT_TRUE(p.WaitForCaller("got:hi"));
  // Error output comes by a path separate from the caller's screen, so seeing "got:hi" does not
  // mean that it has been collected yet.
  EXPECT_TRUE(p.WaitUntil([&] { return p.ErrorOutput() == "on error"; }, "the error output"));
  EXPECT_FALSE(p.CallerScreen().Contains("on error"));
  p.HangUp();
  // The final sleep keeps the program alive for the hang-up; without it the script could end
  // normally first and hide the signal.
  EXPECT_EQ(p.WaitExit(), ExitStatus::Signalled(SIGHUP));
}

TEST(DoorProcessTest, TelnetCommandsAreTakenOffTheCallersStream) {
  // The stream opens with a three-byte option command (FF FB 01) and a subnegotiation running from
  // FF FA to FF F0, all of which must vanish. The doubled FF between the words is an escaped data
  // byte: one FFh, which CP437 shows as a no-break space, making eight cells in all.
  DoorOptions options = Shell("printf '\\377\\373\\001\\377\\372\\037\\000\\120\\377\\360"
                              "hi\\377\\377there'; sleep 5");
  options.caller = CallerKind::kTelnetSocket;
  DoorProcess p(options);
  ASSERT_TRUE(p.WaitForCaller("hi"));
  EXPECT_TRUE(p.WaitForCaller("there"));
  EXPECT_EQ(p.CallerScreen().Text(1, 1, 8), "hi\u00a0there");
}

TEST(DoorDirTest, WritesConfigurationWithCrLfAndReadsLogLines) {
  DoorDir dir;
  dir.WriteConfig({"a", "b"});
  EXPECT_EQ(dir.Read("PIP-RUSH.CFG"), "a\r\nb\r\n");
  dir.Write("node1/DOOR.SYS", "x");
  EXPECT_TRUE(dir.Exists("node1/DOOR.SYS"));
  // Only CR LF ends a log line: the bare line feed stays inside the second entry, and the final CR
  // LF adds no empty one.
  dir.Write("PIP-RUSH.LOG", "one\r\ntwo\nstill two\r\n");
  EXPECT_EQ(dir.LogLines(), (std::vector<std::string>{"one", "two\nstill two"}));
  EXPECT_TRUE(dir.ErrorLines().empty());
}

TEST(DoorDirTest, TakesTheTextPiecesOfALibraryMessage) {
  DoorDir dir;
  // Numbers in the index are four bytes, lowest byte first.
  auto int32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                       static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  };
  // The literal is split after \x1b and \x82 because the F and the a that follow would otherwise
  // be read as further hex digits.
  std::string text = "\x1b" "F\x0eWelcome to\x1bP\x05\x0a @BBS ~ @ now\r\nPlay \x82" "a\x1bJ\x03!";
  // Each index entry is 28 bytes: position, length and 20 bytes of filler. Two entries take 56, so
  // the first message starts at byte 57, counted from 1, and after its two bytes "xx" the second
  // starts at 59.
  std::string index = int32(57) + int32(2) + std::string(20, ' ') + int32(59) +
                      int32(static_cast<uint32_t>(text.size())) + std::string(20, ' ');
  dir.Write("PIP-RUSH.SLB", index + "xx" + text);
  // Control codes, the @...@ field and line breaks separate the pieces and are dropped together
  // with their parameters: one byte after ESC F and ESC J, two after ESC P. Spaces at the edges of
  // a piece go too.
  EXPECT_EQ(dir.MessageTexts(2),
            (std::vector<std::string>{"Welcome to", "now", "Play éa", "!"}));
  EXPECT_EQ(dir.MessageSample(2), "Welcome to");
  EXPECT_EQ(dir.MessageTexts(1), (std::vector<std::string>{"xx"}));
  EXPECT_TRUE(dir.MessageTexts(9).empty());
}

}  // namespace
}  // namespace pr::e2e

namespace pr::e2e {
namespace {

// The second user exists once asked for, and a child made him runs with his ids only.
TEST(OtherUserTest, AChildRunsAsTheSecondUser) {
  const auto user = SecondUser();
  if (!user) GTEST_SKIP() << "only root can make and become a second user";
  EXPECT_NE(user->uid, 0u);
  const uid_t uid = user->uid;
  // The child reports through its exit status, 0 only if the real user, the effective user and the
  // group all check out, since a test expectation failing in a forked child would not reach this
  // process.
  const pid_t child = SpawnAs(*user, [uid] {
    return getuid() == uid && geteuid() == uid && getegid() != 0 ? 0 : 1;
  });
  EXPECT_EQ(WaitForChild(child), 0);
}

}  // namespace
}  // namespace pr::e2e
