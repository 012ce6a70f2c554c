// The sysop's keys on his own keyboard: force back, time up and down, keyboard flag, chat.
#include <gtest/gtest.h>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"

namespace pr::e2e {
namespace {

struct ForceBackCase {
  const char* name;
  bool atMenu;  // at the opening menu rather than at the door start's prompt
};

void PrintTo(const ForceBackCase& c, std::ostream* out) { *out << c.name; }

class ForceBackTest : public testing::TestWithParam<ForceBackCase> {};

TEST_P(ForceBackTest, F10WritesTheLogAndEnds) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  RemoveTitlePictures(dir);
  DoorProcess door(DoorIn(dir, {"LOCAL"}));
  if (GetParam().atMenu) {
    ASSERT_TRUE(WaitForOpeningMenu(door, dir));
  } else {
    ASSERT_TRUE(WaitForPressAnyKey(door));
  }

  door.Send(keys::kF10);
  EXPECT_TRUE(door.ExitsCleanly());
  EXPECT_TRUE(door.Screen().Contains("* Sysop Forcing You Back To BBS *") ||
              door.Transcript().find("Sysop Forcing You Back To BBS") != std::string::npos)
      << door.Screen().Dump();
  auto log = dir.LogLines();
  ASSERT_EQ(log.size(), 3u) << dir.Read("PIP-RUSH.LOG");
  EXPECT_EQ(log[0], std::string(58, '='));
  EXPECT_EQ(log[1], "IN: ANN SYSOP 14:05 04-01-1996 Local Color");
  EXPECT_EQ(log[2], "OUT: 14:05 Forced Off By Sysop");
  EXPECT_FALSE(dir.Exists("PIP-RUSH.ERR"));
}

INSTANTIATE_TEST_SUITE_P(Prompts, ForceBackTest,
                         testing::Values(ForceBackCase{"AtTheDoorStart", false},
                                         ForceBackCase{"AtTheOpeningMenu", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SysopKeysTest, TimeKeysMoveTheMinutesWithinTheirLimitsAndAltKTogglesTheFlag) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  DoorProcess door(DoorIn(dir, {"LOCAL"}));
  ASSERT_TRUE(WaitForPressAnyKey(door));
  auto minutes = [&](const char* shown) {
    return door.WaitFor(
        [shown](const TerminalScreen& s) { return TrimmedText(s, 24, 77, 4) == shown; },
        std::string(shown) + " minutes on the status line");
  };
  ASSERT_TRUE(minutes("98"));

  door.Send(keys::kF2);
  EXPECT_TRUE(minutes("97"));
  door.Send(keys::kF1);
  EXPECT_TRUE(minutes("98"));
  // 98 minutes is the most F1 gives: the next press leaves them, and F2 still counts from 98.
  door.Send(keys::kF1);
  door.Send(keys::kF2);
  EXPECT_TRUE(minutes("97"));

  // Keys that come in one read are each served at once: none waits in the door for a wake-up.
  door.SendRaw(std::string(keys::kF2) + std::string(keys::kF2));
  EXPECT_TRUE(
      door.WaitFor([](const TerminalScreen& s) { return TrimmedText(s, 24, 77, 4) == "95"; },
                   "95 minutes within a second of two F2 presses in one read", 1.0));

  door.Send(keys::kAltK);
  EXPECT_TRUE(door.WaitFor([](const TerminalScreen& s) { return s.Text(24, 64, 6) == "      "; },
                           "the keyboard flag cleared"));
  door.Send(keys::kAltK);
  EXPECT_TRUE(door.WaitFor([](const TerminalScreen& s) { return s.Text(24, 64, 6) == "KeyBrd"; },
                           "the keyboard flag set again"));
  EXPECT_EQ(door.Screen().CellBg(24, 64), 7);
  // The prompt is still waiting, untouched by the sysop's keys.
  EXPECT_TRUE(ShowsPressAnyKey(door.Screen()));

  door.Send(keys::kF10);
  EXPECT_TRUE(door.ExitsCleanly());
}

// The end of a chat reaches the game at once: the board is redrawn with its cursor tile
// plain, with no key pressed.
TEST(SysopKeysTest, EscEndingAChatRedrawsTheBoardAtOnce) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  RemoveTitlePictures(dir);
  DoorProcess door(DoorIn(dir, {"LOCAL"}));
  ASSERT_TRUE(WaitForOpeningMenu(door, dir));
  door.Send("1");
  ASSERT_TRUE(door.WaitFor([](const TerminalScreen& s) { return TileColour(s, 1) == 12; },
                           "a fresh board with the cursor tile lit"));

  const std::string window = Sample(dir, 22);
  door.Send(keys::kF7);
  ASSERT_TRUE(door.WaitFor(window));
  door.Send(keys::kEscape);
  EXPECT_TRUE(door.WaitFor(
      [&](const TerminalScreen& s) {
        for (int tile = 1; tile <= 9; ++tile)
          if (TileColour(s, tile) != 15) return false;
        return !s.Contains(window);
      },
      "the board redrawn, every tile plain, within a second of Esc", 1.0))
      << door.Screen().Dump();

  door.Send(keys::kF10);
  EXPECT_TRUE(door.ExitsCleanly());
}

}  // namespace
}  // namespace pr::e2e
