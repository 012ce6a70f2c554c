// Sixteen callers at the same moment through the real program: sixteen doors of one
// multi-node directory, each a fresh process with its caller on a socket of its own and its
// own DOOR.SYS, all at their first "press any key". One key goes to each, one right after the
// other; every node's arrival at the opening menu is taken as it comes (one poll over all
// their lines). The figures: the spread of the arrivals (the last less the first), the time
// from the first key to the last arrival, and one door alone in the same directory from its
// key to its menu; the median of 3 runs each. On an ordinary day (the day's maintenance done)
// and on a new day (the first node to sign in runs the day step), over a player file with
// room for the sixteen new callers: 1,000 or 32,767 players once they have signed in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench_door.h"
#include "bench_players.h"
#include "door_dir.h"
#include "door_steps.h"
#include "standings/champions.h"

namespace pr::bench {
namespace {

constexpr int kNodes = 16;
constexpr int kRuns = 3;
constexpr char kToday[] = "1996-04-10 14:05:00";

// The door directory of the nodes: node N reads nodeN/DOOR.SYS, for the caller CALLER N, and
// the champions file says the maintenance was last done on the 10th (today) or the 9th.
void LayOut(const e2e::DoorDir& dir, const std::string& players, bool newDay) {
  e2e::RemoveTitlePictures(dir);
  auto config = e2e::StandardConfig();
  config[0] = "FD3";
  config[1] = "Y";
  config[5] = "node%NODE%/";
  dir.WriteConfig(config);
  for (int n = 1; n <= kNodes; ++n) {
    e2e::DoorSysCaller caller;
    caller.name = "CALLER " + std::to_string(n);
    caller.local = false;
    caller.minutes = 60;
    dir.Write("node" + std::to_string(n) + "/DOOR.SYS", e2e::CrLfText(e2e::DoorSysLines(caller)));
  }
  dir.Write("PIP-RUSH.DAT", players);
  dir.Write("PIP-RUSH.CHP",
            EncodeChampionRecord(NewChampionRecord({1996, 4, newDay ? 9 : 10, 0})));
}

std::unique_ptr<BenchDoor> Node(const e2e::DoorDir& dir, int n) {
  return std::make_unique<BenchDoor>(
      dir, true, DoorStart{.fakeTime = kToday, .env = {{"NODE", std::to_string(n)}}});
}

// The door shows its first "press any key" and waits for it.
bool AtFirstKey(BenchDoor& door) {
  return door.WaitFor("* Press Any Key to continue *", 0.05) && door.WaitUntilWaiting();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Every node's arrival at the text, in seconds after `from`; empty when one did not arrive.
std::vector<double> Arrivals(std::vector<std::unique_ptr<BenchDoor>>& nodes,
                             const std::string& text, Clock::time_point from) {
  std::vector<double> arrived(nodes.size(), -1);
  size_t left = nodes.size();
  while (left > 0) {
    if (SecondsSince(from) > 60) return {};
    std::vector<pollfd> fds;
    for (const auto& node : nodes) node->AddOutputFds(fds);
    poll(fds.data(), fds.size(), 10);
    for (size_t i = 0; i < nodes.size(); ++i) {
      nodes[i]->ReadWaiting();
      if (arrived[i] < 0 && nodes[i]->CallerSince().bytes > 0 && nodes[i]->Screen().Contains(text)) {
        arrived[i] = std::chrono::duration<double>(nodes[i]->LastCallerPacket() - from).count();
        --left;
      }
    }
  }
  return arrived;
}

void BM_SixteenDoorsToTheMenu(benchmark::State& state) {
  if (e2e::FakeTimeLibrary().empty()) {
    state.SkipWithError("libfaketime is not installed");
    return;
  }
  const int players = static_cast<int>(state.range(0));
  const bool newDay = state.range(1) != 0;
  const std::string file = PlayerFile(players - kNodes);
  for (auto _ : state) {
    std::vector<double> spreads, lasts, alone;
    for (int k = 0; k < kRuns; ++k) {
      {
        e2e::DoorDir dir;
        LayOut(dir, file, newDay);
        const std::string menu = e2e::Sample(dir, 25);
        std::vector<std::unique_ptr<BenchDoor>> nodes;
        for (int n = 1; n <= kNodes; ++n) nodes.push_back(Node(dir, n));
        for (auto& node : nodes) {
          if (!AtFirstKey(*node)) {
            state.SkipWithError("a node did not come to its first key");
            return;
          }
          node->Mark();
        }
        const Clock::time_point keys = Clock::now();
        for (auto& node : nodes) node->Send(" ");
        const std::vector<double> arrived = Arrivals(nodes, menu, keys);
        if (arrived.empty()) {
          state.SkipWithError("a node never showed the menu");
          return;
        }
        const auto [first, last] = std::minmax_element(arrived.begin(), arrived.end());
        spreads.push_back(*last - *first);
        lasts.push_back(*last);
        nodes.clear();
        if (dir.Read("PIP-RUSH.DAT").size() != static_cast<size_t>(players) * kPlayerRecordSize) {
          state.SkipWithError("a caller's record is missing");
          return;
        }
      }
      e2e::DoorDir dir;
      LayOut(dir, file, newDay);
      auto node = Node(dir, 1);
      if (!AtFirstKey(*node)) {
        state.SkipWithError("the door alone did not come to its first key");
        return;
      }
      const double seconds = TimedKey(*node, " ", e2e::Sample(dir, 25));
      if (seconds < 0) {
        state.SkipWithError("the door alone never showed the menu");
        return;
      }
      alone.push_back(seconds);
    }
    state.counters["spread_ms"] = Median(spreads) * 1000;
    state.counters["last_ms"] = Median(lasts) * 1000;
    state.counters["alone_ms"] = Median(alone) * 1000;
  }
}
BENCHMARK(BM_SixteenDoorsToTheMenu)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({32767, 0})
    ->Args({32767, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace pr::bench
