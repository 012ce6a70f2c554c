/*
 * Checks how the caller's bytes and the console's strokes become Key values, and how the waits
 * around them behave. GetKey, AskKey and Delay block on the test clock, while RemoteKey and
 * LocalKey return std::nullopt when nothing is there, which lets a test see what a call left
 * behind. Caller() and Local() choose whose keys count, and a test may switch between them
 * halfway. Event times are seconds from the start of the test, not from the call that waits for
 * them.
 */
#include "term/keys/keys.h"

#include <optional>
#include <string>
#include <vector>

#include "key_print.h"
#include "platform/console.h"
#include "run_end_probe.h"
#include "term/line/output.h"
#include "term_fixture.h"

namespace pr::test {
namespace {

using KeysTest = TermTest;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST_F(KeysTest, FilteredGetKeyIgnoresKeysOutsideItsSet) {
  PieceLink& link = Caller();
  link.Receive("ab?7");
  EXPECT_EQ(GetKey(door, KeyFilter::kDigits), Key('7'));
  link.Receive("-q");
  EXPECT_EQ(GetKey(door, KeyFilter::kLetters), Key('q'));  // as typed, not upper-cased
  // Enter gets through the digit filter, though it is no digit.
  link.Receive("\r");
  EXPECT_EQ(GetKey(door, KeyFilter::kDigits), Key('\r'));
}

// The characters of passes and ignored are tried singly, so their order has no meaning.
struct FilterCase {
  KeyFilter filter;
  std::string passes;
  std::string ignored;
};

// Upper-casing serves the comparison alone: "a" passes as a letter, yet GetKey returns it as
// typed. A space passes the letter and alphanumeric filters but not the digit filter.
TEST(KeyFilterTest, EachFilterLetsItsSetThroughAfterUpperCasing) {
  const FilterCase cases[] = {
      {.filter = KeyFilter::kAny, .passes = "a9 -\x1b\x84", .ignored = ""},
      {.filter = KeyFilter::kAlnum, .passes = "aZ09 ", .ignored = "-\x1b\x84\r"},
      {.filter = KeyFilter::kLetters, .passes = "azAZ ", .ignored = "09-\x84"},
      {.filter = KeyFilter::kDigits, .passes = "0189", .ignored = "a -"},
  };
  for (const FilterCase& c : cases) {
    // The cast prints the character's number, since codes such as 0x1b would be unreadable in a
    // failure message.
    for (char ch : c.passes) EXPECT_TRUE(PassesFilter(Key(ch), c.filter)) << int(ch);
    for (char ch : c.ignored) EXPECT_FALSE(PassesFilter(Key(ch), c.filter)) << int(ch);
  }
}

TEST_F(KeysTest, PromptIsWrittenAtTheCurrentPosition) {
  PieceLink& link = Caller();
  Screen().MoveTo(9, 4);
  link.Receive("y");
  GetKey(door, KeyFilter::kAny, "Sure? ");
  EXPECT_EQ(Cells(9, 4, 6), "Sure? ");
  // Nothing but the prompt is sent: no position, no colour and no echo of the "y".
  EXPECT_EQ(link.TakeSent(), "Sure? ");
}

// Bytes from the caller, each piece arriving at its elapsed second.
struct CallerBytesCase {
  const char* name;
  // Must not be empty, because the test reads the last piece's time through back().
  std::vector<Timed<std::string>> pieces;
  // The expected keys in order. One GetKey call is made for each, so a key too many here would
  // leave the test waiting.
  std::vector<Key> keys;
};

// GoogleTest finds this overload by its name and shows the case's label instead of dumping the
// struct.
void PrintTo(const CallerBytesCase& c, std::ostream* out) { *out << c.name; }

class CallerBytesTest : public KeysTest, public ::testing::WithParamInterface<CallerBytesCase> {};

TEST_P(CallerBytesTest, AreTheKeysHisTerminalMeant) {
  PieceLink& link = Caller();
  for (const auto& piece : GetParam().pieces) link.Receive(piece.value, piece.at);
  for (const Key& expected : GetParam().keys) EXPECT_EQ(GetKey(door, KeyFilter::kAny), expected);
  EXPECT_EQ(RemoteKey(door), std::nullopt) << "a byte left over";
  // An Escape is held back in case a sequence follows. This bounds the hold: the last key must be
  // out within 0.3 seconds of the last piece.
  EXPECT_LT(world.clock.Elapsed(), GetParam().pieces.back().at + 0.3);
}

const Key kEscKey('\x1b');

// Bytes 0.05 seconds apart still join into one arrow, while a gap of 0.5 seconds yields Escape,
// "[" and "D" as separate keys. Complete sequences without a name are swallowed whole, so of
// "\x1b[1;5A5" only the final "5" remains. A sequence that breaks off is given back byte by byte,
// so nothing typed is lost.
INSTANTIATE_TEST_SUITE_P(
    Keys, CallerBytesTest,
    ::testing::Values(
        CallerBytesCase{"Arrows",
                        {{1, "\x1b[A\x1b[B\x1b[C\x1b[D"}},
                        {Key(NamedKey::kUp), Key(NamedKey::kDown), Key(NamedKey::kRight),
                         Key(NamedKey::kLeft)}},
        CallerBytesCase{"ArrowsInApplicationMode",
                        {{1, "\x1bOA\x1bOB\x1bOC\x1bOD"}},
                        {Key(NamedKey::kUp), Key(NamedKey::kDown), Key(NamedKey::kRight),
                         Key(NamedKey::kLeft)}},
        CallerBytesCase{"EditingKeys",
                        {{1, "\x1b[H\x1b[4~\x1b[3~\x1b[6~"}},
                        {Key(NamedKey::kHome), Key(NamedKey::kEnd), Key(NamedKey::kDelete),
                         Key(NamedKey::kPageDown)}},
        CallerBytesCase{
            "ArrowSplitOnTheLine", {{1, "\x1b"}, {1.05, "["}, {1.1, "D"}}, {Key(NamedKey::kLeft)}},
        CallerBytesCase{"FunctionKeysAreDropped", {{1, "\x1bOP\x1b[21~\x1b[1;5A5"}}, {Key('5')}},
        CallerBytesCase{"DelIsBackspace", {{1, "a\x7f"}}, {Key('a'), Key('\b')}},
        CallerBytesCase{"LoneEscape", {{1, "\x1b"}, {2, "x"}}, {kEscKey, Key('x')}},
        CallerBytesCase{
            "EscapeThenArrowBytesLater", {{1, "\x1b"}, {1.5, "[D"}}, {kEscKey, Key('['), Key('D')}},
        CallerBytesCase{
            "EscapeThenKeys", {{1, "\x1bx\x1b\r"}}, {kEscKey, Key('x'), kEscKey, Key('\r')}},
        CallerBytesCase{"EscapeBeforeAnArrow", {{1, "\x1b\x1b[A"}}, {kEscKey, Key(NamedKey::kUp)}},
        CallerBytesCase{
            "UnfinishedSequence", {{1, "\x1b[1;"}}, {kEscKey, Key('['), Key('1'), Key(';')}}));

// Pairs a console scan code with the name GetKey should give it.
struct NamedCase {
  char scanCode;
  NamedKey name;
};

TEST_F(KeysTest, LocalCursorKeysAreNamedOnlyInLocalMode) {
  const NamedCase cases[] = {
      {.scanCode = scan::kUp, .name = NamedKey::kUp},
      {.scanCode = scan::kDown, .name = NamedKey::kDown},
      {.scanCode = scan::kLeft, .name = NamedKey::kLeft},
      {.scanCode = scan::kRight, .name = NamedKey::kRight},
      {.scanCode = scan::kHome, .name = NamedKey::kHome},
      {.scanCode = scan::kEnd, .name = NamedKey::kEnd},
      {.scanCode = scan::kPgUp, .name = NamedKey::kPageUp},
      {.scanCode = scan::kPgDn, .name = NamedKey::kPageDown},
      {.scanCode = scan::kIns, .name = NamedKey::kInsert},
      {.scanCode = scan::kDel, .name = NamedKey::kDelete},
  };
  Local();
  double at = 0;
  for (const NamedCase& c : cases) {
    // The time rises by a second per key, so a stroke arrives only after the one before it has
    // been taken.
    world.console.Type(ExtendedKey(c.scanCode), ++at);
    // The digit filter applies to characters; named keys come through it.
    EXPECT_EQ(GetKey(door, KeyFilter::kDigits), Key(c.name));
  }
  // Other extended keys are dropped.
  world.console.Type(ExtendedKey(scan::kCtrlEnd), ++at);
  world.console.Type("4", ++at);
  // Ctrl-End was typed first, so getting "4" shows that it was passed over.
  EXPECT_EQ(GetKey(door, KeyFilter::kDigits), Key('4'));

  PieceLink& link = Caller();
  // The same Up stroke is not returned once a caller is on the line.
  world.console.Type(ExtendedKey(scan::kUp), ++at);
  link.Receive("5", ++at);
  EXPECT_EQ(GetKey(door, KeyFilter::kDigits), Key('5'));
}

TEST_F(KeysTest, SysopTypesForTheCallerButHisTypeAheadIsDropped) {
  PieceLink& link = Caller();
  // Already waiting when the first GetKey starts, and therefore dropped; "y" arrives during the
  // wait and is taken as if the caller had typed it.
  world.console.Type("x");
  world.console.Type("y", 1);
  link.Receive("z", 2);
  EXPECT_EQ(GetKey(door, KeyFilter::kAny), Key('y'));
  EXPECT_EQ(GetKey(door, KeyFilter::kAny), Key('z'));
}

struct IdleCase {
  const char* name;
  double secondOfDay;  // when the wait begins
};

void PrintTo(const IdleCase& c, std::ostream* out) { *out << c.name; }

class IdleTest : public KeysTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleTest, FiveMinutesWithoutAKeyEndTheCall) {
  PieceLink& link = Caller();
  world.clock.SetSecond(GetParam().secondOfDay);
  // The call's start and end are moved along with the clock, so that the 30-minute limit cannot
  // end the run before the idle limit does.
  door.caller.startTime = static_cast<int32_t>(GetParam().secondOfDay);
  door.caller.endTime = door.caller.startTime + 30 * 60;
  EXPECT_EQ(EndReasonOf([&] { GetKey(door, KeyFilter::kAny); }), 7);
  // The limit is 300 seconds, with a little room on both sides for the way the wait is divided.
  EXPECT_GE(world.clock.Elapsed(), 299.5);
  EXPECT_LE(world.clock.Elapsed(), 300.6);
  EXPECT_TRUE(Contains(link.TakeSent(), Esc("[2J") + Esc("[1;1H") + Esc("[1;37m") + Esc("[1;1H") +
                                            "No input in " + Esc("[0;31m") + "5" + Esc("[1;37m") +
                                            " minutes! "));
  EXPECT_LT(world.waiter.waits_, 20);
}

// 86280 is 120 seconds before midnight, so that idle period ends 180 seconds into the next day.
// The last argument turns the case names into test names, which is why they contain letters only.
INSTANTIATE_TEST_SUITE_P(Waits, IdleTest,
                         ::testing::Values(IdleCase{"InTheAfternoon", 14 * 3600.0},
                                           IdleCase{"AcrossMidnight", 86280}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeysTest, KeyAtTheLastSecondKeepsTheCallAlive) {
  PieceLink& link = Caller();
  // The idle limit is 300 seconds, so a key at 299 must still be accepted.
  link.Receive("k", 299);
  EXPECT_EQ(GetKey(door, KeyFilter::kAny), Key('k'));
}

// A line as the real one behaves: checking the carrier reads what came into the link's own
// buffer, where a wait on the descriptor no longer sees it.
class ReadingLink : public PieceLink {
 public:
  // Empties the line into readIn_ before asking about the carrier. The calls must name PieceLink:
  // the overrides would report and return the bytes in readIn_ itself, and the loop would not end.
  bool CarrierLost() override {
    while (PieceLink::ByteWaiting()) readIn_ += static_cast<char>(PieceLink::ReadByte());
    return PieceLink::CarrierLost();
  }
  // Bytes already moved to readIn_ still count as waiting.
  bool ByteWaiting() override { return !readIn_.empty() || PieceLink::ByteWaiting(); }
  int ReadByte() override {
    // Bytes in readIn_ came off the line earlier, so they are handed out first to keep the order
    // of typing.
    if (readIn_.empty()) return PieceLink::ReadByte();
    // Going through uint8_t keeps bytes from 0x80 up positive where char is signed: 0x84 gives
    // 132, not -124.
    const int byte = static_cast<uint8_t>(readIn_[0]);
    readIn_.erase(0, 1);
    return byte;
  }
  // Bytes that CarrierLost took off the line and ReadByte has not yet returned, oldest first.
  std::string readIn_;
};

TEST_F(KeysTest, AKeyReadInWhileTheOutputDrainsIsTakenWithoutAWait) {
  auto owned = std::make_unique<ReadingLink>();
  // Taken before the pointer is moved into door.link, which owns the link from then on.
  ReadingLink& link = *owned;
  link.clock_ = &world.clock;
  door.link = std::move(owned);
  // The waiter has to watch this same link, or its waits would not follow the bytes queued below.
  world.waiter.link_ = &link;
  door.term.localMode = false;
  door.term.portOpen = true;
  // The board is still going out over a busy line when the caller types his move.
  link.Stall();
  // The line takes no output until second 2, while the key arrives at second 1, in the middle of
  // the hold-up.
  link.MakeRoom(1000, 2.0);
  PutText(door, "the board", At{1, 1}, Colour{7, 0});
  link.Receive("6", 1.0);
  EXPECT_EQ(GetKey(door, KeyFilter::kAny), Key('6'));
  // The key must be returned the moment the output has drained. By then it may sit in readIn_,
  // where a new wait would not notice it.
  EXPECT_NEAR(world.clock.Elapsed(), 2.0, 0.01) << "the key waited for the next wake-up";
}

TEST_F(KeysTest, LongWaitBlocksInsteadOfSpinning) {
  Local();
  // The key comes after 50 minutes, beyond the usual 30, so the limit is raised to 90. Local mode
  // also has no five-minute idle end here.
  door.caller.endTime = door.caller.startTime + 90 * 60;
  world.console.Type("k", 3000);
  EXPECT_EQ(GetKey(door, KeyFilter::kAny), Key('k'));
  EXPECT_NEAR(world.clock.Elapsed(), 3000, 0.01);
  // One wake-up per minute of the status line, and the key.
  EXPECT_LT(world.waiter.waits_, 60);
}

TEST_F(KeysTest, AskKeyReturnsTheFirstAnswerUpperCasedAndIgnoresEverythingElse) {
  Messages({{22, "chat"}});
  PieceLink& link = Caller();
  world.console.Type(ExtendedKey(scan::kF7), 1);
  world.console.Type("\x1b", 2);  // the chat ends: its end is ignored too
  // Of these characters only the final "n" is among the allowed answers, and it is returned as
  // "N".
  link.Receive("x1 \r\x1bYn", 3);
  EXPECT_EQ(AskKey(door, "NM"), 'N');
  // The chat's end must be used up by AskKey, so that a later wait does not report it again.
  EXPECT_FALSE(door.term.chatEnded);
  EXPECT_EQ(RemoteKey(door), std::nullopt);

  Local();
  world.console.Type(ExtendedKey(scan::kUp), 4);
  world.console.Type("c", 5);
  EXPECT_EQ(AskKey(door, "CMA"), 'C');
}

TEST_F(KeysTest, LocalKeysAreCharactersOrNamedExtendedKeys) {
  world.console.Type("a");
  world.console.Type(ExtendedKey(scan::kHome));
  world.console.Type(ExtendedKey(scan::kF1));
  EXPECT_EQ(LocalKey(door), Key('a'));
  EXPECT_EQ(LocalKey(door), Key(NamedKey::kHome));
  // F1 has no name of its own among the keys and comes back as the general extended key.
  EXPECT_EQ(LocalKey(door), Key(NamedKey::kOtherExtended));
  EXPECT_EQ(LocalKey(door), std::nullopt);
  EXPECT_EQ(door.caller.endTime, door.caller.startTime + 30 * 60);  // F1 is not served here
}

TEST_F(KeysTest, FlushDropsOneLocalKeyPerCallerByte) {
  PieceLink& link = Caller();
  link.Receive("ab");
  world.console.TypeText("LMNOP");
  FlushKeys(door);
  // Both caller bytes are gone after the flush.
  EXPECT_EQ(RemoteKey(door), std::nullopt);
  // L, M and N went with the two caller bytes, one key more than the byte count, and O is next.
  EXPECT_EQ(world.console.ReadKey(), "O");
}

TEST_F(KeysTest, DelayCrossesMidnight) {
  // The delay starts at 86399 of 86400 seconds and ends 1.5 seconds into 1 May.
  world.clock.Set(1996, 4, 30, 86399.0);
  EXPECT_EQ(Delay(door, 2.5), std::nullopt);
  EXPECT_NEAR(world.clock.Elapsed(), 2.5, 0.01);
  EXPECT_EQ(world.clock.Now().month, 5);
  EXPECT_LT(world.waiter.waits_, 5);
}

// The pause is measured on the monotonic clock: a system time set back or forward during it
// neither stretches nor cuts it.
TEST_F(KeysTest, AChangeOfTheSystemTimeMovesNoDelay) {
  for (const double shift : {-3600.0, 3600.0}) {
    // The clock runs on through both passes, so each pass measures from its own start.
    const double start = world.clock.Elapsed();
    world.clock.ShiftSystemTimeAt(start + 0.5, shift);
    // Wakes the wait at the moment of the shift, which forces Delay to work out the remaining time
    // with the system clock already an hour off.
    world.waiter.interruptAt_ = start + 0.5;
    EXPECT_EQ(Delay(door, 2), std::nullopt);
    EXPECT_NEAR(world.clock.Elapsed() - start, 2, 0.01) << shift;
  }
}

TEST_F(KeysTest, DelayDropsWaitingKeysAndEndsOnTheCallersKeyOnly) {
  PieceLink& link = Caller();
  // Already waiting when the delay begins, so it is discarded and does not cut the pause short.
  link.Receive("old");
  // While a caller is on, a key from the sysop does not end the delay; it runs on to the "R" at
  // 1.25.
  world.console.Type("L", 0.5);
  link.Receive("R", 1.25);
  EXPECT_EQ(Delay(door, 3), Key('R'));
  EXPECT_NEAR(world.clock.Elapsed(), 1.25, 0.01);

  Local();
  world.console.Type("k", 2);
  EXPECT_EQ(Delay(door, 3), Key('k'));
  EXPECT_NEAR(world.clock.Elapsed(), 2, 0.01);

  world.console.Type(ExtendedKey(scan::kCtrlLeft), 2.5);
  // In local mode an extended key without its own name is enough to end the delay.
  EXPECT_EQ(Delay(door, 3), Key(NamedKey::kOtherExtended));
  EXPECT_NEAR(world.clock.Elapsed(), 2.5, 0.01);

  EXPECT_EQ(Delay(door, 1), std::nullopt);
  // No key comes, so the delay runs its whole second, from 2.5 to 3.5.
  EXPECT_NEAR(world.clock.Elapsed(), 3.5, 0.01);
}

TEST_F(KeysTest, HangUpDuringADelayEndsTheCall) {
  Messages({{21, "Carrier lost"}});
  PieceLink& link = Caller();
  link.DropCarrierAt(1);
  // Losing the carrier must end the run with reason 8, not look like a delay that passed without a
  // key.
  EXPECT_EQ(EndReasonOf([&] { Delay(door, 5); }), 8);
}

}  // namespace
}  // namespace pr::test
