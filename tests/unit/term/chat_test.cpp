#include "term/keys/chat.h"

#include "key_print.h"
#include "platform/console.h"
#include "term/keys/keys.h"
#include "term_fixture.h"

namespace pr::test {
namespace {

using ChatTest = TermTest;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST_F(ChatTest, ChatRunsAndTheNextPassReportsItsEnd) {
  Messages({{22, "\x1bP\x06\x11+-- Chat --+"}});
  PieceLink& link = Caller();
  Screen().Set(7, 20, Cell{'Z', 0x1E});
  Screen().Set(12, 30, Cell{'W', 0x07});
  world.console.Type(ExtendedKey(scan::kF7), 1);
  link.Receive("hi\b", 2);
  world.console.TypeText("yo\r", 3);
  world.console.Type("\b", 3.5);
  world.console.Type("\x1b", 4);
  EXPECT_EQ(GetKey(door, KeyFilter::kAny), Key(NamedKey::kEndOfChat));
  EXPECT_GE(world.clock.Elapsed(), 4);
  EXPECT_LT(world.clock.Elapsed(), 4.5) << "the end of the chat waited for a wake-up";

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
  EXPECT_TRUE(Contains(sent, Esc("[1;33m") + Esc("[44m") + "Z"));
}

// The last sysop's keyboard leaves (a door with no terminal, its watcher gone): the chat ends
// at once as Esc ends it, the caller's keys before it served.
TEST_F(ChatTest, ChatEndsWhenNoSysopKeyboardIsLeft) {
  Messages({{22, "+-- Chat --+"}});
  PieceLink& link = Caller();
  Screen().Set(7, 20, Cell{'Z', 0x1E});
  world.console.Type(ExtendedKey(scan::kF7), 1);
  world.console.TypeText("yo", 2);
  link.Receive("hi", 2.5);
  world.console.KeyboardGoes(3);
  EXPECT_EQ(GetKey(door, KeyFilter::kAny), Key(NamedKey::kEndOfChat));
  EXPECT_GE(world.clock.Elapsed(), 3);
  EXPECT_LT(world.clock.Elapsed(), 3.5) << "the chat waited on after its keyboard went";
  const std::string sent = link.TakeSent();
  EXPECT_TRUE(Contains(sent, Esc("[12;21H") + Esc("[1;36m") + "i"));
  EXPECT_EQ(Screen().At(7, 20), (Cell{'Z', 0x1E}));
  EXPECT_TRUE(Contains(sent, Esc("[1;33m") + Esc("[44m") + "Z"));
}

// DEL is the caller's Backspace; his arrow keys write nothing.
TEST_F(ChatTest, CallersDelErasesAndHisArrowsWriteNothing) {
  Messages({{22, "+-- Chat --+"}});
  PieceLink& link = Caller();
  world.console.Type(ExtendedKey(scan::kF7), 1);
  link.Receive("ab\x7f", 2);
  link.Receive("\x1b[A\x1b[D", 3);
  world.console.Type("\x1b", 4);
  EXPECT_EQ(GetKey(door, KeyFilter::kAny), Key(NamedKey::kEndOfChat));
  const std::string sent = link.TakeSent();
  EXPECT_TRUE(Contains(sent, Esc("[12;22H") + "\b \b"));
  EXPECT_FALSE(Contains(sent, Esc("[12;21H") + Esc("[1;36m") + "["));
  EXPECT_FALSE(Contains(sent, Esc("[1;36m") + "A"));
}

}  // namespace
}  // namespace pr::test
