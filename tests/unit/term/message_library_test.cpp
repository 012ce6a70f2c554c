/*
 * Checks the message library from its bytes up to the screen: how indexed texts are encoded,
 * decoded and read, how the codes and @ fields inside a text reach the caller and the local
 * screen, and how a waiting key cuts a display short. Later tests do the same for the title
 * picture and the paged instructions. A test typically writes its files or messages first, takes a
 * link from Caller, runs one door function, then compares the bytes sent with the cells on the
 * local screen. Keys and door settings must be in place before that call, since the display uses
 * them as it runs.
 */
#include "term/screens/message_library.h"

#include <functional>
#include <random>

#include "key_print.h"
#include "term/keys/keys.h"
#include "term/line/output.h"
#include "term_fixture.h"

namespace pr::test {
namespace {

using MessageLibraryTest = TermTest;

// Stores the low byte first, so 1001 (0x3E9) becomes E9 03 00 00. Going through uint32_t keeps the
// shift well defined for negative values; -1 gives four FF bytes, which the damage tests need for
// a bad length.
void PutLe32(std::string& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// A hand-made file: entry k (1-based) holds position and length; the rest is filler.
std::string HandMadeLibrary(size_t size, const std::vector<std::pair<int32_t, int32_t>>& entries) {
  // The size must leave room for 28 bytes per entry, because the index is written over the filler
  // without a check. The dots double as message text: an entry pointing past the index reads back
  // as dots.
  std::string bytes(size, '.');
  for (size_t k = 0; k < entries.size(); ++k) {
    PutLe32(bytes, k * 28, entries[k].first);
    PutLe32(bytes, k * 28 + 4, entries[k].second);
    // The label fills bytes 8 to 27 of an entry; blanks there make it an empty label instead of
    // twenty dots.
    bytes.replace(k * 28 + 8, 20, std::string(20, ' '));
  }
  return bytes;
}

TEST_F(MessageLibraryTest, IndexEntryGivesOneBasedPositionAndLength) {
  // Three entries take 84 bytes, so one-based position 85 is the first byte after the index.
  // Position 1001 is offset 1000, where the digits are put. The first two entries share the same
  // text, which is allowed.
  std::string bytes = HandMadeLibrary(1200, {{85, 5}, {85, 5}, {1001, 10}});
  bytes.replace(1000, 10, "0123456789");
  world.dir.Write("PIP-RUSH.SLB", bytes);
  EXPECT_EQ(ReadLibraryMessage(door, 3), "0123456789");
  const std::vector<LibraryMessage> decoded = DecodeLibrary(bytes);
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[2].text, "0123456789");
  EXPECT_EQ(decoded[0].text, ".....");
}

TEST_F(MessageLibraryTest, EncodedLibraryDecodesToTheSameMessages) {
  // Covers the edges of the format: a text with control bytes, an entry with neither label nor
  // text, a label that fills all 20 bytes, and a text longer than 255 characters. The literal is
  // split after \x1b because a following F would be read as another hex digit.
  const std::vector<LibraryMessage> messages = {
      {"OPENING", "Hello\x1b" "F\x0e" "there"}, {"", ""}, {"A LABEL OF TWENTY CH", "x"},
      {"MENU", std::string(300, '\xdb')}};
  const std::string bytes = EncodeLibrary(messages);
  // The index takes 4 * 28 = 112 bytes and the texts 13, 0, 1 and 300, so the file has 426 bytes
  // with nothing between the texts.
  ASSERT_EQ(bytes.size(), 4 * 28 + 13 + 1 + 300u);
  // A short label is padded with blanks on file; the comparison of labels below shows that
  // decoding takes them off again.
  EXPECT_EQ(bytes.substr(8, 20), "OPENING             ");
  const std::vector<LibraryMessage> decoded = DecodeLibrary(bytes);
  ASSERT_EQ(decoded.size(), messages.size());
  for (size_t k = 0; k < messages.size(); ++k) {
    EXPECT_EQ(decoded[k].label, messages[k].label) << k;
    EXPECT_EQ(decoded[k].text, messages[k].text) << k;
  }
  world.dir.Write("PIP-RUSH.SLB", bytes);
  // Message numbers count from 1, so number 4 is messages[3].
  EXPECT_EQ(ReadLibraryMessage(door, 4), messages[3].text);
  EXPECT_EQ(ReadLibraryMessage(door, 2), "");
}

// Turns a thrown DoorError into its number so that a test can compare it; 0 means that nothing was
// thrown. Other exceptions pass through and fail the test.
int ErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DoorError& error) {
    return error.Number();
  }
  return 0;
}

