/*
 * Follows a caller from the BBS drop file into the state of the run. A file of numbered lines is
 * written into a fake world, ReadDropFile and TakeCaller carry it into door.caller and door.term,
 * and OpenCommLink then asks the fake links for a line. The expectations read those structures and
 * the list of link requests. Table tests that build a FakeWorld per case start afresh, while
 * fixture tests reuse one door and have to reset what an earlier read changed. A failure leaves
 * door.run.failStage behind, from which ErrorTrap picks its message.
 */
#include "shell/drop_files.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "platform/errors.h"
#include "shell/error_trap.h"
#include "shell_fixture.h"
#include "term/keys/line_opening.h"

namespace pr::test {
namespace {

// The caller taken into the run as the door start does, and the line opened for him.
void ReadCaller(Door& door) {
  // The caller has to be taken first: whether he is local, and whether the drop file hands over a
  // descriptor, decides if OpenCommLink requests a line and which one.
  TakeCaller(door, ReadDropFile(door));
  OpenCommLink(door);
}

// Fixture with a port and a sysop name configured. The port setting gives a remote caller a line
// to open; the sysop name becomes the caller's name in a local run without a drop file. One door
// lives through the whole test, so a second read sees what the first one left.
class DropFileTest : public ShellTest {
 protected:
  DropFileTest() {
    door.config.portSetting = "1";
    door.config.sysopName = "Ann Sysop";
  }
  // Points both the name and the path of the configuration at the file it writes, so a further
  // call switches the door to another drop file.
  void DropFile(const std::string& name, const std::string& text) {
    door.config.dropFileName = name;
    door.config.dropFilePath = name;
    world.dir.Write(name, text);
  }
  // Gives 0 when the read goes through. Only a DoorError is turned into a number; an exception of
  // another type leaves the helper and fails the test.
  int ErrorNumberOfRead() {
    try {
      ReadCaller(door);
    } catch (const DoorError& error) {
      return error.Number();
    }
    return 0;
  }
};

// One drop file and the state expected after reading it. The keys of lines are line numbers
// counted from 1, and count is the length of the file, which may be far more than the lines
// listed, or 0 for an empty file.
struct DropCase {
  const char* label;
  const char* fileName;
  std::map<int, std::string> lines;
  int count;
  bool alias;
  const char* userName;
  int secondsLeft;
  int display;
  bool local;
  // The text kept for the caller's speed, not a number. A local caller gets "Local"; the "LOCAL"
  // in capitals is what speed code 5 of CALLINFO.BBS gives even to a remote caller, and the
  // unknown code 9 gives an empty text.
  const char* speed;
  bool rip;
};

// The expected seconds are the minutes times 60, less 5: 45 minutes give 2695, and a file without
// a time gives -5. Minutes are capped at 99, so 120 give 99 * 60 - 5 = 5935. CHAIN.TXT holds
// seconds, which are rounded and then cut to whole minutes: 3599.6 becomes 3600, hence 60 minutes
// and 3595, while 659 is only 10 minutes and 595. The DORINFO speed ends at the first blank, so "
// 2400 BAUD" with its leading blank yields an empty text.
const DropCase kDropCases[] = {
    {"DOOR.SYS local caller", "DOOR.SYS",
     {{1, "COM0:"}, {10, "John Doe"}, {19, "45"}, {20, "GR"}}, 52, false,
     "JOHN DOE", 2695, 1, true, "Local", false},
    {"DOOR.SYS remote, no ANSI", "DOOR.SYS",
     {{1, "COM1:"}, {2, " 19200 "}, {10, "Ann Smith"}, {19, "30"}, {20, "NG"}}, 52, false,
     "ANN SMITH", 1795, 0, false, "19200", false},
    {"DOOR.SYS RIP", "DOOR.SYS",
     {{1, "COM2:"}, {2, "2400"}, {10, "Bob"}, {19, "10"}, {20, "RIP"}}, 52, false,
     "BOB", 595, 1, false, "2400", true},
    {"DOOR.SYS words compared exactly", "DOOR.SYS",
     {{1, "com0:"}, {10, "Bob"}, {19, "10"}, {20, "gr"}}, 52, false,
     "BOB", 595, 0, false, "", false},
    {"DOOR.SYS alias asked, line 36 blank", "DOOR.SYS",
     {{1, "COM0:"}, {10, "John Doe"}, {19, "45"}, {36, "   "}}, 52, true,
     "JOHN DOE", 2695, 0, true, "Local", false},
    {"DOOR.SYS alias asked", "DOOR.SYS",
     {{1, "COM0:"}, {10, "John Doe"}, {19, "45"}, {36, " Ace "}}, 52, true,
     "ACE", 2695, 0, true, "Local", false},
    {"DOOR.SYS alias not asked", "DOOR.SYS",
     {{1, "COM0:"}, {10, "John Doe"}, {19, "45"}, {36, "Ace"}}, 52, false,
     "JOHN DOE", 2695, 0, true, "Local", false},
    {"DOOR.SYS 120 minutes", "DOOR.SYS",
     {{1, "COM0:"}, {10, "John"}, {19, "120"}}, 52, false,
     "JOHN", 5935, 0, true, "Local", false},
    {"DOOR.SYS cut short", "DOOR.SYS", {{1, "COM1:"}}, 3, false,
     "", -5, 0, false, "", false},
    {"CALLINFO.BBS speed code 5, remote", "CALLINFO.BBS",
     {{1, "Carol King"}, {2, "5"}, {5, "25"}, {6, "COLOR"}, {28, "REMOTE"}}, 30, false,
     "CAROL KING", 1495, 1, false, "LOCAL", false},
    {"CALLINFO.BBS local", "CALLINFO.BBS",
     {{1, "carol"}, {2, "4"}, {5, "25"}, {6, "MONO"}, {28, "LOCAL"}}, 30, false,
     "CAROL", 1495, 0, true, "Local", false},
    {"CALLINFO.BBS unknown speed code", "CALLINFO.BBS",
     {{1, "x"}, {2, "9"}, {5, "1"}, {6, "color"}}, 30, false,
     "X", 55, 0, false, "", false},
    {"CALLINFO.BBS empty", "CALLINFO.BBS", {}, 0, false, "", -5, 0, false, "2400", false},
    {"SFDOORS.DAT remote", "SFDOORS.DAT",
     {{2, "Dan Brown"}, {5, " 38400 "}, {7, "20"}, {10, " true "}}, 12, false,
     "DAN BROWN", 1195, 1, false, "38400", false},
    {"SFDOORS.DAT local", "SFDOORS.DAT",
     {{2, "Dan"}, {5, "0"}, {7, "20"}, {10, "FALSE"}}, 12, false,
     "DAN", 1195, 0, true, "Local", false},
    {"SFDOORS.DAT empty", "SFDOORS.DAT", {}, 0, false, "", -5, 0, true, "Local", false},
    {"CHAIN.TXT remote, seconds rounded", "CHAIN.TXT",
     {{2, "Ace"}, {3, "Eve Adams"}, {14, "1"}, {16, "3599.6"}, {20, " 14400 "}}, 22, false,
     "EVE ADAMS", 3595, 1, false, "14400", false},
    {"CHAIN.TXT alias, local", "CHAIN.TXT",
     {{2, "Ace"}, {3, "Eve"}, {14, "0"}, {16, "659"}, {20, "KB"}}, 22, true,
     "ACE", 595, 0, true, "Local", false},
    {"DORINFO1.DEF remote", "DORINFO1.DEF",
     {{4, "COM1"}, {5, "19200 BAUD,N,8,1"}, {7, "John"}, {8, " Doe "}, {10, "1"}, {12, "20"}},
     13, false, "JOHN DOE", 1195, 1, false, "19200", false},
    {"DORINFO2.DEF local, mono", "DORINFO2.DEF",
     {{4, "COM0"}, {5, "0"}, {7, "John"}, {8, "Doe"}, {10, "0"}, {12, "20"}}, 13, false,
     "JOHN DOE", 1195, 0, true, "Local", false},
    {"dorinfo3.def, name in lower case", "dorinfo3.def",
     {{4, "COM2"}, {5, " 2400 BAUD"}, {7, "ann"}, {8, "lee"}, {10, "2"}, {12, "5"}}, 13, false,
     "ANN LEE", 295, 1, false, "", false},
};

// A fresh door reads the caller from a drop file of the lines given.
void ReadCallerFrom(FakeWorld& world, const char* fileName, const std::map<int, std::string>& lines,
                    int count, bool alias) {
  Door& d = *world.door;
  d.config.portSetting = "1";
  d.config.dropFileName = fileName;
  d.config.dropFilePath = fileName;
  // The switch has to be set before the read, because the choice between name and alias is made
  // while the caller is taken.
  d.run.aliasSwitch = alias;
  world.dir.Write(fileName, NumberedLines(lines, count));
  ReadCaller(d);
}

TEST(DropFileFormatsTest, ReadsEachFormat) {
  for (const DropCase& c : kDropCases) {
    SCOPED_TRACE(c.label);
    // A new world for each case, since the local flag and the link requests outlast a read. A
    // local case would otherwise make the next read pass over its drop file.
    FakeWorld fresh;
    Door& d = *fresh.door;
    ReadCallerFrom(fresh, c.fileName, c.lines, c.count, c.alias);
    EXPECT_EQ(d.caller.userName, c.userName);
    EXPECT_EQ(d.caller.secondsLeft, c.secondsLeft);
    EXPECT_EQ(d.term.callerDisplay, static_cast<Display>(c.display));
    EXPECT_EQ(d.term.localMode, c.local);
    EXPECT_EQ(d.caller.speedText, c.speed);
    EXPECT_EQ(d.caller.ripGraphics, c.rip);
    // Setting the time is the last stage that a good read records, and opening the line leaves it
    // in place.
    EXPECT_EQ(d.run.failStage, FailStage::kCallerTime);
    // Only a remote caller gets the line opened.
    EXPECT_EQ(fresh.links.requests_.size(), c.local ? 0u : 1u);
    EXPECT_EQ(d.term.portOpen, !c.local);
  }
}

// A name whose escape sequences would act on other callers' terminals, and how it is kept.
const std::string kEscapedName = "Eve\x84\x1b]0;pwned\x07\x1b[2J\x7f";
// Each control byte turns into one blank, then the ends are trimmed and the letters made capitals.
// The escape before ]0 leaves one blank, the bell and escape before [2J leave two, and the delete
// at the end is trimmed away. Byte 0x84 lies above the ASCII control range and is kept.
const std::string kEscapedShown = "EVE\x84 ]0;PWNED  [2J";

// Every format's name and alias fields, and the speed the log and status line show.
TEST(DropFileFormatsTest, NamesAndSpeedsKeepNoControlBytes) {
  struct Case {
    const char* label;
    const char* fileName;
    std::map<int, std::string> lines;
    int count;
    bool alias;
    std::string userName;
    std::string speed;
  };
  // The length is given because a string built from the bare literal would end at the zero byte
  // and hold only Ann.
  const std::string nul("Ann\0Lee", 7);
  // The bell before 19200 is written \a because a \x07 there would take the digits after it into
  // the escape. An alias of control bytes alone counts as blank and falls back to John. A speed
  // keeps its printable rest, so an escape sequence after 2400 leaves 2400 [2J.
  const Case cases[] = {
      {"DOOR.SYS name", "DOOR.SYS", {{1, "COM0:"}, {10, kEscapedName}}, 52, false,
       kEscapedShown, "Local"},
      {"DOOR.SYS alias", "DOOR.SYS", {{1, "COM0:"}, {10, "John"}, {36, kEscapedName}}, 52, true,
       kEscapedShown, "Local"},
      {"DOOR.SYS alias of control bytes only", "DOOR.SYS",
       {{1, "COM0:"}, {10, "John"}, {36, "\x1b\x07\x7f"}}, 52, true, "JOHN", "Local"},
      {"DOOR.SYS speed", "DOOR.SYS",
       {{1, "COM1:"}, {2, "\a19200\x1b"}, {10, nul}}, 52, false, "ANN LEE", "19200"},
      {"DOOR32.SYS name", "DOOR32.SYS", {{1, "0"}, {6, kEscapedName}}, 11, false, kEscapedShown,
       "Local"},
      {"DOOR32.SYS alias", "DOOR32.SYS", {{1, "0"}, {6, "John"}, {7, kEscapedName}}, 11, true,
       kEscapedShown, "Local"},
      {"CALLINFO.BBS name", "CALLINFO.BBS", {{1, kEscapedName}, {28, "LOCAL"}}, 30, false,
       kEscapedShown, "Local"},
      {"SFDOORS.DAT name and speed", "SFDOORS.DAT", {{2, kEscapedName}, {5, "2400\x1b[2J"}},
       12, false, kEscapedShown, "2400 [2J"},
      {"CHAIN.TXT name", "CHAIN.TXT", {{3, kEscapedName}, {20, "KB"}}, 22, false, kEscapedShown,
       "Local"},
      {"CHAIN.TXT alias", "CHAIN.TXT", {{2, kEscapedName}, {3, "John"}, {20, "KB"}}, 22, true,
       kEscapedShown, "Local"},
      {"DORINFO1.DEF first and last name", "DORINFO1.DEF",
       {{4, "COM0"}, {5, "0"}, {7, "\x1b[2JEve"}, {8, "Adams\x07"}}, 13, false, "[2JEVE ADAMS",
       "Local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeWorld fresh;
    ReadCallerFrom(fresh, c.fileName, c.lines, c.count, c.alias);
    EXPECT_EQ(fresh.door->caller.userName, c.userName);
    EXPECT_EQ(fresh.door->caller.speedText, c.speed);
  }
}

// The setting is split at the slash into port and interrupt, and both halves are written back:
// &H3F8/4 leaves &H3F8 in portSetting and 4 in irqSetting. The COM2: of the drop file only tells
// that the caller is not local; ttyS0 follows from the configured address.
TEST_F(DropFileTest, OpensThePortOfTheConfigurationNotOfTheDropFile) {
  door.config.portSetting = "&H3F8/4";
  DropFile("DOOR.SYS", NumberedLines({{1, "COM2:"}, {10, "Bob"}, {19, "10"}}, 52));
  ReadCaller(door);
  ASSERT_EQ(world.links.requests_.size(), 1u);
  EXPECT_EQ(world.links.requests_[0].port.setting, "&H3F8");
  EXPECT_EQ(world.links.requests_[0].port.device, "ttyS0");
  EXPECT_EQ(world.links.requests_[0].irqText, "4");
  EXPECT_FALSE(world.links.requests_[0].fossil);
  EXPECT_EQ(door.config.portSetting, "&H3F8");
  EXPECT_EQ(door.config.irqSetting, "4");

  // A setting without an interrupt has to clear the one stored by the read before, or the 4 would
  // stay with port 2.
  door.config.portSetting = "2";
  ReadCaller(door);
  EXPECT_EQ(world.links.requests_.back().port.setting, "2");
  EXPECT_EQ(door.config.irqSetting, "");

  // A device path is not cut at its own slashes.
  for (const char* path : {"/dev/ttyUSB0", "/dev/pts/3"}) {
    door.config.portSetting = path;
    ReadCaller(door);
    EXPECT_EQ(world.links.requests_.back().port.setting, path);
    EXPECT_EQ(world.links.requests_.back().port.kind, PortTarget::Kind::kDevice);
    EXPECT_EQ(door.config.irqSetting, "");
  }
  // The 3 belongs to the path, so only a further number after it is taken as the interrupt: the
  // device is pts/3 and the interrupt 5.
  door.config.portSetting = "/dev/pts/3/5";
  ReadCaller(door);
  EXPECT_EQ(world.links.requests_.back().port.device, "pts/3");
  EXPECT_EQ(door.config.irqSetting, "5");
}

// No file is written here, yet the read succeeds because the local flag is already set. The caller
// gets the full 99 minutes, and his name is the configured sysop name in capitals or, with the
// alias switch, the fixed word SYSOP.
TEST_F(DropFileTest, TheLocalSwitchNeedsNoDropFile) {
  door.config.dropFileName = "DOOR.SYS";
  door.config.dropFilePath = "DOOR.SYS";
  for (bool alias : {false, true}) {
    door.term.localMode = true;
    door.run.aliasSwitch = alias;
    ReadCaller(door);
    EXPECT_EQ(door.caller.userName, alias ? "SYSOP" : "ANN SYSOP");
    EXPECT_EQ(door.caller.speedText, "Local");
    EXPECT_EQ(door.caller.secondsLeft, 99 * 60 - 5);
    EXPECT_TRUE(door.term.localMode);
  }
  EXPECT_TRUE(world.links.requests_.empty());
}

TEST_F(DropFileTest, AMissingDropFileStopsWithItsMessage) {
  // A lone separator and an empty path must end the run just as a missing file does. ReadDropFile
  // is called by itself because the run already ends inside it, before there is a caller to take.
  for (const char* path : {"NODE1/DOOR.SYS", "\\", ""}) {
    door.config.dropFileName = "DOOR.SYS";
    door.config.dropFilePath = path;
    EXPECT_THROW(ReadDropFile(door), RunEnded) << path;
    EXPECT_TRUE(Shown(15)) << path;
    EXPECT_EQ(MarksShown(), 1);
  }
  EXPECT_FALSE(Exists("PIP-RUSH.ERR"));
  EXPECT_TRUE(world.links.requests_.empty());
}

// The read only raises the error and records the stage. The message comes from the trap, which
// shows 11 for kDropFormat, where a file of a known format that cannot be read gets 16.
TEST_F(DropFileTest, AnUnknownFormatIsError255AtItsOwnStage) {
  DropFile("USERINFO.TXT", "John Doe\r\n");
  EXPECT_EQ(ErrorNumberOfRead(), kErrDoorRaised);
  EXPECT_EQ(door.run.failStage, FailStage::kDropFormat);
  EXPECT_THROW(ErrorTrap(door, DoorError(kErrDoorRaised)), RunEnded);
  EXPECT_TRUE(Shown(11));
  EXPECT_FALSE(Exists("PIP-RUSH.ERR"));
}

// The speed is the text before the first blank, so a bare 19200 has no place to be cut and raises
// an illegal call. By then the 20 minutes have become 1195 seconds and the stage is kCallerTime,
// which makes the trap show message 17.
TEST_F(DropFileTest, ADorinfoSpeedWithoutABlankFailsAfterTheTimeIsSet) {
  DropFile("DORINFO1.DEF",
           NumberedLines({{4, "COM1"}, {5, "19200"}, {7, "John"}, {8, "Doe"}, {12, "20"}}, 13));
  EXPECT_EQ(ErrorNumberOfRead(), kErrIllegalCall);
  EXPECT_EQ(door.run.failStage, FailStage::kCallerTime);
  EXPECT_EQ(door.caller.secondsLeft, 1195);
  EXPECT_THROW(ErrorTrap(door, DoorError(kErrIllegalCall)), RunEnded);
  EXPECT_TRUE(Shown(17));
  EXPECT_FALSE(Exists("PIP-RUSH.ERR"));
}

TEST_F(DropFileTest, KeepsTheFirstSixtyOfAThousandLines) {
  std::map<int, std::string> lines{{1, "COM0:"}, {10, "Long File"}, {19, "15"}, {20, "GR"}};
  for (int n = 37; n <= 1000; ++n) lines[n] = "line " + std::to_string(n);
  DropFile("DOOR.SYS", NumberedLines(lines, 1000));
  ReadCaller(door);
  EXPECT_EQ(door.caller.userName, "LONG FILE");
  EXPECT_EQ(door.caller.secondsLeft, 895);
}

TEST_F(DropFileTest, SurvivesBinaryGarbage) {
  // A fixed seed gives the same bytes on each run, since the standard defines the sequence of
  // mt19937, and a failing round can be repeated.
  std::mt19937 gen(1996);
  for (const char* name :
       {"DOOR.SYS", "CALLINFO.BBS", "SFDOORS.DAT", "CHAIN.TXT", "DORINFO1.DEF"}) {
    for (int round = 0; round < 20; ++round) {
      std::string bytes(static_cast<size_t>(gen() % 6000), '\0');
      for (char& b : bytes) b = static_cast<char>(gen() % 256);
      // Some line ends, so that the formats find lines to read.
      for (size_t i = 0; i < bytes.size(); i += gen() % 40 + 1) bytes[i] = '\n';
      DropFile(name, bytes);
      // Random bytes can read as a local caller. With the flag left on, the next round would not
      // look at its drop file at all.
      door.term.localMode = false;
      const int error = ErrorNumberOfRead();
      // An illegal call is the one error accepted, the same that a DORINFO speed without a blank
      // raises.
      EXPECT_TRUE(error == 0 || error == kErrIllegalCall) << name << " error " << error;
    }
  }
}

TEST_F(DropFileTest, TheSettingFormsNameTheirSerialDevices) {
  // An address outside the standard ones is looked up in this list: 2A0 is found and names ttyS4,
  // while 2B0 is not and gives kNoSuchPort with an empty device, its interrupt still passed on.
  // 2E8 resolves to ttyS3 without being listed.
  world.links.serialDevices_ = {{.name = "ttyS4", .ioPort = 0x2A0}};
  const struct {
    const char* setting;
    PortTarget::Kind kind;
    const char* device;
    const char* irq;
  } cases[] = {
      {"2", PortTarget::Kind::kDevice, "ttyS1", ""},
      {"&H2E8/5", PortTarget::Kind::kDevice, "ttyS3", "5"},
      {"3/7", PortTarget::Kind::kDevice, "ttyS2", "7"},
      {"2/0", PortTarget::Kind::kDevice, "ttyS1", "0"},
      {"&H2A0/5", PortTarget::Kind::kDevice, "ttyS4", "5"},
      {"&H2B0/5", PortTarget::Kind::kNoSuchPort, "", "5"},
  };
  DropFile("DOOR.SYS", NumberedLines({{1, "COM1:"}, {10, "Bob"}, {19, "10"}}, 52));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    // Set anew on each pass, because a read strips the interrupt from the stored setting.
    door.config.portSetting = c.setting;
    ReadCaller(door);
    const LinkRequest& request = world.links.requests_.back();
    EXPECT_EQ(request.port.kind, c.kind);
    EXPECT_EQ(request.port.device, c.device);
    EXPECT_EQ(request.irqText, c.irq);
  }
}

// A DOOR32.SYS of 11 lines for a telnet caller on descriptor 7, with the lines given changed.
std::string Door32Sys(const std::map<int, std::string>& changed, int count = 11) {
  std::map<int, std::string> lines{{1, "2"},  {2, "7"},         {3, "38400"}, {4, "Den"},
                                   {5, "12"}, {6, "Ann Smith"}, {7, "Ace"},   {8, "20"},
                                   {9, "30"}, {10, "1"},        {11, "3"}};
  for (const auto& [n, text] : changed) lines[n] = text;
  for (auto it = lines.begin(); it != lines.end();) it = it->first > count ? lines.erase(it) : ++it;
  return NumberedLines(lines, count);
}

struct Door32Case {
  const char* label;
  std::map<int, std::string> lines;
  bool alias;
  const char* userName;
  int secondsLeft;
  Display display;
  bool local;
  const char* speed;
  const char* node;
  std::optional<Telnet> telnet;  // none: no line handed over
};

// Emulations 1 and 4 both give colour and 0 gives none. An empty node line keeps the node already
// known, which is the 9 that the test sets beforehand. Numbers may have blanks around them, and
// 120 minutes are capped at 99 here too.
const Door32Case kDoor32Cases[] = {
    {"telnet caller",
     {},
     false,
     "ANN SMITH",
     1795,
     Display::kColour,
     false,
     "38400",
     "3",
     Telnet::kAlways},
    {"alias", {}, true, "ACE", 1795, Display::kColour, false, "38400", "3", Telnet::kAlways},
    {"alias blank",
     {{7, "  "}},
     true,
     "ANN SMITH",
     1795,
     Display::kColour,
     false,
     "38400",
     "3",
     Telnet::kAlways},
    {"serial caller, ASCII",
     {{1, "1"}, {2, "5"}, {3, " 19200 "}, {10, "0"}},
     false,
     "ANN SMITH",
     1795,
     Display::kNoAnsi,
     false,
     "19200",
     "3",
     Telnet::kNever},
    {"emulation 4 is ANSI too, blanks around the numbers",
     {{1, " 2 "}, {2, " 7 "}, {9, " 120 "}, {10, "4"}, {11, " 12 "}},
     false,
     "ANN SMITH",
     5935,
     Display::kColour,
     false,
     "38400",
     "12",
     Telnet::kAlways},
    {"local caller: the descriptor is not looked at",
     {{1, "0"}, {2, "99"}},
     false,
     "ANN SMITH",
     1795,
     Display::kColour,
     true,
     "Local",
     "3",
     std::nullopt},
    {"no node",
     {{11, ""}},
     false,
     "ANN SMITH",
     1795,
     Display::kColour,
     false,
     "38400",
     "9",
     Telnet::kAlways},
};

TEST(Door32SysTest, ReadsEachLine) {
  for (const Door32Case& c : kDoor32Cases) {
    SCOPED_TRACE(c.label);
    FakeWorld fresh;
    Door& d = *fresh.door;
    // These are the descriptors that the remote cases name. The 99 of the local case is left out
    // on purpose, so that looking it up would make that case fail.
    fresh.links.descriptors_[5] = Inherited::kTerminal;
    fresh.links.descriptors_[7] = Inherited::kSocket;
    d.config.portSetting = "1";
    d.config.dropFileName = "DOOR32.SYS";
    d.config.dropFilePath = "door32.sys";
    d.caller.nodeText = "9";  // as an environment reference of the drop-file path set it
    d.run.aliasSwitch = c.alias;
    fresh.dir.Write("door32.sys", Door32Sys(c.lines));
    ReadCaller(d);
    EXPECT_EQ(d.caller.userName, c.userName);
    EXPECT_EQ(d.caller.secondsLeft, c.secondsLeft);
    EXPECT_EQ(d.term.callerDisplay, c.display);
    EXPECT_EQ(d.term.localMode, c.local);
    EXPECT_EQ(d.caller.speedText, c.speed);
    EXPECT_EQ(d.caller.nodeText, c.node);
    EXPECT_FALSE(d.caller.ripGraphics);
    ASSERT_EQ(fresh.links.requests_.size(), c.telnet ? 1u : 0u);
    // A local caller made no request, so the index 0 below would lie outside the list.
    if (!c.telnet) continue;
    // The drop file's descriptor is the line, whatever the port setting says.
    const PortTarget& port = fresh.links.requests_[0].port;
    EXPECT_EQ(port.kind, PortTarget::Kind::kDescriptor);
    EXPECT_EQ(port.fd, c.lines.count(2) ? std::stoi(c.lines.at(2)) : 7);
    EXPECT_EQ(port.telnet, *c.telnet);
    EXPECT_TRUE(d.term.portOpen);
  }
}

// Hosts that run the door on the caller's own standard input/output write descriptor -1.
TEST(Door32SysTest, DescriptorMinusOneIsStandardInputOutput) {
  const struct {
    const char* commType;
    Telnet telnet;
  } cases[] = {{"2", Telnet::kAlways}, {"1", Telnet::kNever}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commType);
    FakeWorld fresh;
    Door& d = *fresh.door;
    fresh.links.descriptors_ = {{0, Inherited::kSocket}, {1, Inherited::kSocket}};
    d.config.dropFileName = "DOOR32.SYS";
    d.config.dropFilePath = "DOOR32.SYS";
    fresh.dir.Write("DOOR32.SYS", Door32Sys({{1, c.commType}, {2, " -1 "}}));
    ReadCaller(d);
    ASSERT_EQ(fresh.links.requests_.size(), 1u);
    const PortTarget& port = fresh.links.requests_[0].port;
    EXPECT_EQ(port.kind, PortTarget::Kind::kStdio);
    EXPECT_EQ(port.telnet, c.telnet);
    EXPECT_TRUE(d.term.portOpen);
    EXPECT_FALSE(d.term.localMode);
    EXPECT_TRUE(fresh.console.released_) << "the terminal there is the caller's";
  }
}

TEST_F(DropFileTest, ADoor32SysThatCannotBeReadShowsMessage16) {
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"ten lines", Door32Sys({}, 10)},
      {"empty", ""},
      {"comm type 3", Door32Sys({{1, "3"}})},
      {"comm type blank", Door32Sys({{1, ""}})},
      {"comm type a word", Door32Sys({{1, "telnet"}})},
      {"descriptor not open", Door32Sys({{2, "9"}})},
      {"descriptor negative", Door32Sys({{2, "-2"}})},
      {"standard input/output closed", Door32Sys({{2, "-1"}})},
      {"descriptor no number", Door32Sys({{2, "socket"}})},
      {"descriptor blank", Door32Sys({{2, ""}})},
      {"descriptor too long", Door32Sys({{2, "12345678901"}})},
  };
  // Descriptor 7 is open so that the cases which keep it fail for their own reason, and 0 is
  // removed so that -1 finds no standard input.
  world.links.descriptors_[7] = Inherited::kSocket;
  world.links.descriptors_.erase(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DropFile("DOOR32.SYS", c.text);
    // The passes share one door, and a local flag left on would keep the drop file from being
    // read.
    door.term.localMode = false;
    door.term.portOpen = false;
    const int error = ErrorNumberOfRead();
    EXPECT_NE(error, 0);
    EXPECT_EQ(door.run.failStage, FailStage::kDropFile);
    EXPECT_THROW(ErrorTrap(door, DoorError(error)), RunEnded);
    EXPECT_TRUE(Shown(16));
    EXPECT_EQ(MarksShown(), 1);
  }
  EXPECT_TRUE(world.links.requests_.empty());
  EXPECT_FALSE(Exists("PIP-RUSH.ERR"));
}

