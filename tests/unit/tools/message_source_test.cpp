/*
 * Checks the readable source form of the door's messages against the raw bytes that the library
 * stores. The first tests give small inputs to the parser, formatter, field expander and checker.
 * The later ones load the shipped sources, compare them with the built library, and render them on
 * a ScreenModel to see which cells they touch. Nothing is changed between tests: the shipped texts
 * are read from disk again whenever they are needed.
 */
#include "message_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "fake_platform.h"

namespace pr::test {
namespace {

// Kept as a separate string because F and B are hex digits: written straight after \x1b in one
// literal they would be read as part of the escape.
const std::string kEsc = "\x1b";

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every shipped message source, by number.
std::map<int, std::string> ShippedSources() {
  // The map puts the files in number order, which a directory listing doesn't promise. If two
  // files carry the same number, only the one read last remains.
  std::map<int, std::string> sources;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(PIP_RUSH_SOURCE_DIR) / "data" / "messages")) {
    if (entry.path().extension() != ".txt") continue;
    sources[MessageNumberFromFileName(entry.path().filename().string())] = ReadBytes(entry.path());
  }
  return sources;
}

std::string Text(std::string_view body) {
  return ParseMessageSource("label: x\n" + std::string(body)).text;
}

// ---- the text format ----------------------------------------------------------------------

struct FormCase {
  const char* name;
  std::string bytes;   // message text
  std::string source;  // its canonical body
};

// Found by GoogleTest through the argument's namespace; it shows the case by name in place of a
// dump of the object.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class MessageSourceFormTest : public ::testing::TestWithParam<FormCase> {};

// Both directions are tested because the parser also accepts looser layouts: the formatter must
// give exactly this source, and the parser must bring back the same bytes.
TEST_P(MessageSourceFormTest, BytesAndCanonicalTextConvertBothWays) {
  const FormCase& c = GetParam();
  const std::string source = "label: Case\n" + c.source;
  EXPECT_EQ(FormatMessageSource({"Case", c.bytes}), source);
  EXPECT_EQ(ParseMessageSource(source).text, c.bytes);
}

