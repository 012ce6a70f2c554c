// The player file at a big board's size, through the real program: the door's peak memory
// (VmHWM, read at its last prompt) through a visit (sign-in, the standings, a past month) and
// through a month close. PIP_RUSH_BENCH_DOOR names another door program to measure the same
// way (an older build, to compare).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bench_door.h"
#include "bench_players.h"
#include "standings/champions.h"

namespace pr::bench {
namespace {

std::string DoorProgram() {
  const char* other = std::getenv("PIP_RUSH_BENCH_DOOR");
  return other && *other ? other : PIP_RUSH_BINARY;
}

bool Step(benchmark::State& state, BenchDoor& door, const std::string& keys, const char* what) {
  door.Send(keys);
  if (door.Settle()) return true;
  state.SkipWithError((std::string("the door did not settle after ") + what).c_str());
  return false;
}

double PeakMb(const BenchDoor& door) { return static_cast<double>(door.PeakKilobytes()) / 1024; }

// April's player file of the players given, its standings looked after on the 15th. The
// caller is a newcomer: a full file holds one player less, since it takes no new player.
void InApril(const BenchDoorDir& dir, int players) {
  dir.Write("PIP-RUSH.DAT", PlayerFile(std::min(players, kMostPlayers - 1)));
  dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord({1996, 4, 15, 0})));
}

// A caller's visit in a month of `players` players, whose March archive is as large: to the
// menu, the standings' first page, then March's first page.
void BM_VisitPeakMemory(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const std::string program = DoorProgram();
  for (auto _ : state) {
    BenchDoorDir dir(true);
    InApril(dir, players);
    dir.Write("PIP-RUSH.3", PlayerFile(players));
    BenchDoor door(dir, true, program.c_str(), "1996-04-15 14:05:00");
    if (!door.Settle()) return state.SkipWithError("no opening");
    for (const auto& [keys, what] : {std::pair{" ", "the first key"}, {"2", "the scores menu"},
                                     {"1", "the standings"}, {"A", "leaving the standings"},
                                     {"2", "the month menu"}, {"C", "March"}}) {
      if (!Step(state, door, keys, what)) return;
    }
    state.counters["peak_MB"] = PeakMb(door);
  }
}
BENCHMARK(BM_VisitPeakMemory)->Arg(1000)->Arg(32767)->Iterations(1)->Unit(benchmark::kSecond);

// The first caller of May closes April (results, the sorted file written beside and synced,
// the archive), then signs in to the new month.
void BM_MonthClosePeakMemory(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const std::string program = DoorProgram();
  for (auto _ : state) {
    BenchDoorDir dir(true);
    InApril(dir, players);
    BenchDoor door(dir, true, program.c_str(), "1996-05-02 14:05:00");
    if (!door.Settle() || !Step(state, door, " ", "the close")) return;
    if (!dir.Exists("PIP-RUSH.4")) return state.SkipWithError("April was not archived");
    state.counters["peak_MB"] = PeakMb(door);
  }
}
BENCHMARK(BM_MonthClosePeakMemory)->Arg(32767)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace pr::bench
