// Many node processes on one door directory at once, the date moving under them across a
// day and a month end; and a month close killed at random points. PIP_RUSH_SOAK=1 runs the
// long versions (make soak).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "marker_library.h"
#include "node_world.h"
#include "standings/bulletins.h"
#include "standings/champions.h"
#include "standings/maintenance.h"
#include "standings/player_file.h"
#include "standings_data.h"

namespace pr::test {
namespace {

bool Soak() { return std::getenv("PIP_RUSH_SOAK") != nullptr; }

constexpr int kNodes = 16;
constexpr int kPlayersPerNode = 3;
constexpr int kHandsPerVisit = 3;

struct Shared {
  SharedDate date;
  std::atomic<int> visitsDone{0};
  int64_t earned[kNodes][kPlayersPerNode] = {};  // whole points each node saved per player
};

std::string PlayerName(int node, int player) {
  return "NODE " + std::to_string(node + 1) + " PLAYER " + std::to_string(player + 1);
}

// The date moved on as far as the visits done so far give: a third on April 29th, a third on the
// 30th, the rest on May 1st.
void MoveDate(Shared& shared, int allVisits) {
  const int phase = std::min(2, shared.visitsDone * 3 / allVisits);
  if (phase == 0) shared.date.MoveOn(1996, 4, 29);
  if (phase == 1) shared.date.MoveOn(1996, 4, 30);
  if (phase == 2) shared.date.MoveOn(1996, 5, 1);
}

// One node's run: visit after visit of its own players, each hand saved and entered into
// the champions at once, the bulletins written at each visit's end.
int RunNode(const std::filesystem::path& dir, Shared& shared, int node, int visits) {
  NodeWorld world(dir, shared.date);
  for (int v = 0; v < visits; ++v) {
    const int player = v % kPlayersPerNode;
    Door& door = world.NewVisit(PlayerName(node, player));
    RunMaintenance(door);
    FindOrCreatePlayer(door, door.caller.userName);
    for (int h = 0; h < kHandsPerVisit; ++h) {
      const int points = 1 + (node * 31 + v * 7 + h * 3) % 97;
      door.visit.todayScore += points;
      door.visit.monthScore += points;
      SavePlayer(door);
      shared.earned[node][player] += points;
      UpdateChampions(door);
    }
    WriteBulletins(door);
    ++shared.visitsDone;
    MoveDate(shared, kNodes * visits);
  }
  return 0;
}

std::vector<PlayerRecord> RecordsOf(const std::string& bytes) {
  std::vector<PlayerRecord> records;
  for (size_t at = 0; at + 504 <= bytes.size(); at += 504)
    records.push_back(DecodePlayerRecord(bytes.substr(at, 504)));
  return records;
}

int64_t SumOfDays(const PlayerRecord& record) {
  int64_t sum = 0;
  for (int d = 1; d <= 31; ++d) sum += record.dailyScore[d];
  return sum;
}

// Each day's champion is the one record holding the day's best score, or a tie of several.
void ExpectDayChampionsOf(const ChampionRecord& champions,
                          const std::vector<PlayerRecord>& records) {
  for (int d = 1; d <= 31; ++d) {
    int64_t best = 0;
    std::vector<int> holders;
    for (size_t n = 0; n < records.size(); ++n) {
      if (records[n].dailyScore[d] > best) holders.clear(), best = records[n].dailyScore[d];
      if (best > 0 && records[n].dailyScore[d] == best) holders.push_back(static_cast<int>(n));
    }
    EXPECT_EQ(champions.dayBestScore[d], best) << "day " << d;
    if (best == 0) {
      EXPECT_EQ(champions.dayChampion[d], Padded(kNobodyYet)) << "day " << d;
    } else if (holders.size() == 1) {
      EXPECT_EQ(champions.dayChampion[d], records[holders[0]].name) << "day " << d;
      EXPECT_EQ(champions.dayChampionRecNo[d], holders[0] + 1) << "day " << d;
    } else {
      EXPECT_EQ(champions.dayChampion[d], Padded(kPlayersTied)) << "day " << d;
      EXPECT_EQ(champions.dayChampionRecNo[d], 0) << "day " << d;
    }
  }
}

// The game started by the sysop's first run, or by whichever of the nodes comes first.
class SixteenNodesTest : public testing::TestWithParam<bool> {};

TEST_P(SixteenNodesTest, PlayingAcrossADayAndAMonthEndLoseNothing) {
  const int visits = Soak() ? 200 : 10;
  TempDir dir;
  dir.Write("PIP-RUSH.SLB", MarkerLibrary('#'));
  SharedMemory<Shared> shared;
  MoveDate(*shared, kNodes * visits);
  if (GetParam()) {
    NodeWorld first(dir.Path(), shared->date);
    RunMaintenance(first.NewVisit("SYSOP"));
  }
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node)
    nodes.push_back(ForkNode([&, node] { return RunNode(dir.Path(), *shared, node, visits); }));
  for (int node = 0; node < kNodes; ++node)
    ASSERT_EQ(WaitNode(nodes[node]), 0) << "node " << node + 1;
  ASSERT_EQ(shared->visitsDone, kNodes * visits);

