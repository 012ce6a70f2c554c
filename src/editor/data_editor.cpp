/*
 * Lets the sysop pick a player from a scrolling list and change that player's record in a form of
 * text fields. RunDataEditor goes back and forth between the two until the list is left: ReadNames
 * fills the list, ChooseEntry gives an index, and EditRecord edits the record behind it. A Form
 * carries the state of one edit, with the texts as they stand and as they were first shown. No
 * file stays open while the sysop types, so WriteChanges rereads the record before it writes.
 */
#include "editor/data_editor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "door/dates.h"
#include "door/file_operation.h"
#include "door/text.h"
#include "editor/record_texts.h"
#include "platform/errors.h"
#include "standings/player_file.h"
#include "term/keys/line_editor.h"
#include "term/line/output.h"
#include "term/screens/formatting.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr size_t kNameWidth = 30;
constexpr int kListTop = 8;
constexpr int kListBottom = 17;
// Rows 8 to 17 inclusive, so ten names are visible at once.
constexpr int kListRows = kListBottom - kListTop + 1;
constexpr int kListCol = 26;
constexpr int kFormCol = 34;
constexpr int kNoteRow = 17;
constexpr Colour kPlainColour{7, 0};
constexpr Colour kChosenColour{0, 7};
constexpr Colour kValueColour{14, 0};
constexpr Colour kEditColour{0, 7};

// Where a field stands on the screen and what may be typed in it. Fields are numbered from 1, so
// field n is found at index n - 1 of the table below.
struct FormField {
  int row;
  int width;
  FieldInput entry;
};

// Count fields show five digits: every value of their int16 fits.
constexpr std::array<FormField, kFormFieldCount> kFormFields = {{
    {.row = 5, .width = 30, .entry = FieldInput::kUpperCase},
    {.row = 6, .width = 15, .entry = FieldInput::kDigits},
    {.row = 7, .width = 5, .entry = FieldInput::kAny},
    {.row = 8, .width = 10, .entry = FieldInput::kDigits},
    {.row = 9, .width = 5, .entry = FieldInput::kDigits},
    {.row = 10, .width = 5, .entry = FieldInput::kDigits},
    {.row = 11, .width = 5, .entry = FieldInput::kDigits},
    {.row = 12, .width = 5, .entry = FieldInput::kDigits},
    {.row = 13, .width = 5, .entry = FieldInput::kDigits},
    {.row = 14, .width = 5, .entry = FieldInput::kDigits},
    {.row = 15, .width = 10, .entry = FieldInput::kAny},
}};

// The table is static, so the reference handed back stays valid after the call.
const std::vector<HelpLine>& FormHelp(int field) {
  static const std::array<std::vector<HelpLine>, kFormFieldCount> kHelp = {{
      {{20, 12, "This is the name of the player. Be careful editing this."}},
      {{19, 12, "This is the total Monthly Score. This can be any number"},
       {20, 12, "ranging from 0 to 922,337,203,685,477. Do Not use commas."}},
      {{19, 12, "This is TRUE or FALSE if player has played any hands on"},
       {20, 12, "the selected day. Set this to FALSE if you are resetting"},
       {21, 12, "a players day. Use SPACE BAR to toggle TRUE / FALSE."}},
      {{19, 11, "This is the Individual Daily Scores. It defaults to the"},
       {20, 11, "current day. If you are resetting a players day then set"},
       {21, 11, "this value to zero. Also subtract total from Monthly Score."}},
      {{19, 12, "This is the number of Hands Played for the current day."},
       {20, 12, "When this equals the Hands Allowed parameter then the"},
       {21, 12, "player has no remaining hands for the day."}},
      {{19, 12, "This is the number of Hands Allowed for the current day."},
       {20, 12, "This will equal the number of hands the Sysop has allowed"},
       {21, 12, "per day plus any hands the player has won on this day."}},
      {{19, 13, "This is the total days played in the current month. You"},
       {20, 13, "should subtract one from this when resetting a day."}},
      {{20, 12, "This is the total wins the user has for the current month."}},
      {{19, 14, "This is number of free hands player has won for the"}, {20, 14, "current month."}},
      {{19, 12, "This is the number of Extra Days the user has played for"},
       {20, 12, "the current day. This works with the value set for extra"},
       {21, 12, "days in the configuration file."}},
      {{19, 13, "This is the date the player last played. If resetting"},
       {20, 13, "a players day so they can play again then set the date"},
       {21, 13, "back one day. This must be entered in this exact format."}},
  }};
  return kHelp[static_cast<size_t>(field - 1)];
}

