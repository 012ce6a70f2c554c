// What the door sends the caller for each screen of a visit, counted on the caller's socket
// (bytes, and send() calls as packets), with the sysop's console beside it; and the door's
// peak memory through a played hand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_door.h"

namespace pr::bench {
namespace {

bool Dump() { return std::getenv("PIP_RUSH_BENCH_DUMP") != nullptr; }

void Report(benchmark::State& state, BenchDoor& door, const std::string& screen) {
  const Sent caller = door.CallerSince();
  const Sent console = door.ConsoleSince();
  state.counters[screen + ".bytes"] = static_cast<double>(caller.bytes);
  state.counters[screen + ".writes"] = static_cast<double>(caller.writes);
  state.counters[screen + ".console_bytes"] = static_cast<double>(console.bytes);
  if (Dump()) {
    std::fprintf(stderr, "== %s: %zu bytes in %zu writes, console %zu bytes\n%s\n", screen.c_str(),
                 caller.bytes, caller.writes, console.bytes, door.CallerText().c_str());
  }
}

// Sends the keys, waits for the door to settle and reports what it sent as the screen.
bool Step(benchmark::State& state, BenchDoor& door, const std::string& keys,
          const std::string& screen) {
  door.Mark();
  door.Send(keys);
  if (!door.Settle()) {
    state.SkipWithError(("the door did not settle after the " + screen).c_str());
    return false;
  }
  if (!screen.empty()) Report(state, door, screen);
  return true;
}

// Mid-month, so that the days before today are open to be taken as an extra day.
constexpr const char* kMidApril = "1996-04-15 14:05:00";

void BM_BytesPerScreen(benchmark::State& state) {
  for (auto _ : state) {
    BenchDoorDir dir(true);
    {
      BenchDoor door(dir, true, PIP_RUSH_BINARY, kMidApril);
      if (!Step(state, door, "", "opening") || !Step(state, door, " ", "menu") ||
          !Step(state, door, "2", "") || !Step(state, door, "1", "standings") ||
          !Step(state, door, " ", "") || !Step(state, door, "5", "") ||
          !Step(state, door, "1", "game") || !Step(state, door, " ", "throw"))
        return;
      if (door.CallerText().find("Throw again") != std::string::npos && !Step(state, door, "P", ""))
        return;
      if (!Step(state, door, "6", "move") || !Step(state, door, "D", "end_of_hand")) return;
      state.counters["peak_kb"] = static_cast<double>(door.PeakKilobytes());
      // Left the normal way, so that the hand is saved and the next visit is offered a day.
      for (const char* key : {"Q", "N"}) {
        door.Send(key);
        if (!door.Settle(5)) break;
      }
      if (!door.WaitExit(10)) {
        state.SkipWithError("the door did not end after the hand");
        return;
      }
    }
    // The day's hand is played: the next visit is offered an extra day on the calendar.
    BenchDoor again(dir, true, PIP_RUSH_BINARY, kMidApril);
    if (!Step(state, again, "", "") || !Step(state, again, " ", "") ||
        !Step(state, again, "1", "") || !Step(state, again, "C", "calendar"))
      return;
  }
}
BENCHMARK(BM_BytesPerScreen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pr::bench