TEST_F(MessageLibraryTest, DamagedIndexEntriesAreRejected) {
  // In a 100-byte file, position 57 with length 50 would need bytes up to 106. The last case has
  // two entries, so its index covers bytes 1 to 56 and position 20 lies inside it.
  const std::vector<std::string> damaged = {
      HandMadeLibrary(100, {{57, 50}}),   // runs past the end
      HandMadeLibrary(100, {{57, -1}}),   // length below zero
      HandMadeLibrary(100, {{0, 5}}),     // position 0 with a text
      HandMadeLibrary(100, {{57, 4}, {20, 4}}),  // a text inside the index
  };
  for (size_t k = 0; k < damaged.size(); ++k)
    EXPECT_EQ(ErrorOf([&] { DecodeLibrary(damaged[k]); }), 62) << k;

  // Reading one message checks only what that message needs: entry 1 runs past the end, yet entry
  // 2 is still read from bytes 57 to 60. DecodeLibrary rejects a whole file for one such entry.
  world.dir.Write("PIP-RUSH.SLB", HandMadeLibrary(100, {{57, 50}, {57, 4}}));
  EXPECT_EQ(ErrorOf([&] { ReadLibraryMessage(door, 1); }), 62);
  EXPECT_EQ(ReadLibraryMessage(door, 2), "....");
  // Entry 4 would take offsets 84 to 111, more than the 100 bytes there are.
  EXPECT_EQ(ErrorOf([&] { ReadLibraryMessage(door, 4); }), 62);  // beyond the file
  EXPECT_EQ(ErrorOf([&] { ReadLibraryMessage(door, 0); }), 62);
  // The sysop reads which file to copy anew, and what is wrong with it.
  try {
    ReadLibraryMessage(door, 1);
    // Reached only when no error was thrown; without it the test would pass without having
    // compared the cause.
    ADD_FAILURE() << "a damaged message was read";
  } catch (const DoorError& error) {
    EXPECT_EQ(error.Cause(),
              "the message library is damaged: message outside the library (reading "
              "PIP-RUSH.SLB)");
  }
}

// No library is written here, and the number must differ from the 62 of a damaged one.
TEST_F(MessageLibraryTest, MissingLibraryIsFileNotFound) {
  EXPECT_EQ(ErrorOf([&] { ShowMessage(door, 1, false); }), 53);
}

TEST(MessageLibraryBytes, MangledLibrariesNeverCrashTheDecoder) {
  std::vector<LibraryMessage> messages;
  // Message n holds 7 * n copies of its own letter, from an empty text up to 77 characters.
  for (int n = 0; n < 12; ++n) messages.push_back({"L" + std::to_string(n), std::string(n * 7, 'a' + n)});
  const std::string good = EncodeLibrary(messages);
  // The fixed seed makes a failing round repeatable. The numbers are taken straight from the
  // generator with %, as the results of the standard distributions may differ between libraries.
  std::mt19937 gen(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = good;
    const int changes = 1 + static_cast<int>(gen() % 4);
    for (int c = 0; c < changes; ++c) bytes[gen() % bytes.size()] = static_cast<char>(gen());
    // About one round in three also cuts the file, possibly down to no bytes at all.
    if (gen() % 3 == 0) bytes.resize(gen() % bytes.size());
    try {
      // A mangled file may still decode, but no text can be longer than the file it came from. The
      // other accepted outcome is error 62; a different exception fails the test.
      for (const LibraryMessage& m : DecodeLibrary(bytes)) ASSERT_LE(m.text.size(), bytes.size());
    } catch (const DoorError& error) {
      ASSERT_EQ(error.Number(), 62);
    }
  }
}

