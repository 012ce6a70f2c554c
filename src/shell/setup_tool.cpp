/*
 * Draws the form, lets the sysop move through its fields and writes the file only after a Yes to
 * the save question. RunSetupTool loads the values, EditFields changes them in memory, and Save
 * passes the finished lines to ReplaceTextFile. Row 13 is shared by the key line and the save
 * question, rows 15 to 22 by the help and the notices, so the order of drawing and blanking
 * matters.
 */
#include "shell/setup_tool.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "door/file_operation.h"
#include "door/text.h"
#include "platform/errors.h"
#include "shell/setup_form.h"
#include "term/keys/keys.h"
#include "term/keys/line_editor.h"
#include "term/line/output.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr Colour kValueColour{0, 5};
constexpr Colour kBarColour{15, 5};
constexpr Colour kHelpColour{7, 0};
constexpr int kBarRow = 13;
constexpr int kBarCol = 18;
constexpr int kHelpTop = 15;
constexpr int kHelpBottom = 22;
constexpr double kNoticeSeconds = 3;
// These two repeat private numbers of setup_form.cpp and must change with them.
constexpr int kBbsTypeField = 6;
constexpr int kAnsiField = 10;

constexpr const char* kKeyLine = "[\x18] Up   [\x19] Down   [DEL] Delete   [ESC] Quit";
// As long as kKeyLine, 45 characters, so either one covers the other on the bar.
constexpr const char* kSaveQuestion = "   Save configuration file [Y]es / [N]o ?    ";

constexpr std::array<const char*, 9> kClosingNote = {
    "  ===---===---===---===---===---===---===---===---===---===---===---===---===",
    "    NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE! NOTE!",
    "  ===---===---===---===---===---===---===---===---===---===---===---===---===",
    "       The Configuration file just created is in standard ASCII format",
    "       and may be edited with any word processer or text editor.",
    "       If your running Multi-Node then copy the configuration file just",
    "       created to a new name and edit the 6th line (path to caller file)",
    "       for each node, or rename it and run setup again.",
    "  ===---===---===---===---===---===---===---===---===---===---===---===---===",
};

enum class Answer { kSave, kQuit, kBack };

void BlankHelp(Door& door) {
  for (int row = kHelpTop; row <= kHelpBottom; ++row)
    PutText(door, std::string(76, ' '), At{row, 3}, Colour{7, 0});
}

void ShowHelp(Door& door, int field) {
  BlankHelp(door);
  for (const HelpLine& line : SetupHelp(field))
    PutText(door, line.text, At{line.row, line.col}, kHelpColour);
}

// Pads or cuts a copy to the field's width, which wipes older text and leaves the stored value
// whole: DOOR.SYS in field 7 gets four blanks.
void ShowValue(Door& door, const SetupFields& fields, int field) {
  const SetupField& place = SetupFieldAt(field);
  std::string shown = fields[static_cast<size_t>(field - 1)];
  shown.resize(static_cast<size_t>(place.width), ' ');  // a longer value shows its start
  PutText(door, shown, At{place.row, place.col}, kValueColour);
}

std::vector<std::string> ReadLines(Door& door, const std::string& name) {
  return FileOperation(door, [&] {
    return SplitLines(
        door.os.files.Open(name, OpenMode::kRead, OpenKind::kPlain, false)->ReadAll());
  });
}

// Without a file the form starts with its fields empty, after a notice of three seconds.
SetupFields LoadFields(Door& door, const std::string& name) {
  if (door.os.files.Exists(name)) return FieldsFromLines(ReadLines(door, name));
  PutText(door, "Configuration File Not Found, Editing New File", At{18, 17}, kHelpColour);
  Delay(door, kNoticeSeconds);
  return SetupFields{};
}

// Waits for Y, N or Esc and ignores other keys, Enter included. Esc restores the key line but not
// the help, which EditFields draws anew on its next pass.
Answer AskToSave(Door& door) {
  PutText(door, kSaveQuestion, At{kBarRow, kBarCol}, kBarColour);
  BlankHelp(door);
  for (;;) {
    const Key key = ToolKey(door).Upper();
    if (key.Is('Y')) return Answer::kSave;
    if (key.Is('N')) return Answer::kQuit;
    if (key.Is('\x1b')) {
      PutText(door, kKeyLine, At{kBarRow, kBarCol}, kBarColour);
      return Answer::kBack;
    }
  }
}

