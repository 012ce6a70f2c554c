// The terminal console in a real pseudo-terminal: a child process is the door, the test is
// the sysop's terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/posix.h"

namespace pr {
namespace {

enum class Ending { kRestore, kExit, kSignal, kAbort, kReleased, kOutlive, kBatched, kVisit };

// The write calls this process has made, from /proc.
long OwnWriteCalls() {
  FILE* io = fopen("/proc/self/io", "r");
  if (!io) return -1;
  char name[32];
  long value = -1;
  while (fscanf(io, "%31s %ld", name, &value) == 2)
    if (std::string(name) == "syscw:") break;
  fclose(io);
  return value;
}

// Draws a screen piece by piece, as the door writes it, and exits with the number of writes
// the console made for it.
[[noreturn]] void BatchedChild(Console& console) {
  console.Screen().Write("ready");
  console.Present();
  const long before = OwnWriteCalls();
  for (int i = 0; i < 200; ++i) {
    console.Screen().Write(i % 2 ? "ab" : "cd");
    console.Refresh();
  }
  console.Present();
  _exit(static_cast<int>(std::min(OwnWriteCalls() - before, 100L)));
}

// A door whose caller is on another line: it draws and reads its keyboard until the
// terminal is gone, then exits 0; 4 when it never noticed.
[[noreturn]] void OutlivingChild(Console& console) {
  console.OutliveTerminal();
  console.Screen().Write("Hello");
  console.Refresh();
  console.Present();
  for (int i = 0; i < 100 && console.InputFd() >= 0; ++i) {
    pollfd p{console.InputFd(), POLLIN, 0};
    poll(&p, 1, 50);
    console.ReadKey();
    console.Screen().Write(".");
    console.Refresh();
    console.Present();
  }
  // A hang-up noted after the last read is acted on here, as the door's next key read does.
  console.ReadKey();
  _exit(console.InputFd() < 0 ? 0 : 4);
}

// A door whose visit has caught SIGHUP and SIGTERM, its caller on another line: exits 0 when
// its terminal went away and no end came, 5 with the terminal given back when an end came, 4
// when neither did.
[[noreturn]] void VisitChild(Console& console) {
  auto waiter = MakePollWaiter();
  waiter->CatchEndSignals();
  console.OutliveTerminal();
  console.Screen().Write("Hello");
  console.Present();
  for (int i = 0; i < 100; ++i) {
    waiter->WaitForInput(0.05, console.InputFd(), -1);
    console.ReadKey();
    if (waiter->TakeEndSignal()) {
      console.Restore();
      _exit(5);
    }
    if (console.InputFd() < 0) _exit(0);
  }
  _exit(4);
}

// The door's side: draws, reports the first key on the screen, then ends as told.
[[noreturn]] void ConsoleChild(Ending ending) {
  setenv("TERM", "xterm-256color", 1);
  unsetenv("NO_COLOR");
  auto console = MakeTerminalConsole("Pip-Rush");
  if (ending == Ending::kOutlive) OutlivingChild(*console);
  if (ending == Ending::kBatched) BatchedChild(*console);
  if (ending == Ending::kVisit) VisitChild(*console);
  if (ending == Ending::kReleased) {
    console->ReleaseTerminal();
    console->Screen().Write("hidden");
    console->Refresh();
    ssize_t ignored = write(1, "released", 8);
    (void)ignored;
    char c;
    ignored = read(0, &c, 1);  // cooked mode: the line arrives whole
    _exit(c == 'q' ? 0 : 3);
  }
  console->Screen().Write("Hello \x01\x1b");
  console->Refresh();
  console->Present();
  std::string key;
  while (key.empty()) {
    pollfd p{console->InputFd(), POLLIN, 0};
    poll(&p, 1, 5000);
    key = console->ReadKey();
  }
  console->Screen().Write(key == ExtendedKey(scan::kF10) ? "GOT F10" : "GOT OTHER");
  console->Refresh();
  console->Present();
  if (ending == Ending::kSignal) {
    for (;;) pause();
  }
  if (ending == Ending::kAbort) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::abort();  // as an uncaught exception ends the program
  }
  if (ending == Ending::kExit) std::exit(0);
  console->Restore();
  _exit(0);
}

class ConsolePtyTest : public testing::Test {
 protected:
  void Start(Ending ending) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) ConsoleChild(ending);
  }
  // Reads the terminal until the text has come (or the child is gone).
  bool WaitFor(const std::string& text) {
    char buffer[4096];
    for (int i = 0; i < 100 && output_.find(text) == std::string::npos; ++i) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return output_.find(text) != std::string::npos;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  termios Modes() {
    termios t{};
    tcgetattr(master_, &t);  // a pty master reports its slave's modes
    return t;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (master_ >= 0) close(master_);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

TEST_F(ConsolePtyTest, DrawsInTheAlternateScreenReadsKeysAndRestores) {
  Start(Ending::kRestore);
  ASSERT_TRUE(WaitFor("Hello"));
  EXPECT_NE(output_.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(output_.find("Hello \u263a\u2190"), std::string::npos);  // glyphs, never raw ESC
  EXPECT_FALSE(Modes().c_lflag & (ICANON | ECHO | ISIG));
  Type("\x1b[21~");
  ASSERT_TRUE(WaitFor("GOT F10"));
  EXPECT_TRUE(WaitFor("\x1b[?1049l"));
  EXPECT_TRUE(WIFEXITED(Wait()));
  EXPECT_TRUE(Modes().c_lflag & ICANON);
}

TEST_F(ConsolePtyTest, ExitAndSignalsGiveTheTerminalBack) {
  for (Ending ending : {Ending::kExit, Ending::kSignal, Ending::kAbort}) {
    SCOPED_TRACE(ending == Ending::kExit ? "exit" : ending == Ending::kSignal ? "signal" : "abort");
    output_.clear();
    Start(ending);
    ASSERT_TRUE(WaitFor("Hello"));
    Type("\x03");  // Ctrl-C is a key, not a signal
    ASSERT_TRUE(WaitFor("GOT OTHER"));
    if (ending == Ending::kSignal) kill(pid_, SIGTERM);
    EXPECT_TRUE(WaitFor("\x1b[?1049l"));
    const int status = Wait();
    if (ending != Ending::kExit) {
      const int expected = ending == Ending::kSignal ? SIGTERM : SIGABRT;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == expected);
    } else {
      EXPECT_TRUE(WIFEXITED(status));
    }
    EXPECT_TRUE(Modes().c_lflag & ICANON);
    close(master_);
    master_ = -1;
  }
}

TEST_F(ConsolePtyTest, AReleasedTerminalIsNeverTaken) {
  Start(Ending::kReleased);
  ASSERT_TRUE(WaitFor("released"));
  EXPECT_EQ(output_.find("\x1b"), std::string::npos);
  EXPECT_EQ(output_.find("hidden"), std::string::npos);
  EXPECT_TRUE(Modes().c_lflag & ICANON);
  Type("q\n");
  const int status = Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ConsolePtyTest, AScreenWrittenPieceByPieceIsDrawnInOneGo) {
  Start(Ending::kBatched);
  ASSERT_TRUE(WaitFor("ready"));
  const int status = Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_LE(WEXITSTATUS(status), 2) << "writes for 200 pieces";
  EXPECT_GE(WEXITSTATUS(status), 1);
}

TEST_F(ConsolePtyTest, WithACallerElsewhereTheDoorOutlivesItsTerminal) {
  Start(Ending::kOutlive);
  ASSERT_TRUE(WaitFor("Hello"));
  close(master_);  // the sysop closes his terminal window
  master_ = -1;
  const int status = Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit status") << " "
      << WEXITSTATUS(status);
}

TEST_F(ConsolePtyTest, AHangUpSignalSentByHandStillEndsTheDoor) {
  Start(Ending::kOutlive);
  ASSERT_TRUE(WaitFor("Hello"));
  kill(pid_, SIGHUP);
  EXPECT_TRUE(WaitFor("\x1b[?1049l"));
  const int status = Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP);
  EXPECT_TRUE(Modes().c_lflag & ICANON);
}

// During a visit the sysop closing his terminal window is still no end of it.
TEST_F(ConsolePtyTest, DuringAVisitTheSysopsTerminalClosingEndsNothing) {
  Start(Ending::kVisit);
  ASSERT_TRUE(WaitFor("Hello"));
  close(master_);
  master_ = -1;
  const int status = Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit status") << " "
      << WEXITSTATUS(status);
}

// During a visit SIGHUP by hand and SIGTERM end the visit, not the process, whatever handlers
// the console has put in place for its terminal.
TEST_F(ConsolePtyTest, DuringAVisitSignalsByHandEndTheVisitNotTheDoor) {
  for (const int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    output_.clear();
    Start(Ending::kVisit);
    ASSERT_TRUE(WaitFor("Hello"));
    kill(pid_, signal);
    EXPECT_TRUE(WaitFor("\x1b[?1049l"));
    const int status = Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5)
        << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "exit status") << " "
        << WEXITSTATUS(status);
    EXPECT_TRUE(Modes().c_lflag & ICANON);
    close(master_);
    master_ = -1;
  }
}

}  // namespace
}  // namespace pr
