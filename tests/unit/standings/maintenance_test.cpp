#include "standings/maintenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fake_platform.h"
#include "marker_library.h"
#include "platform/errors.h"
#include "read_watch.h"
#include "run_end_probe.h"
#include "standings_data.h"
#include "system_files.h"
#include "term/screens/connect_term.h"

namespace pr::test {
namespace {

class MaintenanceTest : public testing::Test {
 protected:
  MaintenanceTest() {
    world.clock.Set(1996, 4, 10, 15 * 3600.0);
    world.dir.Write("PIP-RUSH.SLB", MarkerLibrary('#'));
  }
  Door& door() { return *world.door; }
  ChampionRecord Champions() const { return DecodeChampionRecord(world.dir.Read("PIP-RUSH.CHP")); }
  void WriteChampions(const ChampionRecord& record) const {
    world.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(record));
  }
  // A game under way in April, looked after on the 10th.
  ChampionRecord April() const {
    ChampionRecord record = NewChampionRecord(LocalTime{1996, 4, 10, 0});
    record.allTimeChampion = Padded("OLD TIMER");
    record.allTimeScore = 5000 * kPoints;
    return record;
  }
  // The maintenance of a multi-node door on the file layer given.
  void RunMultiNodeMaintenance(FileSystem& files) {
    const Platform& platform = *world.platform;
    Platform other{platform.clock,  files,        platform.console, platform.waiter,
                   platform.random, platform.env, platform.links,   platform.watch};
    Door node(other);
    node.config.multiNode = true;
    RunMaintenance(node);
  }
  std::vector<PlayerRecord> Records(const std::string& name) const {
    const std::string bytes = world.dir.Read(name);
    std::vector<PlayerRecord> records;
    for (size_t at = 0; at + 504 <= bytes.size(); at += 504)
      records.push_back(DecodePlayerRecord(bytes.substr(at, 504)));
    return records;
  }
  FakeWorld world;
};

TEST_F(MaintenanceTest, TheFirstRunEverStartsTheGameAfresh) {
  for (const char* name : {"PIP-RUSH.DAT", "PR001.DAT", "pr17.dat", "MASTER.PR", "TIMESTMP.DAT"})
    world.dir.Write(name, "old");
  world.dir.Write("PRIZES.TXT", "kept");
  world.dir.Write("LEAGUE.PR", "");
  RunMaintenance(door());
  for (const char* name : {"PIP-RUSH.DAT", "PR001.DAT", "pr17.dat", "MASTER.PR", "TIMESTMP.DAT"})
    EXPECT_FALSE(world.dir.Exists(name)) << name;
  EXPECT_TRUE(world.dir.Exists("PRIZES.TXT"));
  EXPECT_EQ(world.dir.Read("PIP-RUSH.CHP"),
            EncodeChampionRecord(NewChampionRecord(world.clock.Now())));
  EXPECT_TRUE(door().visit.leagueActive);
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.RES"));
}

TEST_F(MaintenanceTest, TheSameDayChangesNothingAndANewDayOnlyTheDay) {
  WriteChampions(April());
  world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}, {"BOB", 20}}));
  const std::string players = world.dir.Read("PIP-RUSH.DAT");
  RunMaintenance(door());
  EXPECT_EQ(world.dir.Read("PIP-RUSH.CHP"), EncodeChampionRecord(April()));
  EXPECT_FALSE(door().visit.leagueActive);

  world.clock.Set(1996, 4, 11, 9 * 3600.0);
  RunMaintenance(door());
  ChampionRecord expected = April();
  expected.lastMaintenanceDay = 11;
  EXPECT_EQ(world.dir.Read("PIP-RUSH.CHP"), EncodeChampionRecord(expected));
  EXPECT_EQ(world.dir.Read("PIP-RUSH.DAT"), players);
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.4"));
}

