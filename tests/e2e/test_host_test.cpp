// A caller through the test host with Debian's telnet client in a pseudo-terminal, as a
// remote caller reaches the door: DOOR32.SYS with the socket as a descriptor, and DOOR.SYS
// with the socket on standard input/output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "host_process.h"

namespace pr::e2e {
namespace {

bool TelnetInstalled() { return access("/usr/bin/telnet", X_OK) == 0; }

struct HostCase {
  const char* name;
  const char* drop;  // the host's --drop
  int lineFd;        // where the door reads its caller
  bool utf8 = false;  // the host starts the door with UTF8 and the caller's terminal is UTF-8
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << c.name; }

class TestHostTest : public testing::TestWithParam<HostCase> {
 protected:
  TestHostTest() { RemoveTitlePictures(dir); }

  // The telnet client in 8-bit mode, with no escape character, passes on what the door
  // sends: CP437 to a BBS terminal, or UTF-8 to a terminal that shows it.
  DoorOptions Telnet(int port) const {
    DoorOptions options;
    options.program = "telnet";
    options.args = {"-8", "-E", "127.0.0.1", std::to_string(port)};
    options.screenEncoding =
        GetParam().utf8 ? TerminalScreen::Encoding::kUtf8 : TerminalScreen::Encoding::kCp437;
    return options;
  }

  std::vector<std::string> HostArgs() const {
    std::vector<std::string> args = {"--drop", GetParam().drop, "--user", "Tom Telnet"};
    if (GetParam().utf8) args.push_back("--utf8");
    return args;
  }

  // Types the key once the door waits for its caller: a key it would drop while busy
  // (a flush before a pause) never gets lost.
  void Key(DoorProcess& caller, std::string_view key) {
    ASSERT_TRUE(caller.WaitUntil([&] { return ProcessWaitsForInputOn(doorPid, GetParam().lineFd); },
                                 "the door waiting for its caller"));
    caller.Send(key);
  }

  testing::AssertionResult CursorOn(DoorProcess& caller, int tile) {
    return caller.WaitFor([=](const TerminalScreen& s) { return TileColour(s, tile) == 12; },
                          "the cursor on tile " + std::to_string(tile));
  }

  void Pick(DoorProcess& caller, int& cursor, int tile) {
    for (int moves = (tile - cursor + 9) % 9; moves > 0; --moves) {
      const int next = cursor % 9 + 1;
      Key(caller, "6");
      ASSERT_TRUE(CursorOn(caller, next));
      cursor = next;
    }
    Key(caller, "5");
    ASSERT_TRUE(caller.WaitFor([=](const TerminalScreen& s) { return TileColour(s, tile) == 8; },
                               "tile " + std::to_string(tile) + " picked"));
  }

