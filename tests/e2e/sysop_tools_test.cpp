// The sysop's setup tool and data editor on his own terminal, driven by the keys an xterm
// sends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"
#include "records.h"
#include "standings/player_file.h"

namespace pr::e2e {
namespace {

using test::Padded;

// Sent before a new value so that no old text stays behind it. In xterm's sequences the digit
// after the semicolon is the modifier: 5 for Ctrl, 3 for Alt.
constexpr std::string_view kCtrlEnd = "\x1b[1;5F";
constexpr std::string_view kAltRight = "\x1b[1;3C";
constexpr double kSaveSeconds = 8;  // the written notice stays 3 seconds

// The help line of field 1 is the sign that the form is up and takes keys. The result is returned,
// not asserted, so that a failure is reported at the caller's line.
testing::AssertionResult WaitForField1(DoorProcess& door) {
  return door.WaitFor("Enter the name of your Bulletin Board System.");
}

// One way of starting the door without a configuration: the arguments, and the file that the save
// must then create.
struct NewFileCase {
  const char* name;
  std::vector<std::string> args;
  const char* written;
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages.
void PrintTo(const NewFileCase& c, std::ostream* out) { *out << c.name; }

class SetupNewFileTest : public testing::TestWithParam<NewFileCase> {};

TEST_P(SetupNewFileTest, ANewFileSavedAtOnceHoldsABackslashAndNoLog) {
  DoorDir dir;
  DoorProcess door(DoorIn(dir, GetParam().args));
  ASSERT_TRUE(door.WaitFor("Configuration File Not Found, Editing New File"));
  door.Send(keys::kEscape);  // ends the notice
  ASSERT_TRUE(WaitForField1(door));
  EXPECT_TRUE(door.Screen().Contains("[↑] Up   [↓] Down   [DEL] Delete   [ESC] Quit"));
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("Save configuration file [Y]es / [N]o ?"));
  door.Send("Y");
  ASSERT_TRUE(door.ExitsCleanly(kSaveSeconds));
  // Fourteen lines, as many as the shortcut test below counts. Only index 5, the drop file's
  // directory, and index 6 have text.
  EXPECT_EQ(dir.Read(GetParam().written),
            "\r\n\r\n\r\n\r\n\r\n\\\r\nNOLOG\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  EXPECT_FALSE(dir.Exists(std::string(GetParam().written) + ".NEW"));
  // The transcript is searched, not the screen, because the notice came during the save and the
  // program has ended by now.
  EXPECT_NE(door.Transcript().find("NOTE! NOTE! NOTE!"), std::string::npos);
}

// A name after SETUP replaces the default file name, and LOCAL without a configuration leads to
// the same form. The case names become parts of test names, so they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Starts, SetupNewFileTest,
    testing::Values(NewFileCase{"Setup", {"SETUP"}, "PIP-RUSH.CFG"},
                    NewFileCase{"SetupNamingAFile", {"SETUP", "NODE2.CFG"}, "NODE2.CFG"},
                    NewFileCase{"SetupNamingAFileAfterWatch", {"SETUP", "WATCH.CFG"}, "WATCH.CFG"},
                    NewFileCase{"LocalPlayWithoutItsConfiguration", {"LOCAL"}, "PIP-RUSH.CFG"}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> ConfigWithoutBulletins() {
  std::vector<std::string> lines = StandardConfig();
  lines[7] = "";
  lines[8] = "";
  return lines;
}

TEST(SetupToolTest, ShortcutsFillTheBbsTypeDropFileAndBulletin) {
  DoorDir dir;
  dir.WriteConfig(ConfigWithoutBulletins());
  DoorProcess door(DoorIn(dir, {"SETUP"}));
  ASSERT_TRUE(WaitForField1(door));
  // Five steps down from field 1 reach field 6, the BBS type.
  for (int i = 0; i < 5; ++i) door.Send(keys::kDown);
  ASSERT_TRUE(door.WaitFor("Select Number Of BBS Software Your Using:"));
  door.Send(std::string(keys::kHome) + std::string(kCtrlEnd) + "5\r");
  // Waits for the text instead of reading the screen at once, since the door redraws some time
  // after the key. The cell count is the byte count, so the text must be ASCII. Trailing blanks in
  // an expected value prove that a longer old one was overwritten.
  auto shows = [&](int row, int col, const std::string& text) {
    return door.WaitFor(
        [=](const TerminalScreen& s) {
          return s.Text(row, col, static_cast<int>(text.size())) == text;
        },
        text + " at row " + std::to_string(row));
  };
  EXPECT_TRUE(shows(5, 30, "Spitfire       "));
  EXPECT_TRUE(shows(5, 62, "SFDOORS.DAT "));
  door.Send(std::string(kCtrlEnd) + "4\r");  // field 7
  EXPECT_TRUE(shows(5, 62, "DORINFO1.DEF"));
  door.Send("\r");  // field 8 as it is
  // Enter in field 9 copies the path into field 10 up to and including the dot. The copy starts at
  // column 32 and is 14 characters long, so the cursor belongs at 32 + 14 = 46.
  door.Send("C:\\BBS\\BULL99.ASC\r");
  EXPECT_TRUE(shows(8, 32, "C:\\BBS\\BULL99. "));
  // Field 10's edit starts just after the copied text.
  EXPECT_TRUE(door.WaitFor(
      [](const TerminalScreen& s) { return s.CursorRow() == 8 && s.CursorCol() == 46; },
      "the cursor after the dot"));
  door.Send("ANS");
  for (int i = 0; i < 4; ++i) door.Send(keys::kUp);  // back to field 6
  ASSERT_TRUE(door.WaitFor("Select Number Of BBS Software Your Using:"));
  // A second choice of BBS type must replace the drop file picked by hand in field 7, and this one
  // fills the directory as well.
  door.Send(std::string(kCtrlEnd) + "1\r");
  EXPECT_TRUE(shows(5, 30, "Wildcat        "));
  EXPECT_TRUE(shows(5, 62, "DOOR.SYS    "));
  EXPECT_TRUE(shows(6, 32, "C:\\WC30\\WCWORK\\NODE1\\"));
  door.Send(keys::kEscape);
  door.Send("Y");
  ASSERT_TRUE(door.ExitsCleanly(kSaveSeconds));
  const std::vector<std::string> lines = SplitCrLf(dir.Read("PIP-RUSH.CFG"));
  // The file's order is not the form's order: field 6, the BBS type, is stored at index 9, while
  // the drop file it fills is at index 4.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[9], "Wildcat");
  EXPECT_EQ(lines[4], "DOOR.SYS");
  EXPECT_EQ(lines[5], "C:\\WC30\\WCWORK\\NODE1\\");
  EXPECT_EQ(lines[7], "C:\\BBS\\BULL99.ASC");
  EXPECT_EQ(lines[8], "C:\\BBS\\BULL99.ANS");
  // The keys only passed through this field, so its line must come out of the save unchanged.
  EXPECT_EQ(lines[2], "The Dice Den");
}

TEST(SetupToolTest, EscThenEscReturnsToTheFieldWithNothingWritten) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  const std::string before = dir.Read("PIP-RUSH.CFG");
  DoorProcess door(DoorIn(dir, {"SETUP"}));
  ASSERT_TRUE(WaitForField1(door));
  // Leaves field 1 first, so that coming back to field 2 can be told from the form starting over.
  door.Send(keys::kDown);
  ASSERT_TRUE(door.WaitFor("Enter the name of the System Operator."));
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("Save configuration file"));
  // At this question Esc means back to the form; in the data editor's question below it means
  // save.
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("[DEL] Delete"));
  EXPECT_TRUE(door.WaitFor("Enter the name of the System Operator."));
  EXPECT_TRUE(door.WaitFor(
      [](const TerminalScreen& s) { return s.CursorRow() == 3 && s.CursorCol() == 21; },
      "the cursor in field 2"));
  EXPECT_EQ(dir.Read("PIP-RUSH.CFG"), before);
  door.Send(keys::kEscape);
  door.Send("n");
  // The default time is enough here: nothing is written, so no notice holds up the exit.
  ASSERT_TRUE(door.ExitsCleanly());
  EXPECT_EQ(dir.Read("PIP-RUSH.CFG"), before);
}

// ---- the data editor

PlayerRecord Player(int n) {
  PlayerRecord r;
  r.name = "PLAYER " + std::to_string(n);
  // Names are stored blank-padded to 30 characters, so the fixture has to match that for
  // comparisons of whole records.
  r.name.resize(30, ' ');
  r.monthlyScore = ToCurrency(1000 * n);
  // Days count from 1, so index 0 keeps its default.
  for (int d = 1; d <= 31; ++d) r.handsAllowed[static_cast<size_t>(d)] = 3;
  // Day 1 is played without a score and day 2 with one, so an edit that lands on the wrong day
  // shows up.
  r.playedDay[1] = true;
  r.playedDay[2] = true;
  r.dailyScore[2] = ToCurrency(500);
  r.handsPlayed[2] = 3;
  r.daysPlayed = 2;
  r.lastPlayed = "04-01-1996";
  return r;
}

void WritePlayers(const DoorDir& dir, int count) {
  std::string bytes;
  // The records follow one another with no header, so player n is at index n - 1 when the file is
  // read back.
  for (int n = 1; n <= count; ++n) bytes += EncodePlayerRecord(Player(n));
  dir.Write("PIP-RUSH.DAT", bytes);
}

// Column 26 is where the names start, and 30 cells take in the whole padded name.
std::string ListRow(const TerminalScreen& s, int row) { return s.Text(row, 26, 30); }

TEST(DataEditorTest, TheListScrollsAndASavedEditResetsADay) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  WritePlayers(dir, 12);
  DoorProcess door(DoorIn(dir, {"EDIT"}));
  // The list has ten rows, 8 to 17, so PLAYER 10 is the last one visible before any scrolling.
  ASSERT_TRUE(door.WaitFor("PLAYER 10"));
  EXPECT_FALSE(door.Screen().Contains("PLAYER 11"));
  // Nine steps take the bar from row 8 to row 17 without scrolling. Background 7 marks the chosen
  // row.
  for (int i = 0; i < 9; ++i) door.Send(keys::kDown);
  ASSERT_TRUE(door.WaitFor([](const TerminalScreen& s) { return s.CellBg(17, 30) == 7; },
                           "the tenth entry chosen"));
  EXPECT_EQ(ListRow(door.Screen(), 8), Padded("PLAYER 1"));
  // The tenth step has no row left to move to: the list shifts up by one and the bar stays on row
  // 17.
  door.Send(keys::kDown);
  ASSERT_TRUE(
      door.WaitFor([](const TerminalScreen& s) { return ListRow(s, 17) == Padded("PLAYER 11"); },
                   "the eleventh entry at row 17"));
  EXPECT_EQ(ListRow(door.Screen(), 8), Padded("PLAYER 2"));
  EXPECT_EQ(ListRow(door.Screen(), 16), Padded("PLAYER 10"));
  EXPECT_EQ(door.Screen().CellBg(17, 30), 7);
  EXPECT_EQ(door.Screen().CellBg(16, 30), 0);