TEST_F(MaintenanceTest, ANewMonthIsClosed) {
  ChampionRecord april = April();
  april.dayChampionRecNo[3] = 2;
  april.dayChampionRecNo[17] = 2;
  april.dayChampionRecNo[5] = 1;
  april.dayChampionRecNo[31] = 3;  // a player without points
  WriteChampions(april);
  world.dir.Write(
      "PIP-RUSH.DAT",
      PlayerFileOf({{"ANN", 300, 1, 2}, {"BOB", 900, 4, 6}, {"CID", 0}, {"DEE", 900, 2, 3}}));
  world.dir.Write("MASTER.PR", "league");
  world.dir.Write("PR5.DAT", "node");
  world.dir.Write("TIMESTMP.DAT", "t");
  world.dir.Write("PIP-RUSH.HND", "h");
  world.dir.Write("PIP-RUSH.4", "last year's April");
  world.dir.Write("PIP-RUSH.RES", std::string(1000, 'x'));
  world.clock.Set(1996, 5, 2, 8 * 3600.0);
  RunMaintenance(door());

  // The results: players above 0 in file order, with the days they won.
  const std::string results = world.dir.Read("PIP-RUSH.RES");
  ASSERT_EQ(results.size(), 3u * 114);
  EXPECT_EQ(results.substr(0, 30), Padded("ANN"));
  EXPECT_EQ(results.substr(46, 62), Padded("05", 62));
  EXPECT_EQ(results.substr(114, 30), Padded("BOB"));
  EXPECT_EQ(results.substr(114 + 46, 62), Padded("0317", 62));
  EXPECT_EQ(results[114 + 108], 6);
  EXPECT_EQ(results[114 + 110], 4);
  EXPECT_EQ(results.substr(228, 30), Padded("DEE"));
  EXPECT_EQ(results.substr(228 + 38, 8), std::string(8, '\0'));

  // The archive is the sorted file; equal scores keep their order.
  const auto archived = Records("PIP-RUSH.4");
  ASSERT_EQ(archived.size(), 4u);
  const char* order[] = {"BOB", "DEE", "ANN", "CID"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(archived[i].name, Padded(order[i])) << i;
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.DAT"));
  EXPECT_EQ(world.dir.Read("MASTER.4"), "league");
  for (const char* name : {"MASTER.PR", "PR5.DAT", "TIMESTMP.DAT", "PIP-RUSH.HND", "PIP-RUSH.TMP",
                           "PIP-RUSH.SRT", "PIP-RUSH.CHN"})
    EXPECT_FALSE(world.dir.Exists(name)) << name;

  const ChampionRecord closed = Champions();
  EXPECT_EQ(closed.lastMonthChampion, Padded("BOB"));
  EXPECT_EQ(closed.lastMonthScore, 900 * kPoints);
  EXPECT_EQ(closed.lastMonthDate, "05-02-1996");
  EXPECT_EQ(closed.allTimeChampion, Padded("OLD TIMER"));
  EXPECT_EQ(closed.lastMaintenanceDay, 2);
  for (int d = 1; d <= 31; ++d) {
    EXPECT_EQ(closed.dayChampionRecNo[d], 0) << d;
    EXPECT_EQ(closed.dayChampion[d], Padded("Nobody Yet")) << d;
  }
}

// The close reads the player file and writes the sorted file and the results a block at a
// time: the same files, byte for byte, as sorting the records whole, wherever the blocks end.
TEST_F(MaintenanceTest, TheCloseSortsAndReportsAcrossBlocks) {
  // 9,000 records span three of the close's windows; "ranked" files are in rank order
  // already, so that each window is read in long runs rather than by scanning.
  struct Case {
    int count;
    bool ranked;
  };
  for (const auto [count, ranked] : {Case{1, false}, Case{128, false}, Case{129, false},
                                     Case{300, false}, Case{9000, false}, Case{9000, true}}) {
    FakeWorld fresh;
    fresh.dir.Write("PIP-RUSH.SLB", MarkerLibrary('#'));
    ChampionRecord april = April();
    april.dayChampionRecNo[7] = static_cast<int16_t>(count);  // the last record
    april.dayChampionRecNo[9] = 1;
    fresh.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(april));
    std::vector<std::string> records;
    std::string expectedResults;
    for (int n = 1; n <= count; ++n) {
      // Few scores, so that equal scores run across the blocks; every fifth player has none.
      const Player player{.name = "P" + std::to_string(n),
                          .monthly = ranked ? count - n : n % 5 ? n % 4 * 100 : 0};
      const PlayerRecord record = RecordOf(player);
      records.push_back(EncodePlayerRecord(record));
      if (record.monthlyScore > 0) expectedResults += EncodeResultRecord(record, n, april);
    }
    std::string file;
    for (const std::string& record : records) file += record;
    fresh.dir.Write("PIP-RUSH.DAT", file + std::string(200, 'T'));  // a partial record at the end
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return DecodePlayerRecord(records[a]).monthlyScore >
             DecodePlayerRecord(records[b]).monthlyScore;
    });
    std::string expectedSorted;
    for (size_t i : order) expectedSorted += records[i];

    ReadWatch watch(*fresh.files);
    const Platform& p = *fresh.platform;
    Platform watched{p.clock, watch, p.console, p.waiter, p.random, p.env, p.links, p.watch};
    Door node(watched);
    ConnectTerm(node);
    fresh.clock.Set(1996, 5, 2, 8 * 3600.0);
    RunMaintenance(node);

    EXPECT_TRUE(fresh.dir.Read("PIP-RUSH.4") == expectedSorted) << count;
    EXPECT_TRUE(fresh.dir.Read("PIP-RUSH.RES") == expectedResults) << count;
    EXPECT_EQ(DecodeChampionRecord(fresh.dir.Read("PIP-RUSH.CHP")).lastMonthChampion,
              DecodePlayerRecord(records[order[0]]).name)
        << count;
    // At most a window of the close at a time: 4,096 records, never the whole of a larger file.
    EXPECT_LE(watch.LargestRead("PIP-RUSH.DAT"), 4096 * 504u) << count;
  }
}

