#include "term/comm_link.h"

#include "run_end_probe.h"
#include "term/output.h"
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

TEST_F(CommLinkTest, FossilLinkSaysSoAndPausesASecond) {
  door.config.portSetting = "1";
  door.term.fossilInUse = true;
  OpenCommLink(door);
  EXPECT_TRUE(world.links.requests_.at(0).fossil);
  EXPECT_EQ(Cells(1, 1, 25), "Using Dectected Fossil...");
  EXPECT_EQ(Screen().CursorRow(), 2);
  EXPECT_NEAR(world.clock.Elapsed(), 1.0, 0.05);
  EXPECT_TRUE(door.term.portOpen);
}

class NoPortOpener : public LinkOpener {
 public:
  std::unique_ptr<Link> Open(const LinkRequest&) override { return nullptr; }
};

TEST_F(CommLinkTest, ASettingThatNamesNoPortSendsNothingAndNeverLosesCarrier) {
  NoPortOpener opener;
  Platform platform{world.clock, *world.files, world.console, world.waiter,
                    world.random, world.env, opener};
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

TEST_F(CommLinkTest, CloseLeavesTheLine) {
  PieceLink& link = Caller();
  CloseCommLink(door);
  EXPECT_TRUE(link.closed_);
  EXPECT_FALSE(door.term.portOpen);
  CloseCommLink(door);
}

}  // namespace
}  // namespace pr::test
