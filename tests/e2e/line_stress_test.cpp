// The caller's line under stress, on each kind of line a host hands over (a pseudo-terminal
// standing in for a serial device, a telnet socket, a pair of pipes): a hang-up while a
// screen waits for the line, and hostile bytes from the caller.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "terminal_screen.h"

namespace pr::e2e {
namespace {

struct LineCase {
  const char* name;
  CallerKind kind;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

const LineCase kLines[] = {
    {"Pty", CallerKind::kPty},
    {"TelnetSocket", CallerKind::kTelnetSocket},
    {"Pipes", CallerKind::kPipe},
};

// A remote caller by DOOR.SYS: on descriptor 3 beside the sysop's console, or on standard
// input/output for the pipes.
class LineTest {
 protected:
  void Start(CallerKind kind) {
    kind_ = kind;
    auto config = StandardConfig();
    config[0] = kind == CallerKind::kPipe ? "STDIO" : "FD3";
    dir.WriteConfig(config);
    RemoveTitlePictures(dir);
    DoorSysCaller caller;
    caller.local = false;
    caller.minutes = 45;
    dir.Write("DOOR.SYS", CrLfText(DoorSysLines(caller)));
    DoorOptions options = DoorIn(dir, {});
    options.caller = kind;
    options.callerFd = LineFd();
    door = std::make_unique<DoorProcess>(options);
  }

  int LineFd() const { return kind_ == CallerKind::kPipe ? 0 : 3; }
  int OutputFd() const { return kind_ == CallerKind::kPipe ? 1 : 3; }

  testing::AssertionResult ToTheMenu() {
    if (auto shown = door->WaitForCaller("* Press Any Key to continue *"); !shown) return shown;
    door->SendCaller(" ");
    if (auto shown = door->WaitForCaller(Sample(dir, 25)); !shown) return shown;
    if (!door->WaitUntilReady(LineFd())) return testing::AssertionFailure() << "no wait";
    return testing::AssertionSuccess();
  }

