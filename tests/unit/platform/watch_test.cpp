/*
 * Feeds the output of the frame and key encoders to their matching readers, with strings in place
 * of a socket. A reader is given bytes in pieces of any length and gives up an item once its last
 * byte is in, so the tests cut the stream at awkward places and look for items that come early,
 * torn or twice. The rest are tables over plain functions of user numbers, passwd text and node
 * names, where the odd rows mark the limits of each rule.
 */
#include "platform/watch.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"

namespace pr {
namespace {

// Cells in opposite corners and a hidden cursor away from both show a loss at either end of the
// frame, or a row taken for a column.
ScreenModel Drawn() {
  ScreenModel screen;
  screen.Set(1, 1, Cell{0xDB, 0x1E});
  screen.Set(25, 80, Cell{0x07, 0x4F});  // the BEL byte as a cell's glyph, not a bell
  screen.MoveTo(12, 40);
  screen.ShowCursor(false);
  return screen;
}

TEST(WatchFrameTest, AFrameArrivesWholeWhateverThePiecesItComesIn) {
  const std::string frame = EncodeWatchFrame(Drawn(), 2);
  ASSERT_EQ(frame.size(), kWatchFrameSize);
  // The frame size need not divide by the piece: substr cuts the last piece short. The final size
  // feeds the frame in one go.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4000}, kWatchFrameSize}) {
    WatchFrameReader reader;
    for (size_t at = 0; at < frame.size(); at += piece) {
      EXPECT_FALSE(reader.TakeLatest()) << "a frame before its last byte, pieces of " << piece;
      ASSERT_TRUE(reader.Feed(std::string_view(frame).substr(at, piece)));
    }
    const std::optional<WatchFrame> got = reader.TakeLatest();
    ASSERT_TRUE(got) << "pieces of " << piece;
    EXPECT_EQ(got->screen.At(1, 1), (Cell{0xDB, 0x1E}));
    EXPECT_EQ(got->screen.At(25, 80), (Cell{0x07, 0x4F}));
    // A cell that Drawn leaves alone arrives as a blank with attribute 7.
    EXPECT_EQ(got->screen.At(2, 2), (Cell{' ', 7}));
    EXPECT_EQ(got->screen.CursorRow(), 12);
    EXPECT_EQ(got->screen.CursorCol(), 40);
    EXPECT_FALSE(got->screen.CursorVisible());
    EXPECT_EQ(got->bells, 2);
    // Taking a frame uses it up, so a second take without new bytes gives nothing.
    EXPECT_FALSE(reader.TakeLatest());
  }
}

TEST(WatchFrameTest, AReaderBehindShowsTheLatestFrameWithEveryBell) {
  ScreenModel later = Drawn();
  later.Set(5, 5, Cell{'X', 0x0C});
  WatchFrameReader reader;
  // Both frames come in one Feed. The picture is the second one's, while the bells add up: 1 + 2 =
  // 3.
  ASSERT_TRUE(reader.Feed(EncodeWatchFrame(Drawn(), 1) + EncodeWatchFrame(later, 2)));
  const std::optional<WatchFrame> got = reader.TakeLatest();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->screen.At(5, 5), (Cell{'X', 0x0C}));
  EXPECT_EQ(got->bells, 3);
}

TEST(WatchFrameTest, BytesThatAreNoFramesAreRefused) {
  WatchFrameReader reader;
  // As long as a real frame, so the length cannot be what gets it refused.
  EXPECT_FALSE(reader.Feed(std::string(kWatchFrameSize, 'x')));
  WatchFrameReader shortOne;
  // Refused on the first few bytes, without waiting for a frame's worth.
  EXPECT_FALSE(shortOne.Feed("\x1b[2J"));
}

TEST(WatchKeyTest, KeysCrossTheSocketAsTheConsoleDecodedThem) {
  const std::string f7 = ExtendedKey(scan::kF7), altK = ExtendedKey(scan::kAltK);
  std::string bytes;
  for (const std::string& key : {std::string("a"), f7, std::string("\r"), altK})
    bytes += EncodeWatchKey(key);
  EXPECT_EQ(EncodeWatchKey(std::string(1, '\0')), "") << "a lone NUL would start an extended key";
  WatchKeyReader reader;
  reader.Feed(bytes.substr(0, 2));  // "a" and half of F7
  EXPECT_EQ(reader.TakeKey(), "a");
  EXPECT_FALSE(reader.KeyReady()) << "half an extended key is no key yet";
  // The empty string means no key, and asking must not lose the half already queued.
  EXPECT_EQ(reader.TakeKey(), "");
  reader.Feed(bytes.substr(2));
  EXPECT_TRUE(reader.KeyReady());
  EXPECT_EQ(reader.TakeKey(), f7);
  EXPECT_EQ(reader.TakeKey(), "\r");
  EXPECT_EQ(reader.TakeKey(), altK);
  EXPECT_EQ(reader.TakeKey(), "");
}

