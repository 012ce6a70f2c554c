#include "term/keys/line_opening.h"
#include "term/line/comm_link.h"

#include "platform/console.h"
#include "run_end_probe.h"
#include "term/keys/keys.h"
#include "term/line/output.h"
#include "term_fixture.h"

namespace pr::test {
namespace {

using CommLinkTest = TermTest;

TEST_F(CommLinkTest, LocalModeTouchesNoPort) {
  Local();
  door.config.portSetting = "1";
  OpenCommLink(door);
  EXPECT_TRUE(world.links.requests_.empty());
  EXPECT_FALSE(door.term.portOpen);
  PutText(door, "local only", At{1, 1}, Colour{7, 0});
  EXPECT_EQ(Cells(1, 1, 10), "local only");
}

TEST_F(CommLinkTest, OpensThePortOfTheSetting) {
  door.config.portSetting = "&H2E8";
  door.config.irqSetting = "5";
  OpenCommLink(door);
  ASSERT_EQ(world.links.requests_.size(), 1u);
  EXPECT_EQ(world.links.requests_[0].port.setting, "&H2E8");
  EXPECT_EQ(world.links.requests_[0].irqText, "5");
  EXPECT_FALSE(world.links.requests_[0].fossil);
  EXPECT_TRUE(door.term.portOpen);
  EXPECT_FALSE(world.console.released_);

  SetColour(door, Colour{15, kKeep});
  EXPECT_EQ(world.links.last_->TakeSent(), Esc("[1;37m"));
}

TEST_F(CommLinkTest, OnlyAStandardInputOutputLineTakesTheTerminalFromTheConsole) {
  const struct {
    const char* setting;
    bool released;
  } cases[] = {{"STDIO", true}, {"fd0", true}, {"FD 1", true}, {"fd3", false}, {"1", false}};
  for (const auto& c : cases) {
    FakeWorld other;
    other.links.fail_ = true;  // the console is let go even before the line is opened
    other.door->config.portSetting = c.setting;
    EXPECT_THROW(OpenCommLink(*other.door), DoorError) << c.setting;
    EXPECT_EQ(other.console.released_, c.released) << c.setting;
  }
}

TEST(FossilTest, ADriverAnswersForPortOneWhenStandardInputOutputIsATerminalSocketOrPipe) {
  const struct {
    const char* setting;
    Inherited in;
    Inherited out;
    bool answers;
  } cases[] = {
      {"1", Inherited::kTerminal, Inherited::kTerminal, true},
      {"1", Inherited::kSocket, Inherited::kSocket, true},
      {"1", Inherited::kPipe, Inherited::kPipe, true},
      {"1/4", Inherited::kPipe, Inherited::kTerminal, true},
      {"1", Inherited::kOther, Inherited::kTerminal, false},  // /dev/null, a file
      {"1", Inherited::kTerminal, Inherited::kClosed, false},
      {"1", Inherited::kClosed, Inherited::kClosed, false},
      {"2", Inherited::kTerminal, Inherited::kTerminal, false},
      {"&H3F8", Inherited::kTerminal, Inherited::kTerminal, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.setting << " " << static_cast<int>(c.in) << " " << static_cast<int>(c.out));
    FakeWorld world;
    Door& door = *world.door;
    world.links.descriptors_ = {{0, c.in}, {1, c.out}};
    door.config.portSetting = c.setting;
    door.term.fossilInUse = true;
    if (c.answers) {
      OpenCommLink(door);
      ASSERT_EQ(world.links.requests_.size(), 1u);
      EXPECT_EQ(world.links.requests_[0].port.kind, PortTarget::Kind::kStdio);
      EXPECT_TRUE(world.links.requests_[0].fossil);
      EXPECT_TRUE(world.console.released_);
      EXPECT_EQ(world.console.RowText(1).substr(0, 25), "Using Dectected Fossil...");
      EXPECT_EQ(world.console.screen_.CursorRow(), 2);
      EXPECT_NEAR(world.clock.Elapsed(), 1.0, 0.05);
      EXPECT_TRUE(door.term.portOpen);
      // Also where the host keeps the door's messages, when the console has no terminal.
      EXPECT_EQ(world.console.notices_, std::vector<std::string>{"Using Dectected Fossil..."});
    } else {
      try {
        OpenCommLink(door);
        ADD_FAILURE() << "no driver answered, yet the door went on";
      } catch (const DoorError& error) {
        EXPECT_EQ(error.Number(), kErrDoorRaised);
      }
      EXPECT_TRUE(world.links.requests_.empty());
      EXPECT_FALSE(door.term.portOpen);
    }
  }
}

TEST_F(CommLinkTest, NoFossilDriverSaysSoWaitsFiveSecondsAndIsAFatalError) {
  world.links.descriptors_[0] = Inherited::kOther;
  door.config.portSetting = "1";
  door.term.fossilInUse = true;
  door.run.failStage = FailStage::kCallerTime;
  EXPECT_THROW(OpenCommLink(door), DoorError);
  EXPECT_EQ(Row(1).substr(0, 41), "Fossil Error #0 / Shutting Down Door...  ");
  EXPECT_EQ(Row(2).substr(0, 48), "Try Door Using Standard COM Port Addressing...  ");
  EXPECT_EQ(Screen().CursorRow(), 3);
  EXPECT_EQ(world.console.notices_,
            (std::vector<std::string>{"Fossil Error #0 / Shutting Down Door...",
                                      "Try Door Using Standard COM Port Addressing..."}));
  EXPECT_NEAR(world.clock.Elapsed(), 5.0, 0.05);
  // The fatal report, not the stage message of the door start, follows.
  EXPECT_EQ(door.run.failStage, FailStage::kNone);
  // The line was never the caller's: the console keeps its terminal for the report.
  EXPECT_FALSE(world.console.released_);
}

TEST_F(CommLinkTest, AKeyEndsTheWaitAfterTheFossilErrorEarly) {
  world.links.descriptors_.erase(1);
  door.config.portSetting = "1";
  door.term.fossilInUse = true;
  world.console.Type(" ", 2);
  EXPECT_THROW(OpenCommLink(door), DoorError);
  EXPECT_NEAR(world.clock.Elapsed(), 2.0, 0.05);
}

TEST_F(CommLinkTest, TheDropFilesLineComesBeforeThePortSetting) {
  PortTarget handed;
  handed.kind = PortTarget::Kind::kDescriptor;
  handed.fd = 0;
  handed.telnet = Telnet::kAlways;
  door.caller.line = handed;
  door.config.portSetting = "2";
  OpenCommLink(door);
  ASSERT_EQ(world.links.requests_.size(), 1u);
  EXPECT_EQ(world.links.requests_[0].port.kind, PortTarget::Kind::kDescriptor);
  EXPECT_EQ(world.links.requests_[0].port.fd, 0);
  EXPECT_EQ(world.links.requests_[0].port.telnet, Telnet::kAlways);
  // Descriptor 0 is the door's own standard input: the caller's, no more the sysop's.
  EXPECT_TRUE(world.console.released_);
  EXPECT_TRUE(door.term.portOpen);
}

TEST_F(CommLinkTest, AnotherAddressIsLookedUpInTheSerialDeviceList) {
  world.links.serialDevices_ = {{.name = "ttyS0", .ioPort = 0x3F8},
                                {.name = "ttyS7", .ioPort = 0x2A0}};
  door.config.portSetting = "&H2A0";
  OpenCommLink(door);
  EXPECT_EQ(world.links.requests_.at(0).port.kind, PortTarget::Kind::kDevice);
  EXPECT_EQ(world.links.requests_.at(0).port.device, "ttyS7");
  door.config.portSetting = "&H2A8";
  OpenCommLink(door);
  EXPECT_EQ(world.links.requests_.at(1).port.kind, PortTarget::Kind::kNoSuchPort);
}

class NoPortOpener : public FakeLinkOpener {
 public:
  std::unique_ptr<Link> Open(const LinkRequest&) override { return nullptr; }
};

TEST_F(CommLinkTest, ASettingThatNamesNoPortSendsNothingAndNeverLosesCarrier) {
  NoPortOpener opener;
  Platform platform{world.clock,  *world.files, world.console, world.waiter,
                    world.random, world.env,    opener,        world.watch};
  Door noPort(platform);
  noPort.config.portSetting = "0";
  OpenCommLink(noPort);
  EXPECT_FALSE(noPort.term.portOpen);
  PutText(noPort, "into the void", At{2, 1}, Colour{14, 0}, LineEnd::kNewLine);
  CheckCarrier(noPort);
  EXPECT_EQ(Cells(2, 1, 13), "into the void");
}

TEST_F(CommLinkTest, CarrierLossShowsMessage21LocallyAndLeavesWithReason8) {
  Messages({{21, "\x1bP\x0a\x01" "Carrier lost"}});
  PieceLink& link = Caller();
  link.DropCarrierAt(0);
  EXPECT_EQ(EndReasonOf([&] { PutText(door, "never sent", At{1, 1}, Colour{14, 0}); }), 8);
  EXPECT_TRUE(door.term.localMode);
  EXPECT_EQ(link.TakeSent(), "");
  EXPECT_EQ(Screen().WindowBottom(), 25);
  EXPECT_EQ(Cells(10, 1, 12), "Carrier lost");
}

// The host hangs the caller's terminal up or stops the door (SIGHUP, SIGTERM) while the door
// waits for a key: the wait ends at that moment, and the visit as a lost carrier, with the
// line dropped whatever it still reports; at the sysop's own keyboard the same.
TEST_F(CommLinkTest, TheHostsEndSignalEndsTheWaitForAKeyAsALostCarrier) {
  for (const bool remote : {true, false}) {
    SCOPED_TRACE(remote ? "a caller on the line" : "local play");
    FakeWorld other;
    other.InstallData();
    Door& visit = *other.door;
    visit.term.localMode = !remote;
    visit.config.portSetting = "fd3";
    OpenCommLink(visit);
    ASSERT_TRUE(other.waiter.endSignalsCaught_);
    auto* link = static_cast<FakeLink*>(visit.link.get());
    if (link) other.waiter.link_ = link;
    ASSERT_EQ(link != nullptr, remote);
    other.waiter.endSignalAt_ = other.clock.Elapsed() + 10;
    const double start = other.clock.Elapsed();
    EXPECT_EQ(EndReasonOf([&] { GetKey(visit, KeyFilter::kAny); }), kExitCarrier);
    EXPECT_NEAR(other.clock.Elapsed() - start, 10, 0.05);
    EXPECT_TRUE(visit.term.localMode);
    EXPECT_TRUE(!link || link->dropped_);
  }
}

// While the exit runs, the host's signal only silences the line: the exit is not begun again.
TEST_F(CommLinkTest, DuringTheExitTheHostsEndSignalOnlySilencesTheLine) {
  PieceLink& link = Caller();
  world.waiter.CatchEndSignals();
  world.waiter.endSignalAt_ = world.clock.Elapsed();
  door.run.exiting = true;
  PutText(door, "closing", At{1, 1}, Colour{7, 0});
  EXPECT_TRUE(link.dropped_);
  EXPECT_EQ(link.Pending(), 0u);
  EXPECT_TRUE(door.term.localMode);
  EXPECT_EQ(Cells(1, 1, 7), "closing");
}

// A door that fails to find its FOSSIL driver never began a visit: the host's signal still
// ends it as a signal does.
TEST_F(CommLinkTest, NoVisitCatchesTheEndSignalsBeforeItsLineIsSettled) {
  world.links.descriptors_[0] = Inherited::kOther;
  door.config.portSetting = "1";
  door.term.fossilInUse = true;
  EXPECT_THROW(OpenCommLink(door), DoorError);
  EXPECT_FALSE(world.waiter.endSignalsCaught_);
}

TEST_F(CommLinkTest, ACallerOnALineOfHisOwnOutlivesTheSysopsTerminal) {
  for (const char* setting : {"fd3", "1"}) {
    FakeWorld other;
    other.door->config.portSetting = setting;
    OpenCommLink(*other.door);
    EXPECT_TRUE(other.console.outlives_) << setting;
  }
  FakeWorld own;
  own.door->config.portSetting = "STDIO";
  OpenCommLink(*own.door);
  EXPECT_FALSE(own.console.outlives_);
}

// What the door sends between two waits reaches the line as one write, in order, and the
// sysop's screen is drawn once for it.
TEST_F(CommLinkTest, AScreenGoesOutAsOneWriteWhenTheDoorWaits) {
  PieceLink& link = Caller();
  ClearScreen(door);
  PutText(door, "Roll", At{5, 10}, Colour{14, 1});
  PutText(door, " well", kHere, Colour{15, kKeep}, LineEnd::kNewLine);
  EXPECT_TRUE(link.writes_.empty()) << "written before the door waited";
  const int presents = world.console.presents_;
  link.Receive("x", 0.2);  // before the time left shown turns to 29 minutes
  EXPECT_EQ(GetKey(door, KeyFilter::kAny).Char(), 'x');
  ASSERT_EQ(link.writes_.size(), 1u) << testing::PrintToString(link.writes_);
  EXPECT_EQ(link.writes_[0], Esc("[40m") + Esc("[2J") + Esc("[1;1H") + Esc("[1;33m") + Esc("[44m") +
                                 Esc("[5;10H") + "Roll" + Esc("[1;37m") + " well\r\n");
  EXPECT_EQ(world.console.presents_, presents + 1);
}

// A caller with a UTF-8 terminal gets every glyph of every screen as its Unicode character;
// the sequences, the line ends and the sysop's screen stay as they are, and his keys too.
TEST_F(CommLinkTest, AUtf8CallerGetsTheGlyphsAsUnicode) {
  Messages({{5,
             "\x1bP\x02\x01\x1b"
             "F\x09\xC9\xCD\xBB\x1b"
             "B\x01\xB0\r\n"}});
  door.term.utf8Caller = true;
  PieceLink& link = Caller();
  ShowMessage(door, 5, false);
  PutText(door, "\xDB\xDC\xFE", At{3, 5}, Colour{15, 0}, LineEnd::kNewLine);
  link.Receive("\x82", 0.2);
  const Key key = GetKey(door, KeyFilter::kAny);
  ASSERT_EQ(link.writes_.size(), 1u);
  EXPECT_EQ(link.writes_[0], Esc("[2;1H") + Esc("[1;34m") + "╔═╗" + Esc("[44m") + "░\r\n" +
                                 Esc("[1;37m") + Esc("[40m") + Esc("[3;5H") + "█▄■\r\n");
  EXPECT_EQ(Screen().At(2, 1).ch, 0xC9);
  EXPECT_EQ(Screen().At(3, 7).ch, 0xFE);
  EXPECT_EQ(key.Char(), '\x82');
}

TEST_F(CommLinkTest, MuchOutputIsWrittenBeforeTheNextWait) {
  PieceLink& link = Caller();
  const std::string line(1000, 'x');
  for (int i = 0; i < 20; ++i) PutTextHere(door, line, kSameColour);
  ASSERT_FALSE(link.writes_.empty());
  EXPECT_GE(link.writes_[0].size(), 16000u);
  EXPECT_LT(link.Pending(), 16u * 1024);
}

// A line that takes no byte for a minute has a caller who no longer reads: the visit ends
// as a hang-up does, and nothing of the queue is written after.
TEST_F(CommLinkTest, ALineThatTakesNoByteForAMinuteHasLostItsCaller) {
  Messages({{21,
             "\x1bP\x0a\x01"
             "Carrier lost"}});
  PieceLink& link = Caller();
  link.Stall();
  link.Receive("x", 30);  // typed, but the door is still sending
  PutText(door, "the board", At{1, 1}, Colour{14, 0});
  EXPECT_EQ(EndReasonOf([&] { GetKey(door, KeyFilter::kAny); }), kExitCarrier);
  EXPECT_NEAR(world.clock.Elapsed(), 60, 0.1);
  EXPECT_TRUE(door.term.localMode);
  EXPECT_TRUE(link.writes_.empty());
  EXPECT_EQ(Cells(10, 1, 12), "Carrier lost");
  EXPECT_FALSE(door.term.sending);
}

TEST_F(CommLinkTest, ASlowLineIsWaitedForAsLongAsItTakesBytes) {
  PieceLink& link = Caller();
  link.Stall();
  link.MakeRoom(4, 50);
  link.MakeRoom(4, 100);
  link.MakeRoom(100, 150);
  link.Receive("k", 150);
  PutText(door, "slowly", At{2, 1}, kSameColour);
  EXPECT_EQ(GetKey(door, KeyFilter::kAny).Char(), 'k');
  std::string written;
  for (const std::string& w : link.writes_) written += w;
  // The screen, then the caller's cursor put back after each minute's status line.
  EXPECT_EQ(written, link.sent_);
  EXPECT_EQ(written.find(Esc("[2;1H") + "slowly"), 0u);
  EXPECT_GE(link.writes_.size(), 3u);
  EXPECT_FALSE(door.term.localMode);
}

// While the door waits for the line, the sysop's keys and the time limit still work.
TEST_F(CommLinkTest, TheWaitForAStalledLineServesTheSysopsKeys) {
  PieceLink& link = Caller();
  link.Stall();
  world.console.Type(ExtendedKey(scan::kF1), 5);
  world.console.Type(ExtendedKey(scan::kF10), 10);
  PutText(door, "stuck", At{1, 1}, kSameColour);
  EXPECT_EQ(EndReasonOf([&] { GetKey(door, KeyFilter::kAny); }), kExitForced);
  EXPECT_NEAR(world.clock.Elapsed(), 10, 0.1);
  EXPECT_EQ(door.caller.minutesLeft, 30);  // 29 by the clock, one more by F1
}

TEST_F(CommLinkTest, TheWaitForAStalledLineKeepsTheTimeLimit) {
  Messages({{23, "time is up"}});
  PieceLink& link = Caller();
  link.Stall();
  door.caller.endTime = door.caller.startTime + 20;
  PutText(door, "stuck", At{1, 1}, kSameColour);
  EXPECT_EQ(EndReasonOf([&] { GetKey(door, KeyFilter::kAny); }), kExitTimeUsed);
  EXPECT_NEAR(world.clock.Elapsed(), 20, 0.6);
}

TEST_F(CommLinkTest, AChatAskedForWhileTheLineIsBusyOpensOnceItHasTakenTheScreen) {
  Messages({{22, "chat window"}});
  PieceLink& link = Caller();
  link.Stall();
  link.MakeRoom(10000, 20);
  world.console.Type(ExtendedKey(scan::kF7), 5);
  world.console.Type("\x1b", 30);
  PutText(door, "the board", At{1, 1}, kSameColour);
  EXPECT_TRUE(GetKey(door, KeyFilter::kAny).Is(NamedKey::kEndOfChat));
  const std::string written = link.writes_.empty() ? "" : link.writes_[0];
  EXPECT_EQ(written.find("the board"), 6u) << "the screen before the chat";
  EXPECT_NE(link.sent_.find("chat window"), std::string::npos);
}

TEST_F(CommLinkTest, CloseGivesAStalledLineFiveSecondsAndAMovingOneItsTime) {
  {
    PieceLink& link = Caller();
    link.Stall();
    SendRemote(door, "bye");
    CloseCommLink(door);
    EXPECT_NEAR(world.clock.Elapsed(), 5, 0.1);
    EXPECT_TRUE(link.closed_);
    EXPECT_TRUE(link.writes_.empty());
  }
  {
    FakeWorld other;
    FakeLink& link = other.ConnectCaller();
    link.Stall();
    link.MakeRoom(2, 4);
    link.MakeRoom(2, 8);
    SendRemote(*other.door, "bye!");
    CloseCommLink(*other.door);
    ASSERT_EQ(link.writes_.size(), 2u);
    EXPECT_EQ(link.writes_[0] + link.writes_[1], "bye!");
    EXPECT_NEAR(other.clock.Elapsed(), 8, 0.1);
  }
}

TEST_F(CommLinkTest, CloseLeavesTheLine) {
  PieceLink& link = Caller();
  CloseCommLink(door);
  EXPECT_TRUE(link.closed_);
  EXPECT_FALSE(door.term.portOpen);
  CloseCommLink(door);
}

}  // namespace
}  // namespace pr::test
