// The shipped title pictures and instructions, and the door directory make_door.sh lays out.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "fake_platform.h"

namespace pr::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF pairs and the 0x1A mark as they are on disk. A file that can't be opened
// gives an empty string, so callers must check for content themselves.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path SourceData() { return fs::path(PIP_RUSH_SOURCE_DIR) / "data"; }

// The defaults are a blank cell, light grey on black. With bold added fg runs from 0 to 15, while
// bg stays within 0 to 7.
struct Glyph {
  uint8_t ch = ' ';
  int fg = 7;
  int bg = 0;
};

// What an ANSI terminal of 80 x 25 shows of a picture; every glyph must land in rows 1-23,
// columns 1-79 (column 80 would wrap, row 24 belongs to the status lines).
std::array<std::array<Glyph, 80>, 23> ShowPicture(const std::string& bytes) {
  // Rows and columns are counted from 1 as in the codes, so one is taken off each to index this
  // array.
  std::array<std::array<Glyph, 80>, 23> screen{};
  int row = 1, col = 1, fg = 7, bg = 0;
  bool bold = false;
  // Turns the ANSI colour order into the PC one, as red and blue swap places: code 31 gives 4 and
  // code 34 gives 1.
  static constexpr int kPcColour[] = {0, 4, 2, 6, 1, 5, 3, 7};
  // Stops one byte short, so the closing 0x1A is not taken for a glyph and bytes[i + 1] can always
  // be read. Empty input leaves a blank screen.
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b == 0x1B) {
      EXPECT_EQ(bytes[i + 1], '[') << "at byte " << i;
      size_t end = i + 2;
      while (end < bytes.size() &&
             (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
        ++end;
      std::vector<int> params;
      std::stringstream list(bytes.substr(i + 2, end - i - 2));
      // An empty list gives no parameters at all, while an empty item between semicolons counts as
      // 0.
      for (std::string p; std::getline(list, p, ';');)
        params.push_back(p.empty() ? 0 : std::stoi(p));
      // If the code is cut off by the end of the text, this reads the string's closing NUL, which
      // fails in the last branch below.
      const char final = bytes[end];
      if (final == 'H') {
        row = params.size() > 0 ? params[0] : 1;
        col = params.size() > 1 ? params[1] : 1;
      } else if (final == 'C') {
        col += params.empty() ? 1 : params[0];
      } else if (final == 'm') {
        if (params.empty()) params.push_back(0);
        for (int p : params) {
          // Bold is kept apart from fg so the order of codes doesn't matter: 1;31 and 31;1 both
          // give 4 + 8 = 12.
          if (p == 0) fg = 7, bg = 0, bold = false;
          if (p == 1) bold = true;
          if (p >= 30 && p <= 37) fg = kPcColour[p - 30];
          if (p >= 40 && p <= 47) bg = kPcColour[p - 40];
        }
      } else {
        // A clear is accepted only near the start. It needs no work here because the screen is
        // still blank.
        EXPECT_TRUE(final == 'J' && i < 8) << "code " << final << " at byte " << i;
      }
      // Leaves i on the final letter; the loop's own step then moves past it.
      i = end;
      continue;
    }
    EXPECT_GE(b, 0x20) << "control byte at " << i;
    EXPECT_TRUE(row >= 1 && row <= 23 && col >= 1 && col <= 79)
        << "glyph at row " << row << ", column " << col;
    // The check above reports a stray glyph but doesn't stop the run, so this test keeps the index
    // inside the array.
    if (row >= 1 && row <= 23 && col >= 1 && col <= 79)
      screen[row - 1][col - 1] = Glyph{b, (fg & 7) + (bold ? 8 : 0), bg};
    ++col;
  }
  return screen;
}

TEST(ShippedTitlePictureTest, FitsTheGameWindowAndEndsWithTheEndOfFileMark) {
  for (const char* name : {"PIP-RUSH.ANS", "PIP-RUSH.ASC"}) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadBytes(SourceData() / name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\x1a');
    EXPECT_LT(bytes.size(), 8192u);
    // Only the first clear is taken out at display; another would wipe the status lines.
    EXPECT_EQ(bytes.find("\x1b[2J", 1), bytes.find("\x1b[2J"));
    // The returned screen is not needed; the call is made for the checks inside it.
    ShowPicture(bytes);
  }
}

TEST(ShippedTitlePictureTest, MonoPictureIsTheColourOneInGreys) {
  const auto colour = ShowPicture(ReadBytes(SourceData() / "PIP-RUSH.ANS"));
  const auto mono = ShowPicture(ReadBytes(SourceData() / "PIP-RUSH.ASC"));
  int glyphs = 0;
  for (int row = 0; row < 23; ++row)
    for (int col = 0; col < 80; ++col) {
      const Glyph& g = mono[row][col];
      EXPECT_EQ(g.ch, colour[row][col].ch) << row + 1 << "," << col + 1;
      // A space on black shows no foreground, so its colour is free to differ and it isn't
      // counted.
      if (g.ch == ' ' && g.bg == 0) continue;
      ++glyphs;
      EXPECT_TRUE(g.fg == 0 || g.fg == 7 || g.fg == 8 || g.fg == 15) << row + 1 << "," << col + 1;
      EXPECT_TRUE(g.bg == 0 || g.bg == 7) << row + 1 << "," << col + 1;
    }
  // Two missing files would both give blank screens and match each other; the count rules that
  // out.
  EXPECT_GT(glyphs, 400);
}

