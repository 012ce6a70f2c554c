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
#include "bench_players.h"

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
                 caller.bytes, caller.writes, console.bytes, door.Screen().Dump().c_str());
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

// Enough players for more than a page of the standings, this month and last.
constexpr int kPlayers = 30;

void BM_BytesPerScreen(benchmark::State& state) {
  for (auto _ : state) {
    BenchDoorDir dir(true);
    dir.WritePlayerFile(PlayerFile(kPlayers));
    dir.Write("PIP-RUSH.3", PlayerFile(kPlayers));  // March's standings
    {
      BenchDoor door(dir, true, PIP_RUSH_BINARY, kMidApril);
      if (!Step(state, door, "", "opening") || !Step(state, door, " ", "menu") ||
          !Step(state, door, "2", "") || !Step(state, door, "1", "standings") ||
          !Step(state, door, "A", "") || !Step(state, door, "2", "") ||
          !Step(state, door, "C", "past_months") || !Step(state, door, "A", "") ||
          !Step(state, door, "Q", "") || !Step(state, door, "5", "") ||
          !Step(state, door, "1", "game") || !Step(state, door, " ", "throw"))
        return;
      if (door.Screen().Contains("Throw again") && !Step(state, door, "P", ""))
        return;
      if (!Step(state, door, "6", "move") || !Step(state, door, "D", "end_of_hand")) return;
      state.counters["peak_kb"] = static_cast<double>(door.PeakKilobytes());
      // Left the normal way, so that the hand is saved and the next visit is offered a day.
      if (!Step(state, door, "Q", "quit")) return;
      door.Mark();
      door.Send("N");
      if (!door.WaitExit(10)) {
        state.SkipWithError("the door did not end after the hand");
        return;
      }
      Report(state, door, "exit");
    }
    // The day's hand is played: the next visit is offered an extra day on the calendar.
    BenchDoor again(dir, true, PIP_RUSH_BINARY, kMidApril);
    if (!Step(state, again, "", "") || !Step(state, again, " ", "") ||
        !Step(state, again, "1", "") || !Step(state, again, "C", "calendar"))
      return;
    // The shipped title picture, from the opening screen's key to the pause after it.
    BenchDoorDir titled(true);
    titled.Write("PIP-RUSH.ANS", e2e::DoorDir().Read("PIP-RUSH.ANS"));
    BenchDoor door(titled, true, PIP_RUSH_BINARY, kMidApril);
    if (!Step(state, door, "", "")) return;
    door.Mark();
    door.Send(" ");
    if (!door.WaitUntilWaiting(10)) {
      state.SkipWithError("the door did not pause after its title picture");
      return;
    }
    Report(state, door, "title");
  }
}
BENCHMARK(BM_BytesPerScreen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pr::bench
