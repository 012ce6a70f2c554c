// Sixteen callers at the same moment through the real program: sixteen doors of one
// multi-node directory, each on a sysop's terminal of its own with its own caller's DOOR.SYS,
// all at their first "press any key". One key goes to each, one right after the other; the
// figure is the time until the last of them shows the opening menu. On the way: the first
// node's maintenance of a new day, every sign-in in a player file of 1,000 players, and the
// menu screens, all on real files under the locks the nodes share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench_door.h"
#include "bench_players.h"
#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "standings/champions.h"

namespace pr::bench {
namespace {

constexpr int kNodes = 16;
constexpr int kPlayers = 1000;
// The day after the champions file's: the first node to sign in runs the day step.
constexpr char kNewDay[] = "1996-04-10 14:05:00";

// The door directory of the nodes: node N reads nodeN/DOOR.SYS, for the caller CALLER N.
void LayOut(const e2e::DoorDir& dir) {
  e2e::RemoveTitlePictures(dir);
  auto config = e2e::StandardConfig();
  config[1] = "Y";
  config[5] = "node%NODE%/";
  dir.WriteConfig(config);
  for (int n = 1; n <= kNodes; ++n) {
    e2e::DoorSysCaller caller;
    caller.name = "CALLER " + std::to_string(n);
    dir.Write("node" + std::to_string(n) + "/DOOR.SYS", e2e::CrLfText(e2e::DoorSysLines(caller)));
  }
  dir.Write("PIP-RUSH.DAT", PlayerFile(kPlayers));
  dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord({1996, 4, 9, 0})));
}

void BM_SixteenDoorsToTheMenu(benchmark::State& state) {
  if (e2e::FakeTimeLibrary().empty()) {
    state.SkipWithError("libfaketime is not installed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    e2e::DoorDir dir;
    LayOut(dir);
    const std::string menu = e2e::Sample(dir, 25);
    std::vector<std::unique_ptr<e2e::DoorProcess>> nodes;
    for (int n = 1; n <= kNodes; ++n) {
      e2e::DoorOptions options = e2e::DoorIn(dir, {}, kNewDay);
      options.env = {{"NODE", std::to_string(n)}};
      nodes.push_back(std::make_unique<e2e::DoorProcess>(options));
    }
    for (auto& node : nodes) {
      if (!e2e::WaitForPressAnyKey(*node) || !node->WaitUntilReady(0)) {
        state.SkipWithError("a node did not come to its first key");
        return;
      }
    }
    state.ResumeTiming();
    const Clock::time_point keys = Clock::now();
    for (auto& node : nodes) node->SendRaw(" ");
    double last = 0;
    for (auto& node : nodes) {
      // Each node's output waits in its terminal while another is read: the time a node is
      // seen at its menu is when it got there or later.
      if (!node->WaitFor(menu, 30)) {
        state.SkipWithError("a node never showed the menu");
        return;
      }
      last = std::max(last, SecondsSince(keys));
    }
    state.SetIterationTime(last);
    state.PauseTiming();
    for (auto& node : nodes) node->SendRaw(e2e::keys::kF10);
    for (auto& node : nodes) node->WaitExit();
    if (dir.Players().size() != static_cast<size_t>(kPlayers + kNodes))
      state.SkipWithError("a caller's record is missing");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SixteenDoorsToTheMenu)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace pr::bench