// ---- the player file

int64_t FileRecords(Door& door) {
  // A file that does not exist counts as empty; without this test the open for reading would be
  // attempted on it.
  if (!door.os.files.Exists(kPlayerFile)) return 0;
  return FileOperation(door, [&] {
    auto file =
        door.os.files.Open(kPlayerFile, OpenMode::kRead, OpenKind::kShared, door.config.multiNode);
    return PlayerCount(*file);
  });
}

// Reads every name under one open, so the list comes from a single pass over the file. Index i of
// the result holds record i + 1.
std::vector<std::string> ReadNames(Door& door) {
  if (!door.os.files.Exists(kPlayerFile)) return {};
  return FileOperation(door, [&] {
    auto file =
        door.os.files.Open(kPlayerFile, OpenMode::kRead, OpenKind::kShared, door.config.multiNode);
    std::vector<std::string> names;
    const int count = PlayerCount(*file);
    for (int n = 1; n <= count; ++n) {
      // With a fixed width, drawing one name over another leaves nothing of the old one behind.
      std::string name = PadOrCut(ReadPlayer(*file, n).name, kNameWidth);
      for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
      // The vector is local to the operation, so a retry starts with an empty list and no name
      // appears twice.
      names.push_back(std::move(name));
    }
    return names;
  });
}

PlayerRecord ReadRecord(Door& door, int recNo) {
  return FileOperation(door, [&] {
    auto file =
        door.os.files.Open(kPlayerFile, OpenMode::kRead, OpenKind::kShared, door.config.multiNode);
    return ReadPlayer(*file, recNo);
  });
}

// What WriteChanges found on rereading the record; only the first two mean that something was
// written.
enum class Saved {
  kAlone,        // the record was as the form found it
  kWithOthers,   // another node had saved it meanwhile: its changes are kept too
  kGone,         // the file no longer holds that record
  kOtherPlayer,  // the record now holds another player
};

// Rereads the record under an exclusive open and writes the sysop's changes into it in one
// write, so that what another node saved since the form opened is not lost.
Saved WriteChanges(Door& door, int recNo, const PlayerRecord& found, const RecordTexts& edited,
                   const RecordTexts& shown, int lastDay) {
  return FileOperation(door, [&] {
    auto file = door.os.files.Open(kPlayerFile, OpenMode::kReadWrite, OpenKind::kExclusive,
                                   door.config.multiNode);
    // The file may have become shorter since the form opened; this keeps the write from reaching
    // past its last record.
    if (PlayerCount(*file) < recNo) return Saved::kGone;
    const PlayerRecord now = ReadPlayer(*file, recNo);
    // Names are compared without outer blanks and without regard to case. The comparison is with
    // the name as first read, so the sysop's own change of the name does not count as another
    // player.
    if (UpperCase(Trim(now.name)) != UpperCase(Trim(found.name))) return Saved::kOtherPlayer;
    WritePlayer(*file, recNo, ApplyTexts(now, edited, shown, lastDay));
    // now still holds the record as it was before this write, so comparing its encoded bytes with
    // those of found shows whether it changed while the form was open.
    return EncodePlayerRecord(now) == EncodePlayerRecord(found) ? Saved::kAlone
                                                                : Saved::kWithOthers;
  });
}

// ---- the list

