#include "shell/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "shell/error_trap.h"
#include "shell/main_flow.h"
#include "run_end_probe.h"
#include "shell_fixture.h"

namespace pr::test {
namespace {

class ConfigTest : public ShellTest {
 protected:
  // The standard configuration with some lines replaced.
  void ConfigWith(const std::map<int, std::string>& lines) const {
    std::vector<std::string> config = StandardConfig();
    for (const auto& [n, text] : lines) config[static_cast<size_t>(n - 1)] = text;
    Config(config);
  }
  // The number of the DoorError that the call raises, or 0 when it raises none. Another kind of
  // exception passes through and fails the test.
  int ErrorNumberOf(void (*operation)(Door&)) {
    try {
      operation(door);
    } catch (const DoorError& error) {
      return error.Number();
    }
    return 0;
  }
};

TEST_F(ConfigTest, ReadsTheDoorLinesTrimmed) {
  Config({"  &H3F8/4 ", " n ", "  The Dice Den ", "Ann Sysop  ", " door.sys", " C:\\BBS\\ ",
          " log ", "C:\\BULL.ASC ", " C:\\BULL.ANS", " Synchronet ", "  Roll well, \"all\"  ",
          "3", "2", "20"});
  ReadConfig(door);
  const DoorConfig& config = door.config;
  EXPECT_EQ(config.portSetting, "&H3F8/4");
  EXPECT_FALSE(config.multiNode);
  EXPECT_EQ(config.bbsName, "The Dice Den");
  EXPECT_EQ(config.sysopName, "Ann Sysop");
  EXPECT_EQ(config.dropFileName, "door.sys");
  EXPECT_EQ(config.dropFilePath, "C:\\BBS\\door.sys");
  EXPECT_TRUE(config.keepLog);
  EXPECT_EQ(config.asciiBulletin, "C:\\BULL.ASC");
  EXPECT_EQ(config.ansiBulletin, "C:\\BULL.ANS");
  EXPECT_EQ(config.bbsType, "Synchronet");
  EXPECT_EQ(config.comment, "Roll well, \"all\"");
  EXPECT_EQ(door.run.failStage, FailStage::kConfig);
}

TEST_F(ConfigTest, ClampsTheGameSettings) {
  // Hands are held within 1 to 99. The two day settings are not moved to the nearest limit: for
  // the extra days, values above 31 become 1 and values below 1 become 0, while a start day
  // outside 1 to 31 becomes 31. So 32 gives 32 hands, 1 extra day and start day 31.
  const struct {
    int value, hands, extra, ahead;
  } cases[] = {{0, 1, 0, 31},   {1, 1, 1, 1},    {40, 40, 1, 31}, {150, 99, 1, 31},
               {-7, 1, 0, 31},  {31, 31, 31, 31}, {32, 32, 1, 31}, {99, 99, 1, 31},
               {100, 99, 1, 31}, {15, 15, 15, 15}};
  for (const auto& c : cases) {
    EXPECT_EQ(ClampHandsPerDay(c.value), c.hands) << c.value;
    EXPECT_EQ(ClampExtraDaysPerDay(c.value), c.extra) << c.value;
    EXPECT_EQ(ClampPlayAheadStartDay(c.value), c.ahead) << c.value;
  }
}

TEST_F(ConfigTest, ReadsTheGameSettingsAsNumbers) {
  // Reading stops at the first character that is no digit: "4O", with a letter O, is 4 and " 31x"
  // is 31. "&H0A" is hexadecimal 10. Halves go to the even number, so 2.5 gives 2 and 3.5 gives 4.
  // An empty line counts as 0, which the limits then turn into 31 for the start day.
  const struct {
    const char *hands, *extra, *ahead;
    int expectHands, expectExtra, expectAhead;
  } cases[] = {{"40", "2", "20", 40, 2, 20},  {"4O", " 2.5", "", 4, 2, 31},
               {"0", "0", "0", 1, 0, 31},    {"150", "45", "32", 99, 1, 31},
               {" &H0A", "3.5", " 31x", 10, 4, 31}};
  for (const auto& c : cases) {
    ConfigWith({{3, " The Dice Den "}, {12, c.hands}, {13, c.extra}, {14, c.ahead}});
    ReadGameSettings(door);
    EXPECT_EQ(door.config.handsPerDay, c.expectHands) << c.hands;
    EXPECT_EQ(door.config.extraDaysPerDay, c.expectExtra) << c.extra;
    EXPECT_EQ(door.config.playAheadStartDay, c.expectAhead) << c.ahead;
  }
}

TEST_F(ConfigTest, AFileWithEveryFieldLeftEmptyStillReads) {
  // The file has all its lines, so nothing fails. The empty numbers read as 0 and then meet the
  // limits, and NOLOG does not switch the log on although LOG stands in it.
  Config({"", "", "", "", "", "\\", "NOLOG", "", "", "", "", "", "", ""});
  ReadConfig(door);
  ReadGameSettings(door);
  EXPECT_EQ(door.config.portSetting, "");
  EXPECT_FALSE(door.config.multiNode);
  EXPECT_FALSE(door.config.keepLog);
  EXPECT_EQ(door.config.dropFilePath, "\\");
  EXPECT_EQ(door.config.handsPerDay, 1);
  EXPECT_EQ(door.config.extraDaysPerDay, 0);
  EXPECT_EQ(door.config.playAheadStartDay, 31);
}

TEST_F(ConfigTest, MultiNodeIsALoneY) {
  // The trimmed line must be the letter and nothing more; YES leaves the door in single-node
  // operation.
  const struct {
    const char* line;
    bool multiNode;
  } cases[] = {{"Y", true}, {"y ", true}, {" Y", true}, {"YES", false}, {"N", false}, {"", false}};
  for (const auto& c : cases) {
    ConfigWith({{2, c.line}});
    ReadConfig(door);
    EXPECT_EQ(door.config.multiNode, c.multiNode) << '"' << c.line << '"';
  }
}

TEST_F(ConfigTest, CutsTheCommentTo50Characters) {
  // Sixty characters go in, and the ten b's at the end show which part is dropped.
  ConfigWith({{11, std::string(50, 'a') + std::string(10, 'b')}});
  ReadConfig(door);
  EXPECT_EQ(door.config.comment, std::string(50, 'a'));
}

// The names and texts the door shows to callers and writes to the log keep no control byte;
// a CP437 letter stays.
TEST_F(ConfigTest, TheShownLinesHaveTheirControlBytesBlanked) {
  ConfigWith({{3, "\tThe Dice\x1b[2JDen\x07"},
              {4, "Ann\x1b]0;x\x07Sysop"},
              {10, "Synchro\x7fnet\x84"},
              {11, "Roll\x0cwell!\x1b"}});
  // The bytes are blanked before the line is trimmed: the tab in front and the bell at the end of
  // the name vanish, while the escape in the middle leaves a blank. Byte 7F is treated as a
  // control byte too, and 84 is not.
  ReadConfig(door);
  EXPECT_EQ(door.config.bbsName, "The Dice [2JDen");
  EXPECT_EQ(door.config.sysopName, "Ann ]0;x Sysop");
  EXPECT_EQ(door.config.bbsType, "Synchro net\x84");
  EXPECT_EQ(door.config.comment, "Roll well!");
}

TEST_F(ConfigTest, TakesLongLinesWhole) {
  // Far longer than a real name, to show that no line is cut at a fixed size. The comment alone
  // has a limit, and the lines after the long ones must still be found in their places.
  const std::string longName(10000, 'x');
  ConfigWith({{3, longName}, {11, std::string(10000, 'c')}});
  ReadConfig(door);
  ReadGameSettings(door);
  EXPECT_EQ(door.config.bbsName, longName);
  EXPECT_EQ(door.config.comment, std::string(50, 'c'));
}

// The expected node is the value that filled the reference in the directory line; a reference in
// the port line does not set it.
struct ReferenceCase {
  bool multiNode;
  const char* port;
  const char* dir;
  const char* expectPort;
  const char* expectPath;
  const char* expectNode;
};

TEST_F(ConfigTest, ResolvesEnvironmentReferencesInMultiNodeOnly) {
  world.env.vars_ = {{"WCNODEID", "3"}, {"WCPORTID", "2"}, {"PADDED", "  7 "}, {"BLANK", "  "}};
  const ReferenceCase cases[] = {
      {true, "%WCPORTID%", "C:\\BBS\\NODE%WCNODEID%\\", "2", "C:\\BBS\\NODE3\\door.sys", "3"},
      {false, "%WCPORTID%", "C:\\BBS\\NODE%WCNODEID%\\", "%WCPORTID%",
       "C:\\BBS\\NODE%WCNODEID%\\door.sys", ""},
      // The whole port setting is replaced, around the reference too.
      {true, "COM%WCPORTID%:", "C:\\", "2", "C:\\door.sys", ""},
      // Only the first reference of a line.
      {true, "1", "C:\\%WCNODEID%\\%WCNODEID%\\", "1", "C:\\3\\%WCNODEID%\\door.sys", "3"},
      // Values are trimmed; a variable that is not set or is blank leaves the text alone.
      {true, "%PADDED%", "C:\\N%PADDED%\\", "7", "C:\\N7\\door.sys", "7"},
      {true, "%UNSET%", "C:\\N%UNSET%\\", "%UNSET%", "C:\\N%UNSET%\\door.sys", ""},
      {true, "%BLANK%", "C:\\N%BLANK%\\", "%BLANK%", "C:\\N%BLANK%\\door.sys", ""},
  };
  for (const auto& c : cases) {
    ConfigWith({{1, c.port}, {2, c.multiNode ? "Y" : "N"}, {5, "door.sys"}, {6, c.dir}});
    // One door serves all the cases. The node is emptied first, so that a case without a usable
    // reference does not show the node of the case before.
    door.caller.nodeText.clear();
    ReadConfig(door);
    EXPECT_EQ(door.config.portSetting, c.expectPort) << c.port;
    EXPECT_EQ(door.config.dropFilePath, c.expectPath) << c.dir;
    EXPECT_EQ(door.caller.nodeText, c.expectNode) << c.dir;
  }
}

TEST_F(ConfigTest, TheCommandLineNamesTheNodeAndTheDropFile) {
  world.env.vars_ = {{"WCNODEID", "3"}};
  const struct {
    const char* node;  // NODE's value, or nullptr
    const char* drop;  // DROP's value, or nullptr
    bool multiNode;
    const char* dir;   // line 6; line 5 is door.sys
    const char* expectPath;
    const char* expectName;
    const char* expectNode;
  } cases[] = {
      // The node stands for the variable, whether it is set or not.
      {"4", nullptr, true, "/bbs/n%UNSET%/", "/bbs/n4/door.sys", "door.sys", "4"},
      {"4", nullptr, true, "/bbs/n%WCNODEID%/", "/bbs/n4/door.sys", "door.sys", "4"},
      // In single-node operation the signs stay characters.
      {"4", nullptr, false, "/bbs/n%UNSET%/", "/bbs/n%UNSET%/door.sys", "door.sys", ""},
      // The drop file replaces lines 5 and 6, as typed; its name chooses the format.
      {nullptr, "/bbs/Node1/DOOR32.SYS", true, "/bbs/n%WCNODEID%/", "/bbs/Node1/DOOR32.SYS",
       "DOOR32.SYS", "3"},
      {"2", "C:\\BBS\\Node2\\chain.txt", false, "/bbs/", "C:\\BBS\\Node2\\chain.txt",
       "chain.txt", ""},
      {nullptr, "DOOR.SYS", false, "/bbs/", "DOOR.SYS", "DOOR.SYS", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.node ? c.node : "-") + " " + (c.drop ? c.drop : "-"));
    ConfigWith({{2, c.multiNode ? "Y" : "N"}, {5, "door.sys"}, {6, c.dir}});
    door.caller.nodeText.clear();
    // The words are set as TakeCommandTail would leave them, with an empty optional for a word
    // that was not typed.
    door.run.nodeWord = c.node ? std::optional<std::string>(c.node) : std::nullopt;
    door.run.dropFileWord = c.drop ? std::optional<std::string>(c.drop) : std::nullopt;
    ReadConfig(door);
    EXPECT_EQ(door.config.dropFilePath, c.expectPath);
    EXPECT_EQ(door.config.dropFileName, c.expectName);
    EXPECT_EQ(door.caller.nodeText, c.expectNode);
  }
}

TEST_F(ConfigTest, AnUnclosedReferenceStopsWithTheConfigurationMessage) {
  for (int line : {1, 6}) {
    ConfigWith({{2, "Y"}, {line, "%WCNODEID"}});
    EXPECT_THROW(ReadConfig(door), RunEnded) << line;
    EXPECT_TRUE(Shown(13)) << line;
    EXPECT_EQ(MarksShown(), 1);
  }
  EXPECT_FALSE(Exists("PIP-RUSH.ERR"));
  // In single-node operation the sign is only a character.
  ConfigWith({{2, "N"}, {1, "%WCNODEID"}});
  ReadConfig(door);
  EXPECT_EQ(door.config.portSetting, "%WCNODEID");
}

TEST_F(ConfigTest, AShortFileFailsAtTheConfigurationStage) {
  Config({"1", "N", "The Dice Den"});
  // Three lines are there, and reading the fourth runs past the end of the file. The stage is
  // already kConfig by then, which is what lets the error be answered with the configuration
  // message below.
  EXPECT_EQ(ErrorNumberOf(ReadConfig), kErrPastEnd);
  EXPECT_EQ(door.run.failStage, FailStage::kConfig);

  // Through the whole program: the configuration message, no error file, a stopped start.
  EXPECT_EQ(RunProgram(door, "LOCAL"), 1);
  EXPECT_TRUE(Shown(13));
  EXPECT_EQ(MarksShown(), 1);
  EXPECT_FALSE(Exists("PIP-RUSH.ERR"));
}

TEST_F(ConfigTest, ElevenLinesStartTheDoorButNotTheGame) {
  std::vector<std::string> lines = StandardConfig();
  // Eleven lines are all that ReadConfig needs, so the missing game settings go unnoticed at that
  // point.
  lines.resize(11);
  Config(lines);
  ReadConfig(door);
  EXPECT_EQ(door.config.comment, "Roll well!");
  lines.resize(13, "1");
  Config(lines);
  EXPECT_EQ(ErrorNumberOf(ReadGameSettings), kErrPastEnd);
}

TEST_F(ConfigTest, AMissingFileRunsTheSetupToolAndEndsForTheSysopsLocalPlay) {
  // LOCAL means that the sysop sits at the console himself, and so the missing file opens the
  // setup form.
  door.run.commandTail = "LOCAL";
  // A key ends the not-found notice; Esc and N leave the form without saving.
  world.console.Type("x", 0.5);
  world.console.Type("\x1b", 1);
  world.console.Type("N", 1.5);
  // The run ends even though nothing was saved: the door does not go on to play after the tool.
  // The stage is then the setup tool's own and not that of reading the configuration.
  EXPECT_THROW(ReadConfig(door), RunEnded);
  EXPECT_EQ(door.run.failStage, FailStage::kCommandLine);
  EXPECT_TRUE(Shown(kMsgSetupForm));
  // All three keys were used, which shows that the notice, the form and the question about saving
  // came in that order.
  EXPECT_FALSE(world.console.KeysLeft());
  EXPECT_FALSE(Exists("PIP-RUSH.CFG"));
}

// Whoever holds the terminal of a door started by a host may be a caller: the form is not
// his to fill in, nor the files it names to choose.
TEST_F(ConfigTest, AMissingFileStopsEveryOtherStartWritingOnlyItsErrorLine) {
  for (const char* tail : {"", "FOSSIL", "EDIT", "IBBS", "?", "ALIAS"}) {
    SCOPED_TRACE(tail);
    FakeWorld fresh;
    fresh.dir.Write("PIP-RUSH.SLB", ShellMarkLibrary());
    Door& d = *fresh.door;
    // ReadConfig is called directly, so tails such as EDIT and ? are tested here without the
    // choice of run mode that DoorInit makes before it.
    d.run.commandTail = tail;
    // The time is fixed because it appears in the line of the error file.
    fresh.clock.SetSecond(14 * 3600 + 5 * 60 + 9);
    // The run stops without an exit reason, since no caller has played, and is marked as stopped.
    EXPECT_EQ(EndReasonOf([&] { ReadConfig(d); }), kExitNone);
    EXPECT_EQ(d.run.end, ProgramEnd::kStopped);
    // The text appears twice: on the console after a short opening and with a full stop, and in
    // the error file after the number, the date and the time.
    EXPECT_EQ(fresh.console.warnings_,
              std::vector<std::string>{
                  "Pip-Rush cannot start: PIP-RUSH.CFG was not found: run pip-rush SETUP in the "
                  "door directory to write it, or pip-rush LOCAL at the console."});
    EXPECT_EQ(fresh.dir.Read("PIP-RUSH.ERR"),
              "Pip-Rush ERROR 53 on 04-01-1996 at 14:05:09 - PIP-RUSH.CFG was not found: run "
              "pip-rush SETUP in the door directory to write it, or pip-rush LOCAL at the "
              "console\r\n");
    EXPECT_EQ(fresh.console.screen_.At(25, kMsgSetupForm).ch, ' ') << "no form";
    EXPECT_FALSE(fresh.dir.Exists("PIP-RUSH.CFG"));
  }
}

TEST_F(ConfigTest, TheSetupForAMissingFileNamesTheDoorsOwnFile) {
  const struct {
    const char* tail;
    const char* name;
  } cases[] = {{"FOSSIL LOCAL", "PIP-RUSH.CFG"},
               {"SETUP NODE2.CFG", "NODE2.CFG"},
               {"LOCAL", "PIP-RUSH.CFG"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    world.dir.Write("PIP-RUSH.CFG", "");
    // An earlier case has saved this file. With it in place ReadConfig would read it and never
    // come to the setup tool.
    std::filesystem::remove(world.dir.Path() / "PIP-RUSH.CFG");
    door.run.commandTail = c.tail;
    double at = world.clock.Elapsed();
    // The first Esc ends the notice about the missing file, the second leaves the form and Y saves
    // it.
    for (const char* key : {"\x1b", "\x1b", "Y"}) world.console.Type(key, at += 0.5);
    EXPECT_THROW(ReadConfig(door), RunEnded);
    EXPECT_TRUE(Exists(c.name));
  }
}

}  // namespace
}  // namespace pr::test