TEST_F(MessageLibraryTest, CodesSetColoursAndMoveTheCursor) {
  // In order: go to row 2, column 1, colour 14, text, colour '0' (the character counts as 0),
  // background 4, three columns right, and an unknown code Q. For the unknown code the ESC is
  // dropped and the Q is shown.
  Messages({{5, "\x1bP\x02\x01\x1b" "F\x0e" "ab\x1b" "F0c\x1b" "B\x04" "d\x1bJ\x03" "e\x1bQ"}});
  PieceLink& link = Caller();
  ShowMessage(door, 5, false);
  EXPECT_EQ(link.TakeSent(), Esc("[2;1H") + Esc("[1;33m") + "ab" + Esc("[0;30m") + "c" +
                                 Esc("[41m") + "d" + Esc("[3C") + "eQ");
  // The jump over columns 5 to 7 puts the e in column 8. An attribute is background * 16 +
  // foreground, so black on 4 gives 0x40 for the d.
  EXPECT_EQ(Cells(2, 1, 9), "abcd   eQ");
  EXPECT_EQ(Screen().At(2, 1).attr, 0x0E);
  EXPECT_EQ(Screen().At(2, 3).attr, 0x00);
  EXPECT_EQ(Screen().At(2, 4).attr, 0x40);
}

TEST_F(MessageLibraryTest, BrokenCodesAndOpenAtSignsShowAsTheDoorReadsThem) {
  struct Case {
    std::string text;
    std::string sent;
  };
  const Case cases[] = {
      {"a@b\033F\016c", "a@b" + Esc("[1;33m") + "c"},  // the walk goes on
      {"\033@SYSOP@x", "@SYSOP@x"},                    // a code's byte is never a field
      {"ab\033P\002", "ab"},                           // a code cut off stops the walk
      {"ab\033", "ab"},
  };
  for (const Case& c : cases) {
    // The library is written anew for each text, so the cases do not depend on one another.
    Messages({{5, c.text}});
    PieceLink& link = Caller();
    ShowMessage(door, 5, false);
    EXPECT_EQ(link.TakeSent(), c.sent) << c.text;
  }
}

TEST_F(MessageLibraryTest, ClearFirstClearsTheScreen) {
  Messages({{7, "Hi"}});
  PieceLink& link = Caller();
  // A mark far from the text shows that the local screen is cleared too, not just the caller's.
  Screen().Set(20, 1, Cell{'X', 7});
  ShowMessage(door, 7, true);
  EXPECT_EQ(link.TakeSent(), Esc("[40m") + Esc("[2J") + Esc("[1;1H") + "Hi");
  EXPECT_EQ(Screen().At(20, 1).ch, ' ');
}

// A field with its @ signs and what replaces it. Known fields keep their full width, both signs
// counted, except ADJ, which takes only the room its value needs.
struct FieldCase {
  std::string field;
  std::string shown;
};

class MacroFieldTest : public TermTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(MacroFieldTest, FieldsAreFilledToTheirWidth) {
  door.config.sysopName = "Bob!";
  door.config.bbsName = "Dice Den";
  door.config.bbsType = "Synchronet";
  door.config.comment = "Roll";
  door.caller.adjustedMinutes = 42;
  // The brackets mark both edges, so a missing or extra padding blank shows up in the comparison.
  Messages({{9, "[" + GetParam().field + "]"}});
  PieceLink& link = Caller();
  ShowMessage(door, 9, false);
  EXPECT_EQ(link.TakeSent(), "[" + GetParam().shown + "]");
  EXPECT_EQ(Cells(1, 1, static_cast<int>(GetParam().shown.size()) + 2), "[" + GetParam().shown + "]");
}

