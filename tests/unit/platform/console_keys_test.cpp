/*
 * Checks two conversions against tables. KeyOf turns a console key event into the string the
 * program reads as a key: one CP437 byte for a character, or an ExtendedKey of the scan code for a
 * special key. ConsoleCellOf turns a PC text cell into the character and attribute to show, in
 * colour or in mono.
 */
#include "platform/console_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/console_cells.h"

namespace pr {
namespace {

std::string X(char scanCode) { return ExtendedKey(scanCode); }

constexpr uint16_t kVkReturn = 0x0D, kVkEscape = 0x1B, kVkShift = 0x10, kVkF11 = 0x7A;

// Alt alone makes the typed character irrelevant, so k and K both give alt-K, while alt with ctrl
// is AltGr and types its character. Ctrl gives left, right and end codes of their own, but ctrl-up
// stays plain up. A character with no CP437 byte, a lone shift, F11 and alt-F10 give no key.
TEST(ConsoleKeysTest, TurnsKeyEventsIntoPcKeys) {
  struct Case {
    const char* what;
    ConsoleKeyEvent event;
    // Empty when the event must give no key.
    std::string key;
  } cases[] = {
      {"a letter", {.virtualKey = 'A', .scanCode = 0x1E, .character = U'a'}, "a"},
      {"enter", {.virtualKey = kVkReturn, .scanCode = 0x1C, .character = U'\r'}, "\r"},
      {"escape", {.virtualKey = kVkEscape, .scanCode = 0x01, .character = 0x1B}, "\x1b"},
      {"ctrl-c is a key", {.virtualKey = 'C', .scanCode = 0x2E, .character = 3, .ctrl = true},
       "\x03"},
      {"a CP437 glyph", {.virtualKey = 0xDE, .scanCode = 0x28, .character = U'é'}, "\x82"},
      {"no CP437 byte", {.virtualKey = 0xDE, .scanCode = 0x28, .character = U'€'}, ""},
      {"shift alone", {.virtualKey = kVkShift, .scanCode = 0x2A}, ""},
      {"F1", {.virtualKey = vk::kF1, .scanCode = 0x3B}, X(scan::kF1)},
      {"F2", {.virtualKey = vk::kF1 + 1, .scanCode = 0x3C}, X(scan::kF2)},
      {"F7", {.virtualKey = vk::kF1 + 6, .scanCode = 0x41}, X(scan::kF7)},
      {"F10", {.virtualKey = vk::kF10, .scanCode = 0x44}, X(scan::kF10)},
      {"F11 unknown", {.virtualKey = kVkF11, .scanCode = 0x57}, ""},
      {"alt-F10 is no F10", {.virtualKey = vk::kF10, .scanCode = 0x44, .alt = true}, ""},
      {"alt-K", {.virtualKey = 'K', .scanCode = 0x25, .character = U'k', .alt = true},
       X(scan::kAltK)},
      {"alt-K with shift's capital",
       {.virtualKey = 'K', .scanCode = 0x25, .character = U'K', .alt = true}, X(scan::kAltK)},
      {"altgr types its character",
       {.virtualKey = 'Q', .scanCode = 0x10, .character = U'@', .alt = true, .ctrl = true}, "@"},
      {"up", {.virtualKey = vk::kUp, .scanCode = 0x48}, X(scan::kUp)},
      {"down", {.virtualKey = vk::kDown, .scanCode = 0x50}, X(scan::kDown)},
      {"left", {.virtualKey = vk::kLeft, .scanCode = 0x4B}, X(scan::kLeft)},
      {"right", {.virtualKey = vk::kRight, .scanCode = 0x4D}, X(scan::kRight)},
      {"home", {.virtualKey = vk::kHome, .scanCode = 0x47}, X(scan::kHome)},
      {"end", {.virtualKey = vk::kEnd, .scanCode = 0x4F}, X(scan::kEnd)},
      {"page up", {.virtualKey = vk::kPrior, .scanCode = 0x49}, X(scan::kPgUp)},
      {"page down", {.virtualKey = vk::kNext, .scanCode = 0x51}, X(scan::kPgDn)},
      {"insert", {.virtualKey = vk::kInsert, .scanCode = 0x52}, X(scan::kIns)},
      {"delete", {.virtualKey = vk::kDelete, .scanCode = 0x53, .character = 0}, X(scan::kDel)},
      {"ctrl-left", {.virtualKey = vk::kLeft, .scanCode = 0x4B, .ctrl = true},
       X(scan::kCtrlLeft)},
      {"ctrl-right", {.virtualKey = vk::kRight, .scanCode = 0x4D, .ctrl = true},
       X(scan::kCtrlRight)},
      {"ctrl-end", {.virtualKey = vk::kEnd, .scanCode = 0x4F, .ctrl = true}, X(scan::kCtrlEnd)},
      {"ctrl-up is up", {.virtualKey = vk::kUp, .scanCode = 0x48, .ctrl = true}, X(scan::kUp)},
      {"alt-left", {.virtualKey = vk::kLeft, .scanCode = 0x4B, .alt = true}, X(scan::kAltLeft)},
      {"alt-right", {.virtualKey = vk::kRight, .scanCode = 0x4D, .alt = true},
       X(scan::kAltRight)},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyOf(c.event), c.key) << c.what;
}

// In colour the attribute loses only its top bit, the blink: 0x9F becomes 0x1F. In mono the cases
// come down to three attributes: 0x0F for a bright foreground, 0x07 for a dim one and 0x70 where
// there is a background. 0x4F has both a background and a bright foreground, and the background
// decides.
TEST(ConsoleCellsTest, ShowsTheCellAsTheConsoleDoes) {
  struct Case {
    const char* what;
    Cell cell;
    bool colour;
    // The character is a Unicode one: byte 0x03 must come out as its heart picture, not as a
    // control character.
    ConsoleCell shown;
  } cases[] = {
      {"a letter in its colours", {'A', 0x1E}, true, {u'A', 0x1E}},
      {"a box glyph", {0xC9, 0x07}, true, {u'╔', 0x07}},
      {"a control byte's picture", {0x03, 0x04}, true, {u'♥', 0x04}},
      {"blink dropped", {'x', 0x9F}, true, {u'x', 0x1F}},
      {"mono: bright stays bright", {'x', 0x0E}, false, {u'x', 0x0F}},
      {"mono: dim is grey", {'x', 0x02}, false, {u'x', 0x07}},
      {"mono: a background is reverse", {'x', 0x4F}, false, {u'x', 0x70}},
  };
  for (const Case& c : cases) EXPECT_EQ(ConsoleCellOf(c.cell, c.colour), c.shown) << c.what;
}

}  // namespace
}  // namespace pr
