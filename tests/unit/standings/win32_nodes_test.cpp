// Several door processes on one directory under Windows: the share modes of the file layer
// keep the player file whole when the nodes sign in new players at the same moment. The test
// program starts copies of itself as the nodes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "door/run_end.h"
#include "door/text.h"
#include "fake_platform.h"
#include "platform/errors.h"
#include "platform/win32.h"
#include "platform/win32_text.h"
#include "standings/player_file.h"

namespace pr {
namespace {

constexpr int kNodes = 6;
constexpr int kPlayersPerNode = 15;
constexpr int kPlayerRecordBytes = 504;
// What a node process is told: its number and the door directory.
constexpr wchar_t kNodeVariable[] = L"PIP_RUSH_TEST_NODE";
constexpr wchar_t kDirVariable[] = L"PIP_RUSH_TEST_DIR";
// Each node says it is ready with a file READY.<node>; they begin together once the file
// START is in the directory.
constexpr char kStartFile[] = "START";

// A real wait for the file operation unit's pauses between its tries.
class SleepingWaiter : public Waiter {
 public:
  void WaitForInputOrRoom(double seconds, int, int, int) override {
    Sleep(static_cast<DWORD>(std::ceil(std::max(seconds, 0.0) * 1000)));
  }
};

// One node: signs in new players of its own one after another, as the door's visits do. Run
// only as a node process.
TEST(Win32NodeProcess, SignsInNewPlayers) {
  auto env = MakeProcessEnvironment();
  const auto node = env->Get(NarrowText(kNodeVariable));
  const auto dir = env->Get(NarrowText(kDirVariable));
  if (!node || !dir) GTEST_SKIP() << "a node of Win32Nodes tests, started by them";
  const std::filesystem::path root(WideText(*dir));
  std::ofstream(root / ("READY." + *node)).close();
  while (!std::filesystem::exists(root / kStartFile)) Sleep(1);

  auto files = MakeWin32FileSystem(root);
  auto clock = MakeSystemClock();
  SleepingWaiter waiter;
  test::FakeConsole console;
  test::FakeRandom random;
  test::FakeEnvironment fakeEnv;
  test::FakeLinkOpener links;
  test::FakeNodeWatch watch;
  Platform platform{*clock, *files, console, waiter, random, fakeEnv, links, watch};
  for (int player = 1; player <= kPlayersPerNode; ++player) {
    Door door(platform);
    door.config.multiNode = true;
    door.config.handsPerDay = 2;
    door.term.localMode = true;
    try {
      FindOrCreatePlayer(door, "NODE " + *node + " PLAYER " + std::to_string(player));
    } catch (const DoorError& e) {
      FAIL() << "error " << e.Number() << ": " << e.what();
    } catch (const RunEnded& ended) {
      FAIL() << "visit ended, reason " << static_cast<int>(ended.reason);
    }
    EXPECT_GE(door.visit.playerRecNo, 1);
    EXPECT_LE(door.visit.playerRecNo, kNodes * kPlayersPerNode);
  }
}

// Starts this test program as one node process on dir.
PROCESS_INFORMATION StartNode(int node, const std::filesystem::path& dir) {
  std::wstring program(MAX_PATH, L'\0');
  program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
  std::wstring command = L"\"" + program +
                         L"\" --gtest_filter=Win32NodeProcess.SignsInNewPlayers --gtest_brief=1";
  SetEnvironmentVariableW(kNodeVariable, std::to_wstring(node).c_str());
  SetEnvironmentVariableW(kDirVariable, dir.wstring().c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(kNodeVariable, nullptr);
  SetEnvironmentVariableW(kDirVariable, nullptr);
  EXPECT_TRUE(started) << "error " << GetLastError();
  return process;
}

TEST(Win32Nodes, SimultaneousNewPlayersGetARecordEach) {
  test::TempDir dir;
  std::vector<PROCESS_INFORMATION> nodes;
  for (int node = 1; node <= kNodes; ++node) nodes.push_back(StartNode(node, dir.Path()));
  for (int node = 1; node <= kNodes; ++node)
    while (!dir.Exists("READY." + std::to_string(node))) Sleep(1);
  dir.Write(kStartFile, "");  // every node starts at once
  for (const PROCESS_INFORMATION& node : nodes) {
    if (!node.hProcess) continue;
    EXPECT_EQ(WaitForSingleObject(node.hProcess, 120'000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(node.hProcess, &status);
    EXPECT_EQ(status, 0u) << "a node failed";
    CloseHandle(node.hProcess);
    CloseHandle(node.hThread);
  }

  const std::string bytes = dir.Read("PIP-RUSH.DAT");
  constexpr int kPlayers = kNodes * kPlayersPerNode;
  ASSERT_EQ(bytes.size(), kPlayers * static_cast<size_t>(kPlayerRecordBytes));
  std::set<std::string> names;
  for (int n = 0; n < kPlayers; ++n) {
    const PlayerRecord record = DecodePlayerRecord(bytes.substr(n * kPlayerRecordBytes, kPlayerRecordBytes));
    names.insert(Trim(record.name));
    EXPECT_EQ(record.daysPlayed, 1);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kPlayers));
}

}  // namespace
}  // namespace pr
