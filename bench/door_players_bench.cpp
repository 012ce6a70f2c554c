// The player file at 1,000, 10,000 and 32,767 players through the real program, each figure
// a fresh door process on a caller's socket: the sign-in of a new player (taking the file's
// last place) and of the file's last player, from the key at the opening screen to the last
// packet of the opening menu; the standings page, from its key to its last packet; the month
// close of a first of May over a file of April, from the key to the menu, the close on the
// way. Beside them in the same run: cp of the same file, and dd with conv=fsync for the
// close, which writes and syncs its files; the fastest of 3 each. And the peak memory
// (wait4's ru_maxrss) of a whole visit, and of a visit that closes the month.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_door.h"
#include "bench_players.h"
#include "door_steps.h"
#include "standings/champions.h"

namespace pr::bench {
namespace {

constexpr int kRuns = 3;
constexpr char kOrdinaryDay[] = "1996-04-10 14:05:00";  // the day the maintenance has done
constexpr char kFirstOfMay[] = "1996-05-01 09:00:00";
constexpr char kNewCaller[] = "JOHN DOE";

// A door directory whose player file of April is laid out anew for each visit.
class PlayersDir : public BenchDoorDir {
 public:
  explicit PlayersDir(int players) : BenchDoorDir(true), file_(PlayerFile(players)) {}

  // The files of April 10th, as the day's maintenance left them, for the caller named: with
  // room for a newcomer, the file holds one player less (a full file takes no new player).
  void Reset(const std::string& caller, bool roomForOne = false) const {
    Write("PIP-RUSH.DAT", roomForOne ? file_.substr(0, file_.size() - kPlayerRecordSize) : file_);
    Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord({1996, 4, 10, 0})));
    for (const char* left : {"PIP-RUSH.4", "PIP-RUSH.RES", "COPY.DAT"}) Remove(left);
    e2e::DoorSysCaller door;
    door.name = caller;
    door.local = false;
    door.minutes = 60;
    Write("DOOR.SYS", e2e::CrLfText(e2e::DoorSysLines(door)));
  }

 private:
  std::string file_;
};

class Visit {
 public:
  Visit(benchmark::State& state, const PlayersDir& dir, const char* fakeTime, bool peak = false)
      : state_(state),
        dir_(dir),
        door_(dir, true, DoorStart{.fakeTime = fakeTime, .peakByRusage = peak}) {
    if (!door_.WaitFor("* Press Any Key to continue *", 0.05)) Fail("the opening screen");
  }
  BenchDoor& Door() { return door_; }
  bool Ok() const { return ok_; }

  // The key, timed to the last packet of the message's screen.
  double Key(std::string_view key, int message) {
    if (!ok_) return -1;
    const double seconds = TimedKey(door_, key, e2e::Sample(dir_, message));
    if (seconds < 0) Fail("message " + std::to_string(message));
    return seconds;
  }

 private:
  void Fail(const std::string& what) {
    if (ok_) {
      state_.SkipWithError(("the door did not show " + what).c_str());
      if (std::getenv("PIP_RUSH_BENCH_DUMP"))
        std::fprintf(stderr, "== %s\n%s\n", what.c_str(), door_.Screen().Dump().c_str());
    }
    ok_ = false;
  }

  benchmark::State& state_;
  const PlayersDir& dir_;
  BenchDoor door_;
  bool ok_ = true;
};

constexpr int kMenu = 25, kScoresMenu = 61, kStandings = 26, kGame = 27, kLastHandOver = 50,
              kLeave = 41;

void BM_PlayerFileThroughTheDoor(benchmark::State& state) {
  if (e2e::FakeTimeLibrary().empty()) {
    state.SkipWithError("libfaketime is not installed");
    return;
  }
  const int players = static_cast<int>(state.range(0));
  const std::string last = "PLAYER " + std::to_string(players);
  for (auto _ : state) {
    PlayersDir dir(players);
    std::vector<double> signInNew, signInOld, standings, close, copy, synced;
    for (int k = 0; k < kRuns; ++k) {
      dir.Reset(kNewCaller, true);
      {
        Visit visit(state, dir, kOrdinaryDay);
        signInNew.push_back(visit.Key(" ", kMenu));
        if (!visit.Ok()) return;
      }
      dir.Reset(last);
      {
        Visit visit(state, dir, kOrdinaryDay);
        signInOld.push_back(visit.Key(" ", kMenu));
        visit.Key("2", kScoresMenu);
        standings.push_back(visit.Key("1", kStandings));
        if (!visit.Ok()) return;
      }
      dir.Reset(kNewCaller);
      {
        Visit visit(state, dir, kFirstOfMay);
        close.push_back(visit.Key(" ", kMenu));
        if (!visit.Ok()) return;
        if (!dir.Exists("PIP-RUSH.4")) {
          state.SkipWithError("the month was not closed");
          return;
        }
      }
      dir.Reset(kNewCaller);
      copy.push_back(ProcessSeconds({"cp", "PIP-RUSH.DAT", "COPY.DAT"}, dir.Path()));
      synced.push_back(ProcessSeconds(
          {"dd", "if=PIP-RUSH.DAT", "of=COPY.DAT", "bs=1M", "conv=fsync", "status=none"},
          dir.Path()));
    }
    // A whole visit of a new caller: sign-in, standings, a hand, and the exit's update (the
    // record saved, the bulletins written from the whole file).
    dir.Reset(kNewCaller, true);
    {
      Visit visit(state, dir, kOrdinaryDay, true);
      for (auto [key, message] : {std::pair{" ", kMenu}, {"2", kScoresMenu}, {"1", kStandings},
                                  {"A", kScoresMenu}, {"5", kMenu}, {"1", kGame},
                                  {"D", kLastHandOver}, {"Q", kLeave}})
        visit.Key(key, message);
      if (!visit.Ok()) return;
      visit.Door().Send("N");
      if (!visit.Door().WaitExit(30)) {
        state.SkipWithError("the door did not end after the visit");
        return;
      }
      state.counters["visit_peak_MB"] = visit.Door().PeakRusageKilobytes() / 1024.0;
    }
    // The month closed at the door's start; the door ended at the menu.
    dir.Reset(kNewCaller);
    {
      Visit visit(state, dir, kFirstOfMay, true);
      visit.Key(" ", kMenu);
      if (!visit.Ok()) return;
      visit.Door().Kill();
      state.counters["close_peak_MB"] = visit.Door().PeakRusageKilobytes() / 1024.0;
    }
    for (const auto& [name, values] :
         {std::pair{"sign_in_new", &signInNew}, {"sign_in_existing", &signInOld},
          {"standings", &standings}, {"close", &close}, {"cp", &copy}, {"dd_fsync", &synced}}) {
      if (Fastest(*values) < 0) {
        state.SkipWithError((std::string(name) + " failed").c_str());
        return;
      }
      state.counters[std::string(name) + "_ms"] = Fastest(*values) * 1000;
    }
    state.counters["file_MB"] = players * kPlayerRecordSize / 1048576.0;
  }
}
BENCHMARK(BM_PlayerFileThroughTheDoor)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(32767)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace pr::bench
