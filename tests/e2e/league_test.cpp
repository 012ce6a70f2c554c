// A league of three BBSes, each a door directory of its own: callers leave the game, the
// node files reach the merging BBS, "pip-rush IBBS" merges them, and the standings show
// every player of the league; then the same carried by three binkd mailers on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "door/currency.h"
#include "door/text.h"
#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "fake_platform.h"
#include "league/league_files.h"
#include "league/league_month_end.h"
#include "other_user.h"
#include "platform/posix.h"
#include "standings/player_file.h"

namespace pr::e2e {
namespace {

const std::vector<std::string> kBoards = {"THE DICE DEN", "THE ROLLING BONES", "SNAKE EYES BBS",
                                          "OLD BOARD"};

std::string LeagueFile() {
  std::string text;
  for (size_t n = 0; n < kBoards.size(); ++n)
    text += "#" + std::to_string(n + 1) + "\r\n" + kBoards[n] + "\r\nSysop " +
            std::to_string(n + 1) + "\r\n555-0100\r\nTown\r\nnotes\r\n\r\n";
  return text;
}

struct Player {
  std::string name;
  int score;
};

// One BBS of the league: its door directory with its own configuration and players.
struct Bbs {
  explicit Bbs(int member, const std::vector<Player>& players) : member(member) {
    auto config = StandardConfig();
    config[2] = kBoards[member - 1];
    config[11] = "1";  // one hand a day
    config[12] = "0";
    dir.WriteConfig(config);
    RemoveTitlePictures(dir);
    dir.Write("LEAGUE.PR", LeagueFile());
    std::string file;
    for (const Player& p : players) file += EncodePlayerRecord(Record(p));
    dir.WritePlayerFile(file);
  }
  static PlayerRecord Record(const Player& p) {
    PlayerRecord record;
    record.name = PadOrCut(p.name, 30);
    record.monthlyScore = ToCurrency(p.score);
    for (int d = 1; d <= 31; ++d) record.handsAllowed[d] = 1;
    record.lastPlayed = "03-31-1996";
    return record;
  }
  DoorOptions Caller(const std::string& name, const std::string& time) {
    DoorSysCaller caller;
    caller.name = name;
    dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
    return DoorIn(dir, {}, time);
  }
  // The caller plays nothing and leaves the game: his node record is written.
  void Leave(const std::string& name, const std::string& time = kFirstOfApril) {
    DoorProcess door(Caller(name, time));
    ASSERT_TRUE(WaitForOpeningMenu(door, dir)) << name;
    door.Send("1");
    door.Send("D");
    ASSERT_TRUE(door.WaitFor(Sample(dir, 50))) << name;
    door.Send("Q");
    ASSERT_TRUE(door.WaitFor(Sample(dir, 41))) << name;
    door.Send("N");
    EXPECT_TRUE(door.ExitsCleanly()) << name;
  }
  struct StandingsScreen {
    std::string champion;  // last month's league champion: "NAME SCORE"
    std::vector<std::string> listed;
  };
  // The league standings screen from the opening menu: the players listed, in order, as
  // "NAME SCORE BBS".
  std::vector<std::string> Standings(const std::string& time = "1996-04-02 09:00:00") {
    return ShowStandings(time).listed;
  }
  StandingsScreen ShowStandings(const std::string& time) {
    StandingsScreen shown;
    DoorProcess door(Caller("VIEWER", time));
    EXPECT_TRUE(WaitForOpeningMenu(door, dir));
    door.Send("2");
    EXPECT_TRUE(door.WaitFor(Sample(dir, 61)));
    door.Send("3");
    EXPECT_TRUE(door.WaitFor("Press Any Key to continue"));
    shown.champion =
        TrimmedText(door.Screen(), 5, 8, 20) + " " + TrimmedText(door.Screen(), 5, 31, 11);
    for (int row = 10; row <= 21; ++row) {
      const std::string name = TrimmedText(door.Screen(), row, 8, 20);
      if (name.empty()) break;
      shown.listed.push_back(name + " " + TrimmedText(door.Screen(), row, 28, 11) + " " +
                             TrimmedText(door.Screen(), row, 53, 25));
    }
    door.Send(keys::kF10);
    EXPECT_TRUE(door.ExitsCleanly());
    return shown;
  }
  std::vector<NodeScoreRecord> NodeFile() const {
    return DecodeScoreRecords(dir.Read(NodeFileName(member)));
  }
  void SetScore(int recNo, int score) {
    std::string file = dir.Read("PIP-RUSH.DAT");
    PlayerRecord record = DecodePlayerRecord(file.substr((recNo - 1) * kPlayerRecordSize));
    record.monthlyScore = ToCurrency(score);
    file.replace((recNo - 1) * kPlayerRecordSize, kPlayerRecordSize, EncodePlayerRecord(record));
    dir.WritePlayerFile(file);
  }