  door.Send(keys::kEnter);
  ASSERT_TRUE(door.WaitFor("This is the name of the player."));
  EXPECT_EQ(door.Screen().Text(7, 49, 11), "April 1st  ");
  door.Send(keys::kDown);
  door.Send(std::string(keys::kHome) + std::string(kCtrlEnd) + "0\r");  // monthly score 0
  ASSERT_TRUE(door.WaitFor("Use SPACE BAR to toggle TRUE / FALSE."));
  // Moves to the next day within the same field, so the toggle below changes day 2 and leaves day
  // 1 alone.
  door.Send(kAltRight);
  ASSERT_TRUE(door.WaitFor("April 2nd"));
  EXPECT_EQ(door.Screen().Text(7, 34, 5), "TRUE ");
  door.Send(" ");
  ASSERT_TRUE(door.WaitFor([](const TerminalScreen& s) { return s.Text(7, 34, 5) == "FALSE"; },
                           "field 3 toggled"));
  door.Send("\r");  // field 4, the day's score
  // No Enter follows the 0: Esc has to take in the text still being edited.
  door.Send(std::string(kCtrlEnd) + "0");
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("Save the changes"));
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("PLAYER 10"));
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.ExitsCleanly());

  const std::vector<PlayerRecord> players = dir.Players();
  ASSERT_EQ(players.size(), 12u);
  // Only the three edited values may differ. Hands played on day 2 stays 3 and days played stays
  // 2, because the editor does not derive one from another.
  PlayerRecord expected = Player(11);
  expected.monthlyScore = 0;
  expected.playedDay[2] = false;
  expected.dailyScore[2] = 0;
  // Comparing the encoded records covers every stored field at once. The neighbour at index 9
  // shows that the write did not spill over.
  EXPECT_EQ(EncodePlayerRecord(players[10]), EncodePlayerRecord(expected));
  EXPECT_EQ(EncodePlayerRecord(players[9]), EncodePlayerRecord(Player(10)));
}