  EXPECT_EQ(shared->date.closes, 1);
  for (const char* left : {"PIP-RUSH.SRT", "PIP-RUSH.CHN", "PIP-RUSH.TMP", "PIP-RUSH.5"})
    EXPECT_FALSE(dir.Exists(left)) << left;
  const std::vector<PlayerRecord> april = RecordsOf(dir.Read("PIP-RUSH.4"));
  const std::vector<PlayerRecord> may = RecordsOf(dir.Read("PIP-RUSH.DAT"));

  // Every player once in each month he played, his saved points split between them.
  std::map<std::string, int64_t> saved;
  for (int node = 0; node < kNodes; ++node)
    for (int p = 0; p < kPlayersPerNode; ++p)
      saved[Padded(PlayerName(node, p))] = shared->earned[node][p] * kPoints;
  std::map<std::string, int64_t> stored;
  for (const auto* month : {&april, &may}) {
    std::set<std::string> names;
    for (const PlayerRecord& record : *month) {
      EXPECT_TRUE(names.insert(record.name).second) << "doubled: " << record.name;
      EXPECT_TRUE(saved.contains(record.name)) << "unknown: '" << record.name << "'";
      EXPECT_EQ(SumOfDays(record), record.monthlyScore) << record.name;
      stored[record.name] += record.monthlyScore;
    }
  }
  EXPECT_EQ(stored, saved);

  // The archive sorted, highest first; the results of everyone who scored in April.
  EXPECT_TRUE(std::is_sorted(april.begin(), april.end(), [](const auto& a, const auto& b) {
    return a.monthlyScore > b.monthlyScore;
  }));
  const std::string results = dir.Read("PIP-RUSH.RES");
  std::multiset<std::string> resultNames, scorers;
  for (size_t at = 0; at + kResultRecordSize <= results.size(); at += kResultRecordSize)
    resultNames.insert(results.substr(at, 30));
  for (const PlayerRecord& record : april)
    if (record.monthlyScore > 0) scorers.insert(record.name);
  EXPECT_EQ(resultNames, scorers);

  const ChampionRecord champions = DecodeChampionRecord(dir.Read("PIP-RUSH.CHP"));
  EXPECT_EQ(champions.lastMonthDate, "05-01-1996");
  ASSERT_FALSE(april.empty());
  EXPECT_EQ(champions.lastMonthChampion, april[0].name);
  EXPECT_EQ(champions.lastMonthScore, april[0].monthlyScore);
  int64_t allTime = 0;
  for (const auto* month : {&april, &may})
    for (const PlayerRecord& record : *month) allTime = std::max(allTime, record.monthlyScore);
  EXPECT_EQ(champions.allTimeScore, allTime);
  ExpectDayChampionsOf(champions, may);
  EXPECT_TRUE(dir.Exists("BULL.ASC"));
  EXPECT_TRUE(dir.Exists("BULL.ANS"));
}

INSTANTIATE_TEST_SUITE_P(Nodes, SixteenNodesTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "AfterTheSysopsFirstRun" : "StartingTheGameTogether";
                         });