  // The visit's end in the activity log.
  testing::AssertionResult LoggedOut(const std::string& reason) {
    const auto log = dir.LogLines();
    if (log.size() == 3 && log[2].ends_with(reason)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "log:\n" << dir.Read("PIP-RUSH.LOG");
  }

  DoorDir dir;
  std::unique_ptr<DoorProcess> door;
  CallerKind kind_ = CallerKind::kNone;
};

class DeadLineTest : public LineTest, public testing::TestWithParam<LineCase> {};

// The caller stops reading, the board's moves fill his line, and he hangs up while the door
// waits for room: the send gives up and the visit ends as a hang-up, at once, not after the
// minute a stalled line is given.
TEST_P(DeadLineTest, AHangUpWhileAScreenWaitsForTheLineEndsTheVisit) {
  Start(GetParam().kind);
  ASSERT_TRUE(ToTheMenu());
  door->SendCaller("1");
  ASSERT_TRUE(door->WaitUntil([&] { return TileColour(door->CallerScreen(), 1) == 12; },
                              "the board on the caller's screen"));
  ASSERT_TRUE(door->WaitUntilReady(LineFd()));
  door->StopReadingCaller();
  std::string moves;
  while (moves.size() < 16 * 1024) moves += "6464";
  // Typed as fast as the door takes them, until it waits for room: a door stalled on its
  // output reads no more, and a pseudo-terminal holds only a few kilobytes of keys.
  door->FloodCallerUntil(moves, [&] { return ProcessWaitsForRoomOn(door->DoorPid(), OutputFd()); });
  ASSERT_TRUE(door->WaitUntilStalled(OutputFd())) << "the caller's line never filled";
  // Waiting for room is a wait like any other.
  const double before = door->CpuSeconds();
  door->Drain(0.5);
  EXPECT_LT(door->CpuSeconds() - before, 0.2) << "the door spins while the line is full";
  ASSERT_TRUE(door->WaitUntilStalled(OutputFd()));
  door->HangUp();
  // Well inside the minute a stalled line is given, and the 5 seconds of the closing output.
  EXPECT_TRUE(door->ExitsCleanly(3));
  EXPECT_TRUE(LoggedOut("Carrier Dropped"));
  const auto players = dir.Players();
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].handsPlayed[1], 1) << "the record of the hand begun is saved";
}

INSTANTIATE_TEST_SUITE_P(Lines, DeadLineTest, testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

class HalfClosedLineTest : public LineTest, public testing::TestWithParam<LineCase> {};

// The caller's side stops taking output for good while his keys may still come (a pipe
// closed, a socket shut down for reading): the first write that fails is a hang-up.
TEST_P(HalfClosedLineTest, AWriteToALineWithNoReaderEndsTheVisit) {
  Start(GetParam().kind);
  ASSERT_TRUE(ToTheMenu());
  door->CloseCallerReading();
  door->SendCaller("3");  // the instructions: a screen to send
  EXPECT_TRUE(door->ExitsCleanly(3));
  EXPECT_TRUE(LoggedOut("Carrier Dropped"));
}

// A terminal line has no half to close.
INSTANTIATE_TEST_SUITE_P(Lines, HalfClosedLineTest, testing::Values(kLines[1], kLines[2]),
                         [](const auto& info) { return std::string(info.param.name); });

// What a caller may throw at the door's menu. None of it is a key of the menu (its keys are
// letters and digits), so the door must still be at the menu once it has read it all.
struct HostileCase {
  const char* name;
  std::string (*bytes)();
};

std::string RandomNonKeys(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes;
  while (bytes.size() < size) {
    const auto c = static_cast<unsigned char>(gen() & 0xFF);
    if (!std::isalnum(c) && c != ' ') bytes += static_cast<char>(c);
  }
  return bytes;
}

// Sequences a terminal acts on, written without the menu's keys (1-7, A): a title, a request
// for the terminal's attributes (plain and in the C1 form of CSI), a device control string,
// mouse reports, a bell, a clear screen, a reset.
const std::string kTerminalSequences =
    "\033]0;owned\a\033[0c\2330c\033P+q\033\\\033[?9h\a\033[J\033c";

// Telnet commands cut short or out of order: a lone IAC, WILL without its option, an SE
// without an SB, a subnegotiation that a later IAC SE only ends.
const std::string kBrokenTelnet =
    "\xff\xff\xfb\xff\xf0\xff\xfd\xff\xfa\x1f\xff\xfa\x18\x01\xff\xff\xf0\xff\xfc\xff\xfe\xff"
    "\xf4\xff\xf9\xff\xfa\xfa";

const HostileCase kHostile[] = {
    {"RandomBytes", [] { return RandomNonKeys(64 * 1024, 1996) + kTerminalSequences; }},
    {"BrokenTelnetSequences",
     [] {
       std::string bytes;
       for (int i = 0; i < 200; ++i) bytes += kBrokenTelnet + kTerminalSequences;
       return bytes;
     }},
    {"MegabyteBurst", [] { return RandomNonKeys(1024 * 1024, 4) + kTerminalSequences; }},
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// The sysop's terminal got none of the caller's sequences: no string sequence (OSC, DCS,
// APC, PM, SOS), no request for an answer, no C1 control, no reset, no mouse reports.
testing::AssertionResult NoCallerSequences(const std::string& transcript) {
  for (const std::string_view bad :
       {"\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX", "\x1b[0c", "\033c", "\x1b[?9h"})
    if (transcript.find(bad) != std::string::npos)
      return testing::AssertionFailure() << "the sysop's terminal got the caller's sequence";
  for (size_t i = 0; i + 1 < transcript.size(); ++i)
    if (transcript[i] == '\xc2' && static_cast<uint8_t>(transcript[i + 1]) >= 0x80 &&
        static_cast<uint8_t>(transcript[i + 1]) <= 0x9F)
      return testing::AssertionFailure() << "a C1 control at byte " << i;
  return testing::AssertionSuccess();
}

class HostileBytesTest : public LineTest,
                         public testing::TestWithParam<std::tuple<LineCase, HostileCase>> {};

// The door reads it all without spinning, stays at its menu, and answers the next key.
TEST_P(HostileBytesTest, NeverCrashesHangsSpinsOrPassesThemOn) {
  const auto& [line, hostile] = GetParam();
  Start(line.kind);
  ASSERT_TRUE(ToTheMenu());
  const std::string bytes = hostile.bytes();
  // A megabyte takes the door a second or more of processor time: on a loaded machine the
  // bound is for a door that stopped reading, not for its speed.
  ASSERT_TRUE(door->FloodCaller(bytes, 60)) << "the door stopped reading its caller";
  // A subnegotiation left open swallows what follows until its end.
  if (line.kind == CallerKind::kTelnetSocket) door->SendCallerRaw("\xff\xf0");
  ASSERT_TRUE(door->WaitUntilReady(LineFd(), 30)) << "the bytes were never all read";

  // Waiting for a key again, the door uses no processor time to speak of.
  const double before = door->CpuSeconds();
  ASSERT_GE(before, 0);
  door->Drain(0.5);
  EXPECT_LT(door->CpuSeconds() - before, 0.2) << "the door spins after the burst";

  EXPECT_TRUE(door->CallerScreen().Contains(Sample(dir, 25)));
  door->SendCaller("4");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 35)));
  door->SendCaller("y");
  EXPECT_TRUE(door->ExitsCleanly());
  EXPECT_TRUE(LoggedOut("Quit Before Playing"));
  EXPECT_TRUE(NoCallerSequences(door->Transcript()));
}

INSTANTIATE_TEST_SUITE_P(Lines, HostileBytesTest,
                         testing::Combine(testing::ValuesIn(kLines), testing::ValuesIn(kHostile)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

// In a chat the caller's keys are drawn on the sysop's screen: his sequences show there as
// the characters they are made of, never acted on.
class HostileChatTest : public LineTest, public testing::Test {};

TEST_F(HostileChatTest, TheCallersSequencesNeverReachTheSysopsTerminal) {
  Start(CallerKind::kTelnetSocket);
  ASSERT_TRUE(ToTheMenu());
  door->Send(keys::kF7);
  ASSERT_TRUE(door->WaitFor(Sample(dir, 22)));
  ASSERT_TRUE(door->WaitUntilReady(LineFd()));
  std::string bytes = kTerminalSequences;
  for (int i = 0; i < 50; ++i) bytes += kTerminalSequences + kBrokenTelnet + "\xff\xf0";
  bytes += RandomNonKeys(16 * 1024, 7) + "\xff\xf0";
  ASSERT_TRUE(door->FloodCaller(bytes));
  ASSERT_TRUE(door->WaitUntilReady(LineFd(), kStepSeconds));
  door->Drain(0.2);
  EXPECT_TRUE(door->Screen().Contains(Sample(dir, 22))) << "the chat is still open";
  EXPECT_NE(door->Screen().Text(12, 20, 42), std::string(42, ' ')) << "the caller's text";
  EXPECT_TRUE(NoCallerSequences(door->Transcript()));
  door->Send(keys::kEscape);
  door->SendCaller("4");
  ASSERT_TRUE(door->WaitForCaller(Sample(dir, 35)));
  door->SendCaller("y");
  EXPECT_TRUE(door->ExitsCleanly());
  EXPECT_TRUE(NoCallerSequences(door->Transcript()));
}

}  // namespace
}  // namespace pr::e2e
