/*
 * Runs InputField against the TermTest fixture: a test queues the caller's bytes or the local
 * keys, makes one call, then compares the returned text, key and column with the bytes sent and
 * the cells on the screen. The typing has to be queued before the call, because the call itself
 * does the waiting. A parameterised suite repeats one two-digit field that starts out holding
 * "07".
 */
#include "term/keys/field_editor.h"

#include "key_print.h"
#include "platform/console.h"
#include "term_fixture.h"

namespace pr::test {
namespace {

using FieldEditorTest = TermTest;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST_F(FieldEditorTest, FieldKeepsToItsLengthAndEchoesWithPositions) {
  PieceLink& link = Caller();
  // The field holds two characters, so "3" is dropped and the backspace removes "2". Had "3" been
  // taken, the text would end as "12".
  link.Receive("123\b\r");
  const FieldInput input =
      InputField(door, At{5, 10}, Colour{15, 1}, 2, KeyFilter::kDigits, Echo::kWithPosition, "");
  EXPECT_EQ(input.text, "1");
  EXPECT_EQ(input.key, std::nullopt);
  EXPECT_EQ(input.col, 11);
  const std::string sent = link.TakeSent();
  // The two cells are blanked first and the cursor is put back on column 10 for the typing.
  EXPECT_TRUE(Contains(sent, Esc("[5;10H") + "  " + Esc("[5;10H")));
  const std::string typing = Esc("[5;10H") + "1" + Esc("[5;11H") + "2" + "\b \b";
  // Without this check a short reply would make the unsigned subtraction below wrap round, and
  // substr would throw.
  ASSERT_GE(sent.size(), typing.size());
  EXPECT_EQ(sent.substr(sent.size() - typing.size()), typing);
  // Attribute 0x1F is background 1 in the high half and foreground 15 in the low half.
  EXPECT_EQ(Screen().At(5, 10), (Cell{'1', 0x1F}));
  EXPECT_EQ(Screen().At(5, 11).ch, ' ');
}

TEST_F(FieldEditorTest, EchoWithoutPositionSendsTheCharacterAlone) {
  PieceLink& link = Caller();
  link.Receive("ab\r");
  EXPECT_EQ(
      InputField(door, At{2, 3}, Colour{7, 0}, 5, KeyFilter::kLetters, Echo::kCharacter, "").text,
      "ab");
  const std::string sent = link.TakeSent();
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
  const FieldInput input =
      InputField(door, At{5, 10}, Colour{15, 0}, 2, KeyFilter::kDigits, Echo::kWithPosition, "07");
  EXPECT_EQ(input.text, GetParam().result);
  // The column follows the text that is left: "07" gives 12, "5" gives 11 and an emptied field
  // gives 10.
  EXPECT_EQ(input.col, 10 + static_cast<int>(GetParam().result.size()));
  // Padding with blanks checks that erased digits also leave the screen: "5" must show as "5 ",
  // not "57".
  EXPECT_EQ(Cells(5, 10, 2), (GetParam().result + "  ").substr(0, 2));
}

INSTANTIATE_TEST_SUITE_P(Fields, InitialTextTest,
                         ::testing::Values(InitialCase{"\r", "07"},     // kept
                                           InitialCase{"5\r", "5"},     // replaced
                                           InitialCase{"\b\r", "0"},    // edited
                                           InitialCase{"\b9\r", "09"},  // edited
                                           InitialCase{"x5\r", "5"},    // filtered first
                                           InitialCase{"5\x7f\r", ""},  // DEL erases
                                           // the caller's arrows do nothing in a field
                                           InitialCase{"\x1b[D\x1bOA\r", "07"}));

TEST_F(FieldEditorTest, OneKeyFieldReturnsItsKeyAfterThePrompt) {
  PieceLink& link = Caller();
  Screen().MoveTo(3, 1);
  // "x" fails the digit filter, and "4" ends the field without Enter because its length is 1. The
  // key comes back in key, and text stays empty.
  link.Receive("x4");
  const FieldInput input =
      InputField(door, kHere, kSameColour, 1, KeyFilter::kDigits, Echo::kCharacter, "Day? ");
  EXPECT_EQ(input.key, Key('4'));
  EXPECT_EQ(input.text, "");
  EXPECT_EQ(Cells(3, 1, 5), "Day? ");
}

TEST_F(FieldEditorTest, NamedKeyEndsATypedFieldInLocalMode) {
  Local();
  world.console.Type("1", 1);
  // Page Down arrives a second after the "1" and ends the field. The digit typed before it is not
  // returned.
  world.console.Type(ExtendedKey(scan::kPgDn), 2);
  const FieldInput input =
      InputField(door, At{5, 10}, Colour{15, 0}, 2, KeyFilter::kDigits, Echo::kCharacter, "");
  EXPECT_EQ(input.key, Key(NamedKey::kPageDown));
  EXPECT_EQ(input.text, "");
}

}  // namespace
}  // namespace pr::test
