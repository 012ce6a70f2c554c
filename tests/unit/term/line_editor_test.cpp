/*
 * Checks the editing logic by itself, with no screen or link. StartLine builds a LineState from a
 * text, a cursor and a width; ApplyEditKey then changes it in place, key by key, and returns true
 * when a key ends the edit. FirstShown works out which character stands in the leftmost cell. The
 * effect of Insert lasts over the keys after it, so the tests start a new line for each case.
 */
#include "term/keys/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_print.h"

namespace pr {
namespace {

// Both cursors are indexes into the text, from 0 to its length: in "abc" a cursor of 3 stands
// behind the last character. The width limits how many characters typing can reach.
struct EditCase {
  const char* name;
  const char* start;
  size_t cursor;
  int width;
  FieldInput entry;
  std::vector<Key> keys;
  const char* text;
  size_t cursorAfter;
};

Key N(NamedKey k) { return Key(k); }
std::vector<Key> Typed(const std::string& s) {
  std::vector<Key> keys;
  for (char c : s) keys.push_back(Key(c));
  return keys;
}
// The first list is taken by value, so appending to it leaves the caller's list unchanged.
std::vector<Key> Join(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A full field refuses inserted characters but can still be overwritten: with width 3, "z" at
// index 2 turns "abc" into "abz". A starting text longer than the width is not cut, it just takes
// no more. Ctrl-End deletes from the cursor to the end, so "one two" at 3 becomes "one".
TEST(LineEditorTest, KeysEditTheLineWithinItsLimit) {
  const EditCase cases[] = {
      {"typing inserts", "ac", 1, 5, FieldInput::kAny, Typed("b"), "abc", 2},
      {"a full field takes no more", "abc", 3, 3, FieldInput::kAny, Typed("d"), "abc", 3},
      {"Ins overwrites", "abc", 0, 5, FieldInput::kAny, Join({N(NamedKey::kInsert)}, Typed("xy")),
       "xyc", 2},
      {"overwriting a full field", "abc", 2, 3, FieldInput::kAny,
       Join({N(NamedKey::kInsert)}, Typed("z")), "abz", 3},
      {"backspace", "abc", 2, 5, FieldInput::kAny, {Key('\b')}, "ac", 1},
      {"backspace at the start", "abc", 0, 5, FieldInput::kAny, {Key('\b')}, "abc", 0},
      {"delete", "abc", 1, 5, FieldInput::kAny, {N(NamedKey::kDelete)}, "ac", 1},
      {"delete at the end", "abc", 3, 5, FieldInput::kAny, {N(NamedKey::kDelete)}, "abc", 3},
      {"home and end",
       "abc",
       1,
       5,
       FieldInput::kAny,
       {N(NamedKey::kEnd), Key('!'), N(NamedKey::kHome), Key('>')},
       ">abc!",
       1},
      {"left and right stop at the ends",
       "ab",
       0,
       5,
       FieldInput::kAny,
       {N(NamedKey::kLeft), N(NamedKey::kRight), N(NamedKey::kRight), N(NamedKey::kRight)},
       "ab",
       2},
      {"ctrl-left", "one two", 7, 9, FieldInput::kAny, {N(NamedKey::kCtrlLeft)}, "one two", 4},
      {"ctrl-right", "one two", 0, 9, FieldInput::kAny, {N(NamedKey::kCtrlRight)}, "one two", 4},
      {"ctrl-end", "one two", 3, 9, FieldInput::kAny, {N(NamedKey::kCtrlEnd)}, "one", 3},
      {"digits only", "", 0, 5, FieldInput::kDigits, Typed("1a2-3"), "123", 3},
      {"upper case", "", 0, 9, FieldInput::kUpperCase, Typed("Ann z1"), "ANN Z1", 6},
      {"control bytes are not typed",
       "",
       0,
       5,
       FieldInput::kAny,
       {Key('\t'), Key('\x7f'), Key('\x01')},
       "",
       0},
      {"a longer text keeps its length", "abcdef", 6, 3, FieldInput::kAny, Typed("g"), "abcdef", 6},
  };
  for (const EditCase& c : cases) {
    // Adds the case's name to failures inside the loop, which would otherwise all point to the
    // same lines.
    SCOPED_TRACE(c.name);
    LineState line = StartLine(c.start, c.cursor, c.width);
    // Keys that are refused, such as a letter in a digits-only field, must not end the edit
    // either.
    for (Key key : c.keys) EXPECT_FALSE(ApplyEditKey(line, key, c.entry));
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.cursor, c.cursorAfter);
  }
}

TEST(LineEditorTest, EnterEscAndTheOtherNamedKeysEndTheEdit) {
  for (Key key :
       {Key('\r'), Key('\x1b'), N(NamedKey::kUp), N(NamedKey::kDown), N(NamedKey::kAltLeft),
        N(NamedKey::kAltRight), N(NamedKey::kPageUp), N(NamedKey::kOtherExtended)}) {
    // A new line for each key, so an earlier ending key cannot affect the next check.
    LineState line = StartLine("abc", 1, 5);
    EXPECT_TRUE(ApplyEditKey(line, key, FieldInput::kAny)) << testing::PrintToString(key);
    // Ending the edit leaves the text as it was, even for Escape.
    EXPECT_EQ(line.text, "abc");
  }
}

TEST(LineEditorTest, ALongTextScrollsToKeepTheCursorInView) {
  LineState line = StartLine("abcdefgh", 0, 4);
  EXPECT_EQ(FirstShown(line, 4), 0u);
  line.cursor = 6;
  // The cursor takes the last of the four cells: 6 - 4 + 1 = 3, so characters 3 to 6 are shown.
  EXPECT_EQ(FirstShown(line, 4), 3u);
  // A text that fits shows from its start, its cursor on the last cell when full.
  line = StartLine("abcd", 4, 4);
  // The same sum would give 4 - 4 + 1 = 1 here and push "a" out of view, although the text fits.
  EXPECT_EQ(FirstShown(line, 4), 0u);
}

}  // namespace
}  // namespace pr
