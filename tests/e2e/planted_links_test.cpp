// A door directory another user may write: the links he plants at the door's file names never
// make the door write where they point, and a file the door replaces keeps what the sysop set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/text.h"
#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "other_user.h"
#include "standings/champions.h"
#include "standings/player_file.h"

namespace pr::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kSaveSeconds = 8;  // the setup tool's written notice stays 3 seconds
constexpr const char* kVictimText = "the victim's own bytes\r\n";

std::string ReadPath(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WritePath(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file of the door's user outside the door directory, which no other user may write.
class Victim {
 public:
  Victim() {
    std::string pattern = (fs::temp_directory_path() / "pip-rush-victim-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    fs::permissions(dir_, fs::perms(0755));
    WritePath(Path(), kVictimText);
    fs::permissions(Path(), fs::perms(0640));
  }
  ~Victim() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path Path() const { return dir_ / "victim"; }
  std::string Text() const { return ReadPath(Path()); }

 private:
  fs::path dir_;
};

std::string Players(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) {
    PlayerRecord record;
    record.name = PadOrCut(i == 1 ? "ANN SYSOP" : "PLAYER " + std::to_string(i), 30);
    record.monthlyScore = int64_t{100} * (50 - i) * 10000;
    record.daysPlayed = 1;
    record.lastPlayed = "04-01-1996";
    for (int d = 1; d <= 31; ++d) record.handsAllowed[d] = 3;
    bytes += EncodePlayerRecord(record);
  }
  return bytes;
}

// From the opening menu to the board, and back to the BBS with the update of a normal exit:
// the maintenance, the caller's record and the bulletins.
void EnterTheGameAndLeave(DoorProcess& door, const DoorDir& dir) {
  door.Send("1");
  ASSERT_TRUE(door.WaitFor([](const TerminalScreen& s) { return TileColour(s, 1) == 12; },
                           "the board with the cursor on tile 1"));
  door.Send("D");
  ASSERT_TRUE(door.WaitFor("[Q] Quit the game"));
  door.Send("Q");
  ASSERT_TRUE(door.WaitFor(Sample(dir, 41)));
  door.Send("N");
}

// The setup tool on the configuration, saved as it was loaded.
void SaveInSetup(const DoorDir& dir) {
  DoorProcess door(DoorIn(dir, {"SETUP"}));
  ASSERT_TRUE(door.WaitFor("Enter the name of your Bulletin Board System."));
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("Save configuration file [Y]es / [N]o ?"));
  door.Send("Y");
  EXPECT_TRUE(door.ExitsCleanly(kSaveSeconds));
}

enum class Visit { kVisit, kMultiNodeVisit, kMonthClose, kSetup };

struct PlantedLinkCase {
  const char* name;
  const char* link;  // the name in the door directory
  Visit run;
  bool refused;  // the door names the file in its report and ends; otherwise it goes on
};

void PrintTo(const PlantedLinkCase& c, std::ostream* out) { *out << c.name; }

class PlantedLinkTest : public testing::TestWithParam<PlantedLinkCase> {
 protected:
  // The door's files for the run: April's standings (or March's, closed by the visit), the
  // directory open to everyone as a shared directory is.
  void Prepare(Visit run) {
    auto config = StandardConfig();
    if (run == Visit::kMultiNodeVisit) config[1] = "Y";
    dir.WriteConfig(config);
    RemoveTitlePictures(dir);
    ChampionRecord champions =
        NewChampionRecord(LocalTime{1996, run == Visit::kMonthClose ? 3 : 4, 1, 0});
    // Not yet looked after today: the day (or the month) is done under the marker.
    if (run != Visit::kVisit) champions.lastMaintenanceDay = 31;
    dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(champions));
    dir.Write("PIP-RUSH.DAT", Players(2));
    fs::permissions(dir.Path(), fs::perms(01777));
  }

  // The second user's link at the name, pointing to the victim.
  testing::AssertionResult Plant(const OtherUser& user, const std::string& name) {
    const fs::path link = dir.Path() / name;
    fs::remove(link);  // the name is free, as at the start of a month
    const std::string target = victim.Path().string();
    const int status = WaitForChild(
        SpawnAs(user, [&] { return symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1; }));
    if (status != 0)
      return testing::AssertionFailure() << "the second user could not plant " << name;
    return testing::AssertionSuccess();
  }

  // atSignIn: the door ends before its opening menu. refused: it ends in the fatal report.
  void RunDoor(Visit run, bool atSignIn, bool refused) {
    if (run == Visit::kSetup) return SaveInSetup(dir);
    DoorProcess door(DoorIn(dir, {"LOCAL"}));
    if (atSignIn) {
      ASSERT_TRUE(WaitForPressAnyKey(door));
      door.Send(" ");
    } else {
      ASSERT_TRUE(WaitForOpeningMenu(door, dir));
      ASSERT_NO_FATAL_FAILURE(EnterTheGameAndLeave(door, dir));
    }
    if (refused)
      EXPECT_EQ(door.WaitExit(), ExitStatus::Exited(2)) << door.Screen().Dump();
    else
      EXPECT_TRUE(door.ExitsCleanly()) << door.Screen().Dump();
  }

  bool IsPlainFile(const std::string& name) const {
    return fs::is_regular_file(fs::symlink_status(dir.Path() / name));
  }

  // What the run is for was done in the door's own files, none taken for a link's.
  void ExpectTheRunsWork(Visit run) const {
    switch (run) {
      case Visit::kVisit:
        for (const char* bulletin : {"BULL.ANS", "BULL.ASC"}) {
          EXPECT_TRUE(IsPlainFile(bulletin)) << bulletin;
          EXPECT_NE(dir.Read(bulletin).find("Pip-Rush Score Card"), std::string::npos) << bulletin;
        }
        EXPECT_EQ(dir.LogLines().back(), "OUT: 14:05 Normal Exit");
        break;
      case Visit::kMultiNodeVisit:
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "PIP-RUSH.TMP")));
        EXPECT_EQ(DecodeChampionRecord(dir.Read("PIP-RUSH.CHP")).lastMaintenanceDay, 1);
        break;
      case Visit::kMonthClose: {
        EXPECT_TRUE(IsPlainFile("PIP-RUSH.CHP"));
        EXPECT_EQ(DecodeChampionRecord(dir.Read("PIP-RUSH.CHP")).lastMonthDate, "04-01-1996");
        EXPECT_TRUE(IsPlainFile("PIP-RUSH.3"));
        EXPECT_EQ(dir.Read("PIP-RUSH.3").size(), 2 * kPlayerRecordSize) << "March's players";
        EXPECT_TRUE(IsPlainFile("PIP-RUSH.RES"));
        break;
      }
      case Visit::kSetup:
        EXPECT_TRUE(IsPlainFile("PIP-RUSH.CFG"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "PIP-RUSH.CFG.NEW")));
        break;
    }
  }

  DoorDir dir;
  Victim victim;
};

