// A single-node caller who signs in on January 31st just before midnight and plays on into
// February: the whole visit, its shut box included, stays with January, whichever way it
// ends, and February's standings begin without him.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "league/league_files.h"
#include "standings/champions.h"
#include "standings/player_file.h"
#include "term/line/messages.h"

namespace pr::e2e {
namespace {

// The open tiles of a hand as bits 0-8 for tiles 1-9.
using Tiles = unsigned;
constexpr Tiles kAllTiles = 0x1ff;

int SumOf(Tiles tiles) {
  int sum = 0;
  for (int n = 1; n <= 9; ++n)
    if (tiles & (1u << (n - 1))) sum += n;
  return sum;
}

// The chance to shut the box from every set of open tiles when a double may be thrown
// again, and the best tiles to shut for each throw: the test plays for a win.
class ShutTheBoxPolicy {
 public:
  ShutTheBoxPolicy() {
    win_[0] = 1;
    for (Tiles open = 1; open <= kAllTiles; ++open) {
      for (int total = 2; total <= 12; ++total) best_[open][total] = Choose(open, total);
      double chance = 0;
      for (int round = 0; round < 100; ++round) {
        double next = 0;
        for (int a = 1; a <= 6; ++a)
          for (int b = 1; b <= 6; ++b) {
            const double take = TakeChance(open, a + b);
            next += (a == b ? std::max(chance, take) : take) / 36;
          }
        chance = next;
      }
      win_[open] = chance;
    }
  }
  // The tiles to shut for the throw; 0 when none add up to it.
  Tiles Shut(Tiles open, int total) const { return best_[open][total]; }
  bool ThrowAgain(Tiles open, int total) const { return win_[open] > TakeChance(open, total); }

 private:
  Tiles Choose(Tiles open, int total) const {
    Tiles choice = 0;
    double chance = -1;
    for (Tiles shut = open; shut; shut = (shut - 1) & open) {
      if (SumOf(shut) == total && win_[open & ~shut] > chance) {
        chance = win_[open & ~shut];
        choice = shut;
      }
    }
    return choice;
  }
  double TakeChance(Tiles open, int total) const {
    const Tiles shut = best_[open][total];
    return shut ? win_[open & ~shut] : 0;
  }

  std::array<double, kAllTiles + 1> win_{};
  std::array<std::array<Tiles, 13>, kAllTiles + 1> best_{};
};

enum class HandEnd { kOver, kBoxShut };

constexpr const char* kClearScreen = "\x1b[2J";

class MonthTurnTest : public testing::TestWithParam<bool> {
 protected:
  MonthTurnTest() {
    auto config = StandardConfig();
    config[0] = "FD3";  // the caller's line, inherited as descriptor 3
    config[11] = "99";  // hands enough to meet a shut box
    config[12] = "0";   // no extra days
    dir.WriteConfig(config);
    RemoveTitlePictures(dir);
    DoorSysCaller caller;
    caller.local = false;
    caller.minutes = 90;
    dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
  }

  // The door's clock, read from a file the test replaces to move it on: renamed into place,
  // so that the door never reads it half written.
  void SetClock(const std::string& setting) const {
    const std::filesystem::path next = clockFile.string() + ".new";
    std::ofstream(next) << setting << "\n";
    std::filesystem::rename(next, clockFile);
  }

  void Start() {
    SetClock("@2025-01-31 23:59:35");
    DoorOptions options = DoorIn(dir, {}, "");
    options.env["LD_PRELOAD"] = DoorPreload(FakeTimeLibrary());
    options.env["FAKETIME_TIMESTAMP_FILE"] = clockFile.string();
    options.env["FAKETIME_NO_CACHE"] = "1";
    options.caller = CallerKind::kPty;
    options.callerFd = 3;
    door = std::make_unique<DoorProcess>(options);
  }

  testing::AssertionResult ToTheBoard() {
    if (auto shown = door->WaitForCaller("* Press Any Key to continue *"); !shown) return shown;
    door->SendCaller(" ");
    if (auto shown = door->WaitForCaller(Sample(dir, 25)); !shown) return shown;
    return NextHand("1");
  }

  // Keys typed ahead of the door: in a hand only the dice's pauses drop keys, and none is
  // typed while they roll.
  void Type(const std::string& keys) {
    door->WaitUntilReady(door->DoorCallerFd());
    door->SendCallerRaw(keys);
  }

