// CPU the door takes while it waits for a key: 30 seconds at the opening menu and on the game
// board, for a local player and for a caller on a socket, all four side by side with a
// busy-polling loop that shows what a wait that spins would cost over the same time.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_door.h"

namespace pr::bench {
namespace {

constexpr double kIdleSeconds = 30.0;

// A child that polls a descriptor without waiting for the seconds, then ends; its CPU
// seconds once it has.
class BusyPoller {
 public:
  BusyPoller() {
    if (pipe(pipe_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const auto start = Clock::now();
      pollfd in{pipe_[0], POLLIN, 0};
      while (SecondsSince(start) < kIdleSeconds) poll(&in, 1, 0);
      _exit(0);
    }
  }
  double CpuSeconds() {
    rusage usage{};
    if (pid_ <= 0 || wait4(pid_, nullptr, 0, &usage) != pid_) return -1;
    close(pipe_[0]);
    close(pipe_[1]);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }

 private:
  int pipe_[2] = {-1, -1};
  pid_t pid_ = -1;
};

struct IdleCase {
  std::string name;
  bool remote;
  bool inGame;
};

// The door brought to its wait: the opening menu, or the board of a fresh hand.
bool BringToWait(BenchDoor& door, bool inGame) {
  if (!door.Settle()) return false;
  door.Send(" ");
  if (!door.Settle()) return false;
  if (!inGame) return true;
  door.Send("1");
  return door.Settle();
}

void BM_DoorIdle(benchmark::State& state) {
  const std::vector<IdleCase> cases = {{"local_prompt", false, false},
                                       {"local_game", false, true},
                                       {"socket_prompt", true, false},
                                       {"socket_game", true, true}};
  for (auto _ : state) {
    std::vector<std::unique_ptr<BenchDoorDir>> dirs;
    std::vector<std::unique_ptr<BenchDoor>> doors;
    for (const IdleCase& c : cases) {
      dirs.push_back(std::make_unique<BenchDoorDir>(c.remote));
      doors.push_back(std::make_unique<BenchDoor>(*dirs.back(), c.remote));
      if (!BringToWait(*doors.back(), c.inGame)) {
        state.SkipWithError(("the door did not reach its wait: " + c.name).c_str());
        return;
      }
    }
    std::vector<double> before;
    for (auto& door : doors) before.push_back(door->CpuSeconds());
    BusyPoller busy;
    const auto start = Clock::now();
    std::vector<std::thread> drains;
    for (auto& door : doors) drains.emplace_back([&door] { door->Drain(kIdleSeconds); });
    for (auto& drain : drains) drain.join();
    const double wall = SecondsSince(start);
    const double busyCpu = busy.CpuSeconds();
    state.counters["busy_poll.cpu_s"] = busyCpu;
    state.counters["wall_s"] = wall;
    for (size_t k = 0; k < cases.size(); ++k) {
      const double after = doors[k]->CpuSeconds();
      if (before[k] < 0 || after < 0 || !doors[k]->Alive()) {
        state.SkipWithError(("the door ended while it waited: " + cases[k].name).c_str());
        return;
      }
      state.counters[cases[k].name + ".cpu_s"] = after - before[k];
    }
  }
}
BENCHMARK(BM_DoorIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace pr::bench