void ShowEntry(Door& door, const std::string& name, int row, bool chosen) {
  // A blank on each side widens the bar, hence the start one column left of the names; the same
  // width in the plain colour wipes it again.
  PutText(door, " " + name + " ", At{row, kListCol - 1}, chosen ? kChosenColour : kPlainColour);
}

// The entry the sysop picks with Enter, or nothing when he leaves with Esc.
std::optional<int> ChooseEntry(Door& door, const std::vector<std::string>& names) {
  // names must not be empty, since the first entry is drawn before any key is read; RunDataEditor
  // sees to that.
  ShowMessage(door, kMsgEditorList, true);
  const int count = static_cast<int>(names.size());
  for (int i = 0; i < count && i < kListRows; ++i)
    PutText(door, names[static_cast<size_t>(i)], At{kListTop + i, kListCol}, kPlainColour);
  // entry is the index in names and row the screen line it stands on; they move together until the
  // window has to scroll.
  int entry = 0;
  int row = kListTop;
  for (;;) {
    ShowEntry(door, names[static_cast<size_t>(entry)], row, true);
    const Key key = ToolKey(door);
    if (key.Is('\r')) return entry;
    if (key.Is('\x1b')) return std::nullopt;
    const int step = key.Is(NamedKey::kUp) ? -1 : key.Is(NamedKey::kDown) ? 1 : 0;
    // Other keys, and steps past either end of the list, change nothing; the loop just draws the
    // same entry again.
    if (step == 0 || entry + step < 0 || entry + step >= count) continue;
    ShowEntry(door, names[static_cast<size_t>(entry)], row, false);
    entry += step;
    // At an edge of the window the names move and the bar's row stays. Going down from entry 9 on
    // row 17 makes entry 10 current, still on row 17, and the next pass of the loop draws its name
    // there.
    if (row + step < kListTop || row + step > kListBottom) {
      ScrollWindow(door, kListTop, kListCol, kListBottom, kListCol + kNameWidth, step, 0x7C);
    } else {
      row += step;
    }
  }
}

// ---- the form

struct Form {
  // The texts being edited; they outlive a refused save, so nothing has to be typed again.
  RecordTexts texts;
  RecordTexts shown;  // as the record was when the form opened
  // Numbered from 1 to kFormFieldCount.
  int field = 1;
  // The day whose daily fields are on the screen, from 1 to lastDay; today keeps the date on which
  // the form opened.
  int day = 1;
  int today = 1;
  int month = 1;
  int lastDay = 31;
};

void ShowField(Door& door, const Form& form, int field, Colour colour) {
  const FormField& place = kFormFields[static_cast<size_t>(field - 1)];
  std::string text = FieldText(form.texts, field, form.day);
  // Blanks up to the field's width wipe a longer value drawn before. The larger of the two sizes
  // is taken so that a text wider than the field is not cut.
  text.resize(std::max(text.size(), static_cast<size_t>(place.width)), ' ');
  PutText(door, text, At{place.row, kFormCol}, colour);
}

// Draws the date heading and the fields that belong to a day. It must follow each change of
// form.day, or the screen would show another day's values than the ones being edited.
void ShowDay(Door& door, const Form& form) {
  int day = form.day;
  PutText(door, MonthName(form.month) + " " + Ordinal(day, form.today) + "  ", At{7, 49},
          Colour{12, 0});
  for (int field = kFirstDayField; field <= kLastDayField; ++field)
    ShowField(door, form, field, kValueColour);
}

void ShowHelp(Door& door, int field) {
  // All three rows are cleared first, because the help texts differ in how many rows they use and
  // where they start.
  for (int row = 19; row <= 21; ++row)
    PutText(door, std::string(64, ' '), At{row, 8}, kPlainColour);
  for (const HelpLine& line : FormHelp(field))
    PutText(door, line.text, At{line.row, line.col}, kPlainColour);
}