  int member;
  DoorDir dir;
};

// "pip-rush IBBS" in the directory; returns what the sysop's screen showed.
std::string RunIbbs(const DoorDir& dir, const std::string& time = "1996-04-02 05:00:00") {
  DoorProcess run(DoorIn(dir, {"IBBS"}, time));
  EXPECT_TRUE(run.ExitsCleanly());
  return run.Transcript();
}

const std::vector<std::string> kWholeLeague = {"BO 9,500 THE ROLLING BONES",
                                               "ANN 7,000 SNAKE EYES BBS", "ANN 5,000 THE DICE DEN",
                                               "AL 1,200 THE DICE DEN", "CY 300 SNAKE EYES BBS"};

TEST(LeagueTest, ThreeBbsesMergeIntoOneLeagueAndItsMonthEndNamesTheChampion) {
  Bbs den(1, {{"ANN", 5000}, {"AL", 1200}});
  Bbs bones(2, {{"BO", 9000}});
  Bbs eyes(3, {{"CY", 300}, {"ANN", 7000}});
  ASSERT_NO_FATAL_FAILURE(den.Leave("Ann"));
  ASSERT_NO_FATAL_FAILURE(den.Leave("Al"));
  ASSERT_NO_FATAL_FAILURE(bones.Leave("Bo"));
  ASSERT_NO_FATAL_FAILURE(eyes.Leave("Cy"));
  ASSERT_NO_FATAL_FAILURE(eyes.Leave("Ann"));
  ASSERT_EQ(den.NodeFile().size(), 2u);
  ASSERT_EQ(bones.NodeFile().size(), 1u) << bones.dir.Read("PIP-RUSH.LOG");
  EXPECT_EQ(bones.NodeFile()[0].score, ToCurrency(9000));
  EXPECT_EQ(bones.NodeFile()[0].daysPlayed, 1);

  // Bo plays on the next day: his record is updated in place.
  bones.SetScore(1, 9500);
  ASSERT_NO_FATAL_FAILURE(bones.Leave("Bo", "1996-04-02 08:00:00"));
  ASSERT_EQ(bones.NodeFile().size(), 1u) << bones.dir.Read("PIP-RUSH.LOG");
  EXPECT_EQ(bones.NodeFile()[0].score, ToCurrency(9500));
  EXPECT_EQ(bones.NodeFile()[0].daysPlayed, 2);

  // The node files go to the merging BBS, with one of last month from a member gone quiet.
  den.dir.Write("PR-2.DAT", bones.dir.Read("PR-2.DAT"));
  den.dir.Write("pr-3.dat", eyes.dir.Read("PR-3.DAT"));
  NodeScoreRecord old{.month = 3,
                      .bbsName = "OLD BOARD",
                      .playerName = "ZED",
                      .score = ToCurrency(99999),
                      .daysPlayed = 9,
                      .localRecNo = 1};
  den.dir.Write("PR-4.DAT", EncodeNodeScoreRecord(old));

  const std::string shown = RunIbbs(den.dir);
  for (const char* line : {"Processing PR-1.DAT", "Processing PR-2.DAT", "Processing PR-3.DAT",
                           "Master Score File Updated."})
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  EXPECT_EQ(shown.find("PR-4.DAT"), std::string::npos) << "last month's node file is skipped";
  const std::string master = den.dir.Read("MASTER.PR");
  EXPECT_EQ(DecodeScoreRecords(master).size(), 5u);
  EXPECT_EQ(RunIbbs(den.dir, "1996-04-02 05:30:00").find("Master Score File Updated."),
            shown.find("Master Score File Updated."));
  EXPECT_EQ(den.dir.Read("MASTER.PR"), master) << "a second run changes nothing";
  EXPECT_TRUE(den.dir.Read("TIMESTMP.DAT").starts_with("04-02-1996 05:30:"));

  EXPECT_EQ(den.Standings(), kWholeLeague);

  // The league's month end, as the maintenance's month close runs it on this BBS.
  test::FakeClock clock;
  test::FakeConsole console;
  test::FakeWaiter waiter(clock, console);
  test::FakeRandom random;
  test::FakeEnvironment env;
  test::FakeLinkOpener links;
  test::FakeNodeWatch watch;
  auto files = MakePosixFileSystem(den.dir.Path());
  Platform platform{clock, *files, console, waiter, random, env, links, watch};
  Door door(platform);
  LeagueMonthEnd(door);
  EXPECT_EQ(den.dir.Read("IBBS.CHP"),
            PadOrCut("BO", 20) + "\r\n9,500\r\n2\r\nTHE ROLLING BONES\r\n");
}

// Copies a file from one door directory to another, as the league's carriage does.
void Carry(const Bbs& from, const Bbs& to, const std::string& name) {
  to.dir.Write(name, from.dir.Read(name));
}

std::vector<std::string> Scores(const std::string& masterFile) {
  std::vector<std::string> scores;
  for (const NodeScoreRecord& r : SortByScore(DecodeScoreRecords(masterFile)))
    scores.push_back(Trim(r.playerName) + " " + std::to_string(CurrencyHalfAway(r.score)));
  return scores;
}

// The month turn on the schedule of the sysop's guide: April's last node file reaches the
// merging BBS after midnight, and a member's first caller of May has begun a May node file
// by the time the merging BBS merges at 05:00, before its own first caller of May.
TEST(LeagueTest, TheMonthTurnMergesEveryNodeFileIntoTheMasterFileOfItsMonth) {
  Bbs den(1, {{"ANN", 5000}}), bones(2, {{"BO", 9500}}), eyes(3, {{"CY", 300}});
  ASSERT_NO_FATAL_FAILURE(den.Leave("Ann", "1996-04-29 12:00:00"));
  ASSERT_NO_FATAL_FAILURE(bones.Leave("Bo", "1996-04-29 12:10:00"));
  ASSERT_NO_FATAL_FAILURE(eyes.Leave("Cy", "1996-04-29 12:20:00"));
  Carry(bones, den, "PR-2.DAT");
  Carry(eyes, den, "PR-3.DAT");
  RunIbbs(den.dir, "1996-04-30 05:00:00");
  ASSERT_EQ(Scores(den.dir.Read("MASTER.PR")),
            (std::vector<std::string>{"BO 9500", "ANN 5000", "CY 300"}));
  for (Bbs* member : {&bones, &eyes}) Carry(den, *member, "MASTER.PR");

  // Cy's last visit of April, at 23:50, takes him past everyone; his node file travels at
  // 00:15.
  eyes.SetScore(1, 12000);
  ASSERT_NO_FATAL_FAILURE(eyes.Leave("Cy", "1996-04-30 23:50:00"));
  Carry(eyes, den, "PR-3.DAT");
  // The first caller of May on the member Bo's BBS closes its April; Bo begins May with 0,
  // and that node file travels at 04:00.
  ASSERT_NO_FATAL_FAILURE(bones.Leave("Bo", "1996-05-01 00:30:00"));
  ASSERT_EQ(bones.NodeFile().size(), 1u);
  ASSERT_EQ(bones.NodeFile()[0].month, 5);
  ASSERT_EQ(bones.NodeFile()[0].score, 0);
  Carry(bones, den, "PR-2.DAT");

  const std::string shown = RunIbbs(den.dir, "1996-05-01 05:00:00");
  for (const char* line : {"Processing PR-1.DAT into MASTER.4", "Processing PR-2.DAT",
                           "Processing PR-3.DAT into MASTER.4", "Master Score File Updated."})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  EXPECT_EQ(shown.find("PR-2.DAT into"), std::string::npos) << shown;
  // The merging BBS's first caller of May, at 08:00, finds its April closed.
  EXPECT_EQ(den.Standings("1996-05-01 08:00:00"),
            (std::vector<std::string>{"BO 0 THE ROLLING BONES"}));
  const std::vector<std::string> april = {"CY 12000", "BO 9500", "ANN 5000"};
  EXPECT_EQ(Scores(den.dir.Read("MASTER.4")), april);
  EXPECT_EQ(Scores(den.dir.Read("MASTER.PR")), (std::vector<std::string>{"BO 0"}));
  const std::string champion = PadOrCut("CY", 20) + "\r\n12,000\r\n2\r\nSNAKE EYES BBS\r\n";
  EXPECT_EQ(den.dir.Read("IBBS.CHP"), champion);

  // The members' own closes named April's champion from the master file they had; the one
  // they get back names the league's.
  EXPECT_EQ(eyes.ShowStandings("1996-05-01 06:00:00").champion, "BO 9,500");
  for (Bbs* member : {&bones, &eyes}) {
    for (const char* name : {"IBBS.CHP", "MASTER.PR"}) Carry(den, *member, name);
    const Bbs::StandingsScreen screen = member->ShowStandings("1996-05-01 09:00:00");
    EXPECT_EQ(screen.champion, "CY 12,000") << kBoards[member->member - 1];
    EXPECT_EQ(screen.listed, (std::vector<std::string>{"BO 0 THE ROLLING BONES"}));
  }
}

// A merging BBS whose game has not begun (no champions file) merges as ever: the run leaves
// the start of the game to the first caller, which would delete the node files.
TEST(LeagueTest, TheRunOnABbsWithoutStandingsMergesAndStartsNoGame) {
  Bbs den(1, {});
  den.dir.Remove("PIP-RUSH.CHP");
  den.dir.Remove("PIP-RUSH.DAT");
  const std::string node = EncodeNodeScoreRecord({.month = 4,
                                                  .bbsName = kBoards[1],
                                                  .playerName = "BO",
                                                  .score = ToCurrency(9500),
                                                  .daysPlayed = 2,
                                                  .localRecNo = 1});
  den.dir.Write("PR-2.DAT", node);
  const std::string shown = RunIbbs(den.dir);
  EXPECT_NE(shown.find("Master Score File Updated."), std::string::npos) << shown;
  EXPECT_EQ(den.dir.Read("MASTER.PR"), node);
  EXPECT_EQ(den.dir.Read("PR-2.DAT"), node);
  EXPECT_FALSE(den.dir.Exists("PIP-RUSH.CHP"));
}

TEST(LeagueTest, TheRunWithoutALeagueFilePrintsItsNineLinesAndChangesNothing) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  std::vector<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    before.push_back(entry.path().filename());
  DoorProcess run(DoorIn(dir, {"IBBS"}));
  ASSERT_TRUE(run.WaitFor("for details on running a Pip-Rush InterBBS game."));
  EXPECT_EQ(run.Screen().Find("PIP-RUSH IBBS command not available at this time."),
            std::make_pair(3, 1));
  EXPECT_EQ(run.Screen().Find("the LEAGUE.PR file was not found.  See the INTERBBS.TXT file"),
            std::make_pair(7, 1));
  EXPECT_EQ(run.Screen().Find("for details on running a Pip-Rush InterBBS game."),
            std::make_pair(9, 1));
  EXPECT_TRUE(run.ExitsCleanly());
  std::vector<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    after.push_back(entry.path().filename());
  EXPECT_EQ(after, before);
}

// ---- The same league carried by binkd ----

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  close(fd);
  return ntohs(addr.sin_port);
}

