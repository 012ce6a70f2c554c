// The Windows door under wine, reached as a Windows host hands a caller over: the Windows test
// host accepts the connection, writes DOOR32.SYS with the socket's handle and starts
// pip-rush.exe with the handle inherited; the caller is Debian's telnet client in a
// pseudo-terminal. PIP_RUSH_WINDOWS_BUILD names the Windows build (make test-windows sets it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "host_process.h"

namespace pr::e2e {
namespace {

// Wine starts slowly, the first time in a new prefix slower still.
constexpr double kWineStartSeconds = 120;
// A step of the door under wine: every file and socket call passes through wine's server.
constexpr double kWineStepSeconds = 20;
// The door drops keys typed while it is busy (a flush before a pause): a key is typed once
// the screen it answers has stood this long.
constexpr double kSettleSeconds = 0.6;

const char* WindowsBuild() {
  const char* build = std::getenv("PIP_RUSH_WINDOWS_BUILD");
  return build && *build ? build : nullptr;
}

bool TelnetInstalled() { return access("/usr/bin/telnet", X_OK) == 0; }

// One node of the door directory: the Windows host serving one caller, and the caller.
class WindowsNode {
 public:
  WindowsNode(const DoorDir& dir, int node, const std::string& user) {
    const std::filesystem::path build = WindowsBuild();
    host_ = std::make_unique<HostProcess>(
        std::vector<std::string>{std::string(PIP_RUSH_SOURCE_DIR) + "/tools/wine_run.sh",
                                 (build / "wine").string(), (build / "pip-rush-host.exe").string(),
                                 "--door", dir.Path().string(), "--program",
                                 (build / "pip-rush.exe").string(), "--port", "0", "--node",
                                 std::to_string(node), "--user", user},
        kWineStartSeconds);
    DoorOptions options;
    options.program = "telnet";
    options.args = {"-8", "-E", "127.0.0.1", std::to_string(host_->Port())};
    options.screenEncoding = TerminalScreen::Encoding::kCp437;
    caller_ = std::make_unique<DoorProcess>(options);
  }

  DoorProcess& Caller() { return *caller_; }
  HostProcess& Host() { return *host_; }

  testing::AssertionResult WaitFor(const std::string& text) {
    return Settled(caller_->WaitFor(text, kWineStepSeconds));
  }
  testing::AssertionResult WaitFor(const std::function<bool(const TerminalScreen&)>& done,
                                   const std::string& what) {
    return Settled(caller_->WaitFor(done, what, kWineStepSeconds));
  }
  void Key(std::string_view key) { caller_->Send(key); }
  // The caller's client is killed: its connection closes with nobody saying goodbye.
  void HangUp() { caller_.reset(); }

 private:
  testing::AssertionResult Settled(testing::AssertionResult reached) {
    if (reached) caller_->Drain(kSettleSeconds);
    return reached;
  }