// Edits the fields from field 1 until the sysop answers the save question; true to save.
bool EditFields(Door& door, SetupFields& fields) {
  int field = 1;
  size_t ansiCursor = 0;  // where field 10's next edit starts
  for (;;) {
    ShowHelp(door, field);
    const SetupField& place = SetupFieldAt(field);
    // The offset serves one edit: it waits until field 10 is next entered, then drops back to 0.
    const size_t cursor = field == kAnsiField ? std::exchange(ansiCursor, 0) : 0;
    LineEdit edit = EditLine(door, LineField{.at = At{place.row, place.col}, .width = place.width},
                             fields[static_cast<size_t>(field - 1)], cursor);
    // Stored before the ending key is looked at, so Esc keeps what was just typed.
    fields[static_cast<size_t>(field - 1)] = std::move(edit.text);
    if (std::optional<size_t> copied = AdjustField(fields, field)) {
      ansiCursor = *copied;
      ShowValue(door, fields, kAnsiField);
    }
    // The BBS type may have set the drop file and its directory.
    if (field == kBbsTypeField)
      for (int set : {kBbsTypeField + 1, kBbsTypeField + 2}) ShowValue(door, fields, set);
    // Drawn after AdjustField, so a 3 typed into field 6 shows as PCBoard.
    ShowValue(door, fields, field);
    if (edit.key.Is('\r') || edit.key.Is(NamedKey::kDown)) {
      // Wraps from the last field to the first: 14 % 14 + 1 is 1.
      field = field % kSetupFieldCount + 1;
    } else if (edit.key.Is(NamedKey::kUp)) {
      field = field == 1 ? kSetupFieldCount : field - 1;
    } else if (edit.key.Is('\x1b')) {
      const Answer answer = AskToSave(door);
      // Going back leaves field unchanged, so the same one is edited again.
      if (answer != Answer::kBack) return answer == Answer::kSave;
    }
  }
}

void Save(Door& door, const std::string& name, const SetupFields& fields) {
  PutText(door, std::string(41, ' '), At{kBarRow, kBarCol}, kBarColour);
  const std::string writing = "Writing " + name + " configuration file for " + kGameTitle + "...";
  // Centres around column 40: 60 characters start at column 10. From 80 characters on the
  // difference would be 0 or less, so column 1 is the floor.
  PutText(door, writing, At{18, std::max(1, 40 - static_cast<int>(writing.size()) / 2)},
          kHelpColour);
  ReplaceTextFile(door, name, LinesFromFields(fields));
  PutText(door, "Configuration file written.", At{19, 26}, kHelpColour);
  WaitSeconds(door, kNoticeSeconds);
  ClearScreen(door);
  for (const char* line : kClosingNote) PutText(door, line, kHere, kHelpColour, LineEnd::kNewLine);
}

}  // namespace

std::string SetupFileName(const std::string& upperTail) {
  const size_t at = upperTail.find("SETUP");
  // Without the word, nothing of the tail names a file: a door started without its
  // configuration creates the one it reads.
  if (at == std::string::npos) return std::string(kFileBase) + ".CFG";
  std::string rest = upperTail;
  // Blanks of equal length keep the words on either side apart. "SETUP SETUP.CFG" leaves
  // SETUP.CFG, since just the first match goes.
  rest.replace(at, 5, "     ");
  rest = Trim(rest);
  return rest.empty() ? std::string(kFileBase) + ".CFG" : rest;
}

void ReplaceTextFile(Door& door, const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  ReplaceFileWhole(door, name, name + ".NEW", text, OpenKind::kPlain, false);
}

void RunSetupTool(Door& door, const std::string& configName) {
  door.term.localMode = true;
  // The form goes up first, as the bar and the values are drawn over it.
  ShowMessage(door, kMsgSetupForm, false);
  PutText(door, kKeyLine, At{kBarRow, kBarCol}, kBarColour);
  SetupFields fields = LoadFields(door, configName);
  // Removes the notice LoadFields may have left, before the values and the first help appear.
  BlankHelp(door);
  for (int field = 1; field <= kSetupFieldCount; ++field) ShowValue(door, fields, field);
  if (EditFields(door, fields)) {
    Save(door, configName, fields);
  } else {
    ClearScreen(door);
  }
}

}  // namespace pr