// A ~ centres the value: "@GAMENAME~@" is 11 wide and "Pip-Rush" 8, so of the 3 spare blanks 2 go
// left and 1 right. A value that is too long is cut, as "Dice Den" is to the 6 characters of
// "@BBS~@". A field without a known name is shown unchanged.
INSTANTIATE_TEST_SUITE_P(
    Fields, MacroFieldTest,
    ::testing::Values(FieldCase{"@SYSOP~          @", "       Bob!       "},
                      FieldCase{"@GAMENAME@", "Pip-Rush  "},
                      FieldCase{"@GAMENAME~@", "  Pip-Rush "},
                      FieldCase{"@ ADJ @", "42"},
                      FieldCase{"@BBSTYPE   @", "Synchronet  "},
                      FieldCase{"@BBS@", "Dice "},
                      FieldCase{"@BBS~@", "Dice D"},
                      FieldCase{"@VERSION    @", "Version 2.2  "},
                      FieldCase{"@FN@", "PIP-"},
                      FieldCase{"@COMMENT@", "Roll     "},
                      FieldCase{"@ nothing @", "@ nothing @"},
                      FieldCase{"a@b", "a@b"}));

TEST_F(MessageLibraryTest, HotKeyStopsTheDisplayAtTheNextCode) {
  Messages({{25, "Menu\x1b" "F\x0eMore\x1b" "F\x07Rest"}});
  PieceLink& link = Caller();
  door.term.hotKeysActive = true;
  door.term.hotKeys = "1234567A";
  // The 3 is already waiting when the display starts. It is found after "Menu" is written, so not
  // even the next colour goes out.
  link.Receive("3");
  ShowMessage(door, 25, false);
  EXPECT_EQ(door.term.hotKey, Key('3'));
  EXPECT_EQ(link.TakeSent(), "Menu");

  // An x is not among the hot keys, so the whole message is sent.
  link.Receive("x");
  ShowMessage(door, 25, false);
  EXPECT_EQ(link.TakeSent(), "Menu" + Esc("[1;33m") + "More" + Esc("[0;37m") + "Rest");
}

// The walk looks for a hot key after each write, not after a colour code: the sysop's key in
// local mode, the caller's while he is on the line; a key that is no hot key is read and kept.
TEST_F(MessageLibraryTest, HotKeyIsLookedForAfterEachWriteOnTheSideThatPlays) {
  Messages({{25, "Menu\x1b" "F\x0eMore\x1b" "F\x07Rest"}});
  PieceLink& link = Caller();
  Local();
  door.term.hotKeysActive = true;
  door.term.hotKeys = "3";
  // One key is read after each write: x after "Menu" lets the walk go on, 3 after "More" stops it
  // before "Rest", and y stays unread.
  world.console.TypeText("x3y");
  ShowMessage(door, 25, false);
  EXPECT_EQ(door.term.hotKey, Key('3'));
  EXPECT_EQ(Cells(1, 1, 12), "MenuMore    ");
  EXPECT_EQ(link.TakeSent(), "");
  EXPECT_TRUE(world.console.KeysLeft());

  // The second display reads the leftover y, which is no hot key now, and no longer reports the 3
  // found by the first.
  door.term.hotKeys = "Z";
  ShowMessage(door, 25, false);
  EXPECT_EQ(door.term.hotKey, std::nullopt);
  EXPECT_FALSE(world.console.KeysLeft());
}