  std::unique_ptr<HostProcess> host_;
  std::unique_ptr<DoorProcess> caller_;
};

class WindowsDoorTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!WindowsBuild()) GTEST_SKIP() << "PIP_RUSH_WINDOWS_BUILD names no Windows build";
    if (!TelnetInstalled()) GTEST_SKIP() << "inetutils-telnet is not installed";
    RemoveTitlePictures(dir);
  }

  // Through the opening screens to a fresh board.
  void ToTheBoard(WindowsNode& node) {
    ASSERT_TRUE(node.WaitFor("* Press Any Key to continue *"));
    node.Key(keys::kEnter);
    ASSERT_TRUE(node.WaitFor(Sample(dir, 25)));
    node.Key("1");
    ASSERT_TRUE(node.WaitFor(
        [](const TerminalScreen& s) { return TileColour(s, 1) == 12 && TileColour(s, 9) == 15; },
        "a fresh board"));
  }

  void Pick(WindowsNode& node, int& cursor, int tile) {
    for (int moves = (tile - cursor + 9) % 9; moves > 0; --moves) {
      const int next = cursor % 9 + 1;
      node.Key("6");
      ASSERT_TRUE(node.WaitFor([=](const TerminalScreen& s) { return TileColour(s, next) == 12; },
                               "the cursor on tile " + std::to_string(next)));
      cursor = next;
    }
    node.Key("5");
    ASSERT_TRUE(node.WaitFor([=](const TerminalScreen& s) { return TileColour(s, tile) == 8; },
                             "tile " + std::to_string(tile) + " picked"));
  }

  // One throw of the dice, its tiles shut; the points it scored.
  void OneThrow(WindowsNode& node, int64_t& points) {
    node.Key(" ");
    ASSERT_TRUE(node.WaitFor(
        [](const TerminalScreen& s) {
          return DieFace(s, 1) >= 1 && DieFace(s, 2) >= 1 && TrimmedText(s, 5, 10, 14).empty();
        },
        "both dice thrown"));
    const int die1 = DieFace(node.Caller().Screen(), 1);
    const int die2 = DieFace(node.Caller().Screen(), 2);
    if (die1 == die2) {
      ASSERT_TRUE(node.WaitFor(Sample(dir, 28)));
      node.Key("P");
    }
    const int total = die1 + die2;
    int cursor = 1;
    if (total <= 9) {
      ASSERT_NO_FATAL_FAILURE(Pick(node, cursor, total));
    } else {
      ASSERT_NO_FATAL_FAILURE(Pick(node, cursor, total - 9));
      ASSERT_NO_FATAL_FAILURE(Pick(node, cursor, 9));
    }
    const std::string shown = std::to_string(100 * total);
    const std::string grouped = shown.size() > 3
                                    ? shown.substr(0, shown.size() - 3) + "," + shown.substr(shown.size() - 3)
                                    : shown;
    ASSERT_TRUE(node.WaitFor([&](const TerminalScreen& s) { return ScoreText(s, 21) == grouped; },
                             grouped + " points"));
    points = int64_t{100} * total * 10000;
  }

  // Ends the hand and leaves the door, which hands the caller back to the host.
  void Leave(WindowsNode& node) {
    node.Key("D");
    ASSERT_TRUE(node.WaitFor(Sample(dir, 39)));
    node.Key("Q");
    ASSERT_TRUE(node.WaitFor(Sample(dir, 41)));
    node.Key("N");
    ASSERT_TRUE(node.WaitFor("Closing the Test Host Door and Returning to Pip-Rush Test Host"));
    EXPECT_EQ(node.Host().WaitExit(kWineStepSeconds), 0) << node.Host().Output();
  }

  DoorDir dir;
};

TEST_F(WindowsDoorTest, ACallerOnTheSocketHandlePlaysAHandAndItIsSaved) {
  WindowsNode node(dir, 1, "Wendy Wine");
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(node));
  // Box lines and block digits as the glyphs they are.
  EXPECT_EQ(node.Caller().Screen().CellChar(4, 6), U'┌');
  EXPECT_EQ(node.Caller().Screen().Text(2, 47, 7), "┌─────┐");
  int64_t points = 0;
  ASSERT_NO_FATAL_FAILURE(OneThrow(node, points));
  ASSERT_NO_FATAL_FAILURE(Leave(node));
  EXPECT_TRUE(node.Caller().ExitsCleanly()) << "the client sees the connection closed";

  // The visit's lines, none about watching: the node could be watched.
  const std::vector<std::string> log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u) << dir.Read("PIP-RUSH.LOG");
  EXPECT_EQ(log[1].rfind("IN: WENDY WINE ", 0), 0u) << log[1];
  EXPECT_NE(log[1].find(" 38400 Color"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("Normal Exit"), std::string::npos) << log[2];
  EXPECT_FALSE(dir.Exists("WATCH.1")) << "the door's end takes its watch point with it";
  const std::vector<PlayerRecord> players = dir.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(RightTrim(players[0].name), "WENDY WINE");
  EXPECT_EQ(players[0].monthlyScore, points);
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR")) << dir.Read("PIP-RUSH.ERR");
}

