// CPU time the door uses while it waits at a prompt: every wait must block, so ten seconds at
// a prompt should cost well below 0.5% of one core.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kIdleSeconds = 10.0;

class BenchDoorDir {
 public:
  explicit BenchDoorDir(bool withTitle) {
    std::string pattern = (fs::temp_directory_path() / "pip-rush-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    for (const char* name : {"PIP-RUSH.SLB", "PIP-RUSH.ANS", "PIP-RUSH.ASC", "PIP-RUSH.HPS"}) {
      bool title = std::string(name).ends_with(".ANS") || std::string(name).ends_with(".ASC");
      fs::path from = fs::path(PIP_RUSH_DATA_DIR) / name;
      if (fs::exists(from) && (withTitle || !title)) fs::copy_file(from, path_ / name);
    }
    std::ofstream config(path_ / "PIP-RUSH.CFG", std::ios::binary);
    for (const char* line : {"0", "N", "The Dice Den", "Ann Sysop", "DOOR.SYS", "", "LOG",
                             "BULL.ASC", "BULL.ANS", "Synchronet", "Roll well!", "3", "2", "20"})
      config << line << "\r\n";
  }
  ~BenchDoorDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The door in local play on a pseudo-terminal of 25 x 80, its output read and dropped.
class IdleDoor {
 public:
  explicit IdleDoor(const fs::path& dir) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("NO_COLOR");
      execl(PIP_RUSH_BINARY, PIP_RUSH_BINARY, "LOCAL", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~IdleDoor() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool Started() const { return pid_ > 0 && master_ >= 0; }
  bool Alive() const { return kill(pid_, 0) == 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  void Send(const char* keys) {
    if (write(master_, keys, std::char_traits<char>::length(keys)) < 0) return;
  }

  // Reads output until none has come for the quiet seconds (or the limit passes).
  bool WaitQuiet(double quietSeconds, double limitSeconds) {
    auto limit = Clock::now() + std::chrono::duration<double>(limitSeconds);
    auto lastOutput = Clock::now();
    bool any = false;
    while (Clock::now() < limit) {
      double quietLeft =
          quietSeconds - std::chrono::duration<double>(Clock::now() - lastOutput).count();
      if (any && quietLeft <= 0) return true;
      if (ReadFor(quietLeft > 0 ? quietLeft : quietSeconds)) {
        lastOutput = Clock::now();
        any = true;
      } else if (!Alive()) {
        return false;
      }
    }
    return false;
  }

  // Reads and drops output for the whole time given.
  void Drain(double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
      ReadFor(std::chrono::duration<double>(end - Clock::now()).count());
  }

  // CPU seconds the door has used, user and system together.
  double CpuSeconds() const {
    clockid_t id;
    timespec ts{};
    if (clock_getcpuclockid(pid_, &id) != 0 || clock_gettime(id, &ts) != 0) return -1;
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
  }

 private:
  // Waits up to the seconds for output; true when some was read.
  bool ReadFor(double seconds) {
    pollfd in{master_, POLLIN, 0};
    int ms = static_cast<int>(seconds * 1000) + 1;
    if (poll(&in, 1, ms) <= 0) return false;
    char buffer[8192];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      // The terminal is gone with the door: nothing more to read, so just let time pass.
      poll(nullptr, 0, ms);
      return false;
    }
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
};

void ReportIdle(benchmark::State& state, IdleDoor& door) {
  double before = door.CpuSeconds();
  state.counters["door_cpu_ms_to_prompt"] = before * 1000;
  auto start = Clock::now();
  door.Drain(kIdleSeconds);
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double after = door.CpuSeconds();
  if (before < 0 || after < 0 || !door.Alive()) {
    state.SkipWithError("the door ended before the measurement was over");
    return;
  }
  state.counters["door_cpu_ms"] = (after - before) * 1000;
  state.counters["door_cpu_percent"] = (after - before) / wall * 100;
}

// The door start's press-any-key prompt.
void BM_DoorIdleAtPressAnyKey(benchmark::State& state) {
  for (auto _ : state) {
    BenchDoorDir dir(true);
    IdleDoor door(dir.Path());
    if (!door.Started() || !door.WaitQuiet(1.5, 15)) {
      state.SkipWithError("the door did not reach its first prompt");
      return;
    }
    ReportIdle(state, door);
  }
}
BENCHMARK(BM_DoorIdleAtPressAnyKey)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The opening menu, after the sign-in (no title picture, so no pause on the way).
void BM_DoorIdleAtOpeningMenu(benchmark::State& state) {
  for (auto _ : state) {
    BenchDoorDir dir(false);
    IdleDoor door(dir.Path());
    if (!door.Started() || !door.WaitQuiet(1.5, 15)) {
      state.SkipWithError("the door did not reach its first prompt");
      return;
    }
    door.Send(" ");
    if (!door.WaitQuiet(1.5, 15)) {
      state.SkipWithError("the door did not reach the opening menu");
      return;
    }
    ReportIdle(state, door);
  }
}
BENCHMARK(BM_DoorIdleAtOpeningMenu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