TEST(ShippedInstructionsTest, LinesFitTheirPagesAtTheirColumns) {
  const std::string bytes = ReadBytes(SourceData() / "PIP-RUSH.HPS");
  ASSERT_GE(bytes.size(), 2u);
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  std::vector<std::string> lines;
  // Each round needs a CR LF, so a line that lacks one stops the test instead of looping on.
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  // A page of exactly 18 lines at the end would leave an empty last page.
  EXPECT_NE(lines.size() % 18, 0u);
  int column = 1;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    // A line starting with '~' is centred and sets the column for the lines after it too, until
    // the next '~'. The mark counts in the length: 21 bytes give 40 - 10 = 30, ending at column
    // 50.
    if (!line.empty() && line[0] == '~') column = 40 - static_cast<int>(line.size()) / 2;
    EXPECT_GE(column, 1) << "line " << k + 1;
    EXPECT_LE(column + static_cast<int>(line.size()) - 1, 79) << "line " << k + 1;
    for (char c : line) EXPECT_GE(static_cast<uint8_t>(c), 0x20) << "line " << k + 1;
  }
}

// ---- make_door.sh -------------------------------------------------------------------------

int MakeDoor(const fs::path& build, const fs::path& door) {
  // The quotes let paths hold spaces. The result of std::system is not a plain exit code
  // everywhere, so callers only compare it with 0.
  const std::string command = "sh '" +
                              (fs::path(PIP_RUSH_SOURCE_DIR) / "tools" / "make_door.sh").string() +
                              "' '" + build.string() + "' '" + door.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str());
}

// Gives each test its own copy of the built data, so a test can add or remove files without
// harming the others. The door directory is only named here, not created: the script must cope
// both with a missing one and with one a test has filled.
class MakeDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(build.Path() / "data");
    for (const auto& entry : fs::directory_iterator(BuiltDataDir()))
      fs::copy_file(entry.path(), build.Path() / "data" / entry.path().filename());
  }
  fs::path Door() const { return parent.Path() / "door"; }

  TempDir build;
  TempDir parent;
};

TEST_F(MakeDoorTest, LaysOutTheDataAndADemoConfiguration) {
  ASSERT_EQ(MakeDoor(build.Path(), Door()), 0);
  for (const char* name : {"PIP-RUSH.SLB", "PIP-RUSH.ANS", "PIP-RUSH.ASC", "PIP-RUSH.HPS"})
    EXPECT_EQ(ReadBytes(Door() / name), ReadBytes(BuiltDataDir() / name)) << name;
  const std::string config = ReadBytes(Door() / "PIP-RUSH.CFG");
  std::vector<std::string> lines;
  for (size_t start = 0; start < config.size();) {
    const size_t end = config.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    lines.push_back(config.substr(start, end - start));
    start = end + 2;
  }
  // Checked before the lines are indexed, since the checks below reach up to lines[13].
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "STDIO");
  EXPECT_EQ(lines[1], "N");
  EXPECT_EQ(lines[4], "DOOR.SYS");
  EXPECT_EQ(lines[6], "LOG");
  for (int k : {7, 8})
    EXPECT_EQ(lines[k].find('/'), std::string::npos) << "bulletin in the door directory";
  EXPECT_EQ(lines[11], "3");
  EXPECT_EQ(lines[12], "2");
  EXPECT_EQ(lines[13], "20");
  for (const std::string& line : lines) EXPECT_FALSE(line.empty());
}

TEST_F(MakeDoorTest, KeepsTheSysopsConfigurationAndPlayers) {
  fs::create_directory(Door());
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the script runs. The lower-case name must count as an existing configuration.
  std::ofstream(Door() / "pip-rush.cfg", std::ios::binary) << "MY SETTINGS\r\n";
  std::ofstream(Door() / "PIP-RUSH.DAT", std::ios::binary) << "players";
  // Player data lying in the build must not replace the door's own.
  std::ofstream(build.Path() / "data" / "PIP-RUSH.DAT", std::ios::binary) << "not these";
  ASSERT_EQ(MakeDoor(build.Path(), Door()), 0);
  EXPECT_EQ(ReadBytes(Door() / "pip-rush.cfg"), "MY SETTINGS\r\n");
  EXPECT_FALSE(fs::exists(Door() / "PIP-RUSH.CFG"));
  EXPECT_EQ(ReadBytes(Door() / "PIP-RUSH.DAT"), "players");
  EXPECT_TRUE(fs::exists(Door() / "PIP-RUSH.SLB"));
}

TEST_F(MakeDoorTest, RefusesABuildWithoutTheLibrary) {
  // With the library gone the script must fail before it writes a configuration, so no half-made
  // door looks ready.
  fs::remove(build.Path() / "data" / "PIP-RUSH.SLB");
  EXPECT_NE(MakeDoor(build.Path(), Door()), 0);
  EXPECT_FALSE(fs::exists(Door() / "PIP-RUSH.CFG"));
}

}  // namespace
}  // namespace pr::test