// A code is ESC, a letter and its argument bytes: P with 0x0D 0x0A is row 13, column 10, and even
// 0x1B counts as a plain number there. Foreground 16 is the clear, but 17 is out of range and
// stays as raw bytes. In the source a new line starts when the position moves to another row, and
// colour codes just before the move go with it. A blank before a line end is written {sp} so it
// isn't lost. Literals are split after hex escapes to keep the next letter out of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageSourceFormTest,
    ::testing::Values(
        FormCase{"Empty", "", ""},
        FormCase{"BlackIsTheDigitZero", kEsc + "F0" + kEsc + "B0x", "{fg 0}{bg 0}x\n"},
        FormCase{"ColoursAreByteValues", kEsc + "F\x0e" + kEsc + "B\x07" + "A", "{fg 14}{bg 7}A\n"},
        FormCase{"ForegroundSixteenClears", kEsc + "F\x10", "{cls}\n"},
        FormCase{"RightAndPosition",
                 kEsc + "J\x0c" + kEsc +
                     "P\x0d\x0a"
                     "ab",
                 "{right 12}\n{at 13,10}ab\n"},
        FormCase{"PositionBytesThatLookLikeCodes", kEsc + "P\x1b@", "{at 27,64}\n"},
        FormCase{"ColourOutOfRangeStaysRaw", kEsc + "F\x11" + kEsc + "B\x08",
                 "{x1B}F{x11}{x1B}B{x08}\n"},
        FormCase{"UnknownCodeStaysRaw", kEsc + "Zq", "{x1B}Zq\n"},
        FormCase{"CutShortCodesStayRaw", "a" + kEsc + "P\x05", "a{x1B}P{x05}\n"},
        FormCase{"LoneEscAtTheEnd", "a" + kEsc, "a{x1B}\n"},
        FormCase{"Braces", "{x}{{", "{{x}{{{{\n"},
        FormCase{"LineEndsAreTokens", "one\r\ntwo", "one{cr}{lf}\ntwo\n"},
        FormCase{"ControlBytesAsHex", std::string("\x07\x00\x7f\xff", 4), "{x07}{x00}{x7F}{xFF}\n"},
        FormCase{"Cp437Glyphs", "\xc9\xcd\xbb\xdb\xdc\xdf\x80\xfe", "╔═╗█▄▀Ç■\n"},
        FormCase{"MacroFieldsAreLiteral", "@SYSOP~     @", "@SYSOP~     @\n"},
        FormCase{"OneLinePerScreenRow",
                 kEsc +
                     "P\x01\x01"
                     "a" +
                     kEsc +
                     "P\x01\x05"
                     "b" +
                     kEsc + "F\x0e" + kEsc +
                     "P\x02\x01"
                     "c",
                 "{at 1,1}a{at 1,5}b\n{fg 14}{at 2,1}c\n"},
        FormCase{"BlankBeforeALineEnd",
                 kEsc +
                     "P\x01\x01"
                     "a " +
                     kEsc +
                     "P\x02\x01"
                     " ",
                 "{at 1,1}a{sp}\n{at 2,1}{sp}\n"},
        FormCase{"ColourCodesAloneDoNotBreak",
                 kEsc + "F\x10" + kEsc + "F\x01" + kEsc +
                     "P\x03\x04"
                     "x",
                 "{cls}{fg 1}{at 3,4}x\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageSourceTest, AnyBytesSurviveTheRoundTrip) {
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 random(1996);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int trial = 0; trial < 300; ++trial) {
    // Lengths run from 0 to 59, so the empty text and codes cut short by the end both turn up.
    std::string text(static_cast<size_t>(trial % 60), '\0');
    for (char& c : text) {
      // A quarter of the values, those below 64, pick from the characters that matter to the
      // format, which makes whole and broken codes frequent. The literal has 11 characters, and
      // remainder 11 picks its closing NUL. Values from 64 up stand for themselves.
      int b = byte(random);
      c = static_cast<char>(b < 64 ? "\x1b"
                                     "FBJP @{}\r\n"[b % 12]
                                   : b);
    }
    const LibraryMessage message{"Random", text};
    const std::string source = FormatMessageSource(message);
    const LibraryMessage back = ParseMessageSource(source);
    ASSERT_EQ(back.text, text) << source;
    // Formatting the parsed text again must change nothing, so the written form is stable.
    ASSERT_EQ(FormatMessageSource(back), source);
  }
}

// Line breaks in the source only lay it out, whether LF, CR LF or an empty line. A line end that
// belongs to the message has to be written as {cr}{lf}.
TEST(MessageSourceTest, SourceLineEndsAddNothing) {
  EXPECT_EQ(Text("{at 1,1}ab\r\nc\n\n{fg 3}d"), kEsc +
                                                    "P\x01\x01"
                                                    "abc" +
                                                    kEsc +
                                                    "F\x03"
                                                    "d");
}

// A doubled opening brace stands for one, while a closing brace needs no doubling. Padding blanks
// and NULs at the end of a stored label are dropped when it is written; the explicit length 5
// keeps those NULs in the test string. An empty label is allowed.
TEST(MessageSourceTest, LabelIsReadAndWritten) {
  const LibraryMessage message = ParseMessageSource("label: Main {{Menu}\n");
  EXPECT_EQ(message.label, "Main {Menu}");
  EXPECT_EQ(FormatMessageSource({"Ends Padded   ", ""}), "label: Ends Padded\n");
  EXPECT_EQ(FormatMessageSource({std::string("Nul\0\0", 5), ""}), "label: Nul\n");
  EXPECT_EQ(ParseMessageSource("label:\n").label, "");
}

// Line and column count from 1 and name the place where the faulty item begins, not where the
// parser gave up.
struct BadSource {
  const char* source;
  int line;
  int column;
};