// A clock time in seconds of the day, the minutes granted and the results. The end time is the
// start plus the seconds left and may lie past midnight, as 87595 does. The field adjusted holds
// the minutes that remain after a cut, or 0 without one.
struct TimeCase {
  bool multiNode;
  double second;
  int minutes;
  int secondsLeft;
  int endTime;
  int adjusted;
};

// The latest end is 5 seconds before midnight, 86395. From 85800, 30 minutes would end at 87595,
// so they are cut to 595 seconds, which round to 10 minutes. Halves go to the even neighbour: 150
// seconds are 2.5 minutes and give 2, 210 are 3.5 and give 4. A start at 86398 is already past the
// limit and leaves -3.
TEST_F(DropFileTest, CutsTheTimeAtMidnightInMultiNodeOnly) {
  const TimeCase cases[] = {
      {true, 85800, 30, 595, 86395, 10},      // 23:50:00
      {false, 85800, 30, 1795, 87595, 0},
      {true, 50400, 30, 1795, 52195, 0},      // 14:00:00, no cut
      {true, 85800, 10, 595, 86395, 0},       // exactly up to the margin: no cut
      {true, 85800.4, 30, 595, 86395, 10},    // the second to the nearest whole one
      {true, 86245, 30, 150, 86395, 2},       // 2.5 minutes: to the even neighbour
      {true, 86185, 30, 210, 86395, 4},       // 3.5 minutes
      {true, 86398, 30, -3, 86395, 0},        // past the margin already
      {false, 50400, 120, 5935, 56335, 0},
      {false, 50400, 0, -5, 50395, 0},
      {false, 50400, -1, -65, 50335, 0},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.multiNode << " " << c.second << " " << c.minutes);
    door.config.multiNode = c.multiNode;
    world.clock.SetSecond(c.second);
    SetCallerTime(door, c.minutes);
    EXPECT_EQ(door.caller.secondsLeft, c.secondsLeft);
    EXPECT_EQ(door.caller.endTime, c.endTime);
    EXPECT_EQ(door.caller.adjustedMinutes, c.adjusted);
    EXPECT_EQ(door.caller.startTime, static_cast<int>(c.second + 0.5));
    EXPECT_EQ(door.run.failStage, FailStage::kCallerTime);
  }
}

// The smallest int times 60 does not fit in an int. Only the signs are fixed here: no time is
// left, and the end lies before the start.
TEST_F(DropFileTest, AbsurdMinutesStayInRange) {
  SetCallerTime(door, std::numeric_limits<int>::min());
  EXPECT_LT(door.caller.secondsLeft, 0);
  EXPECT_LT(door.caller.endTime, door.caller.startTime);
}

}  // namespace
}  // namespace pr::test
