/*
 * Checks that a key is either one exact character or a named key, and that neither kind passes for
 * the other in Is, Char or comparison.
 */
#include "door/key.h"

#include <gtest/gtest.h>

#include "key_print.h"

namespace pr {
namespace {

TEST(KeyTest, CharacterKeysAreTheirCharacterExactly) {
  const Key q('q');
  EXPECT_TRUE(q.Is('q'));
  EXPECT_FALSE(q.Is('Q'));
  EXPECT_EQ(q.Char(), 'q');
  EXPECT_FALSE(q.Is(NamedKey::kEndOfChat));
  EXPECT_EQ(Key('\0').Char(), '\0');  // NUL is a character, not "no key"
}

// Char gives nullopt here, not NUL, because NUL is itself a valid character key. Upper hands a
// named key back unchanged.
TEST(KeyTest, NamedKeysHaveNoCharacter) {
  const Key up(NamedKey::kUp);
  EXPECT_TRUE(up.Is(NamedKey::kUp));
  EXPECT_FALSE(up.Is(NamedKey::kDown));
  EXPECT_FALSE(up.Is('\0'));
  EXPECT_EQ(up.Char(), std::nullopt);
  EXPECT_EQ(up.Upper(), up);
}

TEST(KeyTest, UpperChangesOnlyPlainLetters) {
  EXPECT_EQ(Key('y').Upper(), Key('Y'));
  EXPECT_EQ(Key('Y').Upper(), Key('Y'));
  EXPECT_EQ(Key('5').Upper(), Key('5'));
  EXPECT_EQ(Key('\x84').Upper(), Key('\x84'));  // CP437 accented letters keep their bytes
}

TEST(KeyTest, EqualOnlyToTheSameKey) {
  EXPECT_EQ(Key(NamedKey::kEndOfChat), Key(NamedKey::kEndOfChat));
  EXPECT_NE(Key(NamedKey::kUp), Key(NamedKey::kDown));
  EXPECT_NE(Key('a'), Key('A'));
  // Would fail if a named key were held as character 0.
  EXPECT_NE(Key('\0'), Key(NamedKey::kUp));
}

}  // namespace
}  // namespace pr