TEST_F(MaintenanceTest, TheAllTimeTitleNeedsAHigherScore) {
  for (int64_t best : {5000, 5001}) {
    SCOPED_TRACE(best);
    WriteChampions(April());
    world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", best}}));
    world.clock.Set(1996, 5, 2, 8 * 3600.0);
    RunMaintenance(door());
    EXPECT_EQ(Champions().allTimeChampion, Padded(best > 5000 ? "ANN" : "OLD TIMER"));
    EXPECT_EQ(Champions().allTimeDate, best > 5000 ? "05-02-1996" : "04-10-1996");
  }
}

TEST_F(MaintenanceTest, AnEmptyMonthClosesWithNoChampion) {
  ChampionRecord april = April();
  april.lastMonthChampion = Padded("MARCH WINNER");
  april.lastMonthScore = 77 * kPoints;
  WriteChampions(april);
  world.clock.Set(1996, 5, 2, 8 * 3600.0);
  RunMaintenance(door());
  EXPECT_EQ(Champions().lastMonthChampion, Padded("No Champ"));
  EXPECT_EQ(Champions().lastMonthScore, 0);
  EXPECT_EQ(world.dir.Read("PIP-RUSH.RES"), "");
  EXPECT_EQ(world.dir.Read("PIP-RUSH.4"), "");
}

TEST_F(MaintenanceTest, TheSameDayOfTheNextMonthAndAGapOfMonthsCloseTheStandingsMonth) {
  const struct {
    LocalTime when;
    const char* archive;
  } cases[] = {{{1996, 5, 10, 100}, "PIP-RUSH.4"},
               {{1996, 9, 3, 100}, "PIP-RUSH.4"},
               {{1997, 4, 10, 100}, "PIP-RUSH.4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(DateText(c.when));
    FakeWorld fresh;
    fresh.dir.Write("PIP-RUSH.SLB", MarkerLibrary('#'));
    fresh.clock.Set(c.when.year, c.when.month, c.when.day, c.when.secondOfDay);
    fresh.dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(April()));
    fresh.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}}));
    RunMaintenance(*fresh.door);
    EXPECT_TRUE(fresh.dir.Exists(c.archive));
    EXPECT_FALSE(fresh.dir.Exists("PIP-RUSH.DAT"));
    EXPECT_EQ(DecodeChampionRecord(fresh.dir.Read("PIP-RUSH.CHP")).lastMonthDate, DateText(c.when));
  }
}

