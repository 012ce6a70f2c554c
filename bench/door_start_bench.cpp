// Door start to the first byte of the caller's first screen (no title picture, so no pause
// on the way), against /bin/true started the same way (to its end): the median of 20 starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_door.h"

namespace pr::bench {
namespace {

constexpr int kStarts = 20;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_DoorStart(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<double> firstByte, firstScreenByte, binTrue;
    for (int k = 0; k < kStarts; ++k) {
      BenchDoorDir dir(true);
      BenchDoor door(dir, true);
      const std::optional<Clock::time_point> first = door.NextCallerPacket(10);
      if (!first) {
        state.SkipWithError("the door sent nothing");
        return;
      }
      firstByte.push_back(std::chrono::duration<double>(*first - door.Started()).count());
      // Telnet's negotiation comes first; the screen follows, in the same write or a later one.
      std::optional<Clock::time_point> screen = first;
      while (door.CallerText().empty()) {
        screen = door.NextCallerPacket(10);
        if (!screen) {
          state.SkipWithError("the door sent no screen");
          return;
        }
      }
      firstScreenByte.push_back(std::chrono::duration<double>(*screen - door.Started()).count());
      BenchDoor other(dir, true, "/bin/true");
      if (!other.WaitExit(10)) {
        state.SkipWithError("/bin/true did not end");
        return;
      }
      binTrue.push_back(std::chrono::duration<double>(other.Ended() - other.Started()).count());
    }
    state.counters["door.first_byte_ms"] = Median(firstByte) * 1000;
    state.counters["door.first_screen_byte_ms"] = Median(firstScreenByte) * 1000;
    state.counters["bin_true.ms"] = Median(binTrue) * 1000;
  }
}
BENCHMARK(BM_DoorStart)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pr::bench