// An unclosed token such as ab{fg 1 is reported at its brace, column 3. A label that is too long
// is reported at column 8, where its text starts after "label: ".
TEST(MessageSourceTest, FaultsPointAtLineAndColumn) {
  const BadSource cases[] = {
      {"", 1, 1},
      {"title: x\n", 1, 1},
      {"label: twenty-one characters\n", 1, 8},
      {"label: x\n{at 1,1}ok\nab{colour 3}\n", 3, 3},
      {"label: x\n{fg 16}\n", 2, 1},
      {"label: x\n{bg 8}\n", 2, 1},
      {"label: x\n{at 5}\n", 2, 1},
      {"label: x\n{right 256}\n", 2, 1},
      {"label: x\n{x1G}\n", 2, 1},
      {"label: x\nab{fg 1\n", 2, 3},
      {"label: x\nab \n", 2, 3},
      {"label: x\n€\n", 2, 1},
      {"label: x\nx☺\n", 2, 2},
      {"label: x\n\tx\n", 2, 1},
      {"label: x\n\xc3\n", 2, 1},
      {"label: {fg 1}\n", 1, 8},
  };
  for (const BadSource& c : cases) {
    try {
      ParseMessageSource(c.source);
      // Reached only when the parser threw nothing. An exception of another type leaves the loop
      // and fails the test.
      ADD_FAILURE() << "accepted: " << c.source;
    } catch (const SourceError& e) {
      EXPECT_EQ(e.line, c.line) << c.source << ": " << e.what();
      EXPECT_EQ(e.column, c.column) << c.source << ": " << e.what();
    }
  }
}

// The number is padded to three digits. The label goes to lower case, each run of other characters
// becomes one hyphen, and none is left at the end. Reading takes the number from the last part of
// the path and gives 0 when there is none.
TEST(MessageSourceTest, FileNamesCarryNumberAndLabel) {
  EXPECT_EQ(MessageFileName(27, "Game Screen"), "027-game-screen.txt");
  EXPECT_EQ(MessageFileName(3, "Time: Before (ADJ)!"), "003-time-before-adj.txt");
  EXPECT_EQ(MessageFileName(120, ""), "120.txt");
  EXPECT_EQ(MessageNumberFromFileName("/work/data/messages/027-game-screen.txt"), 27);
  EXPECT_EQ(MessageNumberFromFileName("game-screen.txt"), 0);
}

// A field is as wide as it is written, both at signs included: @SYSOP with three blanks and the
// closing sign is 10 wide, so Anne gets six blanks after it. A '~' centres the value, as in the
// 18-wide field with seven blanks on each side. Longer values are cut to the width. ADJ with
// blanks in front of its name comes out without padding, and an unknown name stays as written.
TEST(MessageSourceTest, FieldsFollowTheLibraryRules) {
  MacroValues values = PreviewMacroValues();
  values.sysop = "Anne";
  EXPECT_EQ(ExpandField("@SYSOP~          @", values), "       Anne       ");
  EXPECT_EQ(ExpandField("@SYSOP   @", values), "Anne      ");
  EXPECT_EQ(ExpandField("@GAMENAME@", values), "Pip-Rush  ");
  values.bbs = "A Name Longer Than Its Field";
  EXPECT_EQ(ExpandField("@BBS~     @", values), "A Name Long");
  EXPECT_EQ(ExpandField("@   ADJ   @", values), "12");
  // GAMENAME is searched before BBS, BBSTYPE before BBS.
  EXPECT_EQ(ExpandField("@BBSTYPE   @", values), "Synchronet  ");
  EXPECT_EQ(ExpandField("@NOTHING@", values), "@NOTHING@");
}

// An at sign without a partner is shown as it is. An ESC with an unknown letter takes no cell
// itself, so the Q stands right after the c, in column 5.
TEST(MessageSourceTest, PreviewReadsBrokenCodesAndOpenAtSignsAsTheDoorDoes) {
  ScreenModel screen;
  RenderMessage(screen, Text("{at 2,1}a@b{at 3,4}c{x1B}Qd"), PreviewMacroValues(), false, false);
  EXPECT_EQ(screen.At(2, 2).ch, '@');
  EXPECT_EQ(screen.At(3, 4).ch, 'c');
  EXPECT_EQ(screen.At(3, 5).ch, 'Q');
}