TEST_F(MessageLibraryTest, HotKeyComesFromTheCallerWhileHeIsOnTheLine) {
  Messages({{25, "Menu\x1b" "F\x0eMore"}});
  PieceLink& link = Caller();
  door.term.hotKeysActive = true;
  door.term.hotKeys = "R";
  // The sysop's L must stay in the console buffer while the caller's R is the key that counts.
  world.console.Type("L");
  link.Receive("R");
  ShowMessage(door, 25, false);
  EXPECT_EQ(door.term.hotKey, Key('R'));
  EXPECT_EQ(link.TakeSent(), "Menu");
  EXPECT_TRUE(world.console.KeysLeft());
}

class TitleFileTest : public TermTest {
 protected:
  std::string Picture() {
    std::string text;
    // The letters repeat every 26 characters while a slice has 43, so each of the 23 full slices
    // starts with a different letter and a lost or swapped one is noticed.
    for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }
};

TEST_F(TitleFileTest, PictureGoesOutIn23SlicesAndTheRest) {
  world.dir.Write("PIP-RUSH.ANS", Picture() + "\x1a");
  PieceLink& link = Caller();
  ShowTitleFile(door);
  // Two pieces clear the screen. Then 1000 / 23 gives slices of 43 characters, 23 of them make
  // 989, and the last piece carries the other 11. The closing \x1a is not sent.
  ASSERT_EQ(link.pieces_.size(), 2u + 24u);
  EXPECT_EQ(link.pieces_[0] + link.pieces_[1], Esc("[40m") + Esc("[2J") + Esc("[1;1H"));
  std::string sent;
  for (size_t k = 2; k < link.pieces_.size(); ++k) {
    EXPECT_EQ(link.pieces_[k].size(), k < 25 ? 43u : 11u) << k;
    sent += link.pieces_[k];
  }
  EXPECT_EQ(sent, Picture());
  // With no key pressed, the whole five seconds of the closing pause go by.
  EXPECT_NEAR(world.clock.Elapsed(), 5, 0.01);
}

TEST_F(TitleFileTest, SStopsAfterTheCurrentSliceWithoutThePause) {
  world.dir.Write("PIP-RUSH.ANS", Picture() + "\x1a");
  PieceLink& link = Caller();
  link.Receive("s");
  ShowTitleFile(door);
  // The key is waiting from the start, but the slice under way is still sent: two pieces for the
  // clear and one of the picture.
  ASSERT_EQ(link.pieces_.size(), 3u);
  EXPECT_EQ(link.pieces_[2], Picture().substr(0, 43));
  EXPECT_EQ(world.clock.Elapsed(), 0);
}

TEST_F(TitleFileTest, KeyEndsThePauseEarly) {
  world.dir.Write("PIP-RUSH.ANS", Picture());
  PieceLink& link = Caller();
  // The q arrives two seconds into the pause and is used up by it, so RemoteKey finds nothing
  // afterwards.
  link.Receive("q", 2);
  ShowTitleFile(door);
  EXPECT_NEAR(world.clock.Elapsed(), 2, 0.01);
  EXPECT_EQ(RemoteKey(door), std::nullopt);
  EXPECT_EQ(link.TakeSent().size(), 5 + 4 + 6 + 1000u);
}

TEST_F(TitleFileTest, FirstScreenClearIsTakenOutAndTheLocalSideInterpretsTheRest) {
  const std::string art = "\x1b[2J\x1b[3;5H\x1b[1;33mSun\x1b[0m\x1b[2J\x1b[4;1Hend";
  world.dir.Write("PIP-RUSH.ASC", art + "\x1a");
  // With the window ending at row 23, the second clear in the picture must leave the marked row 24
  // alone.
  Screen().SetWindow(1, 23);
  for (int col = 1; col <= 80; ++col) Screen().Set(24, col, Cell{'=', 0x70});
  PieceLink& link = Caller();
  // A mono display takes the .ASC picture, the only one on disk at this point; the colour display
  // below takes the .ANS one.
  door.term.callerDisplay = Display::kMono;
  Local();
  ShowTitleFile(door);
  EXPECT_EQ(link.TakeSent(), "");
  EXPECT_EQ(Cells(4, 1, 3), "end");
  EXPECT_EQ(Cells(3, 5, 3), "   ");  // wiped by the second clear, which stays
  EXPECT_EQ(Row(24), std::string(80, '='));

  world.dir.Write("PIP-RUSH.ANS", "\x1b[2J\x1b[3;5H\x1b[1;33mSun");
  door.term.callerDisplay = Display::kColour;
  PieceLink& caller = Caller();
  ShowTitleFile(door);
  EXPECT_EQ(caller.TakeSent(),
            Esc("[40m") + Esc("[2J") + Esc("[1;1H") + "\x1b[3;5H\x1b[1;33mSun");
  EXPECT_EQ(Cells(3, 5, 3), "Sun");
  EXPECT_EQ(Screen().At(3, 5).attr, 0x0E);
}

