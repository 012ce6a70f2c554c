/*
 * Checks the setup tool from its parts up to whole sessions at the keyboard. The form keeps its
 * fields in screen order and the settings file keeps its lines in another, so FieldsFromLines and
 * LinesFromFields translate between them, and AdjustField reworks a field once it has been
 * entered. RunSetupTool ties these together: it loads the file, lets the keys edit the fields and
 * writes through a .NEW file only after a yes. The session tests queue their keys with times
 * before the tool runs, since the tool takes them from the fake console as its clock moves on.
 */
#include "shell/setup_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/errors.h"
#include "shell/config.h"
#include "shell/setup_form.h"
#include "shell_fixture.h"

namespace pr::test {
namespace {

// The first SETUP in the tail is overwritten with five spaces and the rest is trimmed, so "A SETUP
// B" keeps seven spaces between A and B, and "SETUPSETUP" leaves the second word as the name. A
// tail without SETUP, or with nothing beside it, gives the default name.
TEST(SetupFileNameTest, TakesTheTailWithoutTheWord) {
  const struct {
    const char* tail;
    const char* name;
  } cases[] = {
      {"SETUP", "PIP-RUSH.CFG"},  {"", "PIP-RUSH.CFG"},       {"SETUP NODE2.CFG", "NODE2.CFG"},
      {"FOSSIL SETUP", "FOSSIL"}, {"SETUPSETUP", "SETUP"},    {"  SETUP   ", "PIP-RUSH.CFG"},
      {"A SETUP B", "A       B"}, {"FOSSIL", "PIP-RUSH.CFG"}, {"LOCAL SPLIT", "PIP-RUSH.CFG"}};
  for (const auto& c : cases) EXPECT_EQ(SetupFileName(c.tail), c.name) << c.tail;
}

// Lets the tests use the form's field numbers, which start at 1, on an array that starts at 0. It
// returns a reference so that a field can also be set through it; field must not be 0.
std::string& F(SetupFields& fields, int field) { return fields[static_cast<size_t>(field - 1)]; }

TEST(SetupFormTest, EmptyFieldsSaveABackslashAndNoLog) {
  const std::vector<std::string> lines = LinesFromFields(SetupFields{});
  ASSERT_EQ(lines.size(), 14u);
  for (size_t i = 0; i < lines.size(); ++i) {
    const char* expected = i == 5 ? "\\" : i == 6 ? "NOLOG" : "";
    EXPECT_EQ(lines[i], expected) << "line " << i + 1;
  }
}

TEST(SetupFormTest, LinesComeBackAsTheyWereSavedAndMissingLinesStayEmpty) {
  const std::vector<std::string> lines = {"&H3F8/4",    "Y",          "The Dice Den",
                                          "Ann Sysop",  "DOOR.SYS",   "C:\\BBS\\NODE%WCNODEID%\\",
                                          "LOG",        "C:\\B.ASC",  "C:\\B.ANS",
                                          "Synchronet", "Roll well!", "40",
                                          "2",          "20"};
  const SetupFields fields = FieldsFromLines(lines);
  EXPECT_EQ(fields[0], "The Dice Den");
  EXPECT_EQ(fields[3], "&H3F8/4");
  EXPECT_EQ(fields[4], "Y");
  EXPECT_EQ(LinesFromFields(fields), lines);

  // Three lines fill only the fields they belong to. Field 14 comes from a later line and stays
  // empty instead of failing.
  const SetupFields shortFile = FieldsFromLines({"2", "N", "Short BBS"});
  EXPECT_EQ(shortFile[0], "Short BBS");
  EXPECT_EQ(shortFile[13], "");
  EXPECT_EQ(shortFile[4], "N");
  // The drop file directory gains its backslash, the rest is trimmed.
  SetupFields padded;
  F(padded, 8) = " C:\\BBS ";
  F(padded, 1) = "  Den  ";
  EXPECT_EQ(LinesFromFields(padded)[5], "C:\\BBS\\");
  EXPECT_EQ(LinesFromFields(padded)[2], "Den");
}

// A number within the list is replaced by the name it stands for, and anything else stays as
// typed. For the board type 18 is still taken while 0 and 19 are not. A known type also sets the
// drop file name, and Wildcat sets the directory too.
TEST(SetupFormTest, NumbersPickTheBbsTypeAndTheDropFile) {
  const struct {
    int field;
    const char* typed;
    const char* type;      // field 6 afterwards
    const char* dropFile;  // field 7 afterwards
    const char* dropPath;  // field 8 afterwards
  } cases[] = {
      {6, "5", "Spitfire", "SFDOORS.DAT", "C:\\OLD\\"},
      {6, " 1 ", "Wildcat", "DOOR.SYS", "C:\\WC30\\WCWORK\\NODE1\\"},
      {6, "7", "Remote Access", "DORINFO1.DEF", "C:\\OLD\\"},
      {6, "18", "Renegade", "DOOR.SYS", "C:\\OLD\\"},
      {6, "19", "19", "OLD.DAT", "C:\\OLD\\"},
      {6, "0", "0", "OLD.DAT", "C:\\OLD\\"},
      {6, "Mystic", "Mystic", "OLD.DAT", "C:\\OLD\\"},
      {7, "4", "Typed", "DORINFO1.DEF", "C:\\OLD\\"},
      {7, "1", "Typed", "DOOR.SYS", "C:\\OLD\\"},
      {7, "6", "Typed", "6", "C:\\OLD\\"},
      {7, "door.sys", "Typed", "door.sys", "C:\\OLD\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SetupFields fields;
    F(fields, 6) = "Typed";
    F(fields, 7) = "OLD.DAT";
    F(fields, 8) = "C:\\OLD\\";
    // Set last, so that the typed value replaces the default of the field under test while the
    // other two keep theirs and show any side effect.
    F(fields, c.field) = c.typed;
    EXPECT_EQ(AdjustField(fields, c.field), std::nullopt);
    EXPECT_EQ(F(fields, 6), c.type);
    EXPECT_EQ(F(fields, 7), c.dropFile);
    EXPECT_EQ(F(fields, 8), c.dropPath);
  }
}

TEST(SetupFormTest, TheAsciiBulletinNamesAnEmptyAnsiBulletin) {
  SetupFields fields;
  F(fields, 9) = "c:\\bbs\\bull99.asc";
  // The ANSI name is filled with the text up to and including the last dot, "c:\bbs\bull99.",
  // which is 14 characters long. The returned 14 is that length, so the typist only has to add the
  // ending.
  EXPECT_EQ(AdjustField(fields, 9), 14u);
  EXPECT_EQ(F(fields, 9), "c:\\bbs\\bull99.asc");
  EXPECT_EQ(F(fields, 10), "c:\\bbs\\bull99.");
  // A named ANSI bulletin is left alone, and a name without a dot names nothing.
  F(fields, 10) = "OTHER.ANS";
  EXPECT_EQ(AdjustField(fields, 9), std::nullopt);
  EXPECT_EQ(F(fields, 10), "OTHER.ANS");
  F(fields, 10) = "";
  F(fields, 9) = "NODOT";
  EXPECT_EQ(AdjustField(fields, 9), std::nullopt);
  EXPECT_EQ(F(fields, 10), "");
}

// Ports, names and paths must keep their case, because on a Linux host /dev/ttyUSB0 and
// /dev/ttyusb0 are different files. Only fields 3 and 5 hold a yes or no.
TEST(SetupFormTest, OnlyTheYesNoFieldsAreUpperCased) {
  const struct {
    int field;
    const char* typed;
    const char* kept;
  } cases[] = {
      {1, "the dice den", "the dice den"},
      {3, "y", "Y"},
      {4, "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {4, "stdio", "stdio"},
      {5, "y", "Y"},
      {6, "Mystic", "Mystic"},
      {7, "door32.sys", "door32.sys"},
      {8, "/bbs/node%NODE%/", "/bbs/node%NODE%/"},
      {9, "/bbs/pipr.asc", "/bbs/pipr.asc"},
      {10, "/bbs/pipr.ans", "/bbs/pipr.ans"},
      {14, "roll well", "roll well"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    SetupFields fields;
    F(fields, 10) = "named.ans";  // field 9 leaves a named ANSI bulletin alone
    F(fields, c.field) = c.typed;
    AdjustField(fields, c.field);
    EXPECT_EQ(F(fields, c.field), c.kept);
  }
}

TEST(SetupFormTest, TheCommPortHelpNamesTheLinuxForms) {
  std::string help;
  // The help comes as separate lines, which are joined so that a word can be looked for without
  // knowing which line holds it.
  for (const HelpLine& line : SetupHelp(4)) help += line.text + std::string("\n");
  EXPECT_NE(help.find("STDIO"), std::string::npos) << help;
  EXPECT_NE(help.find("FD 5"), std::string::npos) << help;
}

// Runs the whole tool with keys that arrive at set times, so that waits can be measured on the
// fake clock.
class SetupToolTest : public ShellTest {
 protected:
  // Keys half a second apart from now on, after what is already queued.
  void Keys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) world.console.Type(key, next_ += 0.5);
  }
  void Run(const std::string& name = "PIP-RUSH.CFG") {
    next_ = std::max(next_, world.clock.Elapsed());
    RunSetupTool(door, name);
  }
  std::vector<std::string> Saved(const std::string& name = "PIP-RUSH.CFG") const {
    return SplitLines(File(name));
  }
  // The time in seconds of the last queued key. Three keys queued from 0 arrive at 0.5, 1.0 and
  // 1.5.
  double next_ = 0;
};

const std::string kEsc = "\x1b";
const std::string kUp = ExtendedKey(scan::kUp);
const std::string kDown = ExtendedKey(scan::kDown);

TEST_F(SetupToolTest, ANewFileIsNoticedAndSavedAtOnce) {
  // The x only ends the notice about the new file and does not land in a field, Esc leaves the
  // form for the save question, and Y answers it.
  Keys({"x", kEsc, "Y"});
  Run();
  EXPECT_TRUE(Shown(kMsgSetupForm));
  const std::string text = File("PIP-RUSH.CFG");
  EXPECT_EQ(text, "\r\n\r\n\r\n\r\n\r\n\\\r\nNOLOG\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  EXPECT_TRUE(ScreenHas("NOTE! NOTE!"));
  // The new text is written under this name first and then takes the place of the real file, so
  // nothing may be left of it after a good save.
  EXPECT_FALSE(Exists("PIP-RUSH.CFG.NEW"));
  // The notice's wait ended on the first key; the written notice waits its 3 seconds.
  EXPECT_NEAR(world.clock.Elapsed(), 1.5 + 3, 0.01);
}

TEST_F(SetupToolTest, TheFormShowsTheLoadedFieldsAtTheirPlaces) {
  Config(StandardConfig());
  // No key comes: the fake gives up waiting, and the form is looked at as it stands.
  EXPECT_ANY_THROW(Run());
  const ScreenModel& screen = world.console.screen_;
  const struct {
    int row, col, width;
    const char* value;
  } shown[] = {{2, 21, 40, "The Dice Den"},
               {3, 21, 40, "Ann Sysop"},
               {4, 21, 1, "N"},
               {4, 38, 16, "1"},
               {4, 70, 1, "Y"},
               {5, 30, 15, "Synchronet"},
               {5, 62, 12, "DOOR.SYS"},
               {6, 32, 40, ""},
               {7, 32, 40, "BULL.ASC"},
               {8, 32, 40, "BULL.ANS"},
               {9, 32, 2, "3"},
               {9, 70, 2, "2"},
               {10, 34, 2, "20"},
               {11, 22, 50, "Roll well!"}};
  // Each value is padded to the width of its field, so the check also covers the empty part behind
  // the text. Rows and columns count from 1, hence the minus one for the string. The drop
  // directory is still empty here, as its backslash is added only on saving.
  for (const auto& f : shown) {
    SCOPED_TRACE(f.value);
    std::string padded = f.value;
    padded.resize(static_cast<size_t>(f.width), ' ');
    EXPECT_EQ(Row(f.row).substr(static_cast<size_t>(f.col - 1), padded.size()), padded);
    // Field 1 is being edited in black on light grey, the rest are black on magenta.
    const uint8_t attr = f.row == 2 ? 0x70 : 0x50;
    EXPECT_EQ(screen.At(f.row, f.col).attr, attr);
    EXPECT_EQ(screen.At(f.row, f.col + f.width - 1).attr, attr);
  }
  // The bytes 0x18 and 0x19 are the up and down arrows of the PC character set.
  EXPECT_EQ(Row(13).substr(17, 45), "[\x18] Up   [\x19] Down   [DEL] Delete   [ESC] Quit");
  EXPECT_EQ(screen.At(13, 18).attr, 0x5F);
  EXPECT_EQ(Row(16).substr(18, 45), "Enter the name of your Bulletin Board System.");
  EXPECT_EQ(screen.At(16, 19).attr, 0x07);
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorCol(), 21);
}

TEST_F(SetupToolTest, EditsMoveThroughTheRingAndAreWrittenOnlyOnYes) {
  Config(StandardConfig());
  // Field 1 gets a new name, Up goes from field 1 to field 14, the comment is replaced.
  std::vector<std::string> keys = {"X", "\r", kUp, kUp, ExtendedKey(scan::kEnd)};
  // Ten backspaces from the end remove "Roll well!", which has exactly ten characters. Without the
  // End key before them the cursor would stand at the start of the field.
  for (int i = 0; i < 10; ++i) keys.push_back("\b");
  for (char c : std::string("Shut it")) keys.push_back(std::string(1, c));
  // The first Esc brings up the save question, the second goes back to the form, and the third
  // asks again so that Y can save.
  keys.insert(keys.end(), {kEsc, kEsc, kEsc, "Y"});
  Keys(keys);
  Run();
  std::vector<std::string> expected = StandardConfig();
  expected[2] = "XThe Dice Den";
  expected[5] = "\\";  // the directory gains its backslash
  expected[10] = "Shut it";
  EXPECT_EQ(Saved(), expected);
}

TEST_F(SetupToolTest, WhatTheFormWritesTheDoorReadsBack) {
  const char* typed[kSetupFieldCount] = {
      "The Dice Den",   "Ann Sysop",       "y",   "&h3f8/4", "y", "Mystic", "door.sys",
      "c:\\bbs\\node1", "c:\\b\\bull.asc", "ANS", "40",      "2", "20",     "Roll well!"};
  std::vector<std::string> keys = {"x"};  // ends the new file's notice
  // Enter after each value moves on to the next field, so the list must follow the form's order.
  // For field 10 only "ANS" is typed, because leaving field 9 has already filled in "c:\b\bull."
  // there.
  for (const char* value : typed) {
    for (const char* c = value; *c; ++c) keys.push_back(std::string(1, *c));
    keys.push_back("\r");
  }
  // The Enter after field 14 has led round to field 1 again; Esc works from any field.
  keys.insert(keys.end(), {kEsc, "Y"});
  Keys(keys);
  Run();
  // The settings are read in two steps, first those of the door and then those of the game, and
  // both must understand what the form wrote.
  ReadConfig(door);
  ReadGameSettings(door);
  const DoorConfig& config = door.config;
  EXPECT_EQ(config.bbsName, "The Dice Den");
  EXPECT_EQ(config.sysopName, "Ann Sysop");
  EXPECT_TRUE(config.multiNode);
  EXPECT_EQ(config.portSetting, "&h3f8/4");
  EXPECT_TRUE(config.keepLog);
  EXPECT_EQ(config.bbsType, "Mystic");
  // Names and paths as typed: a Linux host's files are named in the case it uses.
  EXPECT_EQ(config.dropFileName, "door.sys");
  // The reader joins directory and file name directly, which works because saving added the
  // closing backslash.
  EXPECT_EQ(config.dropFilePath, "c:\\bbs\\node1\\door.sys");
  EXPECT_EQ(config.asciiBulletin, "c:\\b\\bull.asc");
  EXPECT_EQ(config.ansiBulletin, "c:\\b\\bull.ANS");
  EXPECT_EQ(config.comment, "Roll well!");
  EXPECT_EQ(config.handsPerDay, 40);
  EXPECT_EQ(config.extraDaysPerDay, 2);
  EXPECT_EQ(config.playAheadStartDay, 20);
}

TEST_F(SetupToolTest, NoLeavesTheFileAsItWas) {
  Config(StandardConfig());
  const std::string before = File("PIP-RUSH.CFG");
  // The second Esc takes back the first question, and the editing goes on with Down and Q. Both
  // changes must be lost when the last question is answered with N.
  Keys({"Z", kEsc, kEsc, kDown, "Q", kEsc, "N"});
  Run();
  EXPECT_EQ(File("PIP-RUSH.CFG"), before);
  EXPECT_FALSE(world.console.KeysLeft());
  // The board's name stood in row 2, so an empty row shows that the form was wiped on leaving.
  EXPECT_EQ(Row(2).find_first_not_of(' '), std::string::npos);
}

TEST_F(SetupToolTest, AFailedWriteLeavesTheOldFileWhole) {
  Config(StandardConfig());
  const std::string before = File("PIP-RUSH.CFG");
  // A directory in the way of the .NEW file makes the write fail before the real file is touched,
  // which is why the old text must survive.
  std::filesystem::create_directory(world.dir.Path() / "PIP-RUSH.CFG.NEW");
  try {
    ReplaceTextFile(door, "PIP-RUSH.CFG", {"1", "2"});
    ADD_FAILURE() << "the write into a directory succeeded";
  } catch (const DoorError&) {
  }
  EXPECT_EQ(File("PIP-RUSH.CFG"), before);
  // With the obstacle gone the same call succeeds, so the failure before left nothing behind that
  // blocks a later save.
  std::filesystem::remove(world.dir.Path() / "PIP-RUSH.CFG.NEW");
  ReplaceTextFile(door, "PIP-RUSH.CFG", {"1", "2"});
  EXPECT_EQ(File("PIP-RUSH.CFG"), "1\r\n2\r\n");
  EXPECT_FALSE(Exists("PIP-RUSH.CFG.NEW"));
}

// The sysop's terminal hangs up: its descriptor stays readable but gives no keys.
class HungUpConsole : public FakeConsole {
 public:
  std::string ReadKey() override {
    // The first empty read marks the terminal as gone. From then on InputFd gives -1, so a caller
    // that asks for it again stops watching the dead descriptor.
    gone_ = true;
    return "";
  }
  int InputFd() const override { return gone_ ? -1 : kFakeConsoleFd; }
  bool gone_ = false;
};

// Returns at once when asked to watch the hung-up descriptor, as poll() does.
class HungUpWaiter : public Waiter {
 public:
  explicit HungUpWaiter(FakeClock& clock) : clock_(clock) {}
  void WaitForInputOrRoom(double seconds, int fdA, int fdB, int) override {
    ++waits_;
    // Watching the dead descriptor moves the clock by only a millisecond, while any other wait
    // runs its full time. A loop that kept watching it would need 3000 calls to get through three
    // seconds.
    clock_.Advance(fdA == kFakeConsoleFd || fdB == kFakeConsoleFd ? 0.001 : seconds);
  }
  int waits_ = 0;

 private:
  FakeClock& clock_;
};

TEST(SetupToolHangUpTest, AHungUpTerminalEndsTheToolWithoutSpinning) {
  FakeWorld world;
  world.dir.Write("PIP-RUSH.SLB", ShellMarkLibrary());
  HungUpConsole console;
  HungUpWaiter waiter(world.clock);
  // The console and the waiter are replaced by the hung-up ones; the rest comes from the fake
  // world, which must outlive the door.
  Platform platform{world.clock,  *world.files, console,     waiter,
                    world.random, world.env,    world.links, world.watch};
  Door door(platform);
  EXPECT_THROW(RunSetupTool(door, "NODE2.CFG"), RunEnded);
  // The small limit is what tells an orderly end from a busy loop, since both would finish on the
  // fake clock.
  EXPECT_LE(waiter.waits_, 5);
  // A lost terminal is not a yes, so nothing may be saved.
  EXPECT_FALSE(world.dir.Exists("NODE2.CFG"));
}

}  // namespace
}  // namespace pr::test