  // From the menu or the end of a hand into a fresh board, drawn on a cleared screen after
  // the keys typed before have been taken.
  testing::AssertionResult NextHand(const std::string& key) {
    const size_t cleared = Count(kClearScreen);
    Type(key);
    open = kAllTiles;
    cursor = 1;
    return door->WaitUntil(
        [&] {
          const TerminalScreen& s = door->CallerScreen();
          if (Count(kClearScreen) == cleared) return false;
          for (int tile = 2; tile <= 9; ++tile)
            if (TileColour(s, tile) != 15) return false;
          return TileColour(s, 1) == 12;
        },
        "a fresh board");
  }

  size_t Count(const std::string& text) const {
    const std::string& shown = door->CallerTranscript();
    size_t count = 0;
    for (size_t at = shown.find(text); at != std::string::npos; at = shown.find(text, at + 1))
      ++count;
    return count;
  }

  // One throw: the faces once the dice have come to rest.
  std::pair<int, int> Throw() {
    const size_t rolled = Count("Rolling");
    Type(" ");
    EXPECT_TRUE(door->WaitUntil(
        [&] {
          const TerminalScreen& s = door->CallerScreen();
          return Count("Rolling") > rolled && TrimmedText(s, 5, 10, 14).empty() &&
                 DieFace(s, 1) >= 1 && DieFace(s, 2) >= 1;
        },
        "the dice at rest"));
    return {DieFace(door->CallerScreen(), 1), DieFace(door->CallerScreen(), 2)};
  }

  void ShutTiles(Tiles shut, int total) {
    std::string keys;
    for (int n = 1; n <= 9; ++n) {
      if (!(shut & (1u << (n - 1)))) continue;
      keys += std::string((n - cursor + 9) % 9, '6') + "5";
      cursor = n;
    }
    Type(keys);
    open &= ~shut;
    points += 100 * total;
  }

  // Plays the hand on the board to its end, for a shut box; with firstThrowOnly, one throw
  // and Done.
  HandEnd PlayHand(bool firstThrowOnly = false) {
    for (;;) {
      auto [die1, die2] = Throw();
      const int total = die1 + die2;
      if (die1 == die2) {
        if (!firstThrowOnly && policy.ThrowAgain(open, total)) {
          Type("T");
          continue;
        }
        Type("P");
      }
      if (SumOf(open) < total) return HandEnd::kOver;  // a bust ends the hand by itself
      const Tiles shut = policy.Shut(open, total);
      if (!shut) {
        Type("D");
        return HandEnd::kOver;
      }
      ShutTiles(shut, total);
      if (open == 0) {
        points += 500;
        return HandEnd::kBoxShut;
      }
      if (firstThrowOnly) {
        Type("D");
        return HandEnd::kOver;
      }
    }
  }

