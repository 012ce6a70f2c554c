/*
 * Feeds function keys and caller keys to GetKey and checks what the sysop's keys change behind the
 * caller's back. Each test takes the fixture's caller with 30 minutes, queues keys, and reads the
 * effect from the door's end time, its keyboard flag or the local screen.
 */
#include "term/keys/sysop_keys.h"

#include "key_print.h"
#include "platform/console.h"
#include "run_end_probe.h"
#include "term/keys/keys.h"
#include "term_fixture.h"

namespace pr::test {
namespace {

using SysopKeysTest = TermTest;

TEST_F(SysopKeysTest, SysopKeysServedWhileWaiting) {
  PieceLink& link = Caller();
  world.console.Type(ExtendedKey(scan::kF1), 1);
  world.console.Type(ExtendedKey(scan::kAltK), 2);
  link.Receive("q", 3);
  EXPECT_EQ(GetKey(door, KeyFilter::kAny), Key('q'));
  EXPECT_EQ(door.caller.endTime, door.caller.startTime + 31 * 60);
  EXPECT_TRUE(door.term.keyboardFlag);
  EXPECT_EQ(Cells(24, 64, 6), "KeyBrd");
  EXPECT_EQ(Screen().At(24, 64).attr, 0x70);
}

TEST_F(SysopKeysTest, TypeAheadServesTheFunctionKeysButDropsAltK) {
  PieceLink& link = Caller();
  world.console.Type(ExtendedKey(scan::kF2));
  // Both keys are queued before GetKey runs: F2 still takes its minute, 30 to 29, but the flag
  // stays off.
  world.console.Type(ExtendedKey(scan::kAltK));
  link.Receive("q", 1);
  EXPECT_EQ(GetKey(door, KeyFilter::kAny), Key('q'));
  EXPECT_EQ(door.caller.endTime, door.caller.startTime + 29 * 60);
  EXPECT_FALSE(door.term.keyboardFlag);
}

TEST_F(SysopKeysTest, ForceBackEndsTheRunWithoutTheUpdate) {
  Caller();
  world.console.Type(ExtendedKey(scan::kF10), 1);
  EXPECT_EQ(EndReasonOf([&] { GetKey(door, KeyFilter::kAny); }), 10);
  EXPECT_EQ(Cells(12, 24, 33), "* Sysop Forcing You Back To BBS *");
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.DAT"));
}

}  // namespace
}  // namespace pr::test
