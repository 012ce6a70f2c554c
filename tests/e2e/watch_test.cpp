// A sysop watching a caller's node from another terminal: pip-rush WATCH attached to a door
// the test host started for a telnet caller.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "host_process.h"
#include "other_user.h"

namespace pr::e2e {
namespace {

constexpr int kCallerFd = 3;  // DOOR32.SYS's descriptor
constexpr char kSocket[] = "WATCH.1";
constexpr uid_t kNobody = 65534;

bool TelnetInstalled() { return access("/usr/bin/telnet", X_OK) == 0; }

sockaddr_un SocketAddress(const DoorDir& dir) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (dir.Path() / kSocket).string();
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A connection to the node's socket made by hand; -1 with errno when refused.
int ConnectTo(const DoorDir& dir) {
  const sockaddr_un address = SocketAddress(dir);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// What the door sends a connection first: a frame begins with 'F'; 0 for a closed
// connection, -1 when nothing came within the seconds.
int FirstByte(int fd, int seconds) {
  timeval limit{.tv_sec = seconds, .tv_usec = 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char byte = 0;
  const ssize_t n = recv(fd, &byte, 1, 0);
  return n == 1 ? static_cast<uint8_t>(byte) : n == 0 ? 0 : -1;
}

// The resident memory of the process, in kB, from /proc; -1 when it cannot be read.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Listens on WATCH.1 as another user would, before any door: counts the connections that
// reach it and the bytes they send, until told to stop (a byte on `stop`). Exits 0 when
// connections came and not one byte, 1 when none came, 2 when bytes came.
int ListenAsImpostor(const DoorDir& dir, int ready, int stop) {
  const sockaddr_un address = SocketAddress(dir);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0)
    return 10;
  if (write(ready, "R", 1) != 1) return 11;
  int connections = 0;
  size_t bytes = 0;
  for (;;) {
    pollfd wait[2] = {{listener, POLLIN, 0}, {stop, POLLIN, 0}};
    if (poll(wait, 2, 60000) <= 0) return 12;
    if (wait[1].revents != 0) break;
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0) continue;
    ++connections;
    timeval limit{.tv_sec = 1, .tv_usec = 0};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buffer[256];
    for (ssize_t n = 0; (n = recv(peer, buffer, sizeof buffer, 0)) > 0;)
      bytes += static_cast<size_t>(n);
    close(peer);
  }
  return bytes > 0 ? 2 : connections == 0 ? 1 : 0;
}

class WatchTest : public testing::Test {
 protected:
  WatchTest() { RemoveTitlePictures(dir); }

  // A telnet caller through the test host, on the board of a fresh hand.
  void CallerOnTheBoard() {
    host = std::make_unique<HostProcess>(
        dir.Path(), std::vector<std::string>{"--drop", "door32", "--user", "Wendy Watched"});
    DoorOptions options;
    options.program = "telnet";
    options.args = {"-8", "-E", "127.0.0.1", std::to_string(host->Port())};
    options.screenEncoding = TerminalScreen::Encoding::kCp437;
    caller = std::make_unique<DoorProcess>(options);
    doorPid = host->WaitForDoor(kStepSeconds);
    ASSERT_GT(doorPid, 0) << host->Output();
    ASSERT_TRUE(caller->WaitFor("* Press Any Key to continue *"));
    Key(keys::kEnter);
    ASSERT_TRUE(caller->WaitFor(Sample(dir, 25)));
    Key("1");
    ASSERT_TRUE(caller->WaitFor(
        [](const TerminalScreen& s) { return TileColour(s, 1) == 12 && TileColour(s, 9) == 15; },
        "a fresh board"));
  }

  // Types the key once the door waits for its caller.
  void Key(std::string_view key) {
    ASSERT_TRUE(caller->WaitUntil([&] { return ProcessWaitsForInputOn(doorPid, kCallerFd); },
                                  "the door waiting for its caller"));
    caller->Send(key);
  }

  // The caller moves the cursor one tile on and sees it there.
  void MoveCursor(int& cursor) {
    const int next = cursor % 9 + 1;
    ASSERT_NO_FATAL_FAILURE(Key("6"));
    ASSERT_TRUE(caller->WaitFor([=](const TerminalScreen& s) { return TileColour(s, next) == 12; },
                                "the cursor on tile " + std::to_string(next)));
    cursor = next;
  }

