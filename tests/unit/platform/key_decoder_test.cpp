/*
 * Checks how raw terminal bytes become PC keys: a plain key comes out as one byte, an extended one
 * as the string ExtendedKey builds from a scan code. The tables run each input through a new
 * decoder in one piece, then let the pause pass, so no state carries from row to row. The holding
 * test instead feeds a sequence in pieces and looks at the decoder between them.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"

namespace pr {
namespace {

using Keys = std::vector<std::string>;

std::string X(char scanCode) { return ExtendedKey(scanCode); }

// Feeds the bytes, lets the pause pass, and collects every key.
Keys Decode(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  // Without the pause a lone escape at the end of the input would stay held and yield no key.
  decoder.Pause();
  Keys keys;
  // An empty string means no key is ready, so it ends the loop and can never stand for a key
  // itself.
  for (std::string k = decoder.TakeKey(); !k.empty(); k = decoder.TakeKey()) keys.push_back(k);
  return keys;
}

// Rows with an empty key list expect the input to vanish without leaving stray characters. In
// "\x1b[1\r" the carriage return breaks the sequence, so "\x1b[1" is lost but Enter still arrives.
// The NUL row gives its length of 2 because a plain literal would end at the NUL.
TEST(KeyDecoderTest, TurnsTerminalBytesIntoPcKeys) {
  struct Case {
    const char* what;
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"letters", "aZ 1", {"a", "Z", " ", "1"}},
      {"enter", "\r", {"\r"}},
      {"line feed is enter", "\n", {"\r"}},
      {"DEL is backspace", "\x7f", {"\b"}},
      {"ctrl keys", "\x03\x08\x09", {"\x03", "\b", "\t"}},
      {"lone escape", "\x1b", {"\x1b"}},
      {"F1 xterm", "\x1bOP", {X(scan::kF1)}},
      {"F2 xterm", "\x1bOQ", {X(scan::kF2)}},
      {"F1 vt", "\x1b[11~", {X(scan::kF1)}},
      {"F2 vt", "\x1b[12~", {X(scan::kF2)}},
      {"F1 linux", "\x1b[[A", {X(scan::kF1)}},
      {"F2 linux", "\x1b[[B", {X(scan::kF2)}},
      {"F7", "\x1b[18~", {X(scan::kF7)}},
      {"F10", "\x1b[21~", {X(scan::kF10)}},
      {"alt-k", "\x1bk", {X(scan::kAltK)}},
      {"alt-K", "\x1bK", {X(scan::kAltK)}},
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D",
       {X(scan::kUp), X(scan::kDown), X(scan::kRight), X(scan::kLeft)}},
      {"application arrows", "\x1bOA\x1bOD", {X(scan::kUp), X(scan::kLeft)}},
      {"home end xterm", "\x1b[H\x1b[F\x1bOH\x1bOF",
       {X(scan::kHome), X(scan::kEnd), X(scan::kHome), X(scan::kEnd)}},
      {"home end vt", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {X(scan::kHome), X(scan::kEnd), X(scan::kHome), X(scan::kEnd)}},
      {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {X(scan::kIns), X(scan::kDel), X(scan::kPgUp), X(scan::kPgDn)}},
      {"ctrl arrows", "\x1b[1;5D\x1b[1;5C\x1b[1;5F",
       {X(scan::kCtrlLeft), X(scan::kCtrlRight), X(scan::kCtrlEnd)}},
      {"ctrl end vt", "\x1b[4;5~", {X(scan::kCtrlEnd)}},
      {"ctrl arrows rxvt", "\x1bOd\x1bOc", {X(scan::kCtrlLeft), X(scan::kCtrlRight)}},
      {"alt arrows", "\x1b[1;3D\x1b[1;3C", {X(scan::kAltLeft), X(scan::kAltRight)}},
      {"alt arrows by prefix", "\x1b\x1b[D\x1b\x1b[C", {X(scan::kAltLeft), X(scan::kAltRight)}},
      {"shift arrow is the arrow", "\x1b[1;2A", {X(scan::kUp)}},
      {"utf-8 letter to cp437", "\xc3\xa9", {"\x82"}},
      {"utf-8 block to cp437", "\xe2\x96\x91", {"\xb0"}},
      {"utf-8 smiley is no ctrl key", "\xe2\x98\xba", {}},
      {"unknown csi dropped whole", "a\x1b[200~b", {"a", "b"}},
      {"unknown modifier dropped", "\x1b[1;8A", {}},
      {"private csi dropped", "\x1b[?1;2cz", {"z"}},
      {"unknown alt dropped", "\x1b-x", {"x"}},
      {"escape then enter", "\x1b\r", {"\x1b", "\r"}},
      {"broken sequence keeps its breaker", "\x1b[1\r", {"\r"}},
      {"stray utf-8 byte dropped", "\xa9q", {"q"}},
      {"two escapes", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"unfinished csi at the pause", "\x1b[1;", {}},
      {"nul dropped", std::string("\0x", 2), {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoderTest, HoldsAnEscapeUntilTheSequenceEndsOrThePause) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.Holding());
  EXPECT_EQ(decoder.TakeKey(), "");
  decoder.Feed("[");
  decoder.Feed("2");
  EXPECT_EQ(decoder.TakeKey(), "");
  // The pieces add up to "\x1b[21~", the F10 sequence, and its final "~" releases the key without
  // a pause.
  decoder.Feed("1~");
  EXPECT_FALSE(decoder.Holding());
  EXPECT_EQ(decoder.TakeKey(), X(scan::kF10));

  decoder.Feed("\x1b");
  decoder.Pause();
  EXPECT_EQ(decoder.TakeKey(), "\x1b");
  EXPECT_FALSE(decoder.Holding());
}

TEST(KeyDecoderTest, ARunawaySequenceIsDroppedAndDecodingGoesOn) {
  // The "~" after the 100 digits must go too: only "x" may come out, with no leftover digits as
  // keys.
  EXPECT_EQ(Decode("\x1b[" + std::string(100, '1') + "~x"), (Keys{"x"}));
}

}  // namespace
}  // namespace pr