TEST_F(MaintenanceTest, ACloseCutShortAfterTheSortIsFinishedByTheNextRun) {
  WriteChampions(April());
  world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}, {"BOB", 20}}));
  // What a close killed just after renaming the sorted file into place leaves.
  ChampionRecord closed = April();
  closed.lastMonthChampion = Padded("BOB");
  closed.lastMonthDate = "05-02-1996";
  world.dir.Write("PIP-RUSH.CHN", EncodeChampionRecord(closed));
  world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"BOB", 20}, {"ANN", 10}}));
  world.clock.Set(1996, 5, 2, 9 * 3600.0);
  RunMaintenance(door());
  EXPECT_EQ(Records("PIP-RUSH.4")[0].name, Padded("BOB"));
  EXPECT_EQ(Champions().lastMonthChampion, Padded("BOB"));
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.CHN"));
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.DAT"));
}

// A close killed just after archiving the sorted file and the league's; meanwhile, or not, a
// caller still in his visit saved his hand into a new player file and a league run made a new
// master file.
class CutAfterTheArchiveTest : public MaintenanceTest, public testing::WithParamInterface<bool> {};

TEST_P(CutAfterTheArchiveTest, KeepsTheArchiveAndTheNewMonthsFile) {
  const bool savedMeanwhile = GetParam();
  ChampionRecord closed = April();
  closed.lastMonthChampion = Padded("BOB");
  closed.lastMonthDate = "05-02-1996";
  WriteChampions(April());
  world.dir.Write("PIP-RUSH.CHN", EncodeChampionRecord(closed));
  world.dir.Write("PIP-RUSH.4", PlayerFileOf({{"BOB", 20}, {"ANN", 10}}));
  world.dir.Write("MASTER.4", "april's league");
  if (savedMeanwhile) {
    world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"CAL", 5}}));
    world.dir.Write("MASTER.PR", "may's league");
  }
  world.clock.Set(1996, 5, 2, 9 * 3600.0);
  RunMaintenance(door());
  ASSERT_EQ(Records("PIP-RUSH.4").size(), 2u);
  EXPECT_EQ(Records("PIP-RUSH.4")[0].name, Padded("BOB"));
  EXPECT_EQ(Champions().lastMonthChampion, Padded("BOB"));
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.CHN"));
  EXPECT_EQ(world.dir.Read("MASTER.4"), "april's league");
  ASSERT_EQ(world.dir.Exists("PIP-RUSH.DAT"), savedMeanwhile);
  if (savedMeanwhile) {
    EXPECT_EQ(Records("PIP-RUSH.DAT")[0].name, Padded("CAL"));
    EXPECT_EQ(world.dir.Read("MASTER.PR"), "may's league");
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, CutAfterTheArchiveTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "AfterASave" : "WithNoSave";
                         });

// The same month's archives of a year ago give way to the month closed; without a master file
// the league's close makes one, empty, which replaces the league's archive too.
class ArchiveOfAYearAgoTest : public MaintenanceTest, public testing::WithParamInterface<bool> {};

TEST_P(ArchiveOfAYearAgoTest, IsReplacedByTheMonthClosed) {
  const bool leagueFile = GetParam();
  WriteChampions(April());
  world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}, {"BOB", 20}}));
  world.dir.Write("PIP-RUSH.4", PlayerFileOf({{"OLD", 99}}));
  world.dir.Write("MASTER.4", "a year ago");
  if (leagueFile) world.dir.Write("MASTER.PR", "april's league");
  world.clock.Set(1996, 5, 2, 9 * 3600.0);
  RunMaintenance(door());
  ASSERT_EQ(Records("PIP-RUSH.4").size(), 2u);
  EXPECT_EQ(Records("PIP-RUSH.4")[0].name, Padded("BOB"));
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.DAT"));
  EXPECT_EQ(world.dir.Read("MASTER.4"), leagueFile ? "april's league" : "");
  EXPECT_FALSE(world.dir.Exists("MASTER.PR"));
}