struct CheckCase {
  const char* body;
  const char* fault;  // part of the one fault expected; "" for none
};

// The first case sits exactly at the limit: a field 10 wide from column 70 ends at 79. One cell
// more is a fault, as abcdef from column 75 puts its f in column 80. Fields count with their
// written width, not the length of the value.
TEST(MessageSourceTest, CheckFindsWhatShowsDifferentlyOrOffScreen) {
  const CheckCase cases[] = {
      {"{cls}{at 1,1}fine{at 23,70}@SYSOP   @", ""},
      {"text", "before the first {at}"},
      {"{at 24,1}x", "outside rows 1-23"},
      {"{at 5,75}abcdef", "reaches column 80"},
      {"{at 5,70}{right 11}", "reaches column 80"},
      {"{at 5,60}@COMMENT~                   @", "reaches column 80"},
      {"{at 23,1}a{lf}", "scrolls"},
      {"{at 2,1}a{x07}", "control byte"},
      {"{at 2,1}@NOBODY@", "names no macro"},
      {"{at 2,1}@SYSOP", "without its closing one"},
      {"{at 2,1}@SYSOP{at 3,1}{fg 2}x", "without its closing one"},
      {"{at 2,1}{right 0}", "{right 0}"},
      {"{at 2,1}{x1B}Q", "ESC"},
  };
  for (const CheckCase& c : cases) {
    const std::vector<std::string> faults = CheckMessage(Text(c.body));
    if (*c.fault == '\0') {
      EXPECT_TRUE(faults.empty()) << c.body << ": " << (faults.empty() ? "" : faults[0]);
      continue;
    }
    // Each cause must give one fault, with no others following from it. The check also has to stop
    // the test before faults[0] is read from an empty list.
    ASSERT_EQ(faults.size(), 1u) << c.body;
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.body << ": " << faults[0];
  }
}

// ---- the shipped messages -------------------------------------------------------------------

TEST(ShippedMessagesTest, EveryMessageInUseIsThereAndClean) {
  // Read once for the whole loop, because each call goes through the directory again.
  const std::map<int, std::string> sources = ShippedSources();
  const int inUse[] = {1,  3,  9,  10, 11, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                       25, 26, 27, 28, 30, 31, 32, 34, 35, 39, 40, 41, 42, 43, 44,
                       45, 47, 48, 49, 50, 53, 54, 55, 59, 60, 61, 67, 68};
  for (int number : inUse) {
    // Stops here on a missing message, since at() below would throw without saying which number it
    // was.
    ASSERT_TRUE(sources.count(number)) << "message " << number;
    const LibraryMessage message = ParseMessageSource(sources.at(number));
    EXPECT_FALSE(message.text.empty()) << "message " << number;
    for (const std::string& fault : CheckMessage(message.text))
      ADD_FAILURE() << "message " << number << ": " << fault;
  }
}

// Closes the circle from source to library and back. A shipped source must already be in the form
// the formatter writes, or listing the built library would change the file.
TEST(ShippedMessagesTest, SourcesAreCanonicalAndTheBuiltLibraryListsBackToThem) {
  const std::vector<LibraryMessage> library =
      DecodeLibrary(ReadBytes(BuiltDataDir() / "PIP-RUSH.SLB"));
  for (const auto& [number, source] : ShippedSources()) {
    SCOPED_TRACE("message " + std::to_string(number));
    const LibraryMessage parsed = ParseMessageSource(source);
    EXPECT_EQ(FormatMessageSource(parsed), source);
    // Message n is stored at index n - 1, so the library must reach that far before it is indexed.
    ASSERT_LE(number, static_cast<int>(library.size()));
    EXPECT_EQ(library[number - 1].label, parsed.label);
    EXPECT_EQ(library[number - 1].text, parsed.text);
    EXPECT_EQ(FormatMessageSource(library[number - 1]), source);
  }
}

TEST(ShippedMessagesTest, LocalOnlyScreensHoldNoMacroFields) {
  // The setup tool and the data editor show these without filling macro fields.
  const std::map<int, std::string> sources = ShippedSources();
  for (int number : {45, 47, 54, 55})
    EXPECT_EQ(ParseMessageSource(sources.at(number)).text.find('@'), std::string::npos) << number;
}