  std::unique_ptr<DoorProcess> Watcher(std::vector<std::string> args) {
    return std::make_unique<DoorProcess>(DoorIn(dir, std::move(args)));
  }

  // The caller hangs up; the door ends and takes its socket with it.
  void CallerLeaves() {
    caller.reset();
    EXPECT_EQ(host->WaitExit(kStepSeconds), 0) << host->Output();
    EXPECT_FALSE(dir.Exists(kSocket)) << "the socket is removed at the end of the run";
  }

  DoorDir dir;
  std::unique_ptr<HostProcess> host;
  std::unique_ptr<DoorProcess> caller;
  pid_t doorPid = -1;
};

TEST_F(WatchTest, AWatcherSeesTheCallersBoardAndStatusLinesAndChatsWithHim) {
  if (!TelnetInstalled()) GTEST_SKIP() << "inetutils-telnet is not installed";
  // A socket left by a door that crashed: nobody listens on it any more.
  {
    const sockaddr_un address = SocketAddress(dir);
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(stale);
  }
  ASSERT_NO_FATAL_FAILURE(CallerOnTheBoard());
  struct stat info {};
  ASSERT_EQ(stat((dir.Path() / kSocket).c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The list of running nodes, and Enter for the first.
  auto watcher = Watcher({"WATCH"});
  ASSERT_TRUE(watcher->WaitFor("Running nodes: 1")) << watcher->Screen().Dump();
  watcher->Send(keys::kEnter);
  auto sameBoard = [&](const TerminalScreen& s) {
    for (int row = 1; row <= 23; ++row)
      if (s.RowText(row) != caller->Screen().RowText(row)) return false;
    return TileColour(s, 1) == 12;
  };
  ASSERT_TRUE(watcher->WaitFor(sameBoard, "the caller's board")) << caller->Screen().Dump();
  // The status lines, which the caller never sees.
  EXPECT_NE(watcher->Screen().RowText(24).find("Baud: 38400 / Node 1"), std::string::npos)
      << watcher->Screen().Dump();
  EXPECT_NE(watcher->Screen().RowText(25).find("User: [WENDY WATCHED"), std::string::npos)
      << watcher->Screen().Dump();

  // Live: the caller's move shows on the watcher's screen.
  int cursor = 1;
  ASSERT_NO_FATAL_FAILURE(MoveCursor(cursor));
  ASSERT_TRUE(watcher->WaitFor([](const TerminalScreen& s) { return TileColour(s, 2) == 12; },
                               "the caller's cursor on tile 2"));

  // The watcher's F7 opens the chat on the caller's screen; his text reaches the caller.
  watcher->Send(keys::kF7);
  const std::string window = Sample(dir, 22);
  auto chat = [&](const TerminalScreen& s) {
    return s.Contains(window) && s.CellChar(6, 17) == U'╔' && s.CellChar(16, 64) == U'╝';
  };
  ASSERT_TRUE(caller->WaitFor(chat, "the chat window on the caller's screen"));
  ASSERT_TRUE(watcher->WaitFor(chat, "the chat window on the watcher's screen"));
  watcher->Send("Hi");
  ASSERT_TRUE(caller->WaitFor("Hi"));
  watcher->Send(keys::kEscape);
  ASSERT_TRUE(caller->WaitFor([&](const TerminalScreen& s) { return !s.Contains(window); },
                              "the chat closed"));

  // Ctrl-] detaches; the door plays on.
  watcher->Send("\x1d");
  EXPECT_TRUE(watcher->ExitsCleanly());
  EXPECT_NE(watcher->Transcript().find("Detached from node 1"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(MoveCursor(cursor));
  ASSERT_NO_FATAL_FAILURE(CallerLeaves());
}

// How the only sysop at a socket door's keyboard goes away: he detaches, or his watcher is
// killed outright.
enum class Leaving { kDetaches, kKilled };

class WatcherInTheChatTest : public WatchTest, public testing::WithParamInterface<Leaving> {};

// A socket door has no keyboard of its own: a chat its watcher opened ends when he leaves,
// as Esc ends it, and the caller is back in his game.
TEST_P(WatcherInTheChatTest, TheChatEndsWhenTheLastWatcherLeaves) {
  if (!TelnetInstalled()) GTEST_SKIP() << "inetutils-telnet is not installed";
  ASSERT_NO_FATAL_FAILURE(CallerOnTheBoard());
  std::vector<std::string> board;
  for (int row = 1; row <= 23; ++row) board.push_back(caller->Screen().RowText(row));
  auto watcher = Watcher({"WATCH", "1"});
  ASSERT_TRUE(watcher->WaitFor([](const TerminalScreen& s) { return TileColour(s, 1) == 12; },
                               "the caller's board"))
      << watcher->Screen().Dump();

  watcher->Send(keys::kF7);
  const std::string window = Sample(dir, 22);
  ASSERT_TRUE(caller->WaitFor(window));
  watcher->Send("Hi");
  ASSERT_TRUE(caller->WaitFor([](const TerminalScreen& s) { return s.Text(7, 20, 2) == "Hi"; },
                              "the watcher's text in the chat"));

  if (GetParam() == Leaving::kDetaches) {
    watcher->Send("\x1d");
    EXPECT_TRUE(watcher->ExitsCleanly());
  } else {
    ASSERT_EQ(kill(watcher->Pid(), SIGKILL), 0);
    EXPECT_EQ(watcher->WaitExit(), ExitStatus::Signalled(SIGKILL));
  }
  auto restored = [&](const TerminalScreen& s) {
    for (int row = 1; row <= 23; ++row)
      if (s.RowText(row) != board[static_cast<size_t>(row - 1)]) return false;
    return true;
  };
  EXPECT_TRUE(caller->WaitFor(restored, "the caller's board back, the chat gone"))
      << caller->Screen().Dump();

  // His next key acts in the game.
  int cursor = 1;
  ASSERT_NO_FATAL_FAILURE(MoveCursor(cursor));
  ASSERT_NO_FATAL_FAILURE(CallerLeaves());
}

INSTANTIATE_TEST_SUITE_P(Leavings, WatcherInTheChatTest,
                         testing::Values(Leaving::kDetaches, Leaving::kKilled),
                         [](const testing::TestParamInfo<Leaving>& info) {
                           return info.param == Leaving::kDetaches ? "Detaches" : "IsKilled";
                         });

TEST_F(WatchTest, AHungWatcherNeverHoldsTheCallerUp) {
  if (!TelnetInstalled()) GTEST_SKIP() << "inetutils-telnet is not installed";
  ASSERT_NO_FATAL_FAILURE(CallerOnTheBoard());
  // Attached, then never reads a byte: each move is a frame the door cannot hand over.
  const int hung = ConnectTo(dir);
  ASSERT_GE(hung, 0) << std::strerror(errno);
  int cursor = 1;
  for (int move = 0; move < 30; ++move) ASSERT_NO_FATAL_FAILURE(MoveCursor(cursor));

  // The door has dropped it: what it could hand over, then the end of the connection.
  char buffer[65536];
  ssize_t n = 0;
  while ((n = recv(hung, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
  }
  EXPECT_EQ(n, 0) << "the hung watcher is still attached";
  close(hung);
  ASSERT_NO_FATAL_FAILURE(CallerLeaves());
}

TEST_F(WatchTest, AnotherUsersWatcherIsRefused) {
  if (!TelnetInstalled()) GTEST_SKIP() << "inetutils-telnet is not installed";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_NO_FATAL_FAILURE(CallerOnTheBoard());

  // The owner gets frames.
  const int own = ConnectTo(dir);
  ASSERT_GE(own, 0) << std::strerror(errno);
  EXPECT_EQ(FirstByte(own, 2), 'F');
  close(own);

  // Another user: the file's mode keeps him out; with the mode opened by hand, the door
  // still refuses him by his credentials and closes the connection unanswered.
  auto asNobody = [&] {
    const pid_t child = fork();
    if (child == 0) {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(10);
      const int fd = ConnectTo(dir);
      if (fd < 0) _exit(errno == EACCES ? 1 : 11);
      _exit(FirstByte(fd, 2) == 0 ? 2 : 12);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(asNobody(), 1) << "1: refused by the socket's mode";
  ASSERT_EQ(chmod((dir.Path() / kSocket).c_str(), 0666), 0);
  EXPECT_EQ(asNobody(), 2) << "2: connected, then closed by the door unanswered";

  // The door is as it was: its caller plays on.
  int cursor = 1;
  ASSERT_NO_FATAL_FAILURE(MoveCursor(cursor));
  ASSERT_NO_FATAL_FAILURE(CallerLeaves());
}

TEST_F(WatchTest, ASocketOfAnotherUserUnderTheNodesNameIsNeverTrusted) {
  if (!TelnetInstalled()) GTEST_SKIP() << "inetutils-telnet is not installed";
  const std::optional<OtherUser> user = SecondUser();
  if (!user) GTEST_SKIP() << "needs root to act as another user";
  // A door directory every local user may write to; another user listens on node 1's name
  // before the door starts.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  int ready[2], stop[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(stop), 0);
  const pid_t impostor = SpawnAs(*user, [&] { return ListenAsImpostor(dir, ready[1], stop[0]); });
  close(ready[1]);
  close(stop[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the impostor did not listen";
  close(ready[0]);

  // The door listens under its own number instead, and its log says why.
  ASSERT_NO_FATAL_FAILURE(CallerOnTheBoard());
  const std::string own = "WATCH." + std::to_string(doorPid);
  EXPECT_TRUE(dir.Exists(own));
  bool logged = false;
  for (const std::string& line : dir.LogLines())
    logged = logged || (line.rfind("WATCH: ", 0) == 0 &&
                        line.find("WATCH.1 is taken (held by user " + user->name + ")") !=
                            std::string::npos &&
                        line.find("listens as " + own) != std::string::npos);
  EXPECT_TRUE(logged) << CrLfText(dir.LogLines());

  // The sysop's watcher refuses the impostor's socket, keys typed ahead and all.
  auto watcher = Watcher({"WATCH", "1"});
  watcher->SendRaw("secret\r");
  EXPECT_TRUE(watcher->WaitFor("Node 1: held by user " + user->name + ", not a door of yours."))
      << watcher->Screen().Dump();
  EXPECT_TRUE(watcher->ExitsCleanly());
  // The list names it and offers the door.
  auto lister = Watcher({"WATCH"});
  EXPECT_TRUE(lister->WaitFor("Node 1: held by user " + user->name + ", not a door of yours."))
      << lister->Screen().Dump();
  EXPECT_TRUE(lister->WaitFor("Running nodes: " + std::to_string(doorPid)));
  EXPECT_TRUE(lister->WaitFor("(Enter for " + std::to_string(doorPid) + ", Esc to leave)"));
  lister->Send(keys::kEscape);
  EXPECT_TRUE(lister->ExitsCleanly());

  ASSERT_EQ(write(stop[1], "S", 1), 1);
  close(stop[1]);
  EXPECT_EQ(WaitForChild(impostor), 0)
      << "0: reached, and not a byte sent to it (1: never reached, 2: sent bytes)";
  dir.Remove(kSocket);  // the impostor's
  caller.reset();
  EXPECT_EQ(host->WaitExit(kStepSeconds), 0) << host->Output();
  EXPECT_FALSE(dir.Exists(own));
}

TEST_F(WatchTest, AnotherUserIsToldPermissionDenied) {
  if (!TelnetInstalled()) GTEST_SKIP() << "inetutils-telnet is not installed";
  const std::optional<OtherUser> user = SecondUser();
  if (!user) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(CallerOnTheBoard());
  auto watchAs = [&](std::vector<std::string> args) {
    DoorOptions options = DoorIn(dir, {}, "");
    options.program = "setpriv";
    options.args = {"--reuid=" + std::to_string(user->uid), "--regid=" + std::to_string(user->gid),
                    "--clear-groups", DoorBinary()};
    options.args.insert(options.args.end(), args.begin(), args.end());
    return std::make_unique<DoorProcess>(options);
  };
  const std::string denied = "permission denied (its socket is user root's)";
  auto named = watchAs({"WATCH", "1"});
  EXPECT_TRUE(named->WaitFor("Node 1: " + denied + ".")) << named->Screen().Dump();
  EXPECT_TRUE(named->ExitsCleanly());
  auto listed = watchAs({"WATCH"});
  // The line runs on into the next row: its start and the node's mark.
  EXPECT_TRUE(listed->WaitFor("No node of yours is running (node 1: permission denied"))
      << listed->Screen().Dump();
  EXPECT_TRUE(listed->ExitsCleanly());
  ASSERT_NO_FATAL_FAILURE(CallerLeaves());
}

TEST_F(WatchTest, AWatcherWhoFloodsKeysNeitherSwellsTheDoorNorHoldsTheCallerUp) {
  if (!TelnetInstalled()) GTEST_SKIP() << "inetutils-telnet is not installed";
  // A sanitized door keeps what it frees in quarantine, resident: without it the door's
  // memory is what it holds. (Other builds ignore the variable.)
  const char* const sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string saved = sanitizer ? sanitizer : "";
  setenv("ASAN_OPTIONS",
         (saved + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
  CallerOnTheBoard();
  sanitizer ? setenv("ASAN_OPTIONS", saved.c_str(), 1) : unsetenv("ASAN_OPTIONS");
  if (HasFatalFailure()) return;
  const long before = ResidentKb(doorPid);
  ASSERT_GT(before, 0);
  // Keys the board ignores, written as fast as the door's socket takes them; the frames read
  // and thrown away, so that the watcher is never one that stopped reading.
  const int flood = ConnectTo(dir);
  ASSERT_GE(flood, 0) << std::strerror(errno);
  ASSERT_EQ(fcntl(flood, F_SETFL, O_NONBLOCK), 0);
  std::atomic<bool> stop{false};
  std::atomic<size_t> sent{0};
  std::thread flooder([&] {
    const std::string keys(4096, 'z');
    char sink[65536];
    while (!stop) {
      const ssize_t n = send(flood, keys.data(), keys.size(), MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // dropped
      while (recv(flood, sink, sizeof sink, 0) > 0) {
      }
      if (n < 0) {
        pollfd room{flood, POLLOUT, 0};
        poll(&room, 1, 10);
      }
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));

  // Amid the flood the caller's key is taken.
  caller->Send("6");
  EXPECT_TRUE(caller->WaitFor([](const TerminalScreen& s) { return TileColour(s, 2) == 12; },
                              "the caller's cursor on tile 2", 30));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long during = ResidentKb(doorPid);
  stop = true;
  flooder.join();
  close(flood);
  EXPECT_GT(sent.load(), size_t{1} << 20) << "the flood never got going";
  // The door's own memory (a few MB) grows by a bounded queue at most, however many keys come.
  EXPECT_LT(during, before + 4 * 1024) << "kB resident before the flood: " << before;
  ASSERT_NO_FATAL_FAILURE(CallerLeaves());
}

TEST(WatchLocalTest, ALocalDoorDrawsOnItsOwnConsoleAndIsWatchedToo) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  RemoveTitlePictures(dir);
  DoorProcess door(DoorIn(dir, {"LOCAL"}));
  ASSERT_TRUE(WaitForPressAnyKey(door));

  // No node named: the door listens under its process id.
  DoorProcess watcher(DoorIn(dir, {"WATCH"}));
  ASSERT_TRUE(watcher.WaitFor("Running nodes: " + std::to_string(door.DoorPid())))
      << watcher.Screen().Dump();
  watcher.Send(keys::kEnter);
  auto same = [&](const TerminalScreen& s) {
    for (int row = 1; row <= 25; ++row)
      if (s.RowText(row) != door.Screen().RowText(row)) return false;
    return ShowsPressAnyKey(s);
  };
  ASSERT_TRUE(watcher.WaitFor(same, "the door's own screen, status lines included"))
      << door.Screen().Dump();

  // The watcher's key is the local keyboard's: the door goes on, on both screens.
  watcher.Send(" ");
  ASSERT_TRUE(WaitForMenuAfterTitle(door, dir));
  ASSERT_TRUE(watcher.WaitFor(Sample(dir, 25)));
  watcher.Send("\x1d");
  EXPECT_TRUE(watcher.ExitsCleanly());

  door.Send("4");
  ASSERT_TRUE(door.WaitFor(Sample(dir, 35)));
  door.Send("Y");
  EXPECT_TRUE(door.ExitsCleanly());
  EXPECT_FALSE(dir.Exists("WATCH." + std::to_string(door.DoorPid())));
}

}  // namespace
}  // namespace pr::e2e