TEST_F(WindowsDoorTest, ACallerWhoHangsUpIsALostCarrierWithHisPointsSaved) {
  WindowsNode node(dir, 1, "Hank Hangup");
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(node));
  int64_t points = 0;
  ASSERT_NO_FATAL_FAILURE(OneThrow(node, points));
  node.HangUp();
  EXPECT_EQ(node.Host().WaitExit(kWineStepSeconds), 0) << node.Host().Output();

  const std::vector<std::string> log = dir.LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Carrier Dropped"), std::string::npos) << dir.Read("PIP-RUSH.LOG");
  const std::vector<PlayerRecord> players = dir.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(RightTrim(players[0].name), "HANK HANGUP");
  EXPECT_EQ(players[0].monthlyScore, points);
}

TEST_F(WindowsDoorTest, TwoDoorsOfOneDirectoryAtOnceKeepThePlayerFileWhole) {
  WindowsNode first(dir, 1, "Ann One");
  WindowsNode second(dir, 2, "Bob Two");
  // Both sign in, each adding a record, before either plays.
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(first));
  ASSERT_NO_FATAL_FAILURE(ToTheBoard(second));
  int64_t firstPoints = 0, secondPoints = 0;
  ASSERT_NO_FATAL_FAILURE(OneThrow(first, firstPoints));
  ASSERT_NO_FATAL_FAILURE(OneThrow(second, secondPoints));
  // Both save at once: the second leaves while the first's door ends.
  first.Key("D");
  second.Key("D");
  ASSERT_TRUE(first.WaitFor(Sample(dir, 39)));
  ASSERT_TRUE(second.WaitFor(Sample(dir, 39)));
  first.Key("Q");
  second.Key("Q");
  ASSERT_TRUE(first.WaitFor(Sample(dir, 41)));
  ASSERT_TRUE(second.WaitFor(Sample(dir, 41)));
  first.Key("N");
  second.Key("N");
  EXPECT_EQ(first.Host().WaitExit(kWineStepSeconds), 0) << first.Host().Output();
  EXPECT_EQ(second.Host().WaitExit(kWineStepSeconds), 0) << second.Host().Output();

  const std::vector<PlayerRecord> players = dir.Players();
  ASSERT_EQ(players.size(), 2u);
  std::map<std::string, int64_t> scores;
  for (const PlayerRecord& player : players) scores[RightTrim(player.name)] = player.monthlyScore;
  EXPECT_EQ(scores["ANN ONE"], firstPoints);
  EXPECT_EQ(scores["BOB TWO"], secondPoints);
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR")) << dir.Read("PIP-RUSH.ERR");
}

// A sysop watches the caller's node from a console of his own: pip-rush.exe WATCH under wine,
// attached to the door through its named pipe.
TEST_F(WindowsDoorTest, ASysopWatchesTheCallersNodeAndTypesForHim) {
  WindowsNode node(dir, 1, "Wally Watched");
  ASSERT_TRUE(node.WaitFor("* Press Any Key to continue *"));
  const std::filesystem::path build = WindowsBuild();
  DoorOptions options;
  options.dir = dir.Path();
  options.program = std::string(PIP_RUSH_SOURCE_DIR) + "/tools/wine_run.sh";
  options.args = {(build / "wine").string(), (build / "pip-rush.exe").string(), "WATCH", "1"};
  auto watcher = std::make_unique<DoorProcess>(options);
  ASSERT_TRUE(watcher->WaitFor("* Press Any Key to continue *", kWineStartSeconds))
      << watcher->Screen().Dump();
  watcher->Drain(kSettleSeconds);

  // The watcher's key is the door's: the caller goes on, and the watcher sees it.
  watcher->SendRaw(keys::kEnter);
  ASSERT_TRUE(node.WaitFor(Sample(dir, 25))) << node.Caller().Screen().Dump();
  EXPECT_TRUE(watcher->WaitFor(Sample(dir, 25), kWineStepSeconds)) << watcher->Screen().Dump();

  // Ctrl-] detaches; the caller plays on.
  watcher->SendRaw("\x1d");
  EXPECT_TRUE(watcher->ExitsCleanly(kWineStepSeconds)) << watcher->Screen().Dump();
  node.Key("1");
  ASSERT_TRUE(node.WaitFor(
      [](const TerminalScreen& s) { return TileColour(s, 1) == 12 && TileColour(s, 9) == 15; },
      "a fresh board"));
  ASSERT_NO_FATAL_FAILURE(Leave(node));
  EXPECT_FALSE(dir.Exists("WATCH.1"));
}

