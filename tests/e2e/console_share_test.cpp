// The sysop's console costs no more than twice the caller's bytes during the exit, as on
// every other screen: counted on the real program's two lines, a caller on a socket.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"

namespace pr::e2e {
namespace {

struct ExitCase {
  const char* name;
  bool playFirst;             // a hand begun and ended before the caller leaves
  std::vector<int> messages;  // the messages on the way out, each answered by its key
  std::string keys;
  bool updates;  // the records and bulletins updated on the way out
};

void PrintTo(const ExitCase& exit, std::ostream* out) { *out << exit.name; }

const ExitCase kExits[] = {
    {.name = "AfterAHand", .playFirst = true, .messages = {39, 41}, .keys = "QN", .updates = true},
    {.name = "FromTheMenu", .playFirst = false, .messages = {35}, .keys = "y", .updates = false},
};

class ConsoleShareTest : public testing::TestWithParam<ExitCase> {
 protected:
  ConsoleShareTest() {
    auto config = StandardConfig();
    config[0] = "FD3";
    dir.WriteConfig(config);
    RemoveTitlePictures(dir);
    DoorSysCaller caller;
    caller.local = false;
    dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
    DoorOptions options = DoorIn(dir, {}, "1996-04-01 14:05:00");
    options.caller = CallerKind::kTelnetSocket;
    options.callerFd = 3;
    door = std::make_unique<DoorProcess>(options);
  }

  // The caller types the key once the door shows the message and waits for him.
  testing::AssertionResult Answer(int message, std::string_view key) {
    if (auto shown = door->WaitForCaller(Sample(dir, message)); !shown) return shown;
    if (!door->WaitUntilReady(door->DoorCallerFd()))
      return testing::AssertionFailure() << "no wait at message " << message;
    door->SendCaller(key);
    return testing::AssertionSuccess();
  }

  DoorDir dir;
  std::unique_ptr<DoorProcess> door;
};

TEST_P(ConsoleShareTest, TheConsolesBytesOfTheExitAreAtMostTwiceTheCallers) {
  const ExitCase& exit = GetParam();
  ASSERT_TRUE(door->WaitForCaller("* Press Any Key to continue *"));
  door->SendCaller(" ");
  if (exit.playFirst) {
    ASSERT_TRUE(Answer(25, "1"));
    ASSERT_TRUE(door->WaitUntil([&] { return ShowsFreshBoard(door->CallerScreen()); },
                                "a fresh board"));
    ASSERT_TRUE(door->WaitUntilReady(door->DoorCallerFd()));
    door->SendCaller("D");
  } else {
    ASSERT_TRUE(Answer(25, "4"));
  }
  for (size_t k = 0; k + 1 < exit.messages.size(); ++k)
    ASSERT_TRUE(Answer(exit.messages[k], exit.keys.substr(k, 1)));
  // Counted from the last answer: the exit's screens, on both lines, to the program's end.
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, exit.messages.back())));
  ASSERT_TRUE(door->WaitUntilReady(door->DoorCallerFd()));
  door->Drain(0.1);
  const size_t callerBefore = door->CallerTranscript().size();
  const size_t consoleBefore = door->Transcript().size();
  door->SendCaller(exit.keys.substr(exit.keys.size() - 1));
  ASSERT_TRUE(door->ExitsCleanly());
  EXPECT_TRUE(door->CallerScreen().Contains("Closing the Synchronet Door"));
  EXPECT_TRUE(door->Screen().Contains("Closing the Synchronet Door"));
  if (exit.updates) EXPECT_TRUE(ShowsTheUpdateOnce(door->Transcript()));

  const size_t caller = door->CallerTranscript().size() - callerBefore;
  const size_t console = door->Transcript().size() - consoleBefore;
  ASSERT_GT(caller, 0u);
  EXPECT_LE(console, 2 * caller) << "console " << console << " bytes, caller " << caller
                                 << ":\n" << testing::PrintToString(door->Transcript().substr(consoleBefore));
}

INSTANTIATE_TEST_SUITE_P(Exits, ConsoleShareTest, testing::ValuesIn(kExits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pr::e2e
