// The sysop's terminal smaller than the door's 80 x 25 screen, and resized while it runs: on
// the door's own console and on a watcher's.
#include <gtest/gtest.h>

#include <string>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"

namespace pr::e2e {
namespace {

std::string SizeLine(int cols, int rows) {
  return "Pip-Rush needs a terminal of 80x25 or more (this one is " + std::to_string(cols) + "x" +
         std::to_string(rows) + ")";
}

// The size line on row 1 and nothing else anywhere.
auto OnlyTheSizeLine(int cols, int rows) {
  return [=](const TerminalScreen& s) {
    if (RightTrim(s.RowText(1)) != SizeLine(cols, rows)) return false;
    for (int row = 2; row <= s.Rows(); ++row)
      if (!RightTrim(s.RowText(row)).empty()) return false;
    return true;
  };
}

// The door start's prompt, and both status lines in their rows.
bool WholeScreen(const TerminalScreen& s) {
  return ShowsPressAnyKey(s) && s.Rows() >= 25 &&
         s.RowText(24).find("Baud: Local") != std::string::npos &&
         s.RowText(25).find("User: [") != std::string::npos &&
         s.RowText(25).find("[F10]=BBS") != std::string::npos;
}

class ConsoleSizeTest : public testing::Test {
 protected:
  ConsoleSizeTest() {
    dir.WriteConfig(StandardConfig());
    RemoveTitlePictures(dir);
  }

  DoorOptions Local(int rows, int cols) {
    DoorOptions options = DoorIn(dir, {"LOCAL"});
    options.rows = rows;
    options.cols = cols;
    return options;
  }

  // The door's last steps: the opening menu, and leaving.
  void PlayOutAndLeave(DoorProcess& door) {
    door.Send(" ");
    ASSERT_TRUE(WaitForMenuAfterTitle(door, dir));
    door.Send("4");
    ASSERT_TRUE(door.WaitFor(Sample(dir, 35)));
    door.Send("Y");
    EXPECT_TRUE(door.ExitsCleanly());
  }

  DoorDir dir;
};

TEST_F(ConsoleSizeTest, TheDoorsConsoleAsksForItsSizeAndDrawsOnceItHasIt) {
  DoorProcess door(Local(24, 80));
  EXPECT_TRUE(door.WaitFor(OnlyTheSizeLine(80, 24), "the size line alone"))
      << door.Screen().Dump();

  door.Resize(25, 80);
  ASSERT_TRUE(door.WaitFor(WholeScreen, "the whole screen, status lines in their rows"))
      << door.Screen().Dump();

  // Too narrow now: the line again, with the new size; then wide enough, the screen again.
  door.Resize(25, 79);
  EXPECT_TRUE(door.WaitFor(OnlyTheSizeLine(79, 25), "the size line alone"))
      << door.Screen().Dump();
  door.Resize(30, 100);
  ASSERT_TRUE(door.WaitFor(WholeScreen, "the whole screen on a larger terminal"))
      << door.Screen().Dump();
  ASSERT_NO_FATAL_FAILURE(PlayOutAndLeave(door));
}

TEST_F(ConsoleSizeTest, AWatcherAsksForItsSizeRepaintsOnResizeAndOnItsKey) {
  DoorProcess door(Local(25, 80));
  ASSERT_TRUE(WaitForPressAnyKey(door));
  ASSERT_NE(door.Screen().RowText(24).find("KeyBrd"), std::string::npos)
      << door.Screen().Dump();

  DoorOptions options = DoorIn(dir, {"WATCH", std::to_string(door.DoorPid())});
  options.rows = 24;
  DoorProcess watcher(options);
  EXPECT_TRUE(watcher.WaitFor(OnlyTheSizeLine(80, 24), "the size line alone"))
      << watcher.Screen().Dump();

  auto same = [&](const TerminalScreen& s) {
    if (s.Rows() != door.Screen().Rows()) return false;
    for (int row = 1; row <= s.Rows(); ++row)
      if (s.RowText(row) != door.Screen().RowText(row)) return false;
    return true;
  };
  watcher.Resize(25, 80);
  ASSERT_TRUE(watcher.WaitFor(same, "the door's screen, status lines included"))
      << watcher.Screen().Dump();

  // Something else writes on the watcher's terminal; Ctrl-L draws the door's screen again.
  watcher.Scribble("\x1b[5;10HSCRIBBLE\x1b[24;1H\x1b[2K");
  ASSERT_FALSE(same(watcher.Screen()));
  watcher.Send("\x0c");
  ASSERT_TRUE(watcher.WaitFor(same, "the door's screen again")) << watcher.Screen().Dump();

  // Ctrl-L never reached the door, whose prompt would have taken it as its key: Alt-K, sent
  // after it, is served at the same prompt.
  watcher.Send(keys::kAltK);
  ASSERT_TRUE(door.WaitFor(
      [](const TerminalScreen& s) { return s.RowText(24).find("KeyBrd") == std::string::npos; },
      "the keyboard flag off"))
      << door.Screen().Dump();
  EXPECT_TRUE(ShowsPressAnyKey(door.Screen())) << door.Screen().Dump();

  watcher.Send("\x1d");
  EXPECT_TRUE(watcher.ExitsCleanly());
  ASSERT_NO_FATAL_FAILURE(PlayOutAndLeave(door));
}

}  // namespace
}  // namespace pr::e2e