TEST(DataEditorTest, AbandoningLeavesTheFileByteForByte) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  WritePlayers(dir, 3);
  const std::string before = dir.Read("PIP-RUSH.DAT");
  DoorProcess door(DoorIn(dir, {"EDIT"}));
  ASSERT_TRUE(door.WaitFor("PLAYER 3"));
  door.Send(keys::kEnter);
  ASSERT_TRUE(door.WaitFor("This is the name of the player."));
  // Leaves one finished edit and one still open, so that there are changes to abandon.
  door.Send("ZZ\r");
  door.Send("99");
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("Abandon them"));
  door.Send("a");
  ASSERT_TRUE(door.WaitFor("PLAYER 3"));
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.ExitsCleanly());
  EXPECT_EQ(dir.Read("PIP-RUSH.DAT"), before);
}

TEST(DataEditorTest, AnEmptyFileHasNoRecordsToEdit) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  dir.Write("PIP-RUSH.DAT", "");
  DoorProcess door(DoorIn(dir, {"EDIT"}));
  // The editor ends by itself here; no key is sent.
  ASSERT_TRUE(door.ExitsCleanly());
  EXPECT_NE(door.Transcript().find("No Records To Edit..."), std::string::npos);
  EXPECT_EQ(dir.Read("PIP-RUSH.DAT"), "");
}