// ---- where the shipped messages draw --------------------------------------------------------

struct Rect {
  int top, left, bottom, right;
  bool Holds(int row, int col) const {
    return row >= top && row <= bottom && col >= left && col <= right;
  }
};

// Reads all sources for a single text, which is slow but needs no shared state. A number that
// isn't there throws and fails the test.
std::string ShippedText(int number) { return ParseMessageSource(ShippedSources().at(number)).text; }

// A space counts as drawn when it has a background: attribute 0x07 or 0x0E is blank, 0x70 is not.
// The foreground doesn't matter, as a space doesn't show it.
bool Blank(const ScreenModel& screen, int row, int col) {
  const Cell cell = screen.At(row, col);
  return cell.ch == ' ' && (cell.attr >> 4) == 0;
}

struct FreeCase {
  std::vector<int> shown;  // in turn, the first on a cleared screen
  std::vector<Rect> free;  // where the program draws afterwards
};

// Each rectangle must be blank after the listed messages have been drawn in turn. When a message's
// layout moves, its rectangles here have to follow the places where the program writes. The
// message area is 6 rows of 36 columns.
TEST(ShippedMessagesTest, ScreensLeaveFreeWhereTheProgramDraws) {
  const Rect kMessageArea{12, 8, 17, 43};
  const std::vector<FreeCase> cases = {
      {{1}, {{17, 1, 21, 79}, {23, 26, 23, 54}}},
      {{1, 3}, {{23, 26, 23, 54}}},
      {{18}, {{4, 1, 21, 79}, {23, 1, 23, 79}}},
      {{21}, {{1, 1, 1, 79}, {3, 1, 3, 79}, {5, 1, 5, 79}}},
      {{25}, {{17, 25, 17, 64}}},
      {{26}, {{3, 4, 3, 76}, {5, 4, 5, 76}, {10, 1, 21, 79}, {23, 1, 23, 79}}},
      {{27},
       {{5, 10, 5, 23},
        {7, 10, 9, 16},
        {7, 19, 9, 25},
        kMessageArea,
        {2, 47, 6, 54},
        {2, 57, 6, 64},
        {2, 67, 6, 74},
        {8, 47, 12, 54},
        {8, 57, 12, 64},
        {8, 67, 12, 74},
        {14, 47, 18, 54},
        {14, 57, 18, 64},
        {14, 67, 18, 74},
        {21, 59, 21, 74},
        {22, 59, 22, 70}}},
      {{27, 39}, {{13, 23, 13, 24}}},
      {{27, 40}, {{13, 23, 13, 24}}},
      {{53, 30},
       {{2, 52, 2, 69}, {6, 47, 11, 74}, {13, 46, 13, 47}, kMessageArea, {20, 27, 20, 28}}},
      {{53, 30, 32}, {{17, 37, 17, 38}}},
      {{54},
       {{2, 21, 3, 60},
        {4, 21, 4, 21},
        {4, 38, 4, 53},
        {4, 70, 4, 70},
        {5, 30, 5, 44},
        {5, 62, 5, 73},
        {6, 32, 8, 71},
        {9, 32, 9, 33},
        {9, 70, 9, 71},
        {10, 34, 10, 35},
        {11, 22, 11, 71},
        {15, 3, 22, 78}}},
      {{45}, {{8, 25, 17, 56}}},
      {{47}, {{5, 34, 5, 63}, {6, 34, 15, 48}, {7, 49, 7, 67}, {17, 8, 17, 71}, {19, 8, 21, 71}}},
      {{59}, {{3, 15, 3, 63}, {5, 8, 5, 78}, {10, 1, 21, 79}, {23, 1, 23, 79}}},
      {{60}, {{7, 1, 21, 79}, {23, 1, 23, 79}}},
      {{61}, {{23, 1, 23, 79}}},
      {{67}, {{1, 50, 1, 58}, {10, 1, 21, 59}, {23, 1, 23, 79}}},
  };
  for (const FreeCase& c : cases) {
    ScreenModel screen;
    // Only the first message clears the screen; the others are laid over it, so a cell that any of
    // them filled and none blanked again fails the check.
    for (size_t k = 0; k < c.shown.size(); ++k)
      RenderMessage(screen, ShippedText(c.shown[k]), PreviewMacroValues(), k == 0, false);
    for (const Rect& rect : c.free)
      for (int row = rect.top; row <= rect.bottom; ++row)
        for (int col = rect.left; col <= rect.right; ++col)
          EXPECT_TRUE(Blank(screen, row, col))
              << "message " << c.shown.back() << " draws at row " << row << ", column " << col;
  }
}