  DoorDir dir;
  std::filesystem::path clockFile = dir.Path() / "clock.rc";
  std::unique_ptr<DoorProcess> door;
  ShutTheBoxPolicy policy;
  Tiles open = kAllTiles;
  int cursor = 1;
  int points = 0;
};

TEST_P(MonthTurnTest, TheVisitStaysInTheMonthItSignedInFor) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "no libfaketime to move the clock";
  const bool hangsUp = GetParam();
  Start();
  ASSERT_TRUE(ToTheBoard());
  ASSERT_EQ(PlayHand(true), HandEnd::kOver);
  const int beforeMidnight = points;
  ASSERT_TRUE(NextHand("P"));  // saved before midnight
  {
    auto saved = dir.Players();
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(saved[0].dailyScore[31], ToCurrency(beforeMidnight));
  }
  // Past midnight, and fast: hands go by until the box is shut, each saved in between.
  SetClock("@2025-02-01 00:00:05 x20");
  int hands = 1;
  while (PlayHand() != HandEnd::kBoxShut) {
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_LT(++hands, 99) << "no shut box in 98 hands";
    ASSERT_TRUE(NextHand("P"));
  }
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, kMsgBoxShutHandsLeft)));  // the shut box, hands left
  ASSERT_EQ(ScoreText(door->CallerScreen(), 22), ScoreText(door->CallerScreen(), 21));
  if (hangsUp) {
    ASSERT_TRUE(door->WaitUntilReady(door->DoorCallerFd()));
    door->HangUp();
  } else {
    door->SendCaller("Q");
    ASSERT_TRUE(door->WaitForCaller(Sample(dir, kMsgLeaveQuestion)));
    door->SendCaller("N");
  }
  EXPECT_TRUE(door->ExitsCleanly(15));
  EXPECT_TRUE(dir.LogLines().back().ends_with(hangsUp ? "Carrier Dropped" : "Normal Exit"))
      << dir.LogLines().back();

  // January's archive and results hold the whole visit on the 31st, the shut box with it.
  const std::string january = dir.Read("PIP-RUSH.1");
  ASSERT_EQ(january.size(), 504u);
  const PlayerRecord player = DecodePlayerRecord(january);
  EXPECT_EQ(player.name.substr(0, 8), "JOHN DOE");
  EXPECT_EQ(player.monthlyScore, ToCurrency(points));
  EXPECT_EQ(player.dailyScore[31], ToCurrency(points));
  EXPECT_EQ(player.dailyScore[1], 0);
  EXPECT_EQ(player.wins, 1);
  EXPECT_EQ(player.handsPlayed[31], hands + 1);
  const std::string results = dir.Read("PIP-RUSH.RES");
  ASSERT_EQ(results.size(), 114u);
  EXPECT_EQ(results.substr(0, 8), "JOHN DOE");
  EXPECT_EQ(results[110], 1);
  // The quit enters the hand as the 31st's result before the month is closed; the line's
  // drop only saves.
  EXPECT_EQ(results.substr(46, 2), hangsUp ? "  " : "31");

  // February begins without him: no record, no champion of its first day.
  for (const PlayerRecord& record : dir.Players())
    EXPECT_NE(record.name.substr(0, 8), "JOHN DOE");
  const ChampionRecord champions = DecodeChampionRecord(dir.Read("PIP-RUSH.CHP"));
  EXPECT_EQ(champions.lastMonthChampion.substr(0, 8), "JOHN DOE");
  EXPECT_EQ(champions.lastMonthScore, ToCurrency(points));
  for (int d = 1; d <= 31; ++d) {
    EXPECT_EQ(champions.dayChampion[d].substr(0, 10), "Nobody Yet") << d;
    EXPECT_EQ(champions.dayBestScore[d], 0) << d;
  }
}

INSTANTIATE_TEST_SUITE_P(Exits, MonthTurnTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "LostCarrier" : "Quit";
                         });

// The first start in February closes January, and the league's month with it, whether or
// not the BBS is in a league: its master file is archived in place of a year ago's.
class LeagueMonthCloseTest : public testing::TestWithParam<bool> {};

TEST_P(LeagueMonthCloseTest, ArchivesTheMasterFileInAndOutsideALeague) {
  const bool inALeague = GetParam();
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  RemoveTitlePictures(dir);
  ChampionRecord january = NewChampionRecord(LocalTime{2025, 1, 1, 0});
  january.lastMaintenanceDay = 31;
  dir.Write("PIP-RUSH.CHP", EncodeChampionRecord(january));
  dir.Write("MASTER.1", "a year ago");
  dir.Write("IBBS.CHP", "DECEMBER'S\r\n");
  auto score = [](const std::string& player, int whole) {
    return EncodeNodeScoreRecord({.month = 1,
                                  .bbsName = "THE DICE DEN",
                                  .playerName = player,
                                  .score = whole * 10000,
                                  .daysPlayed = 4,
                                  .localRecNo = 1});
  };
  const std::string master = score("ANN", 700) + score("BOB", 1200);
  if (inALeague) {
    dir.Write("LEAGUE.PR", "#1\r\nTHE DICE DEN\r\nAnn\r\nHere\r\nThere\r\nnotes\r\n");
    dir.Write("MASTER.PR", master);
  }
  DoorProcess door(DoorIn(dir, {"LOCAL"}, "2025-02-01 10:00:00"));
  ASSERT_TRUE(WaitForOpeningMenu(door, dir));
  door.Send("4");
  ASSERT_TRUE(door.WaitFor(Sample(dir, kMsgQuitQuestion)));
  door.Send("Y");
  EXPECT_TRUE(door.ExitsCleanly());

  EXPECT_EQ(DecodeChampionRecord(dir.Read("PIP-RUSH.CHP")).lastMonthDate, "02-01-2025");
  EXPECT_FALSE(dir.Exists("MASTER.PR"));
  EXPECT_EQ(dir.Read("MASTER.1"), inALeague ? master : "");
  const std::string champion = dir.Read("IBBS.CHP");
  EXPECT_EQ(champion.substr(0, champion.find('\r')), inALeague ? "BOB" + std::string(17, ' ') : "DECEMBER'S");
}

INSTANTIATE_TEST_SUITE_P(Leagues, LeagueMonthCloseTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "InALeague" : "OutsideALeague";
                         });

}  // namespace
}  // namespace pr::e2e
