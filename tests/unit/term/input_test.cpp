/*
 * Plays scripted caller bytes and sysop keys, some due at a given second of the test clock, into
 * GetKey, InputField, FlushKeys and Delay. Events are queued first, since the call under test
 * waits until one of them satisfies it or the run ends. Keys, field texts and names such as
 * "ARROW_UP" are then read as strings from door.term.lastKey, which the next call overwrites.
 * Other checks look at the bytes sent, the screen cells, the time passed and the number of waits.
 */
#include "term/input.h"

#include "platform/console.h"
#include "run_end_probe.h"
#include "term/output.h"
#include "term_fixture.h"

namespace pr::test {
namespace {

using InputTest = TermTest;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST_F(InputTest, FilteredGetKeyIgnoresKeysOutsideItsSet) {
  PieceLink& link = Caller();
  link.Receive("ab?7");
  GetKey(door, kFilterDigits);
  EXPECT_EQ(door.term.lastKey, "7");
  link.Receive("-q");
  GetKey(door, kFilterLetters);
  EXPECT_EQ(door.term.lastKey, "q");  // as typed, not upper-cased
  // Enter passes the digit filter although it is no digit.
  link.Receive("\r");
  GetKey(door, kFilterDigits);
  EXPECT_EQ(door.term.lastKey, "\r");
}

TEST_F(InputTest, PromptIsWrittenAtTheCurrentPosition) {
  PieceLink& link = Caller();
  Screen().MoveTo(9, 4);
  link.Receive("y");
  GetKey(door, kFilterAny, "Sure? ");
  EXPECT_EQ(Cells(9, 4, 6), "Sure? ");
  // The comparison covers everything sent, so the prompt goes out without a cursor position or
  // colour, and the "y" is not echoed.
  EXPECT_EQ(link.TakeSent(), "Sure? ");
}

TEST_F(InputTest, FieldKeepsToItsLengthAndEchoesWithPositions) {
  PieceLink& link = Caller();
  link.Receive("123\b\r");
  // InputField reads the start column from col and writes the cursor's final column back to it.
  int col = 10;
  InputField(door, 5, col, 15, 1, 2, kFilterDigits, 1, "");
  EXPECT_EQ(door.term.lastKey, "1");
  EXPECT_EQ(col, 11);
  const std::string sent = link.TakeSent();
  EXPECT_TRUE(Contains(sent, Esc("[5;10H") + "  " + Esc("[5;10H")));
  // Accepted digits go out with their own positions. The dropped "3" sends nothing, and the
  // backspace rubs out "2" in place.
  const std::string typing = Esc("[5;10H") + "1" + Esc("[5;11H") + "2" + "\b \b";
  ASSERT_GE(sent.size(), typing.size());
  EXPECT_EQ(sent.substr(sent.size() - typing.size()), typing);
  EXPECT_EQ(Screen().At(5, 10), (Cell{'1', 0x1F}));
  EXPECT_EQ(Screen().At(5, 11).ch, ' ');
}

TEST_F(InputTest, EchoWithoutPositionSendsTheCharacterAlone) {
  PieceLink& link = Caller();
  link.Receive("ab\r");
  int col = 3;
  InputField(door, 2, col, 7, 0, 5, kFilterLetters, 0, "");
  EXPECT_EQ(door.term.lastKey, "ab");
  const std::string sent = link.TakeSent();
  // The last two bytes must be adjacent; a position sent between the letters would separate them.
  EXPECT_EQ(sent.substr(sent.size() - 2), "ab");
  EXPECT_EQ(Cells(2, 3, 2), "ab");
}

struct InitialCase {
  std::string typed;
  std::string result;
};

class InitialTextTest : public TermTest, public ::testing::WithParamInterface<InitialCase> {};

TEST_P(InitialTextTest, InitialTextIsKeptEditedOrReplaced) {
  PieceLink& link = Caller();
  link.Receive(GetParam().typed);
  int col = 10;
  InputField(door, 5, col, 15, 0, 2, kFilterDigits, 1, "07");
  EXPECT_EQ(door.term.lastKey, GetParam().result);
  // The start column plus the remaining length: "07" gives 12 and "0" gives 11.
  EXPECT_EQ(col, 10 + static_cast<int>(GetParam().result.size()));
  EXPECT_EQ(Cells(5, 10, 2), (GetParam().result + "  ").substr(0, 2));
}

INSTANTIATE_TEST_SUITE_P(Fields, InitialTextTest,
                         ::testing::Values(InitialCase{"\r", "07"},      // kept
                                           InitialCase{"5\r", "5"},      // replaced
                                           InitialCase{"\b\r", "0"},     // edited
                                           InitialCase{"\b9\r", "09"},   // edited
                                           InitialCase{"x5\r", "5"}));   // filtered first

TEST_F(InputTest, CallersCursorKeyArrivesAsItsThreeBytes) {
  PieceLink& link = Caller();
  link.Receive("\x1b[A");
  // GetKey does not join escape sequences here, so one arrow key takes three calls.
  for (const char* expected : {"\x1b", "[", "A"}) {
    GetKey(door, kFilterAny);
    EXPECT_EQ(door.term.lastKey, expected);
  }
}

TEST_F(InputTest, LocalCursorKeysAreNamedOnlyInLocalMode) {
  Local();
  world.console.Type(ExtendedKey(scan::kUp), 1);
  world.console.Type(ExtendedKey(scan::kPgDn), 2);
  // The digit filter does not hold back the named keys in local mode.
  GetKey(door, kFilterDigits);
  EXPECT_EQ(door.term.lastKey, "ARROW_UP");
  GetKey(door, kFilterDigits);
  EXPECT_EQ(door.term.lastKey, "PAGE_DN");

  PieceLink& link = Caller();
  // With a caller on the line the sysop's arrow is passed over, and the wait goes on until the
  // caller's "5" a second later.
  world.console.Type(ExtendedKey(scan::kUp), 3);
  link.Receive("5", 4);
  GetKey(door, kFilterDigits);
  EXPECT_EQ(door.term.lastKey, "5");
}

TEST_F(InputTest, SysopTypesForTheCallerButHisTypeAheadIsDropped) {
  PieceLink& link = Caller();
  // "x" has no time and is already waiting when GetKey starts, so it is dropped. "y" comes one
  // second into the wait and counts as a key.
  world.console.Type("x");
  world.console.Type("y", 1);
  link.Receive("z", 2);
  GetKey(door, kFilterAny);
  EXPECT_EQ(door.term.lastKey, "y");
  GetKey(door, kFilterAny);
  EXPECT_EQ(door.term.lastKey, "z");
}

TEST_F(InputTest, FiveMinutesWithoutAKeyEndTheCall) {
  PieceLink& link = Caller();
  // Reason 7 is the end for an idle caller; the other tests expect 8 for a lost carrier and 10 for
  // the sysop's F10.
  EXPECT_EQ(EndReasonOf([&] { GetKey(door, kFilterAny); }), 7);
  EXPECT_GE(world.clock.Elapsed(), 299.5);
  EXPECT_LE(world.clock.Elapsed(), 300.6);
  EXPECT_TRUE(Contains(link.TakeSent(), Esc("[2J") + Esc("[1;1H") + Esc("[1;37m") + Esc("[1;1H") +
                                            "No input in " + Esc("[0;31m") + "5" +
                                            Esc("[1;37m") + " minutes! "));
  // Fewer than 20 waits over 300 seconds shows that the idle time is spent blocked, not polling.
  EXPECT_LT(world.waiter.waits_, 20);
}

TEST_F(InputTest, KeyAtTheLastSecondKeepsTheCallAlive) {
  PieceLink& link = Caller();
  // One second short of the 300 that end the call.
  link.Receive("k", 299);
  GetKey(door, kFilterAny);
  EXPECT_EQ(door.term.lastKey, "k");
}

TEST_F(InputTest, LongWaitBlocksInsteadOfSpinning) {
  Local();
  // The key comes after 3000 seconds, which is 50 minutes, so the end time is moved to 90 minutes
  // to keep the time limit out of the test.
  door.caller.endTime = door.caller.startTime + 90 * 60;
  world.console.Type("k", 3000);
  GetKey(door, kFilterAny);
  EXPECT_EQ(door.term.lastKey, "k");
  EXPECT_NEAR(world.clock.Elapsed(), 3000, 0.01);
  // One wake-up per minute of the status line, and the key.
  EXPECT_LT(world.waiter.waits_, 60);
}

TEST_F(InputTest, SysopKeysServedWhileWaiting) {
  PieceLink& link = Caller();
  world.console.Type(ExtendedKey(scan::kF1), 1);
  world.console.Type(ExtendedKey(scan::kAltK), 2);
  // F1 and Alt-K are acted on inside the wait without being returned, so the caller's "q" is the
  // first key GetKey gives back.
  link.Receive("q", 3);
  GetKey(door, kFilterAny);
  EXPECT_EQ(door.term.lastKey, "q");
  // F1 adds one minute to the 30 that the fixture grants.
  EXPECT_EQ(door.caller.endTime, door.caller.startTime + 31 * 60);
  EXPECT_TRUE(door.term.keyboardFlag);
  EXPECT_EQ(Cells(24, 64, 6), "KeyBrd");
  EXPECT_EQ(Screen().At(24, 64).attr, 0x70);
}

TEST_F(InputTest, ChatRunsAndTheNextPassReportsItsEnd) {
  Messages({{22, "\x1bP\x06\x11+-- Chat --+"}});
  PieceLink& link = Caller();
  // Two marked cells under the coming chat window. The sysop's first letter lands on the first
  // one, so it shows whether overwritten cells are restored.
  Screen().Set(7, 20, Cell{'Z', 0x1E});
  Screen().Set(12, 30, Cell{'W', 0x07});
  world.console.Type(ExtendedKey(scan::kF7), 1);
  // The caller's text starts at row 12, column 20. After "hi" the cursor is at column 22, which is
  // where the backspace is sent.
  link.Receive("hi\b", 2);
  world.console.TypeText("yo\r", 3);
  // Half a second after Enter has moved the sysop to the start of row 8, so this backspace has to
  // climb to row 7.
  world.console.Type("\b", 3.5);
  world.console.Type("\x1b", 4);
  // A single call spans the whole chat, from F7 at second 1 to Escape at second 4, and then
  // reports the end as its key.
  GetKey(door, kFilterAny);
  EXPECT_EQ(door.term.lastKey, "END_CHAT");
  EXPECT_GE(world.clock.Elapsed(), 4);

  const std::string sent = link.TakeSent();
  EXPECT_TRUE(Contains(sent, "+-- Chat --+"));
  EXPECT_TRUE(Contains(sent, Esc("[12;20H") + Esc("[1;36m") + "h"));
  EXPECT_TRUE(Contains(sent, Esc("[12;21H") + Esc("[1;36m") + "i"));
  EXPECT_TRUE(Contains(sent, Esc("[12;22H") + "\b \b"));
  EXPECT_TRUE(Contains(sent, Esc("[7;20H") + Esc("[1;33m") + "y"));
  EXPECT_TRUE(Contains(sent, Esc("[8;19H") + Esc("[1;33m") + " "));
  // Backspace at the start of a row goes back to the end of the row above.
  EXPECT_TRUE(Contains(sent, Esc("[7;62H") + "\b \b"));
  // The cells under the window come back on both sides.
  EXPECT_EQ(Screen().At(7, 20), (Cell{'Z', 0x1E}));
  EXPECT_EQ(Screen().At(12, 30), (Cell{'W', 0x07}));
  EXPECT_EQ(Cells(6, 17, 12), std::string(12, ' '));
  // "Z" had attribute 0x1E, bright yellow on blue, so the caller's copy is repainted with its
  // colours as well.
  EXPECT_TRUE(Contains(sent, Esc("[1;33m") + Esc("[44m") + "Z"));
}

TEST_F(InputTest, ForceBackEndsTheRunWithoutTheUpdate) {
  Caller();
  world.console.Type(ExtendedKey(scan::kF10), 1);
  EXPECT_EQ(EndReasonOf([&] { GetKey(door, kFilterAny); }), 10);
  EXPECT_EQ(Cells(12, 24, 33), "* Sysop Forcing You Back To BBS *");
  // Ending by F10 must leave no PIP-RUSH.DAT behind.
  EXPECT_FALSE(world.dir.Exists("PIP-RUSH.DAT"));
}

TEST_F(InputTest, FlushDropsOneLocalKeyPerCallerByte) {
  PieceLink& link = Caller();
  link.Receive("ab");
  world.console.TypeText("LMNOP");
  FlushKeys(door);
  EXPECT_EQ(RemoteKey(door), "");
  // The two caller bytes cost three local keys, L, M and N: one more than the number of bytes. O
  // and P stay in the queue.
  EXPECT_EQ(world.console.ReadKey(), "O");
}

TEST_F(InputTest, DelayCrossesMidnight) {
  // One second before midnight. The second of the day falls back to 0 during the delay, so a plain
  // difference of two readings would turn negative.
  world.clock.Set(1996, 4, 30, 86399.0);
  Delay(door, 2.5, false);
  EXPECT_NEAR(world.clock.Elapsed(), 2.5, 0.01);
  EXPECT_EQ(world.clock.Now().month, 5);
  EXPECT_LT(world.waiter.waits_, 5);
}

TEST_F(InputTest, UninterruptibleDelayLeavesKeysWaiting) {
  PieceLink& link = Caller();
  link.Receive("x");
  // With false the delay runs its full time and leaves the caller's "x" for the next read.
  Delay(door, 2, false);
  EXPECT_NEAR(world.clock.Elapsed(), 2, 0.01);
  EXPECT_LT(world.waiter.waits_, 5);
  EXPECT_EQ(RemoteKey(door), "x");
}

TEST_F(InputTest, InterruptibleDelayEndsOnTheCallersKeyOnly) {
  PieceLink& link = Caller();
  // "old" is waiting before the delay starts and is thrown away; otherwise its "o" would end the
  // delay at once.
  link.Receive("old");
  // The sysop's key at half a second does not cut the delay while a caller is on.
  world.console.Type("L", 0.5);
  link.Receive("R", 1.25);
  Delay(door, 3, true);
  EXPECT_EQ(door.term.lastKey, "R");
  EXPECT_NEAR(world.clock.Elapsed(), 1.25, 0.01);

  Local();
  // Times count from the start of the test, so this key comes 0.75 seconds into a delay that began
  // at 1.25.
  world.console.Type("k", 2);
  Delay(door, 3, true);
  EXPECT_EQ(door.term.lastKey, "k");
  EXPECT_NEAR(world.clock.Elapsed(), 2, 0.01);

  Delay(door, 1, true);
  // A delay that runs out clears lastKey, so the "k" from the call before is not taken for a new
  // key.
  EXPECT_EQ(door.term.lastKey, "");
  EXPECT_NEAR(world.clock.Elapsed(), 3, 0.01);
}

TEST_F(InputTest, HangUpDuringAnInterruptibleDelayEndsTheCall) {
  Messages({{21, "Carrier lost"}});
  PieceLink& link = Caller();
  // The carrier drops one second into a five-second delay, which must end the run and not merely
  // return early.
  link.DropCarrierAt(1);
  EXPECT_EQ(EndReasonOf([&] { Delay(door, 5, true); }), 8);
}

}  // namespace
}  // namespace pr::test
