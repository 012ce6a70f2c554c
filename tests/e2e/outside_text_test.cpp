// A caller's name from the drop file that holds terminal escape sequences reaches no other
// caller's terminal, no bulletin and no log as control bytes, in the real program.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control_bytes.h"
#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"

namespace pr::e2e {
namespace {

// Sets the window title, then clears the screen of whoever's terminal shows it raw.
const std::string kEscapedName = "\x1b]0;pwned\x07\x1b[2J";
// The same name as the door keeps it: control bytes blanked, trimmed, upper-cased.
const std::string kShownName = "]0;PWNED  [2J";

// Remote callers on a raw line of their own, inherited as descriptor 3.
class OutsideTextTest : public testing::Test {
 protected:
  OutsideTextTest() {
    auto config = StandardConfig();
    config[0] = "FD3";
    dir.WriteConfig(config);
    RemoveTitlePictures(dir);
  }

  std::unique_ptr<DoorProcess> Visit(const std::string& name, const std::string& time) {
    DoorSysCaller caller;
    caller.local = false;
    caller.name = name;
    dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
    DoorOptions options = DoorIn(dir, {}, time);
    options.caller = CallerKind::kPty;
    options.callerFd = 3;
    return std::make_unique<DoorProcess>(options);
  }

  static testing::AssertionResult ToTheMenu(DoorProcess& door, const DoorDir& dir) {
    if (auto shown = door.WaitForCaller("* Press Any Key to continue *"); !shown) return shown;
    door.SendCaller(" ");
    return door.WaitForCaller(Sample(dir, 25));
  }

  DoorDir dir;
};

TEST_F(OutsideTextTest, AnEscapedNameReachesNoOtherCallerBulletinOrLogAsControlBytes) {
  {
    // The caller with the escaped name begins a hand and leaves the game.
    auto door = Visit(kEscapedName, kFirstOfApril);
    ASSERT_TRUE(ToTheMenu(*door, dir));
    door->SendCaller("1");
    ASSERT_TRUE(door->WaitUntil([&] { return TileColour(door->CallerScreen(), 1) == 12; },
                                "the board on the caller's screen"));
    ASSERT_TRUE(door->WaitUntilReady(3));
    door->SendCaller("D");
    ASSERT_TRUE(door->WaitForCaller(Sample(dir, 39)));
    door->SendCaller("Q");
    ASSERT_TRUE(door->WaitForCaller(Sample(dir, 41)));
    door->SendCaller("N");
    ASSERT_TRUE(door->ExitsCleanly());
  }
  {
    // The next caller looks at the standings, where the name comes first.
    auto door = Visit("JOHN DOE", "1996-04-01 14:30:00");
    ASSERT_TRUE(ToTheMenu(*door, dir));
    door->SendCaller("2");
    ASSERT_TRUE(door->WaitForCaller(Sample(dir, 61)));
    door->SendCaller("1");
    ASSERT_TRUE(door->WaitForCaller("* Press Any Key to continue *"));
    EXPECT_EQ(door->CallerScreen().Text(10, 8, 20), kShownName + std::string(7, ' '));
    const std::string& received = door->CallerTranscript();
    EXPECT_NE(received.find(kShownName), std::string::npos);
    EXPECT_EQ(received.find("\x1b]"), std::string::npos) << "the name's title sequence";
    EXPECT_EQ(test::ForeignControlBytes(received, "\r\n", true), "");
    door->Send(keys::kF10);
    ASSERT_TRUE(door->ExitsCleanly());
  }

  // The plain bulletin has its form feed and line ends, the ANSI bulletin its own colour
  // sequences and line ends, the log its line ends: none of the name's bytes.
  const std::string plain = dir.Read("BULL.ASC");
  const std::string ansi = dir.Read("BULL.ANS");
  const std::string log = dir.Read("PIP-RUSH.LOG");
  EXPECT_EQ(test::ForeignControlBytes(plain, "\x0c\r\n", false), "");
  EXPECT_EQ(test::ForeignControlBytes(ansi, "\r\n", true), "");
  EXPECT_EQ(test::ForeignControlBytes(log, "\r\n", false), "");
  EXPECT_EQ(ansi.find("\x1b]"), std::string::npos);
  for (const std::string* file : {&plain, &ansi, &log})
    EXPECT_NE(file->find(kShownName), std::string::npos) << *file;
  EXPECT_NE(log.find("IN: " + kShownName + " 14:05 04-01-1996 19200 Color"), std::string::npos)
      << log;
}

}  // namespace
}  // namespace pr::e2e
