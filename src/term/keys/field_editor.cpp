/*
 * Runs an edited text field on both screens and returns its outcome as a FieldInput. ShowField
 * draws the starting state, then InputField takes keys from WaitForKey, and EchoKey and
 * EraseLastKey repeat each edit locally and on the caller's line. The typed string and col move
 * together, so col stays one past the text. PrepareEraseSequences must have run before a character
 * is erased.
 */
#include "term/keys/field_editor.h"

#include "term/line/comm_link.h"
#include "term/line/output.h"

namespace pr {

namespace {

// Only initial text at a real row becomes editable content and sets untouched. Without a row it is
// a prompt and typed stays empty.
void ShowField(Door& door, int row, int& col, int fg, int bg, int maxLen,
               const std::string& initialText, std::string& typed, bool& untouched) {
  ScreenModel& screen = door.os.console.Screen();
  if (!initialText.empty() && row > 0) {
    std::string padded = initialText;
    if (static_cast<int>(padded.size()) < maxLen) padded.resize(static_cast<size_t>(maxLen), ' ');
    PutText(door, padded, At{row, col}, kSameColour);
    col += static_cast<int>(initialText.size());
    PutText(door, "", At{row, col}, Colour{fg, bg});
    screen.ShowCursor(true);
    door.os.console.Refresh();
    typed = initialText;
    untouched = true;
  } else if (!initialText.empty()) {
    PutTextHere(door, initialText, kSameColour);
  } else if (maxLen > 1) {
    PutText(door, std::string(static_cast<size_t>(maxLen), ' '), At{row, col}, Colour{fg, bg});
    if (row > 0) PutText(door, "", At{row, col}, kSameColour);
    screen.ShowCursor(true);
    door.os.console.Refresh();
  }
}

void EchoKey(Door& door, int row, int col, char ch, Echo echo) {
  ScreenModel& screen = door.os.console.Screen();
  if (row > 0) screen.MoveTo(row, col);
  screen.Write(std::string(1, ch));
  screen.ShowCursor(true);
  door.os.console.Refresh();
  if (door.term.localMode) return;
  CheckCarrier(door);
  SendRemote(door, (echo == Echo::kWithPosition && row > 0 ? CursorSequence(row, col) : "") + ch);
}

// The caller has already stepped col back, so the cursor goes to col + 1 for the leading backspace
// to land on the character.
void EraseLastKey(Door& door, int row, int col) {
  ScreenModel& screen = door.os.console.Screen();
  if (row > 0) screen.MoveTo(row, col + 1);
  screen.Write(door.term.eraseLocal);
  door.os.console.Refresh();
  if (door.term.localMode) return;
  CheckCarrier(door);
  SendRemote(door, door.term.eraseRemote);
}

}  // namespace

void PrepareEraseSequences(Door& door) {
  door.term.eraseLocal = "\b \b";
  door.term.eraseRemote = "\b \b";
}

FieldInput InputField(Door& door, At at, Colour colour, int maxLen, KeyFilter filter, Echo echo,
                      const std::string& initialText) {
  const int row = at.row;
  int col = at.col;
  const int fg = colour.fg;
  const int bg = colour.bg;
  SetColour(door, colour);
  std::string typed;
  bool untouched = false;
  ShowField(door, row, col, fg, bg, maxLen, initialText, typed, untouched);
  // A one-key field leaves before BeginInput and the editing loop; any prompt has been shown by
  // then.
  if (maxLen <= 1) return FieldInput{.text = "", .key = GetKey(door, filter), .col = col};
  const int fieldStart = col - (untouched ? static_cast<int>(typed.size()) : 0);

  BeginInput(door);
  for (;;) {
    const Key key = WaitForKey(door);
    const std::optional<char> ch = key.Char();
    // The caller's cursor keys do nothing here; the sysop's end a local field.
    if (!ch && !door.term.localMode && !key.Is(NamedKey::kEndOfChat)) continue;
    // A named key ends the field without its text: what was typed so far is not returned.
    if (!ch) return FieldInput{.text = "", .key = key, .col = col};
    if (*ch == '\b' || *ch == '\a') {
      untouched = false;
      if (!typed.empty()) {
        typed.pop_back();
        --col;
        EraseLastKey(door, row, col);
      }
      continue;
    }
    // An empty key tells the caller that Enter ended the field, even when the text is empty too.
    if (*ch == '\r') return FieldInput{.text = typed, .key = std::nullopt, .col = col};
    if (!PassesFilter(key, filter)) continue;
    // With "ABC" at column 20, typing X blanks 20 to 22, sets col back to 20 and leaves "X" with
    // col 21.
    if (untouched) {
      // The first key typed replaces the initial text.
      PutText(door, std::string(typed.size(), ' '), At{row, fieldStart}, kSameColour);
      PutText(door, "", At{row, fieldStart}, kSameColour);
      col = fieldStart;
      typed.clear();
      untouched = false;
    }
    // Must follow the replacement, or initial text of maxLen characters would block the first key.
    if (static_cast<int>(typed.size()) >= maxLen) continue;
    typed += *ch;
    EchoKey(door, row, col, *ch, echo);
    ++col;
  }
}

}  // namespace pr