// Replaces the note on its row; an empty text only clears it.
void ShowNote(Door& door, const std::string& text) {
  PutText(door, std::string(64, ' '), At{kNoteRow, 8}, kPlainColour);
  if (text.empty()) return;
  // Centres the text around column 40: 20 characters start at column 30. A long text starts no
  // further left than column 8, where the cleared stretch begins.
  const int col = 40 - static_cast<int>(text.size()) / 2;
  PutText(door, text, At{kNoteRow, col < 8 ? 8 : col}, Colour{15, 0});
}

// Field 3: the space bar turns TRUE into FALSE and anything else into TRUE.
Key TogglePlayed(Door& door, Form& form) {
  ShowField(door, form, kPlayedField, kEditColour);
  const Key key = ToolKey(door);
  std::string& text = FieldText(form.texts, kPlayedField, form.day);
  // Handles a single key. The space is handed back like any other key, and since EditFields does
  // not move on it, the same field comes up again for the next one.
  if (key.Is(' ')) text = text == "TRUE" ? "FALSE" : "TRUE";
  ShowField(door, form, kPlayedField, kValueColour);
  return key;
}

Key EditField(Door& door, Form& form) {
  ShowHelp(door, form.field);
  if (form.field == kPlayedField) return TogglePlayed(door, form);
  const FormField& place = kFormFields[static_cast<size_t>(form.field - 1)];
  // A reference into the form, so the assignment below stores the edit itself; for a daily field,
  // form.day selects which text it is.
  std::string& text = FieldText(form.texts, form.field, form.day);
  LineEdit edit = EditLine(
      door, LineField{.at = At{place.row, kFormCol}, .width = place.width, .entry = place.entry},
      text);
  // The text is stored whichever key ended the input, so moving away or pressing Esc keeps what
  // was typed.
  text = std::move(edit.text);
  ShowField(door, form, form.field, kValueColour);
  return edit.key;
}

// Moves through the fields until the sysop leaves them with Esc.
void EditFields(Door& door, Form& form) {
  for (;;) {
    const Key key = EditField(door, form);
    if (key.Is('\x1b')) return;
    if (key.Is('\r') || key.Is(NamedKey::kDown)) {
      // On the last field the remainder is 0, so the step leads back to field 1.
      form.field = form.field % kFormFieldCount + 1;
    } else if (key.Is(NamedKey::kUp)) {
      form.field = form.field == 1 ? kFormFieldCount : form.field - 1;
    } else if (key.Is(NamedKey::kAltLeft) || key.Is(NamedKey::kAltRight)) {
      const int step = key.Is(NamedKey::kAltLeft) ? -1 : 1;
      // Wraps within the month. With 31 days, a step back from day 1 gives (0 - 1 + 31) % 31 + 1 =
      // 31, and a step on from day 31 gives 1. Adding lastDay keeps the left side of % from being
      // negative.
      form.day = (form.day - 1 + step + form.lastDay) % form.lastDay + 1;
      ShowDay(door, form);
    }
  }
}

// Esc saves, "A" abandons: true to save.
bool AskToSave(Door& door) {
  // Removes the note of an earlier failed save before the question appears.
  ShowNote(door, "");
  ShowMessage(door, kMsgEditorQuestion, false);
  for (;;) {
    // Upper-casing lets "a" abandon as well; any other key is ignored.
    const Key key = ToolKey(door).Upper();
    if (key.Is('\x1b')) return true;
    if (key.Is('A')) return false;
  }
}

void ReturnToField(Door& door, Form& form, const Refusal& refusal) {
  form.field = refusal.field;
  // A refusal that concerns no single day has no positive day number, and the day on the screen
  // then stays.
  if (refusal.day > 0 && refusal.day != form.day) {
    form.day = refusal.day;
    ShowDay(door, form);
  }
}

std::string RefusalText(const Form& form, const Refusal& refusal) {
  std::string what = FieldLabel(refusal.field);
  if (refusal.day > 0) {
    int day = refusal.day;
    what += " of " + MonthName(form.month) + " " + Ordinal(day, form.today);
  }
  return what + " " + refusal.reason + ": not saved.";
}