  DoorDir dir;
  pid_t doorPid = -1;
};

TEST_P(TestHostTest, ATelnetCallerPlaysAHand) {
  if (!TelnetInstalled()) GTEST_SKIP() << "inetutils-telnet is not installed";
  HostProcess host(dir.Path(), HostArgs());
  DoorProcess caller(Telnet(host.Port()));
  doorPid = host.WaitForDoor(kStepSeconds);
  ASSERT_GT(doorPid, 0) << host.Output();

  // The client's negotiation reaches the door before the prompt's key: none of it is a key.
  ASSERT_TRUE(caller.WaitFor("* Press Any Key to continue *"));
  ASSERT_TRUE(caller.WaitUntil([&] { return ProcessWaitsForInputOn(doorPid, GetParam().lineFd); },
                               "the door waiting at its prompt"));
  caller.Drain(0.3);
  EXPECT_TRUE(caller.Screen().Contains("* Press Any Key to continue *"));

  Key(caller, keys::kEnter);
  ASSERT_TRUE(caller.WaitFor(Sample(dir, 25)));
  // Enter is a key of its own: it turns the instructions' page.
  Key(caller, "3");
  ASSERT_TRUE(caller.WaitFor("More?"));
  Key(caller, keys::kEnter);
  ASSERT_TRUE(caller.WaitFor("Playing a Hand"));
  Key(caller, "A");
  ASSERT_TRUE(caller.WaitFor(Sample(dir, 25)));

  Key(caller, "1");
  ASSERT_TRUE(caller.WaitFor(
      [](const TerminalScreen& s) { return TileColour(s, 1) == 12 && TileColour(s, 9) == 15; },
      "a fresh board"));
  // Box lines and block digits as the glyphs they are, whichever way they were sent.
  EXPECT_EQ(caller.Screen().CellChar(4, 6), U'┌');
  EXPECT_EQ(caller.Screen().CellChar(1, 6), U'═');
  EXPECT_EQ(caller.Screen().Text(2, 47, 7), "┌─────┐");
  const std::string digit = caller.Screen().Text(3, 48, 5) + caller.Screen().Text(4, 48, 5) +
                            caller.Screen().Text(5, 48, 5);
  EXPECT_NE(digit.find("█"), std::string::npos) << caller.Screen().Dump();
  Key(caller, " ");
  ASSERT_TRUE(caller.WaitFor(
      [](const TerminalScreen& s) {
        return DieFace(s, 1) >= 1 && DieFace(s, 2) >= 1 && TrimmedText(s, 5, 10, 14).empty();
      },
      "both dice thrown"));
  const int die1 = DieFace(caller.Screen(), 1), die2 = DieFace(caller.Screen(), 2);
  if (die1 == die2) {
    ASSERT_TRUE(caller.WaitFor(Sample(dir, 28)));
    Key(caller, "P");
  }
  const int total = die1 + die2;
  int cursor = 1;
  if (total <= 9) {
    ASSERT_NO_FATAL_FAILURE(Pick(caller, cursor, total));
  } else {
    ASSERT_NO_FATAL_FAILURE(Pick(caller, cursor, total - 9));
    ASSERT_NO_FATAL_FAILURE(Pick(caller, cursor, 9));
  }
  const std::string points = std::to_string(100 * total);
  const std::string shown = points.size() > 3 ? points.substr(0, points.size() - 3) + "," +
                                                    points.substr(points.size() - 3)
                                              : points;
  ASSERT_TRUE(caller.WaitFor([&](const TerminalScreen& s) { return ScoreText(s, 21) == shown; },
                             shown + " points"));

  Key(caller, "D");
  ASSERT_TRUE(caller.WaitFor(Sample(dir, 39)));
  Key(caller, "Q");
  ASSERT_TRUE(caller.WaitFor(Sample(dir, 41)));
  Key(caller, "N");
  ASSERT_TRUE(caller.WaitFor("Closing the Test Host Door and Returning to Pip-Rush Test Host"));
  EXPECT_EQ(host.WaitExit(kStepSeconds), 0) << host.Output();
  EXPECT_TRUE(caller.ExitsCleanly()) << "the client sees the connection closed";

  const std::vector<std::string> log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].rfind("IN: TOM TELNET ", 0), 0u) << log[1];
  EXPECT_NE(log[1].find(" 38400 Color"), std::string::npos) << log[1];
  EXPECT_NE(log[2].find("Normal Exit"), std::string::npos) << log[2];
  const std::vector<PlayerRecord> players = dir.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(RightTrim(players[0].name), "TOM TELNET");
  EXPECT_EQ(players[0].monthlyScore, int64_t{100} * total * 10000);
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
}

TEST(TestHostHelpTest, HelpPrintsTheOptionsAndNothingElse) {
  DoorOptions options;
  options.program = PIP_RUSH_HOST;
  options.fakeTime = "";
  options.args = {"--help"};
  DoorProcess host(options);
  EXPECT_TRUE(host.ExitsCleanly());
  EXPECT_NE(host.Transcript().find("usage: pip-rush-host [--port N]"), std::string::npos)
      << host.Transcript();
  EXPECT_EQ(host.Transcript().find("unknown option"), std::string::npos) << host.Transcript();
}

INSTANTIATE_TEST_SUITE_P(Drops, TestHostTest,
                         testing::Values(HostCase{"Door32Sys", "door32", 3},
                                         HostCase{"DoorSysOnStandardInputOutput", "doorsys", 0},
                                         HostCase{"Door32SysToAUtf8Terminal", "door32", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pr::e2e