INSTANTIATE_TEST_SUITE_P(Leagues, ArchiveOfAYearAgoTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithALeagueFile" : "WithoutOne";
                         });

// A member's master file whose records are of the month the close runs in came back from
// the merging BBS after that BBS closed the month: it stays as the new month's, with its
// time stamp, and the archive of a year ago stays. One of the month closed is archived.
struct MasterAtClose {
  int16_t recordMonth;
  bool kept;
};

class MasterAtCloseTest : public MaintenanceTest,
                          public testing::WithParamInterface<MasterAtClose> {};

TEST_P(MasterAtCloseTest, IsArchivedOnlyWhenNotOfTheNewMonth) {
  const MasterAtClose c = GetParam();
  WriteChampions(April());
  world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}}));
  std::string master(84, ' ');
  master[0] = static_cast<char>(c.recordMonth);
  master[1] = '\0';
  world.dir.Write("MASTER.PR", master);
  world.dir.Write("MASTER.4", "a year ago");
  world.dir.Write("TIMESTMP.DAT", "05-02-1996 01:00:00");
  world.clock.Set(1996, 5, 2, 9 * 3600.0);
  RunMaintenance(door());
  EXPECT_EQ(world.dir.Exists("MASTER.PR"), c.kept);
  EXPECT_EQ(world.dir.Read("MASTER.4"), c.kept ? "a year ago" : master);
  EXPECT_EQ(world.dir.Exists("TIMESTMP.DAT"), c.kept);
  EXPECT_EQ(DecodeChampionRecord(world.dir.Read("PIP-RUSH.CHP")).lastMonthDate, "05-02-1996");
}

INSTANTIATE_TEST_SUITE_P(Months, MasterAtCloseTest,
                         testing::Values(MasterAtClose{4, false}, MasterAtClose{5, true},
                                         MasterAtClose{0, false}, MasterAtClose{3, false}));

// The real file layer, where another node holds the marker at this node's first try and
// does its work (given) before it lets go.
class BusyWhileWaiting : public FileSystem {
 public:
  BusyWhileWaiting(FileSystem& files, std::function<void()> meanwhile)
      : files_(files), meanwhile_(std::move(meanwhile)) {}
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode, OpenKind kind,
                             bool multiNode) override {
    if (name == "PIP-RUSH.TMP" && !done_) {
      done_ = true;
      meanwhile_();
      throw DoorError(kErrPermission, "the other node's marker: held");
    }
    return files_.Open(name, mode, kind, multiNode);
  }
  bool Exists(const std::string& name) override { return files_.Exists(name); }
  void Remove(const std::string& name) override { files_.Remove(name); }
  void Rename(const std::string& from, const std::string& to) override { files_.Rename(from, to); }
  std::vector<std::string> List() override { return files_.List(); }
  std::string Resolve(const std::string& name) override { return files_.Resolve(name); }

 private:
  FileSystem& files_;
  std::function<void()> meanwhile_;
  bool done_ = false;
};

// The real file layer, which runs a check before the first exclusive open, removal or renaming:
// where a month's close begins its work.
class BeforeTheFirstChange : public FileSystem {
 public:
  BeforeTheFirstChange(FileSystem& files, std::function<void()> check)
      : files_(files), check_(std::move(check)) {}
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode, OpenKind kind,
                             bool multiNode) override {
    if (kind == OpenKind::kExclusive) Changing();
    return files_.Open(name, mode, kind, multiNode);
  }
  bool Exists(const std::string& name) override { return files_.Exists(name); }
  void Remove(const std::string& name) override {
    Changing();
    files_.Remove(name);
  }
  void Rename(const std::string& from, const std::string& to) override {
    Changing();
    files_.Rename(from, to);
  }
  std::vector<std::string> List() override { return files_.List(); }
  std::string Resolve(const std::string& name) override { return files_.Resolve(name); }

 private:
  void Changing() {
    if (std::exchange(checked_, true)) return;
    check_();
  }
  FileSystem& files_;
  std::function<void()> check_;
  bool checked_ = false;
};

