// Key to echo over a socket: the time from a caller's key (a cursor move on the board) to the
// first of the door's answer reaching him, and to the last of it, over 1,000 keys; beside it the
// round trip of one byte through a process that only echoes it, over the same kind of socket.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "bench_door.h"

namespace pr::bench {
namespace {

constexpr int kKeys = 1000;

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

void ReportMs(benchmark::State& state, const std::string& name, const std::vector<double>& s) {
  state.counters[name + ".p50_ms"] = Percentile(s, 0.50) * 1000;
  state.counters[name + ".p99_ms"] = Percentile(s, 0.99) * 1000;
}

// Round trips of one byte through an echoing child process.
std::vector<double> LoopbackRoundTrips() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pair[0]);
    char byte;
    while (read(pair[1], &byte, 1) == 1)
      if (write(pair[1], &byte, 1) != 1) break;
    _exit(0);
  }
  close(pair[1]);
  std::vector<double> trips;
  for (int k = 0; k < kKeys; ++k) {
    const char byte = '6';
    const auto sent = Clock::now();
    if (write(pair[0], &byte, 1) != 1) break;
    char back;
    if (read(pair[0], &back, 1) != 1) break;
    trips.push_back(SecondsSince(sent));
  }
  close(pair[0]);
  waitpid(child, nullptr, 0);
  return trips;
}

void BM_KeyToEcho(benchmark::State& state) {
  for (auto _ : state) {
    BenchDoorDir dir(true);
    BenchDoor door(dir, true);
    for (const char* key : {"", " ", "1"}) {
      door.Send(key);
      if (!door.Settle()) {
        state.SkipWithError("the door did not reach the board");
        return;
      }
    }
    std::vector<double> echoes, wholeAnswers;
    size_t writes = 0;
    for (int k = 0; k < kKeys; ++k) {
      if (!door.WaitUntilWaiting()) {
        state.SkipWithError("the door did not come back to its wait");
        return;
      }
      door.Mark();
      const auto sent = Clock::now();
      door.Send(k % 2 ? "4" : "6");
      const std::optional<Clock::time_point> answer = door.NextCallerPacket(2.0);
      if (!answer) {
        state.SkipWithError("the door did not answer a key");
        return;
      }
      echoes.push_back(std::chrono::duration<double>(*answer - sent).count());
      door.WaitUntilWaiting();
      wholeAnswers.push_back(std::chrono::duration<double>(door.LastCallerPacket() - sent).count());
      writes += door.CallerSince().writes;
    }
    ReportMs(state, "door", echoes);
    ReportMs(state, "door_whole", wholeAnswers);
    ReportMs(state, "loopback", LoopbackRoundTrips());
    state.counters["door.writes_per_key"] = static_cast<double>(writes) / kKeys;
  }
}
BENCHMARK(BM_KeyToEcho)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pr::bench