TEST(DataEditorTest, ValuesTooLargeAreRefusedWithTheOtherEditsKept) {
  DoorDir dir;
  dir.WriteConfig(StandardConfig());
  WritePlayers(dir, 1);
  DoorProcess door(DoorIn(dir, {"EDIT"}));
  ASSERT_TRUE(door.WaitFor("PLAYER 1"));
  door.Send(keys::kEnter);
  ASSERT_TRUE(door.WaitFor("This is the name of the player."));
  door.Send(std::string(kCtrlEnd) + "renamed\r");
  // One more than fits. Currency is a 64-bit integer counting ten-thousandths, so its largest
  // whole value is 922,337,203,685,477.
  door.Send(std::string(kCtrlEnd) + "922337203685478\r");  // field 2
  door.Send("\r\r");                                       // fields 3 and 4
  // Over the 32,767 that a signed 16-bit count can hold. Two fields are now wrong, and each
  // attempt to save reports just the first of them.
  door.Send(std::string(kCtrlEnd) + "40000");              // field 5, hands played
  door.Send(keys::kEscape);
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("Monthly Score too large: 922,337,203,685,477 at most: not saved."));
  // Back in field 2: its help is shown and the text is kept for mending.
  ASSERT_TRUE(door.WaitFor("ranging from 0 to 922,337,203,685,477. Do Not use commas."));
  // Deletes the final 8 and types 7, which gives exactly the largest value allowed.
  door.Send(std::string(keys::kEnd) + std::string(keys::kBackspace) + "7");
  door.Send(keys::kEscape);
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("Hands Played of April 1st too large: 32,767 at most: not saved."));
  // Two characters off the end turn 40000 into 400.
  door.Send(std::string(keys::kEnd) + std::string(keys::kBackspace) +
            std::string(keys::kBackspace));
  door.Send(keys::kEscape);
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("RENAMED"));
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.ExitsCleanly());
  const std::vector<PlayerRecord> players = dir.Players();
  ASSERT_EQ(players.size(), 1u);
  // The name was typed in small letters and is stored in capitals. It also survived both refused
  // saves.
  EXPECT_EQ(players[0].name, Padded("RENAMED"));
  EXPECT_EQ(players[0].monthlyScore, ToCurrency(922337203685477));
  EXPECT_EQ(players[0].handsPlayed[1], 400);
}

TEST(DataEditorTest, ASaveWaitsForAnotherNodeAndKeepsItsChange) {
  DoorDir dir;
  std::vector<std::string> config = StandardConfig();
  config[1] = "Y";  // multi-node: the save's exclusive open waits for the other node
  dir.WriteConfig(config);
  WritePlayers(dir, 2);
  DoorProcess door(DoorIn(dir, {"EDIT"}));
  ASSERT_TRUE(door.WaitFor("PLAYER 2"));
  door.Send(keys::kEnter);
  ASSERT_TRUE(door.WaitFor("This is the name of the player."));
  door.Send(keys::kDown);
  door.Send(std::string(kCtrlEnd) + "77");
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("Save the changes"));

  // The other node holds the file and saves this player's record with a win more.
  const int fd = open((dir.Path() / "PIP-RUSH.DAT").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The hold must be in place before the Esc below starts the save, or the door would write at
  // once.
  ASSERT_TRUE(HoldAsAnotherNode(fd));
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.WaitFor("Saving Changes..."));
  // Long enough for a door that did not wait to have written its record.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(dir.Players()[0].monthlyScore, ToCurrency(1000));  // not written yet
  // Their record still has the old score of 1000. The door may therefore neither overwrite it
  // whole nor keep it whole, but has to put its own change on top.
  PlayerRecord theirs = Player(1);
  theirs.wins = 5;
  const std::string bytes = EncodePlayerRecord(theirs);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  // Closing the descriptor gives the file up and lets the waiting save go on.
  close(fd);

  ASSERT_TRUE(door.WaitFor("Saved, with what another node saved meanwhile.", 5));
  door.Send(" ");
  ASSERT_TRUE(door.WaitFor("Choose a player"));
  door.Send(keys::kEscape);
  ASSERT_TRUE(door.ExitsCleanly());
  const PlayerRecord saved = dir.Players()[0];
  // The score comes from the editor and the win count from the other node.
  EXPECT_EQ(saved.monthlyScore, ToCurrency(77));
  EXPECT_EQ(saved.wins, 5);
}

}  // namespace
}  // namespace pr::e2e