TEST_P(PlantedLinkTest, TheVictimIsUnchangedAndARefusalNamesTheFile) {
  const auto user = SecondUser();
  if (!user) GTEST_SKIP() << "only root can make and become a second user";
  const PlantedLinkCase& c = GetParam();
  Prepare(c.run);
  ASSERT_TRUE(Plant(*user, c.link));

  ASSERT_NO_FATAL_FAILURE(RunDoor(c.run, c.link == std::string("PIP-RUSH.DAT"), c.refused));

  EXPECT_EQ(victim.Text(), kVictimText) << "written through the link at " << c.link;
  EXPECT_EQ(ModeOf(victim.Path()), 0640u);
  const std::string errors = dir.Read("PIP-RUSH.ERR");
  if (c.refused) {
    EXPECT_NE(errors.find(c.link), std::string::npos) << errors;
    EXPECT_NE(errors.find("link owned by another user"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("ERROR 70 "), 0u + std::string("Pip-Rush ").size()) << errors;
  } else {
    EXPECT_EQ(errors, "") << "the door went on without the link";
    ExpectTheRunsWork(c.run);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedLinkTest,
    testing::Values(
        PlantedLinkCase{"ActivityLog", "PIP-RUSH.LOG", Visit::kVisit, true},
        PlantedLinkCase{"PlayerFile", "PIP-RUSH.DAT", Visit::kVisit, true},
        PlantedLinkCase{"AnsiBulletin", "BULL.ANS", Visit::kVisit, false},
        PlantedLinkCase{"PlainBulletin", "BULL.ASC", Visit::kVisit, false},
        PlantedLinkCase{"BulletinScratchFile", "BULL.ANS.NEW", Visit::kVisit, false},
        PlantedLinkCase{"MaintenanceMarker", "PIP-RUSH.TMP", Visit::kMultiNodeVisit, false},
        PlantedLinkCase{"MonthResults", "PIP-RUSH.RES", Visit::kMonthClose, false},
        PlantedLinkCase{"SortedPlayerFile", "PIP-RUSH.SRT", Visit::kMonthClose, false},
        PlantedLinkCase{"ClosedChampionsFile", "PIP-RUSH.CHN", Visit::kMonthClose, false},
        PlantedLinkCase{"MonthArchive", "PIP-RUSH.3", Visit::kMonthClose, false},
        PlantedLinkCase{"ConfigurationScratchFile", "PIP-RUSH.CFG.NEW", Visit::kSetup, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The sysop's own link keeps working: his log kept elsewhere gets the visit's lines.
TEST(SysopLinkTest, TheLogLinkedElsewhereByTheDoorsUserGetsTheVisit) {
  DoorDir dir;
  Victim elsewhere;  // here simply a file of the sysop's outside the directory
  dir.WriteConfig(StandardConfig());
  RemoveTitlePictures(dir);
  fs::create_symlink(elsewhere.Path(), dir.Path() / "PIP-RUSH.LOG");
  {
    DoorProcess door(DoorIn(dir, {"LOCAL"}));
    ASSERT_TRUE(WaitForOpeningMenu(door, dir));
    door.Send("4");
    ASSERT_TRUE(door.WaitFor(Sample(dir, 35)));
    door.Send("Y");
    EXPECT_TRUE(door.ExitsCleanly());
  }
  const std::vector<std::string> lines = SplitCrLf(elsewhere.Text());
  ASSERT_EQ(lines.size(), 4u) << elsewhere.Text();
  EXPECT_EQ(lines[3], "OUT: 14:05 Quit Before Playing");
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "PIP-RUSH.LOG"));
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR")) << dir.Read("PIP-RUSH.ERR");
}

// The setup tool's new file replaces the old with the old one's permissions.
TEST(SetupModeTest, APrivateConfigurationStaysPrivate) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  const fs::path config = dir.Path() / "PIP-RUSH.CFG";
  fs::permissions(config, fs::perms(0600));
  ASSERT_NO_FATAL_FAILURE(SaveInSetup(dir));
  EXPECT_EQ(ModeOf(config), 0600u);
  EXPECT_EQ(SplitCrLf(dir.Read("PIP-RUSH.CFG"))[2], "The Dice Den") << "saved";
}

// The door's children may not write a file past this size: for the door, a disk that fills
// while it writes. A write past the limit fails rather than stopping the door.
class FileSizeLimitForChildren {
 public:
  explicit FileSizeLimitForChildren(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimitForChildren() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimitForChildren(const FileSizeLimitForChildren&) = delete;
  FileSizeLimitForChildren& operator=(const FileSizeLimitForChildren&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

TEST(FullDiskTest, ABulletinThatCannotBeWrittenWholeLeavesTheOldOne) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  RemoveTitlePictures(dir);
  dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(NewChampionRecord(LocalTime{1996, 4, 1, 0})));
  // Ten players make an ANSI score card of some 2 KB; the caller is the first, saved in place.
  dir.Write("PIP-RUSH.DAT", Players(10));
  const std::string old = "the score card of the last visit\r\n";
  dir.Write("BULL.ANS", old);
  std::unique_ptr<DoorProcess> door;
  {
    FileSizeLimitForChildren limit(1500);
    door = std::make_unique<DoorProcess>(DoorIn(dir, {"LOCAL"}));
  }
  ASSERT_TRUE(WaitForOpeningMenu(*door, dir));
  ASSERT_NO_FATAL_FAILURE(EnterTheGameAndLeave(*door, dir));
  EXPECT_EQ(door->WaitExit(), ExitStatus::Exited(2)) << "the failed write ends in the report";
  EXPECT_EQ(dir.Read("BULL.ANS"), old);
  EXPECT_FALSE(dir.Exists("BULL.ANS.NEW")) << "the half-written file stays behind";
  const std::vector<std::string> errors = dir.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << door->Screen().Dump();
  EXPECT_EQ(errors[0].rfind("Pip-Rush ERROR 61 on ", 0), 0u) << errors[0];
  // The number keeps its text; the line and the report say plainly what failed, and where.
  const std::string cause = "the disk is full for this file (it has reached the largest size "
                            "allowed) (writing BULL.ANS.NEW)";
  EXPECT_TRUE(errors[0].ends_with(" - " + cause)) << errors[0];
  EXPECT_TRUE(door->Screen().Contains("Unexplainable Error")) << door->Screen().Dump();
  EXPECT_TRUE(door->Screen().Contains("the disk is full for this file")) << door->Screen().Dump();
}

}  // namespace
}  // namespace pr::e2e
