// The standings at 1,000, 10,000 and 32,767 players on real files: sign-in, month close,
// standings and bulletins, with the peak memory of the process; and 16 node processes
// signing in at the same moment. Goals: a close of 32,767 players under 0.3 s, the rest
// under 0.1 s, memory under 32 MB, all 16 nodes signed in within 0.5 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_players.h"
#include "fake_platform.h"
#include "marker_library.h"
#include "node_world.h"
#include "standings/bulletins.h"
#include "standings/champions.h"
#include "standings/maintenance.h"
#include "standings/player_file.h"
#include "standings/ranking.h"

namespace pr::test {
namespace {

using bench::PlayerBytes;
using bench::PlayerFile;

// A door directory of April, looked after on the 10th, with the players given.
struct Standings {
  explicit Standings(int players) : bytes(PlayerFile(players)) {
    world.dir.Write("PIP-RUSH.SLB", MarkerLibrary('#'));
    world.clock.Set(1996, 4, 10, 15 * 3600.0);
    Reset();
    world.door->config.asciiBulletin = "BULL.ASC";
    world.door->config.ansiBulletin = "BULL.ANS";
  }
  void Reset() const {
    world.dir.Write("PIP-RUSH.DAT", bytes);
    world.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord({1996, 4, 10, 0})));
  }
  std::string bytes;
  FakeWorld world;
};

// VmHWM, not getrusage's maxrss: Linux carries that over an exec from the process that
// started this one (a Python script's own memory, say).
double ProcessPeakMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The whole process's peak so far (the fixture's own copy of the file included).
void PeakMemory(benchmark::State& state) { state.counters["process_peak_MB"] = ProcessPeakMb(); }

// The last player of the file signing in: the whole file is searched.
void BM_SignIn(benchmark::State& state) {
  Standings standings(static_cast<int>(state.range(0)));
  const std::string last = "PLAYER " + std::to_string(state.range(0));
  for (auto _ : state) FindOrCreatePlayer(*standings.world.door, last);
  PeakMemory(state);
}

void BM_MonthClose(benchmark::State& state) {
  Standings standings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    standings.Reset();
    standings.world.clock.Set(1996, 5, 1, 9 * 3600.0);
    state.ResumeTiming();
    RunMaintenance(*standings.world.door);
  }
  PeakMemory(state);
}

// What the standings screen and past months do: every record of the file ranked, and the
// first page's records read.
void BM_Standings(benchmark::State& state) {
  Standings standings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto file = OpenPlayerFile(*standings.world.door, OpenKind::kShared);
    const std::vector<RankedRecord> ranked = RankRecords(*file);
    benchmark::DoNotOptimize(
        ReadStandings(*file, std::span(ranked).first(std::min<size_t>(12, ranked.size())), 10));
  }
  PeakMemory(state);
}

void BM_Bulletins(benchmark::State& state) {
  Standings standings(static_cast<int>(state.range(0)));
  for (auto _ : state) WriteBulletins(*standings.world.door);
  PeakMemory(state);
}

// A month close of the players given in a process that holds nothing else of size: the file
// is written to the disk record by record, never held whole, so the process's peak is the
// close's own (run it alone: --benchmark_filter=BM_MonthCloseAlone). One close only: the
// peak of a process never falls.
void BM_MonthCloseAlone(benchmark::State& state) {
  FakeWorld world;
  world.dir.Write("PIP-RUSH.SLB", MarkerLibrary('#'));
  world.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord({1996, 4, 10, 0})));
  {
    std::ofstream out(world.dir.Path() / "PIP-RUSH.DAT", std::ios::binary);
    for (int n = 1; n <= state.range(0); ++n) out << PlayerBytes(static_cast<int>(n));
  }
  const std::string before = world.dir.Read("PIP-RUSH.CHP");
  world.clock.Set(1996, 5, 1, 9 * 3600.0);
  state.counters["peak_before_close_MB"] = ProcessPeakMb();
  for (auto _ : state) RunMaintenance(*world.door);
  if (world.dir.Read("PIP-RUSH.CHP") == before) state.SkipWithError("the month was not closed");
  PeakMemory(state);
}
BENCHMARK(BM_MonthCloseAlone)->Arg(32767)->Iterations(1)->Unit(benchmark::kMillisecond);

#define PLAYER_COUNTS Arg(1000)->Arg(10000)->Arg(32767)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_SignIn)->PLAYER_COUNTS;
BENCHMARK(BM_MonthClose)->PLAYER_COUNTS;
BENCHMARK(BM_Standings)->PLAYER_COUNTS;
BENCHMARK(BM_Bulletins)->PLAYER_COUNTS;

struct Start {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
};

// 16 node processes, each a caller new to the file, released at the same moment: the time
// until the last has run the maintenance and signed in (the door's own code on real files,
// without the screens before and after).
void BM_SixteenCallersAtOnce(benchmark::State& state) {
  constexpr int kNodes = 16;
  for (auto _ : state) {
    state.PauseTiming();
    TempDir dir;
    dir.Write("PIP-RUSH.SLB", MarkerLibrary('#'));
    dir.Write("PIP-RUSH.DAT", PlayerFile(1000));
    dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord({1996, 4, 9, 0})));
    SharedMemory<SharedDate> date;
    date->Set(1996, 4, 10);  // a new day: the first node's maintenance does the day step
    SharedMemory<Start> start;
    std::vector<pid_t> nodes;
    for (int n = 0; n < kNodes; ++n) {
      nodes.push_back(ForkNode([&, n] {
        NodeWorld world(dir.Path(), *date);
        Door& door = world.NewVisit("CALLER " + std::to_string(n + 1));
        ++start->ready;
        while (!start->go) std::this_thread::yield();
        RunMaintenance(door);
        FindOrCreatePlayer(door, door.caller.userName);
        return 0;
      }));
    }
    while (start->ready < kNodes) std::this_thread::sleep_for(std::chrono::microseconds(100));
    state.ResumeTiming();
    start->go = true;
    for (pid_t node : nodes)
      if (WaitNode(node) != 0) state.SkipWithError("a node failed");
  }
}
BENCHMARK(BM_SixteenCallersAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pr::test