// A cell the message touches may lie in any one of the rectangles.
struct OverlayCase {
  int number;
  std::vector<Rect> within;
};

// Tests the opposite of the free areas: a prompt laid over a full screen must not change anything
// outside its own place. Message 48 has two places, the message area and four cells in row 21.
TEST(ShippedMessagesTest, PromptsStayInsideTheirPlace) {
  const Rect kMessageArea{12, 8, 17, 43};
  const Rect kPanel = kMessageArea;
  const std::vector<OverlayCase> cases = {
      {3, {{17, 1, 21, 79}}},   {9, {{17, 1, 21, 79}}},
      {19, {{23, 26, 23, 53}}}, {20, {{23, 26, 23, 79}}},
      {22, {{6, 17, 16, 64}}},  {28, {kMessageArea}},
      {30, {{2, 1, 10, 44}}},   {31, {kPanel}},
      {32, {kPanel}},           {35, {{17, 25, 17, 64}}},
      {39, {kMessageArea}},     {40, {kMessageArea}},
      {41, {kMessageArea}},     {42, {kMessageArea}},
      {43, {kMessageArea}},     {48, {kMessageArea, {21, 71, 21, 74}}},
      {49, {kMessageArea}},     {50, {kMessageArea}},
      {55, {{17, 8, 17, 71}}},
  };
  for (const OverlayCase& c : cases) {
    ScreenModel screen;
    screen.SetWindow(1, 23);
    // The filler makes blanks visible too: a space the message writes replaces a '#', which would
    // go unseen on an empty screen.
    for (int row = 1; row <= 23; ++row)
      for (int col = 1; col <= 80; ++col) screen.Set(row, col, Cell{'#', 0x07});
    RenderMessage(screen, ShippedText(c.number), PreviewMacroValues(), false, false);
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        // Rows 24 and 25 hold no filler, so there a touched cell is one that is no longer blank.
        const bool touched = row > 23 ? !Blank(screen, row, col) : screen.At(row, col).ch != '#';
        bool allowed = false;
        for (const Rect& rect : c.within) allowed = allowed || rect.Holds(row, col);
        EXPECT_TRUE(!touched || allowed)
            << "message " << c.number << " draws at row " << row << ", column " << col;
      }
  }
}

TEST(ShippedMessagesTest, ChatWindowCoversItsWholeAreaAndLeavesTheTypingRowsBlank) {
  ScreenModel screen;
  for (int row = 1; row <= 23; ++row)
    for (int col = 1; col <= 80; ++col) screen.Set(row, col, Cell{'#', 0x07});
  // Drawn without a clear, so each '#' that is left marks a cell the window failed to cover.
  RenderMessage(screen, ShippedText(22), PreviewMacroValues(), false, false);
  for (int row = 6; row <= 16; ++row)
    for (int col = 17; col <= 64; ++col) {
      EXPECT_NE(screen.At(row, col).ch, '#') << row << "," << col;
      // Two blocks of four rows, 44 columns wide, must be blank. Row 11 between them and the cells
      // around the edge only have to be covered, with whatever the picture holds there.
      const bool typing = (row >= 7 && row <= 10) || (row >= 12 && row <= 15);
      if (typing && col >= 19 && col <= 62) {
        EXPECT_TRUE(Blank(screen, row, col)) << row << "," << col;
      }
    }
}

}  // namespace
}  // namespace pr::test