// True once the record is written or the sysop has been told why it cannot be.
bool Save(Door& door, int recNo, const PlayerRecord& found, Form& form) {
  // The texts are checked before the file is opened, so a refused entry never takes the exclusive
  // lock. The sysop lands on the field in question, with the reason in the note.
  if (std::optional<Refusal> refusal = CheckTexts(form.texts, form.shown, form.lastDay)) {
    ShowNote(door, RefusalText(form, *refusal));
    ReturnToField(door, form, *refusal);
    return false;
  }
  ShowNote(door, "");
  PutText(door, "Saving Changes...", At{kNoteRow, 32}, Colour{15, 0});
  // Set by WriteChanges; both ways through the catch leave the function, so the switch below has a
  // value to work on.
  Saved saved;
  try {
    saved = WriteChanges(door, recNo, found, form.texts, form.shown, form.lastDay);
  } catch (const DoorError& error) {
    // Held past every retry: the edit stays in the form for another try.
    if (error.Number() != kErrPermission) throw;
    ShowNote(door, "The player file is held by another node: not saved.");
    return false;
  }
  switch (saved) {
    case Saved::kAlone:
      return true;
    case Saved::kWithOthers:
      ShowNote(door, "Saved, with what another node saved meanwhile. Press a key.");
      // Waits for a key because returning true leads back to the list, whose screen would replace
      // the note at once.
      ToolKey(door);
      return true;
    // Here and for another player the result is false: the form stays open with its texts, and the
    // sysop can leave it with "A".
    case Saved::kGone:
      ShowNote(door, "The player file no longer holds this record: not saved.");
      return false;
    case Saved::kOtherPlayer:
      ShowNote(door, "This record now holds another player: not saved.");
      return false;
  }
  return false;
}

void EditRecord(Door& door, int recNo) {
  // Kept unchanged for the whole edit, as the state WriteChanges compares the reread record with.
  const PlayerRecord found = ReadRecord(door, recNo);
  // The date is read once, so day, month and month length stay consistent even when midnight
  // passes during the edit.
  const LocalTime now = door.os.clock.Now();
  Form form{.texts = {},
            .shown = {},
            .field = 1,
            .day = now.day,
            .today = now.day,
            .month = now.month,
            .lastDay = DaysInMonth(now.year, now.month)};
  form.texts = TextsOf(found, form.lastDay);
  // Copied before any editing, so that the save can tell the sysop's changes from what was already
  // there.
  form.shown = form.texts;
  ShowMessage(door, kMsgEditorForm, true);
  ShowDay(door, form);
  for (int field = 1; field <= kFormFieldCount; ++field) ShowField(door, form, field, kValueColour);
  // After a save that failed, the loop resumes with the same texts, field and day; only abandoning
  // or a finished save leaves it.
  for (;;) {
    EditFields(door, form);
    if (!AskToSave(door)) return;
    if (Save(door, recNo, found, form)) return;
  }
}

// Does not return: EndProgram throws RunEnded, which passes through RunDataEditor to the spine.
[[noreturn]] void NoRecords(Door& door) {
  SetColour(door, kPlainColour);
  ClearScreen(door);
  PutText(door, "No Records To Edit...", At{1, 1}, kPlainColour);
  EndProgram();
}

}  // namespace

void RunDataEditor(Door& door) {
  door.term.localMode = true;
  if (FileRecords(door) < 1) NoRecords(door);
  for (;;) {
    // Read anew on each round, so a changed name, or records another node has added, show up in
    // the list.
    const std::vector<std::string> names = ReadNames(door);
    // The file may have been emptied or removed since the check above, and ChooseEntry needs at
    // least one name.
    if (names.empty()) NoRecords(door);
    const std::optional<int> entry = ChooseEntry(door, names);
    if (!entry) return;
    // List entries count from 0 and records from 1.
    EditRecord(door, *entry + 1);
  }
}

}  // namespace pr