TEST_F(TitleFileTest, NoPictureForAnUnknownDisplayOrAMissingFile) {
  PieceLink& link = Caller();
  // The first call finds no file, the second has one but a display without ANSI. Neither clears
  // the screen nor pauses.
  ShowTitleFile(door);
  world.dir.Write("PIP-RUSH.ANS", Picture());
  door.term.callerDisplay = Display::kNoAnsi;
  ShowTitleFile(door);
  EXPECT_EQ(link.TakeSent(), "");
  EXPECT_EQ(world.clock.Elapsed(), 0);
}

class ShowInstructionsTest : public TermTest {
 protected:
  ShowInstructionsTest() {
    Messages({{18, "\x1bP\x01\x01" "Instructions"},
              {19, "\x1bP\x17\x01" "More?"},
              {20, "\x1bP\x17\x01" "The end, press a key"}});
    std::string text;
    for (int n = 1; n <= 40; ++n) text += (n == 20 ? "~Hello" : "Line " + std::to_string(n)) + "\r\n";
    world.dir.Write("PIP-RUSH.HPS", text);
  }
};

// Counts occurrences of a non-empty needle; the search resumes one character after each hit, so
// overlapping ones count too.
size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

TEST_F(ShowInstructionsTest, PagesOf18LinesWithCentredLines) {
  PieceLink& link = Caller();
  // One key for each of the two "More?" prompts and one for the end prompt; none may be left over.
  link.Receive("xyz");
  ShowInstructions(door, 14);
  const std::string sent = link.TakeSent();
  EXPECT_NE(sent.find(Esc("[21;1H") + "Line 18"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[4;1H") + "Line 19"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[5;37H") + " Hello"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[6;37H") + "Line 21"), std::string::npos);
  EXPECT_EQ(Count(sent, "More?"), 2u);
  EXPECT_EQ(Count(sent, "The end"), 1u);
  // The last page: lines 37-40 from column 37, the rest of the page blank.
  EXPECT_EQ(Cells(4, 37, 7), "Line 37");
  EXPECT_EQ(Cells(7, 37, 7), "Line 40");
  EXPECT_EQ(Screen().At(4, 37).attr, 0x0E);
  EXPECT_EQ(Row(8), std::string(80, ' '));
  EXPECT_EQ(Cells(23, 1, 25), "The end, press a key     ");
  EXPECT_EQ(Cells(1, 1, 12), "Instructions");
  EXPECT_EQ(RemoteKey(door), std::nullopt);
}

TEST_F(ShowInstructionsTest, AStopsAtThePrompt) {
  PieceLink& link = Caller();
  // The a ends the display at the first prompt; the ! must still be there for whoever reads next.
  link.Receive("a!");
  ShowInstructions(door, 15);
  const std::string sent = link.TakeSent();
  EXPECT_EQ(Count(sent, "More?"), 1u);
  EXPECT_EQ(Count(sent, "Line 19"), 0u);
  EXPECT_EQ(Count(sent, "The end"), 0u);
  EXPECT_EQ(RemoteKey(door), Key('!'));
}

}  // namespace
}  // namespace pr::test
