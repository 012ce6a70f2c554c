/*
 * Keeps the setup form as tables and converts its values to configuration lines and back, without
 * drawing or opening a file. A field number from 1 to 14 is the key throughout: it picks a row of
 * the field table, and that row says which line of the file holds the value. Loading goes through
 * FieldsFromLines, a finished edit through AdjustField and saving through LinesFromFields. The log
 * field is worded differently on each side, Y or N on the form and LOG or NOLOG in the file.
 */
#include "shell/setup_form.h"

#include "door/numbers.h"
#include "door/text.h"

namespace pr {

namespace {

// Form numbers counted from 1, as the rows of kFields stand; moving a row means changing its
// number here, its place in HelpTable and the copies in setup_tool.cpp.
constexpr int kBbsTypeField = 6;
constexpr int kDropFileField = 7;
constexpr int kDropPathField = 8;
constexpr int kAsciiField = 9;
constexpr int kAnsiField = 10;
constexpr int kLogField = 5;

constexpr std::array<SetupField, kSetupFieldCount> kFields = {{
    {.row = 2, .col = 21, .width = 40, .line = 3, .upper = false},
    {.row = 3, .col = 21, .width = 40, .line = 4, .upper = false},
    {.row = 4, .col = 21, .width = 1, .line = 2, .upper = true},
    {.row = 4, .col = 38, .width = 16, .line = 1, .upper = false},
    {.row = 4, .col = 70, .width = 1, .line = 7, .upper = true},
    {.row = 5, .col = 30, .width = 15, .line = 10, .upper = false},
    {.row = 5, .col = 62, .width = 12, .line = 5, .upper = false},
    {.row = 6, .col = 32, .width = 40, .line = 6, .upper = false},
    {.row = 7, .col = 32, .width = 40, .line = 8, .upper = false},
    {.row = 8, .col = 32, .width = 40, .line = 9, .upper = false},
    {.row = 9, .col = 32, .width = 2, .line = 12, .upper = false},
    {.row = 9, .col = 70, .width = 2, .line = 13, .upper = false},
    {.row = 10, .col = 34, .width = 2, .line = 14, .upper = false},
    {.row = 11, .col = 22, .width = 50, .line = 11, .upper = false},
}};

// The name replaces the number typed into field 6 and the drop file goes into field 7, which is
// what tells the two Wildcat entries apart.
struct BbsType {
  const char* name;
  const char* dropFile;
};

// Numbered as the help of field 6 lists them.
constexpr std::array<BbsType, 18> kBbsTypes = {{
    {.name = "Wildcat", .dropFile = "DOOR.SYS"},
    {.name = "Wildcat", .dropFile = "CALLINFO.BBS"},
    {.name = "PCBoard", .dropFile = "DOOR.SYS"},
    {.name = "GAP", .dropFile = "DOOR.SYS"},
    {.name = "Spitfire", .dropFile = "SFDOORS.DAT"},
    {.name = "QuickBBS", .dropFile = "DORINFO1.DEF"},
    {.name = "Remote Access", .dropFile = "DORINFO1.DEF"},
    {.name = "RBBS", .dropFile = "DORINFO1.DEF"},
    {.name = "T.A.G.", .dropFile = "DORINFO1.DEF"},
    {.name = "WWIV", .dropFile = "CHAIN.TXT"},
    {.name = "Telegard", .dropFile = "DOOR.SYS"},
    {.name = "Synchronet", .dropFile = "DOOR.SYS"},
    {.name = "TriBBS", .dropFile = "DOOR.SYS"},
    {.name = "VBBS", .dropFile = "DOOR.SYS"},
    {.name = "Ultra", .dropFile = "DOOR.SYS"},
    {.name = "PowerBBS", .dropFile = "DOOR.SYS"},
    {.name = "Powerboard", .dropFile = "DOOR.SYS"},
    {.name = "Renegade", .dropFile = "DOOR.SYS"},
}};
// Filled into field 8 for type 1 alone; the other types leave the directory as it was.
constexpr const char* kFirstTypeDirectory = "C:\\WC30\\WCWORK\\NODE1\\";

// Numbered as the help of field 7 lists them.
constexpr std::array<const char*, 5> kDropFiles = {"DOOR.SYS", "CALLINFO.BBS", "SFDOORS.DAT",
                                                   "DORINFO1.DEF", "CHAIN.TXT"};

// Built on the first call and kept for the rest of the program, so the references SetupHelp
// returns stay valid. The empty entry for field 9 keeps the later fields in step with their
// numbers.
const std::array<std::vector<HelpLine>, kSetupFieldCount>& HelpTable() {
  static const std::array<std::vector<HelpLine>, kSetupFieldCount> kHelp = {{
      {{16, 19, "Enter the name of your Bulletin Board System."},
       {18, 27, "ie. The Lucky Seven BBS"}},
      {{16, 22, "Enter the name of the System Operator."}, {18, 32, "ie. John Smith"}},
      {{15, 10, "This Door Game fully supports file sharing and record locking"},
       {16, 10, "capabilities for Multi-Node Systems. Please enter 'Y' for yes"},
       {17, 10, "or 'N' for no for Multi-Node Operation."}},
      {{15, 8, "If your using COM 1, 2, 3 or 4 with standard settings then simply"},
       {16, 8, "select 1, 2, 3, or 4, which in most cases will be correct."},
       {17, 8, "Or STDIO (the caller on standard input/output), FD 5 (descriptor 5)."},
       {18, 8, "If you are running a non standard COM PORT then enter Hex Address"},
       {19, 8, "for port to use along with IRQ to use in this format."},
       {20, 16, "( ie. &H3F8/4 ). This is the Hex Address / IRQ."},
       {22, 8, "Use %WCPORTID% to read port from WCPORTID environment variable."}},
      {{16, 9, "This door game can keep an independent activity log for it's use."},
       {18, 17, "Enter 'Y' to keep log or 'N' to not keep a log."}},
      {{15, 21, "Select Number Of BBS Software Your Using:"},
       {17, 5, " [1] Wildcat 3+ [2] Wildcat 2+    [3] PCBoard  [4] GAP     [5] SpitFire"},
       {18, 5, " [6] QuickBBS   [7] RemoteAccess  [8] RBBS     [9] T.A.G. [10] WWIV"},
       {19, 5, "[11] Telegard  [12] Synchronet   [13] TriBBS  [14] VBBS   [15] Ultra"},
       {20, 5, "[16] PowerBBS  [17] Powerboard   [18] Renegade"},
       {22, 22, "If not listed then please type in name."}},
      {{15, 4, "Below is a list of Drop Files that each BBS system creates. If you selected"},
       {16, 4, "a listed BBS then the default filename in the box should be correct."},
       {17, 4, "Otherwise you must use a converter to convert to one of these five formats."},
       {18, 7, "[1] DOORS.SYS (Wildcat 3+, PCBoard, GAP, TAG, Telegard, Synchronet"},
       {19, 7, "               TriBBS, VBBS, Ultra, PowerBBS, Powerboard, Renegrad)"},
       {20, 7, "[2] CALLINFO.BBS (Wildcat 2.x)          [3] SFDOORS.DAT (Spitfire)"},
       {21, 7, "[4] DORINFOx.DEF (QBBS, RA, RBBS)       [5] CHAIN.TST (WWIV)      "},
       {22, 17, "Select File Type to use or use default if present:"}},
      {{15, 11, "Enter Drive & Path where the Callers Info File is located."},
       {16, 11, "This file would be one of the following files which your BBS"},
       {17, 11, "Software creates when exiting to a Door:"},
       {19, 11, "DOOR.SYS  CALLINFO.BBS  SFDOORS.DAT  DORINFOx.DEF  CHAIN.TXT"},
       {21, 20, "ie. C:\\BBS\\     (DO NOT include filename)"},
       {22, 8, "ie. C:\\BBS\\NODE%WCNODEID%\\ to use WCNODEID environment variable."}},
      {},  // field 9 shares field 10's help
      {{16, 12, "This game creates ANSI (Color) and ASCII (Mono) Bulletins."},
       {18, 18, "Enter Drive, Path and Name for each bulletin."},
       {19, 25, "ie. C:\\BBS\\BULLETIN\\BULL99.ASC"},
       {20, 25, "ie. C:\\BBS\\BULLETIN\\BULL99.ANS"}},
      {{16, 12, "Select number 1 to 99 for number of tries allowed each day."},
       {18, 31, "Forty (40) Recommended"}},
      {{16, 9, "Select number 1 to 31 for number of Extra Days allowed per day."},
       {17, 12, "This option effects both Missed Days and Play Ahead Days."},
       {19, 31, "Two (2) Recommended:"}},
      {{16, 12, "Select number 1 to 31 for Start Day for Play Ahead Feature."},
       {18, 11, "The day entered here is the day you want this feature enabled."},
       {20, 18, "NOTE: Entering Thirty (31) will disable feature."}},
      {{16, 27, "50 Character Comment Line"},
       {18, 18, "This line is designed for a dedication comment."},
       {20, 20, "i.e. This door dedicated by (User's name)"}},
  }};
  return kHelp;
}

std::string& Field(SetupFields& fields, int field) {
  return fields[static_cast<size_t>(field - 1)];
}

// Typing 5 gives Spitfire and SFDOORS.DAT, while 0 or 19 stays in the field as typed. After a
// match the field holds a name, so passing through it again changes nothing and a drop file then
// chosen by hand survives.
void TakeBbsNumber(SetupFields& fields) {
  const std::string typed = Trim(Field(fields, kBbsTypeField));
  // Only a number picks a type: a typed name such as "4DOS BBS" stays as typed.
  if (typed.empty() || typed.find_first_not_of("0123456789") != std::string::npos) return;
  const int number = ReadWholeNumber(typed);
  if (number < 1 || number > static_cast<int>(kBbsTypes.size())) return;
  const BbsType& type = kBbsTypes[static_cast<size_t>(number - 1)];
  Field(fields, kBbsTypeField) = type.name;
  Field(fields, kDropFileField) = type.dropFile;
  if (number == 1) Field(fields, kDropPathField) = kFirstTypeDirectory;
}

// Takes exactly one digit from 1 to 5, blanks aside: 4 becomes DORINFO1.DEF, at index 3. Anything
// else, such as 6 or 12, stays as a file name.
void TakeDropFileNumber(SetupFields& fields) {
  std::string& value = Field(fields, kDropFileField);
  const std::string typed = Trim(value);
  if (typed.size() == 1 && typed[0] >= '1' && typed[0] <= '5')
    value = kDropFiles[static_cast<size_t>(typed[0] - '1')];
}

// Copies the ASCII name up to and including its first dot, leaving the extension to type. In
// C:\BBS\BULL99.ASC the dot is at index 13, so field 10 becomes "C:\BBS\BULL99." and the cursor
// offset is 14. Without a dot, or when field 10 holds more than blanks, nothing changes.
std::optional<size_t> NameAnsiBulletin(SetupFields& fields) {
  const std::string& ascii = Field(fields, kAsciiField);
  std::string& ansi = Field(fields, kAnsiField);
  const size_t dot = ascii.find('.');
  if (dot == std::string::npos || !Trim(ansi).empty()) return std::nullopt;
  ansi = ascii.substr(0, dot + 1);
  return dot + 1;
}

}  // namespace

const SetupField& SetupFieldAt(int field) { return kFields[static_cast<size_t>(field - 1)]; }

const std::vector<HelpLine>& SetupHelp(int field) {
  return HelpTable()[static_cast<size_t>(field == kAsciiField ? kAnsiField - 1 : field - 1)];
}

// A file of two lines fills just fields 4 and 3 from its text; lines past the 14th are ignored.
SetupFields FieldsFromLines(const std::vector<std::string>& lines) {
  SetupFields fields;
  for (int field = 1; field <= kSetupFieldCount; ++field) {
    const auto line = static_cast<size_t>(SetupFieldAt(field).line);
    if (line <= lines.size()) Field(fields, field) = lines[line - 1];
  }
  Field(fields, kLogField) = UpperCase(Field(fields, kLogField)) == "LOG" ? "Y" : "N";
  return fields;
}

// Works on trimmed copies, so the form's own values stay as they are. As the table uses each line
// once, all 14 slots get filled.
std::vector<std::string> LinesFromFields(const SetupFields& fields) {
  std::vector<std::string> lines(kSetupFieldCount);
  for (int field = 1; field <= kSetupFieldCount; ++field) {
    std::string value = Trim(fields[static_cast<size_t>(field - 1)]);
    // The empty test comes first because back() on an empty string is undefined. C:\BBS gains a
    // backslash, and an empty directory is saved as a lone one.
    if (field == kDropPathField && (value.empty() || value.back() != '\\')) value += '\\';
    // Relies on the capital Y that AdjustField leaves after an edit; the empty value of a new form
    // becomes NOLOG.
    if (field == kLogField) value = value == "Y" ? "LOG" : "NOLOG";
    lines[static_cast<size_t>(SetupFieldAt(field).line - 1)] = value;
  }
  return lines;
}

// Call it once the edited text is stored in fields. Field 6 can change fields 7 and 8 as well, and
// field 9 can change field 10, so the caller has to redraw those.
std::optional<size_t> AdjustField(SetupFields& fields, int field) {
  std::optional<size_t> ansiCursor;
  if (field == kBbsTypeField) TakeBbsNumber(fields);
  if (field == kDropFileField) TakeDropFileNumber(fields);
  if (field == kAsciiField) ansiCursor = NameAnsiBulletin(fields);
  if (SetupFieldAt(field).upper) Field(fields, field) = UpperCase(Field(fields, field));
  return ansiCursor;
}

}  // namespace pr