// A month of a few thousand players, many on equal scores, looked after on April 30th.
void WriteApril(const TempDir& dir, int players) {
  dir.Write("PIP-RUSH.SLB", MarkerLibrary('#'));
  std::string bytes;
  for (int n = 1; n <= players; ++n) {
    Player player{.name = "PLAYER " + std::to_string(n),
                  .monthly = n * 7919 % 500,
                  .days = 3,
                  .todayDay = 30,
                  .today = n % 50};
    bytes += EncodePlayerRecord(RecordOf(player));
  }
  dir.Write("PIP-RUSH.DAT", bytes);
  ChampionRecord champions = NewChampionRecord(LocalTime{1996, 4, 30, 0});
  champions.dayChampionRecNo[30] = 49;
  champions.dayChampion[30] = Padded("PLAYER 49");
  dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(champions));
  dir.Write("PIP-RUSH.HND", "hands");
}

// The maintenance of a sysop's single node on May 2nd, in a process of its own.
pid_t StartClose(const TempDir& dir, SharedDate& date) {
  return ForkNode([&] {
    NodeWorld world(dir.Path(), date);
    Door& door = world.NewVisit("SYSOP");
    door.config.multiNode = false;
    RunMaintenance(door);
    return 0;
  });
}

std::map<std::string, std::string> Files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    files[entry.path().filename().string()] = dir.Read(entry.path().filename().string());
  return files;
}

// The player data as a close cut short may leave it: the old file, the sorted file in its
// place, or the sorted file archived.
std::string PlayerData(const std::map<std::string, std::string>& files, const std::string& old,
                       const std::string& sorted) {
  const bool archived = files.contains("PIP-RUSH.4");
  const auto dat = files.find("PIP-RUSH.DAT");
  if (archived && files.at("PIP-RUSH.4") == sorted && (dat == files.end() || dat->second.empty()))
    return "archived";
  if (!archived && dat != files.end() && dat->second == old) return "old";
  if (!archived && dat != files.end() && dat->second == sorted) return "sorted in place";
  return "a mix";
}

TEST(NodesTest, AMonthCloseKilledAnywhereIsFinishedByTheNextRun) {
  const int kills = Soak() ? 100 : 6;
  constexpr int kPlayers = 3000;
  SharedMemory<SharedDate> date;
  date->Set(1996, 5, 2);

  // The close run whole: what every close cut short must end as.
  TempDir whole;
  WriteApril(whole, kPlayers);
  const std::string old = whole.Read("PIP-RUSH.DAT");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(WaitNode(StartClose(whole, *date)), 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::map<std::string, std::string> closed = Files(whole);
  ASSERT_TRUE(closed.contains("PIP-RUSH.4"));
  ASSERT_FALSE(closed.contains("PIP-RUSH.HND"));
  const std::string sorted = closed.at("PIP-RUSH.4");

  std::mt19937 random(12345);
  std::map<std::string, int> seen;
  for (int k = 0; k < kills; ++k) {
    // Kills spread over the whole close, each at a random point of its own stretch.
    std::uniform_real_distribution<double> within(k, k + 1);
    const double delay = seconds * 1.2 * within(random) / kills;
    TempDir dir;
    WriteApril(dir, kPlayers);
    const pid_t close = StartClose(dir, *date);
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    kill(close, SIGKILL);
    WaitNode(close);
    const std::string state = PlayerData(Files(dir), old, sorted);
    ++seen[state];
    ASSERT_NE(state, "a mix") << "killed after " << delay << " s";

    ASSERT_EQ(WaitNode(StartClose(dir, *date)), 0) << "killed after " << delay << " s";
    EXPECT_EQ(Files(dir), closed) << "killed after " << delay << " s";
  }
  std::string states;
  for (const auto& [state, count] : seen) states += " " + state + ": " + std::to_string(count);
  RecordProperty("states", states);
  std::printf("close of %d players: %.4f s; killed:%s\n", kPlayers, seconds, states.c_str());
}

}  // namespace
}  // namespace pr::test
