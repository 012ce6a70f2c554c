// A caller on a serial device that the door opens itself, by the name of the port setting: a
// pseudo-terminal stands in for the device, and its master is the caller's modem.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "terminal_screen.h"

namespace pr::e2e {
namespace {

// A remote caller by DOOR.SYS whose line the port setting names.
DoorOptions RemoteCaller(const DoorDir& dir, const std::string& portSetting) {
  std::vector<std::string> config = StandardConfig();
  config[0] = portSetting;
  dir.WriteConfig(config);
  DoorSysCaller caller;
  caller.local = false;
  dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
  DoorOptions options = DoorIn(dir, {});
  options.caller = CallerKind::kPty;
  return options;
}

// What the caller has received once the door waits for his key at the opening screen.
testing::AssertionResult ToTheOpeningPrompt(DoorProcess& door) {
  if (auto shown = door.WaitForCaller("* Press Any Key to continue *"); !shown) return shown;
  if (!door.WaitUntilReady(door.DoorCallerFd()))
    return testing::AssertionFailure() << "the door never waited for the caller's key";
  return testing::AssertionSuccess();
}

// The opening screen as the door sends it on a line it inherits (descriptor 3).
std::string OpeningScreenOnAnInheritedLine() {
  DoorDir dir;
  DoorOptions options = RemoteCaller(dir, "FD3");
  options.callerFd = 3;
  DoorProcess door(options);
  EXPECT_TRUE(ToTheOpeningPrompt(door));
  return door.CallerTranscript();
}

struct NameCase {
  const char* name;
  std::string (*setting)(const std::string& slavePath);
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

const NameCase kNames[] = {
    {"DevPath", [](const std::string& path) { return path; }},
    {"PtsName", [](const std::string& path) { return path.substr(std::string("/dev/").size()); }},
    {"WithIrq", [](const std::string& path) { return path + "/4"; }},
};

class NamedDeviceTest : public testing::TestWithParam<NameCase> {};

TEST_P(NamedDeviceTest, TheOpeningScreenArrivesAsOnAnInheritedLine) {
  const std::string expected = OpeningScreenOnAnInheritedLine();
  ASSERT_FALSE(expected.empty());

  DoorDir dir;
  auto device = std::make_shared<CallerDevice>();
  ASSERT_EQ(device->SlavePath().rfind("/dev/pts/", 0), 0u) << device->SlavePath();
  DoorOptions options = RemoteCaller(dir, GetParam().setting(device->SlavePath()));
  options.callerDevice = device;
  DoorProcess door(options);
  ASSERT_TRUE(ToTheOpeningPrompt(door));
  EXPECT_GE(door.DoorCallerFd(), 3) << "the door opened the device itself";
  EXPECT_EQ(door.CallerTranscript(), expected);
  EXPECT_FALSE(door.CallerScreen().Contains("Baud:")) << "the status lines stay local";

  // Waiting for a key, the door learns of the hang-up from the line itself.
  door.HangUp();
  EXPECT_TRUE(door.ExitsCleanly(1.0));
  EXPECT_TRUE(door.Screen().Contains(Sample(dir, 21)));
  const std::vector<std::string> log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "OUT: 14:05 Carrier Dropped");
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
}

INSTANTIATE_TEST_SUITE_P(Names, NamedDeviceTest, testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

// Instructions far larger than the line holds: the door is still writing the first page
// when the caller stops reading.
std::string LongInstructions() {
  std::string text;
  for (int line = 0; line < 18; ++line) text += std::string(8000, 'a' + line) + "\r\n";
  return text;
}

// The caller hangs up while the door is writing a long screen in the middle of a hand: the
// door notices at once, tells the sysop, logs the drop and saves the hand begun.
TEST(NamedDeviceHangUpTest, MidScreenEndsTheVisitWithinASecond) {
  DoorDir dir;
  auto device = std::make_shared<CallerDevice>();
  DoorOptions options = RemoteCaller(dir, device->SlavePath());
  options.callerDevice = device;
  RemoveTitlePictures(dir);
  dir.Write("PIP-RUSH.HPS", LongInstructions());
  DoorProcess door(options);
  ASSERT_TRUE(ToTheOpeningPrompt(door));
  const int line = door.DoorCallerFd();
  door.SendCaller(" ");
  ASSERT_TRUE(door.WaitForCaller(Sample(dir, 25)));
  door.SendCaller("1");
  ASSERT_TRUE(door.WaitUntil([&] { return TileColour(door.CallerScreen(), 1) == 12; },
                             "the board on the caller's screen"));
  ASSERT_TRUE(door.WaitUntilReady(line));
  door.StopReadingCaller();
  door.SendCaller("H");
  ASSERT_TRUE(door.WaitUntilStalled(line)) << "the instructions never filled the line";

  door.HangUp();
  const auto hungUp = std::chrono::steady_clock::now();
  ASSERT_TRUE(door.WaitFor(Sample(dir, 21), 1.0)) << "no word of the drop on the sysop's screen";
  EXPECT_TRUE(door.ExitsCleanly(1.0));
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - hungUp).count();
  EXPECT_LT(took, 1.0);

  const std::vector<std::string> log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u) << dir.Read("PIP-RUSH.LOG");
  EXPECT_TRUE(log[2].starts_with("OUT: 14:0")) << log[2];
  EXPECT_TRUE(log[2].ends_with(" Carrier Dropped")) << log[2];
  const std::vector<PlayerRecord> players = dir.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].handsPlayed[1], 1) << "the record of the hand begun is saved";
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
}

}  // namespace
}  // namespace pr::e2e