TEST(WatchKeyTest, KeysReadInAreBoundedAndTheRestIsLeftToTheSender) {
  WatchKeyReader reader;
  const std::string flood(3 * WatchKeyReader::kMostPending, 'z');
  // Feed returns how many bytes it took. Here that is a third of the flood, and the rest stays
  // with the caller.
  EXPECT_EQ(reader.Feed(flood), WatchKeyReader::kMostPending);
  EXPECT_EQ(reader.Room(), 0u);
  EXPECT_EQ(reader.Feed("y"), 0u) << "a full queue takes nothing";
  EXPECT_EQ(reader.TakeKey(), "z");
  EXPECT_EQ(reader.Room(), 1u);
  // An extended key cut at the bound is whole once the rest comes in.
  const std::string f1 = ExtendedKey(scan::kF1);
  // The one free place takes the first byte of F1; the caller has to offer the second again later.
  EXPECT_EQ(reader.Feed(f1), 1u);
  size_t taken = 0;
  while (reader.TakeKey() == "z") ++taken;
  // One z was taken before the loop, hence the minus one. The loop ends on the empty answer for
  // the half key.
  EXPECT_EQ(taken, WatchKeyReader::kMostPending - 1);
  EXPECT_FALSE(reader.KeyReady());
  EXPECT_EQ(reader.Feed(f1.substr(1)), 1u);
  EXPECT_EQ(reader.TakeKey(), f1);
  EXPECT_EQ(reader.Room(), WatchKeyReader::kMostPending);
}

// The rule is not symmetric: user 0 is accepted by 1000, but 1000 is not accepted by 0.
TEST(WatchPeerTest, OnlyTheSameUserAndRootAreTrusted) {
  struct Case {
    long peer, own;
    bool trusted;
  } const kCases[] = {
      {.peer = 1000, .own = 1000, .trusted = true}, {.peer = 0, .own = 1000, .trusted = true},
      {.peer = 0, .own = 0, .trusted = true},       {.peer = 1001, .own = 1000, .trusted = false},
      {.peer = 1000, .own = 0, .trusted = false},   {.peer = 65534, .own = 1000, .trusted = false},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(TrustedPeer(c.peer, c.own), c.trusted) << c.peer << " seen by " << c.own;
}

TEST(WatchPeerTest, TheLoginNameComesFromThePasswdTextElseTheNumber) {
  // A line without fields and an entry without a name are passed over, so 1002 comes back as its
  // number. The whole field must match: 100 is neither 1000 nor 10001, though both begin with it.
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "broken line\n"
      ":x:1002:1002::/:/bin/sh\n"
      "bbs:x:1000:1000:BBS,,,:/home/bbs:/bin/bash\n"
      "mallory:x:10001:10001::/home/mallory:/bin/sh";  // no line end at the end
  struct Case {
    long user;
    const char* name;
  } const kCases[] = {
      {0, "root"}, {1000, "bbs"}, {10001, "mallory"}, {100, "100"}, {1002, "1002"}, {1, "1"},
  };
  for (const Case& c : kCases) EXPECT_EQ(LoginNameIn(passwd, c.user), c.name) << c.user;
  EXPECT_EQ(LoginNameIn("", 5), "5");
}

TEST(WatchNameTest, APlainNodeNamesTheSocketElseTheProcessDoes) {
  struct Case {
    const char* node;
    const char* name;
  } const kCases[] = {
      {.node = "1", .name = "1"},
      {.node = "12", .name = "12"},
      {.node = "a7", .name = "A7"},
      {.node = "", .name = "4242"},
      {.node = "../x", .name = "4242"},
      {.node = "1 2", .name = "4242"},
      {.node = "123456789", .name = "4242"},
  };
  // Letters come back in upper case. An empty node, one with a slash, dot or space, or one of nine
  // characters gives way to the number 4242.
  for (const Case& c : kCases) EXPECT_EQ(WatchName(c.node, 4242), c.name) << c.node;
}

}  // namespace
}  // namespace pr