// One binkd in the foreground, stopped when the test is done.
class Mailer {
 public:
  explicit Mailer(const std::filesystem::path& config) {
    pid_ = fork();
    if (pid_ == 0) {
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execlp("binkd", "binkd", "-q", config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Mailer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

bool WaitForFile(const std::filesystem::path& path, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Waits until the clock is three seconds past the time of a file. binkd drops a file that
// comes with the name and size of one in its inbox and a time within a second or so of
// that one's, as the same file again: the next state of a file is written after this.
void WaitPastTimeOf(const std::filesystem::path& file) {
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0) << file;
  std::this_thread::sleep_until(std::chrono::system_clock::from_time_t(status.st_mtime) +
                                std::chrono::seconds(3));
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string Script() { return std::string(PIP_RUSH_SOURCE_DIR) + "/tools/league-ftn.sh"; }

// The merging BBS's event when the league run cannot finish (here its member file is a
// directory): the members are not sent the master file as it was, and the event says why.
TEST(LeagueFtnTest, AMergeWhoseRunFailsSendsNothingAndSaysWhy) {
  Bbs den(1, {});
  den.dir.Write("MASTER.PR", std::string(kNodeScoreRecordSize, ' '));  // the old master
  std::filesystem::create_directory(den.dir.Path() / "WHOSWHO.DAT");
  den.dir.Write("PIP-RUSH.ERR", "Pip-Rush ERROR 76 on 03-31-1996 at 09:00:00\r\n");
  const auto out = den.dir.Path() / "out";
  const auto inbox = den.dir.Path() / "from2";
  std::filesystem::create_directories(inbox);
  const int status =
      Shell("PIP_RUSH=" + DoorBinary() + " " + Script() + " merge " +
            den.dir.Path().string() + " " + out.string() + " 2,1:1/2," + inbox.string() +
            " </dev/null >/dev/null 2>" + (den.dir.Path() / "event.err").string());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = den.dir.Read("event.err");
  EXPECT_NE(said.find("league-ftn.sh: pip-rush IBBS failed (exit status 2); no league file was "
                      "sent."),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("league-ftn.sh: Pip-Rush ERROR "), std::string::npos) << said;
  EXPECT_EQ(said.find("03-31-1996"), std::string::npos) << "only this run's error: " << said;
  std::vector<std::string> attached;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
    attached.push_back(entry.path().filename());
  EXPECT_TRUE(attached.empty()) << attached.front();
}

NodeScoreRecord NodeRecord(int member, const std::string& player, int score, int days) {
  return {.month = 4,
          .bbsName = kBoards[member - 1],
          .playerName = player,
          .score = ToCurrency(score),
          .daysPlayed = static_cast<int16_t>(days),
          .localRecNo = 1};
}

// The names of the files in a directory (not its subdirectories), sorted.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (!entry.is_directory()) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A member's send after his month close: this month's node file and the one the close kept
// of last month travel, each under its own name, and the kept one leaves the door directory.
TEST(LeagueFtnTest, TheSendCarriesTheNodeFileTheMonthCloseKeptAndThenClearsIt) {
  Bbs bones(2, {});
  NodeScoreRecord may = NodeRecord(2, "BEA", 0, 1);
  may.month = 5;
  const std::string april = EncodeNodeScoreRecord(NodeRecord(2, "BO", 12000, 2));
  bones.dir.Write("PR-2.DAT", EncodeNodeScoreRecord(may));
  bones.dir.Write("pr-2-4.dat", april);
  bones.dir.Write("PR-2-04.DAT", april);  // no name of the league's: stays where it is
  const auto out = bones.dir.Path() / "out";
  ASSERT_EQ(Shell(Script() + " send " + bones.dir.Path().string() + " " + out.string() +
                  " 1:1/1 >/dev/null"),
            0);
  const auto spool = out / "pip-rush" / "00010001";
  EXPECT_EQ(FilesIn(spool), (std::vector<std::string>{"PR-2-4.DAT", "PR-2.DAT"}));
  EXPECT_EQ(bones.dir.Read("out/pip-rush/00010001/PR-2-4.DAT"), april);
  std::vector<std::string> attached = SplitLines(bones.dir.Read("out/00010001.flo"));
  std::sort(attached.begin(), attached.end());
  EXPECT_EQ(attached, (std::vector<std::string>{"^" + (spool / "PR-2-4.DAT").string(),
                                                "^" + (spool / "PR-2.DAT").string()}));
  EXPECT_FALSE(bones.dir.Exists("pr-2-4.dat"));
  EXPECT_TRUE(bones.dir.Exists("PR-2.DAT"));
  EXPECT_TRUE(bones.dir.Exists("PR-2-04.DAT"));
}

// The merge takes from a member's box his node file of each month by its exact name, the
// newest arrival of each, and leaves every other name there.
TEST(LeagueFtnTest, TheMergeTakesAMembersKeptNodeFilesByTheirExactNamesOnly) {
  Bbs den(1, {});
  const auto inbox = den.dir.Path() / "from2";
  std::filesystem::create_directories(inbox);
  const std::string older = EncodeNodeScoreRecord(NodeRecord(2, "BO", 9500, 1));
  const std::string newer = EncodeNodeScoreRecord(NodeRecord(2, "BO", 12000, 2));
  const std::vector<std::string> notTaken = {"PR-2-0.DAT", "PR-2-04.DAT", "PR-2-13.DAT",
                                             "PR-2-4-1.DAT", "PR-3-4.DAT"};
  den.dir.Write("from2/PR-2-4.DAT", older);
  std::filesystem::last_write_time(inbox / "PR-2-4.DAT",
                                   std::filesystem::last_write_time(inbox / "PR-2-4.DAT") -
                                       std::chrono::minutes(1));
  den.dir.Write("from2/PR-2-4.DAT.1", newer);
  den.dir.Write("from2/pr-2-12.dat", older);
  for (const std::string& name : notTaken) den.dir.Write("from2/" + name, older);
  ASSERT_EQ(Shell("PIP_RUSH=/bin/true " + Script() + " merge " + den.dir.Path().string() + " " +
                  (den.dir.Path() / "out").string() + " 2,1:1/2," + inbox.string() +
                  " >/dev/null"),
            0);
  EXPECT_EQ(den.dir.Read("PR-2-4.DAT"), newer);
  EXPECT_EQ(den.dir.Read("PR-2-12.DAT"), older);
  EXPECT_EQ(FilesIn(inbox), notTaken);
  for (const std::string& name : notTaken) EXPECT_FALSE(den.dir.Exists(name)) << name;
}

// The BBS's user and binkd's user (Debian's ftn) on one outbound and inbox, shared as
// "share" leaves them: each user does there what his side of the carriage needs.
TEST(LeagueFtnTest, TheBbsUserAndTheMailersUserShareTheOutboundAndTheInbox) {
  const auto bbs = SecondUser();
  if (!bbs) GTEST_SKIP() << "only root can make and become a second user";
  const passwd* mailer = getpwnam("ftn");
  if (!mailer) GTEST_SKIP() << "no user ftn (binkd is not installed)";
  DoorDir base;
  namespace fs = std::filesystem;
  fs::permissions(base.Path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  const fs::path door = base.Path() / "door", outbound = base.Path() / "spool/outb",
                 inbox = base.Path() / "spool/from2";
  base.Write("door/PR-2.DAT", EncodeNodeScoreRecord(NodeRecord(2, "BO", 9500, 1)));
  ASSERT_EQ(chown(door.c_str(), bbs->uid, bbs->gid), 0);
  ASSERT_EQ(chown((door / "PR-2.DAT").c_str(), bbs->uid, bbs->gid), 0);
  ASSERT_EQ(Shell(Script() + " share " + bbs->name + " " + outbound.string() + " " +
                  inbox.string() + " >/dev/null"),
            0);
  for (const fs::path& dir : {outbound, inbox})
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::mask,
              fs::perms::set_gid | fs::perms::owner_all | fs::perms::group_all |
                  fs::perms::others_read | fs::perms::others_exec)
        << dir;
  auto as = [](const std::string& user, const std::string& command) {
    return Shell("runuser -u " + user + " -- sh -c '" + command + "' >/dev/null 2>&1");
  };
  // The member's event attaches a copy; binkd marks the line sent and deletes the copy.
  ASSERT_EQ(as(bbs->name, Script() + " send " + door.string() + " " + outbound.string() + " 1:1/1"),
            0);
  const std::string flow = (outbound / "00010001.flo").string();
  const std::string copy = (outbound / "pip-rush/00010001/PR-2.DAT").string();
  EXPECT_EQ(as("ftn", "cat " + copy + " >/dev/null && printf \"~\" | dd of=" + flow +
                          " conv=notrunc status=none && rm " + copy),
            0);
  // binkd puts a file into the inbox; the merge takes it and deletes it there.
  EXPECT_EQ(as("ftn", "cp " + (door / "PR-2.DAT").string() + " " + inbox.string()), 0);
  fs::remove(door / "PR-2.DAT");
  EXPECT_EQ(as(bbs->name, "PIP_RUSH=/bin/true " + Script() + " merge " + door.string() + " " +
                              outbound.string() + " 2,1:1/2," + inbox.string()),
            0);
  EXPECT_TRUE(fs::exists(door / "PR-2.DAT"));
  EXPECT_TRUE(fs::is_empty(inbox));
}

// The league of three BBSes, each with its binkd on a port of 127.0.0.1: the merging BBS
// 1:1/1 with an inbox for each member (from2, from3), the members 1:1/2 and 1:1/3.
class LeagueOverBinkdTest : public testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v binkd >/dev/null") != 0) GTEST_SKIP() << "binkd is not installed";
    for (size_t i = 0; i < bbses.size(); ++i) ports.push_back(FreeLoopbackPort());
    for (int i = 0; i < 3; ++i) {
      const auto base = Ftn(i);
      for (const char* sub : {"out", "in/tmp", "in/unsecure", "from2", "from3"})
        std::filesystem::create_directories(base / sub);
      std::ofstream cfg(base / "binkd.cfg");
      cfg << "domain fidonet " << (base / "out").string() << " 1\n"
          << "address 1:1/" << i + 1 << "@fidonet\n"
          << "sysname \"" << kBoards[i] << "\"\nsysop \"Sysop\"\nlocation \"Loopback\"\n"
          << "nodeinfo 115200,TCP,BINKP\nbindaddr 127.0.0.1\niport " << ports[i] << "\n"
          << "call-delay 1\nrescan-delay 1\nloglevel 4\nlog " << (base / "binkd.log").string()
          << "\npid-file " << (base / "binkd.pid").string() << "\n"
          << "inbound " << (base / "in").string() << "\ninbound-nonsecure "
          << (base / "in/unsecure").string() << "\ntemp-inbound " << (base / "in/tmp").string()
          << "\n";
      if (i == 0) {
        for (int m = 2; m <= 3; ++m)
          cfg << "node 1:1/" << m << "@fidonet 127.0.0.1:" << ports[m - 1] << " secret" << m
              << " - - " << Inbox(m).string() << "\n";
      } else {
        cfg << "node 1:1/1@fidonet 127.0.0.1:" << ports[0] << " secret" << i + 1 << "\n";
      }
    }
    for (int i = 0; i < 3; ++i) mailers.push_back(std::make_unique<Mailer>(Ftn(i) / "binkd.cfg"));
  }

  std::filesystem::path Ftn(int i) const { return bbses[i]->dir.Path() / "ftn"; }
  std::filesystem::path Inbox(int member) const {
    return Ftn(0) / ("from" + std::to_string(member));
  }
  std::string Logs() const {
    std::string logs;
    for (const Bbs* bbs : bbses) logs += bbs->dir.Read("ftn/binkd.log");
    return logs;
  }

  // The member's daily event: his node files to the merging BBS.
  void SendNodeFiles(int member) {
    ASSERT_EQ(Shell(Script() + " send " + bbses[member - 1]->dir.Path().string() + " " +
                    (Ftn(member - 1) / "out").string() + " 1:1/1 >/dev/null"),
              0);
  }
  // The same with his node file made of one record.
  void Send(int member, const NodeScoreRecord& record) {
    bbses[member - 1]->dir.Write(NodeFileName(member), EncodeNodeScoreRecord(record));
    SendNodeFiles(member);
  }

  // The merging BBS's event, at a date of the node files' month: the door started through
  // a wrapper that preloads the fake time under the door alone, not under the script's
  // shell. Returns the event's exit status.
  int Merge(const std::string& time) {
    const std::string preload = FakeTimeLibrary();
    EXPECT_FALSE(preload.empty()) << "libfaketime is needed for the merge's date";
    const std::filesystem::path door = den.dir.Path() / "pip-rush-at-a-date";
    if (!std::filesystem::exists(door)) {
      std::ofstream(door) << "#!/bin/sh\nexport LD_PRELOAD='" << DoorPreload(preload) << "'\nexec '"
                          << DoorBinary() << "' \"$@\"\n";
      std::filesystem::permissions(door, std::filesystem::perms::owner_all);
    }
    const int status = Shell(
        "PIP_RUSH=" + door.string() + " FAKETIME='@" + time + "' FAKETIME_DONT_FAKE_MONOTONIC=1 " +
        Script() + " merge " + den.dir.Path().string() + " " + (Ftn(0) / "out").string() +
        " 2,1:1/2," + Inbox(2).string() + " 3,1:1/3," + Inbox(3).string() + " >/dev/null 2>&1");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The merging BBS's master file, a record a line: "NAME SCORE".
  std::vector<std::string> Master() const {
    std::vector<std::string> records;
    for (const NodeScoreRecord& r : DecodeScoreRecords(den.dir.Read("MASTER.PR")))
      records.push_back(Trim(r.playerName) + " " + std::to_string(r.score / ToCurrency(1)));
    return records;
  }

  // Whether the file NAME came into the inbound of both members within 10 seconds.
  testing::AssertionResult AtEveryMember(const std::string& name) const {
    for (int i = 1; i < 3; ++i)
      if (!WaitForFile(Ftn(i) / "in" / name, 10))
        return testing::AssertionFailure() << name << " not at " << kBoards[i] << "\n" << Logs();
    return testing::AssertionSuccess();
  }

  // A member's event after the call: what came back goes into his door directory.
  void Receive(int member) {
    ASSERT_EQ(Shell(Script() + " receive " + bbses[member - 1]->dir.Path().string() + " " +
                    (Ftn(member - 1) / "in").string() + " >/dev/null"),
              0);
  }

  Bbs den{1, {}}, bones{2, {}}, eyes{3, {}};
  std::vector<Bbs*> bbses = {&den, &bones, &eyes};
  std::vector<int> ports;
  std::vector<std::unique_ptr<Mailer>> mailers;
};

TEST_F(LeagueOverBinkdTest, NodeFilesReachTheMergingBbsAndTheMasterFileComesBack) {
  den.dir.Write("PR-1.DAT", EncodeNodeScoreRecord(NodeRecord(1, "ANN", 5000, 1)));
  ASSERT_NO_FATAL_FAILURE(Send(2, NodeRecord(2, "BO", 9500, 2)));
  ASSERT_NO_FATAL_FAILURE(Send(3, NodeRecord(3, "CY", 300, 1)));
  ASSERT_TRUE(WaitForFile(Inbox(2) / "PR-2.DAT", 10)) << Logs();
  ASSERT_TRUE(WaitForFile(Inbox(3) / "PR-3.DAT", 10)) << Logs();

  ASSERT_EQ(Merge("1996-04-02 05:00:00"), 0);
  ASSERT_EQ(Master(), (std::vector<std::string>{"ANN 5000", "BO 9500", "CY 300"}));

  for (const char* name : {"MASTER.PR", "TIMESTMP.DAT", "WHOSWHO.DAT"})
    ASSERT_TRUE(AtEveryMember(name));
  mailers.clear();
  for (int member = 2; member <= 3; ++member) {
    ASSERT_NO_FATAL_FAILURE(Receive(member));
    EXPECT_EQ(bbses[member - 1]->dir.Read("MASTER.PR"), den.dir.Read("MASTER.PR"));
  }
  const std::vector<std::string> league = {"BO 9,500 THE ROLLING BONES", "ANN 5,000 THE DICE DEN",
                                           "CY 300 SNAKE EYES BBS"};
  for (Bbs* bbs : bbses) EXPECT_EQ(bbs->Standings(), league) << kBoards[bbs->member - 1];
}

// A member sends twice before the merge, and the merging BBS merges twice before the
// members take the master file in: binkd keeps each second arrival as NAME.1.
TEST_F(LeagueOverBinkdTest, OfTwoArrivalsOfOneFileTheNewerIsTakenAndTheOlderCleared) {
  den.dir.Write("PR-1.DAT", EncodeNodeScoreRecord(NodeRecord(1, "ANN", 5000, 1)));
  ASSERT_NO_FATAL_FAILURE(Send(2, NodeRecord(2, "BO", 9000, 1)));
  ASSERT_TRUE(WaitForFile(Inbox(2) / "PR-2.DAT", 10)) << Logs();
  ASSERT_NO_FATAL_FAILURE(WaitPastTimeOf(bones.dir.Path() / "PR-2.DAT"));
  ASSERT_NO_FATAL_FAILURE(Send(2, NodeRecord(2, "BO", 9500, 2)));
  ASSERT_TRUE(WaitForFile(Inbox(2) / "PR-2.DAT.1", 10)) << Logs();

  ASSERT_EQ(Merge("1996-04-02 05:00:00"), 0);
  EXPECT_EQ(Master(), (std::vector<std::string>{"ANN 5000", "BO 9500"}))
      << "the newer node file is merged";
  EXPECT_EQ(FilesIn(Inbox(2)), std::vector<std::string>{}) << "the older one is cleared";

  ASSERT_TRUE(AtEveryMember("TIMESTMP.DAT"));
  ASSERT_NO_FATAL_FAILURE(WaitPastTimeOf(den.dir.Path() / "MASTER.PR"));
  den.dir.Write("PR-1.DAT", EncodeNodeScoreRecord(NodeRecord(1, "ANN", 6000, 2)));
  ASSERT_EQ(Merge("1996-04-02 05:30:00"), 0);
  ASSERT_TRUE(AtEveryMember("TIMESTMP.DAT.1"));
  mailers.clear();
  for (int member = 2; member <= 3; ++member) {
    ASSERT_NO_FATAL_FAILURE(Receive(member));
    const Bbs& bbs = *bbses[member - 1];
    EXPECT_EQ(bbs.dir.Read("MASTER.PR"), den.dir.Read("MASTER.PR")) << kBoards[member - 1];
    EXPECT_TRUE(bbs.dir.Read("TIMESTMP.DAT").starts_with("04-02-1996 05:30:"));
    EXPECT_EQ(FilesIn(Ftn(member - 1) / "in"), std::vector<std::string>{}) << kBoards[member - 1];
  }
  EXPECT_EQ(bones.Standings(),
            (std::vector<std::string>{"BO 9,500 THE ROLLING BONES", "ANN 6,000 THE DICE DEN"}));
}

// The month's turn on the carriage. April's last node file is sent after midnight, and a
// member's first node file of May with it; the merging BBS merges the one into April's
// archive, naming April's champion anew, and the other into May's master file. Every member
// gets that champion: Bo's BBS closed its April before they came, and Cy's, whose first
// caller of May comes after them, keeps May's master file as May's.
TEST_F(LeagueOverBinkdTest, AprilsLastScoresSentAfterMidnightReachAprilsArchiveAndEveryMember) {
  den.dir.Write("PR-1.DAT", EncodeNodeScoreRecord(NodeRecord(1, "ANN", 5000, 1)));
  ASSERT_NO_FATAL_FAILURE(Send(2, NodeRecord(2, "BO", 9500, 2)));
  ASSERT_NO_FATAL_FAILURE(Send(3, NodeRecord(3, "CY", 300, 1)));
  ASSERT_TRUE(WaitForFile(Inbox(2) / "PR-2.DAT", 10)) << Logs();
  ASSERT_TRUE(WaitForFile(Inbox(3) / "PR-3.DAT", 10)) << Logs();
  ASSERT_EQ(Merge("1996-04-30 05:00:00"), 0);
  for (const char* name : {"MASTER.PR", "TIMESTMP.DAT", "WHOSWHO.DAT"})
    ASSERT_TRUE(AtEveryMember(name));
  const std::vector<std::string> april = {"BO 9,500 THE ROLLING BONES", "ANN 5,000 THE DICE DEN",
                                          "CY 300 SNAKE EYES BBS"};
  for (Bbs* member : {&bones, &eyes}) {
    ASSERT_NO_FATAL_FAILURE(Receive(member->member));
    EXPECT_EQ(member->Standings("1996-04-30 12:00:00"), april) << kBoards[member->member - 1];
  }

  // After midnight: Cy's 23:50 visit of April, and Bo's first of May, which closes April on
  // his BBS before anything comes back.
  ASSERT_NO_FATAL_FAILURE(Send(3, NodeRecord(3, "CY", 12000, 2)));
  EXPECT_EQ(bones.ShowStandings("1996-05-01 00:30:00").champion, "BO 9,500");
  NodeScoreRecord may = NodeRecord(2, "BO", 0, 1);
  may.month = 5;
  ASSERT_NO_FATAL_FAILURE(Send(2, may));
  ASSERT_TRUE(WaitForFile(Inbox(2) / "PR-2.DAT", 10)) << Logs();
  ASSERT_TRUE(WaitForFile(Inbox(3) / "PR-3.DAT", 10)) << Logs();
  ASSERT_EQ(Merge("1996-05-01 05:00:00"), 0);
  EXPECT_EQ(Scores(den.dir.Read("MASTER.4")),
            (std::vector<std::string>{"CY 12000", "BO 9500", "ANN 5000"}));
  EXPECT_EQ(Master(), std::vector<std::string>{"BO 0"});
  const std::string champion = PadOrCut("CY", 20) + "\r\n12,000\r\n2\r\nSNAKE EYES BBS\r\n";
  ASSERT_EQ(den.dir.Read("IBBS.CHP"), champion);

  for (const char* name : {"MASTER.PR", "TIMESTMP.DAT", "WHOSWHO.DAT", "IBBS.CHP"})
    ASSERT_TRUE(AtEveryMember(name));
  mailers.clear();
  for (Bbs* member : {&bones, &eyes}) {
    ASSERT_NO_FATAL_FAILURE(Receive(member->member));
    const Bbs::StandingsScreen screen = member->ShowStandings("1996-05-01 09:00:00");
    EXPECT_EQ(screen.champion, "CY 12,000") << kBoards[member->member - 1];
    EXPECT_EQ(screen.listed, std::vector<std::string>{"BO 0 THE ROLLING BONES"})
        << kBoards[member->member - 1];
    EXPECT_EQ(member->dir.Read("IBBS.CHP"), champion) << kBoards[member->member - 1];
  }
  EXPECT_FALSE(eyes.dir.Exists("MASTER.4")) << "May's master file is no archive of April";
  EXPECT_TRUE(eyes.dir.Exists("MASTER.PR"));
}

// A member's last caller of April leaves at 23:58, after that day's send; his next caller,
// at 00:02, closes April on his BBS before the 00:05 send. The close keeps April's node file
// for the send, which carries it beside May's, and the 23:58 score reaches April's archive
// and every member's league champion.
TEST_F(LeagueOverBinkdTest, AMembersLastScoresOfAprilOutliveHisOwnCloseUntilTheSend) {
  den.dir.Write("PR-1.DAT", EncodeNodeScoreRecord(NodeRecord(1, "ANN", 5000, 1)));
  bones.dir.WritePlayerFile(EncodePlayerRecord(Bbs::Record({"BO", 9500})));
  ASSERT_NO_FATAL_FAILURE(bones.Leave("Bo", "1996-04-29 12:10:00"));
  ASSERT_NO_FATAL_FAILURE(SendNodeFiles(2));
  ASSERT_NO_FATAL_FAILURE(Send(3, NodeRecord(3, "CY", 300, 1)));
  ASSERT_TRUE(WaitForFile(Inbox(2) / "PR-2.DAT", 10)) << Logs();
  ASSERT_TRUE(WaitForFile(Inbox(3) / "PR-3.DAT", 10)) << Logs();
  ASSERT_EQ(Merge("1996-04-30 05:00:00"), 0);
  ASSERT_EQ(Master(), (std::vector<std::string>{"ANN 5000", "BO 9500", "CY 300"}));
  ASSERT_TRUE(AtEveryMember("MASTER.PR"));
  for (int member = 2; member <= 3; ++member) ASSERT_NO_FATAL_FAILURE(Receive(member));

  bones.SetScore(1, 12000);
  ASSERT_NO_FATAL_FAILURE(bones.Leave("Bo", "1996-04-30 23:58:00"));
  ASSERT_NO_FATAL_FAILURE(bones.Leave("Bea", "1996-05-01 00:02:00"));
  ASSERT_EQ(bones.NodeFile().size(), 1u);
  EXPECT_EQ(bones.NodeFile()[0].month, 5);
  ASSERT_NO_FATAL_FAILURE(SendNodeFiles(2));
  EXPECT_FALSE(bones.dir.Exists("PR-2-4.DAT")) << "the kept file goes once it is attached";
  EXPECT_TRUE(bones.dir.Exists("PR-2.DAT"));
  ASSERT_TRUE(WaitForFile(Inbox(2) / "PR-2.DAT", 10)) << Logs();
  EXPECT_TRUE(WaitForFile(Inbox(2) / "PR-2-4.DAT", 10)) << Logs();
  ASSERT_EQ(Merge("1996-05-01 05:00:00"), 0);
  EXPECT_EQ(Scores(den.dir.Read("MASTER.4")),
            (std::vector<std::string>{"BO 12000", "ANN 5000", "CY 300"}));
  EXPECT_EQ(Master(), std::vector<std::string>{"BEA 0"});
  EXPECT_EQ(FilesIn(Inbox(2)), std::vector<std::string>{});
  const std::vector<std::string> champion = SplitLines(den.dir.Read("IBBS.CHP"));
  ASSERT_EQ(champion.size(), 4u);
  EXPECT_EQ(Trim(champion[0]) + " " + champion[1], "BO 12,000");

  ASSERT_TRUE(AtEveryMember("IBBS.CHP"));
  mailers.clear();
  for (Bbs* member : {&bones, &eyes}) {
    ASSERT_NO_FATAL_FAILURE(Receive(member->member));
    EXPECT_EQ(member->dir.Read("IBBS.CHP"), den.dir.Read("IBBS.CHP"))
        << kBoards[member->member - 1];
    EXPECT_EQ(member->ShowStandings("1996-05-01 09:00:00").champion, "BO 12,000")
        << kBoards[member->member - 1];
  }
}

// A file of a name the league never uses (here one with a newline in it) lies in the inbox
// of a member who sent nothing today: the others' files are merged and sent all the same.
TEST_F(LeagueOverBinkdTest, AnOddlyNamedFileInAnInboxDoesNotStopTheMerge) {
  const std::string odd = "PR-3.DAT\n";
  std::ofstream(Inbox(3) / odd) << "not a league file";
  ASSERT_NO_FATAL_FAILURE(Send(2, NodeRecord(2, "BO", 9500, 2)));
  ASSERT_TRUE(WaitForFile(Inbox(2) / "PR-2.DAT", 10)) << Logs();

  ASSERT_EQ(Merge("1996-04-02 05:00:00"), 0);
  EXPECT_EQ(Master(), std::vector<std::string>{"BO 9500"});
  EXPECT_EQ(FilesIn(Inbox(3)), std::vector<std::string>{odd}) << "not ours: left alone";
  ASSERT_TRUE(AtEveryMember("MASTER.PR"));
}

}  // namespace
}  // namespace pr::e2e
