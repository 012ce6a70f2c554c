// The league merge through the real program: "pip-rush IBBS" in a door directory whose
// league of 100 members has sent its node files, 1,000 to 100,000 records in all, into a
// master file that holds every second player from an earlier merge (half the records
// replace a master record, half join the file). Timed from the start of the process to its
// end, against a plain copy of the same bytes (the node files and the master concatenated
// into one file by cat, started the same way) in the same run: the fastest of 5 each.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "bench_door.h"
#include "door/text.h"
#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "league/league_files.h"

namespace pr::bench {
namespace {

constexpr int kMembers = 100;
constexpr int kRuns = 5;

std::string BoardName(int n) { return "BOARD " + std::to_string(n); }

int16_t ThisMonth() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<int16_t>(local.tm_mon + 1);
}

NodeScoreRecord Score(int member, int player, int64_t whole, int16_t month) {
  return NodeScoreRecord{.month = month,
                         .bbsName = PadOrCut(BoardName(member), 40),
                         .playerName = PadOrCut("PLAYER " + std::to_string(player), 30),
                         .score = whole * 10000,
                         .daysPlayed = static_cast<int16_t>(1 + player % 31),
                         .localRecNo = static_cast<int16_t>(player)};
}

// The league file, the node files and the master file of the earlier merge.
std::string LayOut(const e2e::DoorDir& dir, int players) {
  dir.WriteConfig(e2e::StandardConfig());
  std::string league;
  for (int n = 1; n <= kMembers; ++n)
    league += "#" + std::to_string(n) + "\r\n" + BoardName(n) + "\r\nSysop\r\n555-0100\r\nTown\r\nend\r\n";
  dir.Write("LEAGUE.PR", league);
  const int16_t month = ThisMonth();
  std::string master;
  for (int n = 1; n <= kMembers; ++n) {
    std::string node;
    for (int p = 1; p <= players; ++p) {
      node += EncodeNodeScoreRecord(Score(n, p, 1000 + p * 7 + n, month));
      if (p % 2 == 0) master += EncodeNodeScoreRecord(Score(n, p, p, month));
    }
    dir.Write(NodeFileName(n), node);
  }
  return master;
}

// The process started as the door is, timed to its end; false when it fails or hangs.
bool TimedRun(e2e::DoorOptions options, double& seconds) {
  const Clock::time_point start = Clock::now();
  e2e::DoorProcess run(std::move(options));
  if (!run.WaitUntil([&] { return !run.Running(); }, "the end", 120)) return false;
  seconds = SecondsSince(start);
  return run.WaitExit() == e2e::ExitStatus::Exited(0);
}

void BM_LeagueMerge(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  for (auto _ : state) {
    e2e::DoorDir dir;
    const std::string master = LayOut(dir, records / kMembers);
    std::vector<double> door, copy;
    for (int k = 0; k < kRuns; ++k) {
      dir.Write("MASTER.PR", master);
      double seconds = 0;
      if (!TimedRun(e2e::DoorIn(dir, {"IBBS"}, ""), seconds)) {
        state.SkipWithError("pip-rush IBBS did not end cleanly");
        return;
      }
      door.push_back(seconds);
      if (dir.Read("MASTER.PR").size() != static_cast<size_t>(records) * kNodeScoreRecordSize) {
        state.SkipWithError("the master file does not hold the league");
        return;
      }
      dir.Write("MASTER.PR", master);
      e2e::DoorOptions cat = e2e::DoorIn(dir, {"-c", "cat PR-*.DAT MASTER.PR > ALL.DAT"}, "");
      cat.program = "/bin/sh";
      if (!TimedRun(cat, seconds)) {
        state.SkipWithError("the copy did not end cleanly");
        return;
      }
      copy.push_back(seconds);
    }
    const double doorSeconds = Fastest(door);
    state.SetIterationTime(doorSeconds);
    state.counters["door_ms"] = doorSeconds * 1000;
    state.counters["copy_ms"] = Fastest(copy) * 1000;
    state.counters["records"] = records;
    state.counters["node_files_MB"] = records * kNodeScoreRecordSize / 1e6;
  }
}
BENCHMARK(BM_LeagueMerge)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace pr::bench