// The month's close takes its time: the caller has its message before it begins.
TEST_F(MaintenanceTest, TheNewMonthsMessageReachesTheCallerBeforeTheCloseBegins) {
  WriteChampions(April());
  world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}, {"BOB", 20}}));
  world.clock.Set(1996, 5, 2, 8 * 3600.0);
  FakeLink& link = world.ConnectCaller();
  const std::string mark = "\x1b[25;34H#";  // message 34 of the marker library
  bool checked = false;
  BeforeTheFirstChange files(*world.files, [&] {
    std::string written;
    for (const std::string& write : link.writes_) written += write;
    EXPECT_NE(written.find(mark), std::string::npos) << "not written yet: " << link.sent_;
    checked = true;
  });
  const Platform& platform = *world.platform;
  Platform watched{platform.clock,  files,        platform.console, platform.waiter,
                   platform.random, platform.env, platform.links,   platform.watch};
  Door node(watched);
  node.term = door().term;
  node.link = std::move(door().link);
  RunMaintenance(node);
  EXPECT_TRUE(checked);
  EXPECT_EQ(Champions().lastMonthDate, "05-02-1996") << "the month was not closed";
}

TEST_F(MaintenanceTest, AMonthClosedByAnotherNodeDuringTheMarkerWaitIsNotClosedAgain) {
  ChampionRecord april = April();
  april.lastMaintenanceDay = 29;
  WriteChampions(april);
  world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}, {"BOB", 20}}));
  world.clock.Set(1996, 4, 30, 86399.99);
  // The other node closes the month as the clock passes midnight.
  BusyWhileWaiting files(*world.files, [&] {
    world.clock.Set(1996, 5, 1, 1.0);
    ChampionRecord may = NewChampionRecord(LocalTime{1996, 5, 1, 0});
    may.lastMonthDate = "05-01-1996";
    WriteChampions(may);
    std::filesystem::rename(world.dir.Path() / "PIP-RUSH.DAT", world.dir.Path() / "PIP-RUSH.4");
  });
  RunMultiNodeMaintenance(files);
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.5"));
  EXPECT_EQ(Records("PIP-RUSH.4").size(), 2u);
  EXPECT_EQ(Champions().lastMonthDate, "05-01-1996");
  EXPECT_EQ(Champions().lastMaintenanceDay, 1);
}

TEST_F(MaintenanceTest, AFirstRunThatWaitedForAnotherNodesStartKeepsWhatThatNodeBegan) {
  // Both nodes find no game; the other starts it, and its caller is in before this one's turn.
  const ChampionRecord started = NewChampionRecord(world.clock.Now());
  BusyWhileWaiting files(*world.files, [&] {
    WriteChampions(started);
    world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}}));
  });
  RunMultiNodeMaintenance(files);
  ASSERT_EQ(Records("PIP-RUSH.DAT").size(), 1u) << "the other node's caller was deleted";
  EXPECT_EQ(Records("PIP-RUSH.DAT")[0].name, Padded("ANN"));
  EXPECT_EQ(world.dir.Read("PIP-RUSH.CHP"), EncodeChampionRecord(started));
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.TMP"));
}

TEST_F(MaintenanceTest, AnotherNodesUnfinishedMaintenanceEndsTheVisitAfterFifteenSeconds) {
  door().config.multiNode = true;
  WriteChampions(April());
  world.dir.Write("PIP-RUSH.TMP", "Temp File For Multi-Node Maintenance.\r\n");
  // The other node is still at work: it holds its marker.
  auto otherNode = MakeSystemFileSystem(world.dir.Path());
  auto held = otherNode->Open("PIP-RUSH.TMP", OpenMode::kReadWrite, OpenKind::kExclusive, true);
  world.clock.Set(1996, 4, 11, 9 * 3600.0);
  EXPECT_EQ(EndReasonOf([&] { RunMaintenance(door()); }), kExitMaintenanceWait);
  EXPECT_NEAR(world.clock.Elapsed(), 15, 0.2);
  EXPECT_EQ(Champions().lastMaintenanceDay, 10);
  EXPECT_TRUE(world.dir.Exists("PIP-RUSH.TMP"));

  // Without the marker this node takes it, does the day and removes it.
  held.reset();
  std::filesystem::remove(world.dir.Path() / "PIP-RUSH.TMP");
  RunMaintenance(door());
  EXPECT_EQ(Champions().lastMaintenanceDay, 11);
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.TMP"));
}

