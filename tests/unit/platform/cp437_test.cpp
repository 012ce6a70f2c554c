#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace pr {
namespace {

TEST(Cp437Test, EveryByteHasItsOwnGlyphAndMapsBack) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(b));
    SCOPED_TRACE(b);
    EXPECT_TRUE(seen.insert(glyph).second) << "two bytes share a glyph";
    // A glyph is never a control character of the terminal.
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0));
    EXPECT_EQ(UnicodeToCp437(glyph), static_cast<uint8_t>(b));
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');  // a NUL cell shows blank
}

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x01, U'☺'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0D, U'♪'}, {0x1B, U'←'}, {0x1F, U'▼'},
      {'A', U'A'},  {0x7F, U'⌂'}, {0x82, U'é'}, {0x9B, U'¢'}, {0xB0, U'░'}, {0xC9, U'╔'},
      {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437Test, AsciiAndLookAlikesMapToBytes) {
  EXPECT_EQ(UnicodeToCp437(U'\r'), 0x0D);
  EXPECT_EQ(UnicodeToCp437(U'z'), 'z');
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(0x110000), std::nullopt);
}

TEST(Cp437Test, Utf8Text) {
  EXPECT_EQ(Cp437ToUtf8("\x82t\xe9"), "ét\u0398");
  EXPECT_EQ(Cp437ToUtf8(std::string("\x1b[0m\x07", 5)), "←[0m•");
  std::string out;
  for (char32_t c : {U'A', U'\u00e9', U'\u2591', U'\U0001F600'}) AppendUtf8(out, c);
  EXPECT_EQ(out, "A\xc3\xa9\xe2\x96\x91\xf0\x9f\x98\x80");
}

// For a UTF-8 terminal only the glyph bytes change: controls and sequences act as before.
TEST(Cp437Test, StreamForAUtf8Terminal) {
  const struct {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"\x1b[5;10H\x1b[1;33mPIP", "\x1b[5;10H\x1b[1;33mPIP"},
      {std::string("\0\a\b\t\r\n\x1a\x1f", 8), std::string("\0\a\b\t\r\n\x1a\x1f", 8)},
      {"\xDB\xDC\xDF\xFE", "█▄▀■"},
      {"\xDA\xC4\xBF\xB3\xC0\xD9\xCD\xBA", "┌─┐│└┘═║"},
      {"\x7F\x80\xFF", "⌂Ç\u00A0"},
      {"a\x1b[0m\xB0\r\n", "a\x1b[0m░\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437StreamToUtf8(c.bytes), c.utf8) << c.bytes;
  // Every byte from 7Fh up is one glyph, and no byte of the result is a telnet IAC.
  for (int b = 0x7F; b < 256; ++b) {
    std::string expected;
    AppendUtf8(expected, Cp437ToUnicode(static_cast<uint8_t>(b)));
    const std::string got = Cp437StreamToUtf8(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(got, expected) << b;
    EXPECT_EQ(got.find('\xFF'), std::string::npos) << b;
  }
}

}  // namespace
}  // namespace pr