// The sysop's console: wine draws the door's console screen buffer on the pseudo-terminal it
// runs in and turns the terminal's keys into console key events.
class WindowsConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!WindowsBuild()) GTEST_SKIP() << "PIP_RUSH_WINDOWS_BUILD names no Windows build";
    dir.WriteConfig(StandardConfig());
  }

  std::unique_ptr<DoorProcess> LocalDoor() {
    const std::filesystem::path build = WindowsBuild();
    DoorOptions options;
    options.dir = dir.Path();
    options.program = std::string(PIP_RUSH_SOURCE_DIR) + "/tools/wine_run.sh";
    options.args = {(build / "wine").string(), (build / "pip-rush.exe").string(), "LOCAL"};
    return std::make_unique<DoorProcess>(options);
  }

  // The key once the screen it answers has stood a while: the console takes keys typed while
  // the door is busy, and the door drains them.
  testing::AssertionResult Settled(DoorProcess& door, testing::AssertionResult reached) {
    if (reached) door.Drain(kSettleSeconds);
    return reached;
  }

  DoorDir dir;
};

TEST_F(WindowsConsoleTest, TheConsoleShowsTheDoorAndTakesTheSysopsKeys) {
  std::unique_ptr<DoorProcess> door = LocalDoor();
  ASSERT_TRUE(Settled(*door, door->WaitFor("* Press Any Key to continue *", kWineStartSeconds)))
      << door->Screen().Dump();
  auto minutes = [&](const char* shown) {
    return Settled(*door, door->WaitFor(
                              [shown](const TerminalScreen& s) {
                                return TrimmedText(s, 24, 77, 4) == shown;
                              },
                              std::string(shown) + " minutes on the status line",
                              kWineStepSeconds));
  };
  ASSERT_TRUE(minutes("98")) << door->Screen().Dump();
  // The status line in its colours: the keyboard flag's field on grey.
  EXPECT_EQ(door->Screen().Text(24, 64, 6), "KeyBrd");
  EXPECT_EQ(door->Screen().CellBg(24, 64), 7);

  door->SendRaw(keys::kF2);
  EXPECT_TRUE(minutes("97"));
  door->SendRaw(keys::kF1);
  EXPECT_TRUE(minutes("98"));
  door->SendRaw(keys::kAltK);
  EXPECT_TRUE(Settled(*door, door->WaitFor(
                                 [](const TerminalScreen& s) { return s.Text(24, 64, 6) == "      "; },
                                 "the keyboard flag cleared", kWineStepSeconds)));
  EXPECT_TRUE(ShowsPressAnyKey(door->Screen()));

  door->SendRaw(keys::kF10);
  EXPECT_TRUE(door->ExitsCleanly(kWineStepSeconds));
  const std::vector<std::string> log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u) << dir.Read("PIP-RUSH.LOG");
  EXPECT_EQ(log[1].rfind("IN: ANN SYSOP ", 0), 0u) << log[1];
  EXPECT_NE(log[1].find(" Local Color"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("Forced Off By Sysop"), std::string::npos) << log[2];
}

}  // namespace
}  // namespace pr::e2e