// The league run's close, without a caller: the same close as a visit's, under the same
// marker, without the caller's message; a game not begun is left alone.
TEST_F(MaintenanceTest, TheCloseWithoutACallerClosesAnEndedMonthOnly) {
  world.dir.Write("PR-2.DAT", "node");
  world.clock.Set(1996, 5, 1, 5 * 3600.0);
  EXPECT_EQ(CloseEndedMonth(door()), MonthClose::kNoStandings);
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.CHP"));
  EXPECT_TRUE(world.dir.Exists("PR-2.DAT"));

  WriteChampions(April());
  world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}, {"BOB", 20}}));
  world.dir.Write("MASTER.PR", "league");
  world.clock.Set(1996, 4, 30, 20 * 3600.0);
  EXPECT_EQ(CloseEndedMonth(door()), MonthClose::kOpen);
  EXPECT_EQ(Champions().lastMaintenanceDay, 30);
  EXPECT_TRUE(world.dir.Exists("PIP-RUSH.DAT"));

  world.clock.Set(1996, 5, 1, 5 * 3600.0);
  EXPECT_EQ(CloseEndedMonth(door()), MonthClose::kClosed);
  EXPECT_EQ(Champions().lastMonthChampion, Padded("BOB"));
  EXPECT_EQ(Records("PIP-RUSH.4").size(), 2u);
  EXPECT_EQ(world.dir.Read("MASTER.4"), "league");
  EXPECT_FALSE(world.dir.Exists("PR-2.DAT"));
  EXPECT_NE(door().os.console.Screen().At(25, 34).ch, '#') << "the caller's message was shown";
  EXPECT_EQ(CloseEndedMonth(door()), MonthClose::kOpen);
}

TEST_F(MaintenanceTest, TheCloseWithoutACallerDoesNothingWhileAnotherNodeHoldsTheMarker) {
  door().config.multiNode = true;
  WriteChampions(April());
  world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}}));
  auto otherNode = MakeSystemFileSystem(world.dir.Path());
  auto held = otherNode->Open("PIP-RUSH.TMP", OpenMode::kScratch, OpenKind::kExclusive, true);
  world.clock.Set(1996, 5, 1, 5 * 3600.0);
  EXPECT_EQ(CloseEndedMonth(door()), MonthClose::kBusy);
  EXPECT_NEAR(world.clock.Elapsed(), 15, 0.2);
  EXPECT_EQ(Champions().lastMonthDate, April().lastMonthDate);
  EXPECT_TRUE(world.dir.Exists("PIP-RUSH.DAT"));
}

// A marker nobody holds is taken over at once instead of turning every caller away: one left
// by a node that died during the maintenance, and one without its text (its node died before
// writing it, or lost the lock to another node and backed off).
TEST_F(MaintenanceTest, AMarkerNobodyHoldsIsTakenOver) {
  door().config.multiNode = true;
  for (const char* marker : {"Temp File For Multi-Node Maintenance.\r\n", ""}) {
    SCOPED_TRACE(marker);
    WriteChampions(April());
    world.dir.Write("PIP-RUSH.TMP", marker);
    world.clock.Set(1996, 4, 11, 9 * 3600.0);
    const double start = world.clock.Elapsed();
    RunMaintenance(door());
    EXPECT_LT(world.clock.Elapsed() - start, 0.1);
    EXPECT_EQ(Champions().lastMaintenanceDay, 11);
    EXPECT_FALSE(world.dir.Exists("PIP-RUSH.TMP"));
  }
}

}  // namespace
}  // namespace pr::test

namespace pr::test {
namespace {

// The month turns while CID plays: his hand of 45 with a shut box is not saved yet.
class MonthTurnTest : public MaintenanceTest {
 protected:
  MonthTurnTest() {
    WriteChampions(April());
    world.dir.Write("PIP-RUSH.DAT", PlayerFileOf({{"ANN", 10}, {"BOB", 20}, {"CID", 30}}));
    door().caller.userName = "CID";
    door().config.handsPerDay = 3;
    FindOrCreatePlayer(door(), "CID");
    door().visit.todayScore += 45;
    door().visit.monthScore += 45;
    ++door().visit.record.wins;
    world.clock.Set(1996, 5, 1, 60);
  }
};

// This node's own close, at the caller's quit or the door's exit: the whole visit stays in
// the month he signed in for, and the saves and champions after it write nothing.
TEST_F(MonthTurnTest, ThisNodesCloseTakesTheVisitWithTheMonth) {
  ASSERT_EQ(door().visit.playerRecNo, 3);
  RunMaintenance(door());
  SavePlayer(door());
  UpdateChampions(door());

  const auto april = Records("PIP-RUSH.4");
  ASSERT_EQ(april.size(), 3u);
  EXPECT_EQ(april[0].name, Padded("CID"));
  EXPECT_EQ(april[0].monthlyScore, 75 * kPoints);
  EXPECT_EQ(april[0].dailyScore[10], 45 * kPoints);
  EXPECT_EQ(april[0].wins, 1);
  const std::string results = world.dir.Read("PIP-RUSH.RES");
  ASSERT_EQ(results.size(), 3u * kResultRecordSize);
  EXPECT_EQ(results.substr(2 * kResultRecordSize, 30), Padded("CID"));
  EXPECT_EQ(results[2 * kResultRecordSize + 110], 1);  // his win
  EXPECT_EQ(Champions().lastMonthChampion, Padded("CID"));
  EXPECT_EQ(Champions().lastMonthScore, 75 * kPoints);

  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.DAT"));
  EXPECT_EQ(door().visit.playerRecNo, 0);
  for (int d = 1; d <= 31; ++d) {
    EXPECT_EQ(Champions().dayChampion[d], Padded(kNobodyYet)) << d;
    EXPECT_EQ(Champions().dayBestScore[d], 0) << d;
  }
}

// Another node closed the month under the visit: what he saved before is the closed
// month's, and the save takes him into the new month's file by name.
TEST_F(MonthTurnTest, ASaveAfterAnotherNodesCloseWritesTheCallerIntoTheNewFileByName) {
  ASSERT_EQ(door().visit.playerRecNo, 3);
  RunMultiNodeMaintenance(world.platform->files);
  SavePlayer(door());
  const auto players = Records("PIP-RUSH.DAT");
  ASSERT_EQ(players.size(), 1u);  // no records of zeros before him
  EXPECT_EQ(players[0].name, Padded("CID"));
  EXPECT_EQ(players[0].monthlyScore, 45 * kPoints);
  EXPECT_EQ(players[0].dailyScore[1], 45 * kPoints);
  EXPECT_EQ(door().visit.playerRecNo, 1);
  EXPECT_EQ(Records("PIP-RUSH.4")[0].monthlyScore, 30 * kPoints);  // the closed month as saved
}

TEST_F(MaintenanceTest, AFullPlayerFileTurnsANewCallerAwayWritingNothing) {
  WriteChampions(April());
  const std::string one = EncodePlayerRecord(RecordOf({"SOMEONE", 1}));
  std::string full;
  full.reserve(one.size() * kMostPlayers);
  for (int i = 0; i < kMostPlayers; ++i) full += one;
  world.dir.Write("PIP-RUSH.DAT", full);
  EXPECT_EQ(EndReasonOf([&] { FindOrCreatePlayer(door(), "NEWCOMER"); }), kExitPlayerFileFull);
  EXPECT_EQ(std::filesystem::file_size(world.dir.Path() / "PIP-RUSH.DAT"), full.size());
  EXPECT_EQ(door().visit.playerRecNo, 0);
}

}  // namespace
}  // namespace pr::test
