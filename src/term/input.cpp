/*
 * Reads keys from the local keyboard and the caller's line and turns them into single keys, edited
 * fields, interruptible waits and a split-screen chat. InputField is the centre: GetKey is a field
 * of length one, and both leave their result in door.term.lastKey. Its loop polls the local side
 * first, then the line, and sleeps in WaitForKeys until input or the next clock event. Sysop
 * function keys are served inside that loop, so reading a field can open the chat or end the
 * visit. CheckCarrier runs before each SendRemote here and may itself end the visit.
 */
#include "term/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "term/comm_link.h"
#include "term/message_library.h"
#include "term/output.h"
#include "term/status_lines.h"

namespace pr {

namespace {

constexpr char kEsc = '\x1b';
// InactivityTimeOut tells the caller "5 minutes" in fixed text, so the two must change together.
constexpr int kInactivitySeconds = 300;
// Wake-ups are aimed this far past the moment the whole-second value turns.
constexpr double kPastTurn = 0.01;
// A floor for computed waits: zero or negative ones still sleep this long, which keeps the polling
// loops from spinning.
constexpr double kShortestWait = 0.02;

// A filter outside 1 to 3 accepts everything, multi-character keys included. The others accept one
// character, folded to upper case for the test only, so 'q' passes filter 2 and stays 'q'. A space
// passes 1 and 2 but not 3.
bool PassesFilter(const std::string& key, int filter) {
  static constexpr std::array<std::string_view, 4> kSets = {
      "", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ ", "0123456789"};
  if (filter < 1 || filter > 3) return true;
  if (key.size() != 1) return false;
  char up = key[0];
  if (up >= 'a' && up <= 'z') up = static_cast<char>(up - 'a' + 'A');
  return kSets[filter].find(up) != std::string_view::npos;
}

// The name a cursor or editing key stands for in local mode; "" for other keys.
std::string LocalKeyName(char scanCode) {
  switch (scanCode) {
    case scan::kUp: return "ARROW_UP";
    case scan::kDown: return "ARROW_DN";
    case scan::kLeft: return "ARROW_LF";
    case scan::kRight: return "ARROW_RT";
    case scan::kHome: return "HOME";
    case scan::kEnd: return "END";
    case scan::kPgUp: return "PAGE_UP";
    case scan::kPgDn: return "PAGE_DN";
    case scan::kIns: return "INSERT";
    case scan::kDel: return "DELETE";
    default: return "";
  }
}

// Serves F1, F2, F7 and F10 (and Alt-K when asked); true when the key was one of them.
bool ServeSysopKey(Door& door, char scanCode, bool withAltK) {
  switch (scanCode) {
    case scan::kF1: TimeUp(door); return true;
    case scan::kF2: TimeDown(door); return true;
    case scan::kF7:
      // InputField tests this flag at the head of its loop and gives up the field with END_CHAT.
      door.term.chatEnded = true;
      SysopChat(door);
      return true;
    // ForceBackToBBS does not return, so control cannot run on into the Alt-K case.
    case scan::kF10: ForceBackToBBS(door);
    case scan::kAltK:
      if (!withAltK) return false;
      ToggleKeyboardFlag(door);
      return true;
    default: return false;
  }
}

double NowRaw(Door& door) { return door.os.clock.Now().secondOfDay; }

// Seconds until the whole minutes of the time left next change.
double SecondsToMinuteChange(Door& door) {
  double raw = NowRaw(door);
  int now = WholeSecond(raw);
  // A time before the start of the visit means midnight has passed. Both values move by a day, so
  // their difference, the fraction of the second, is kept.
  if (!door.config.multiNode && now < door.caller.startTime) {
    now += 86400;
    raw += 86400;
  }
  const int left = door.caller.endTime - now;
  // The second modulo keeps the result in 0 to 59 when the end time has passed and left is
  // negative.
  const int intoMinute = ((left % 60) + 60) % 60;
  // With raw 100.0 and an end time of 225, left is 125 and intoMinute 5, so the wait is 5.51
  // seconds. The whole second is then 106, left is 119, and the minutes have gone from 2 to 1.
  return now + intoMinute + 0.5 + kPastTurn - raw;
}

// Seconds until the inactivity time-out would strike; a large value when it cannot.
double SecondsToTimeOut(Door& door) {
  // The time-out applies only to a remote caller; a day is long enough for the minute change to
  // win the min in InputField.
  if (door.term.localMode) return 86400;
  const double until =
      door.term.lastActivity + kInactivitySeconds - 0.5 + kPastTurn - NowRaw(door);
  return until > 0 ? until : kShortestWait;
}

// Blocks until a key may be waiting on the sides asked for, or the seconds have passed.
void WaitForKeys(Door& door, double seconds, bool local, bool remote) {
  // A descriptor of -1 stands for a side that is not watched. With both at -1 this is a plain
  // sleep.
  const int fdA = local ? door.os.console.InputFd() : -1;
  const int fdB = remote && door.link ? door.link->InputFd() : -1;
  door.os.waiter.WaitForInput(std::max(seconds, kShortestWait), fdA, fdB);
}

[[noreturn]] void InactivityTimeOut(Door& door) {
  ClearScreen(door);
  PutText(door, "No input in ", At{1, 1}, Colour{15, kKeep});
  PutTextHere(door, "5", Colour{4, kKeep});
  PutTextHere(door, " minutes! ", Colour{15, kKeep});
  EndVisit(kExitTimeOut);
}

// Draws the field in one of three ways. Initial text at a real row is padded to maxLen, and col
// moves past it: "ABC" at column 20 leaves col at 23 and untouched true. Initial text without a
// row is only a prompt, so typed stays empty. With no text, a field longer than one key is blanked
// and the cursor put at its start.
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

// Drops the sysop's type-ahead; his function keys are still served.
void DrainLocalKeys(Door& door) {
  for (std::string key = door.os.console.ReadKey(); !key.empty();
       key = door.os.console.ReadKey()) {
    // Alt-K is not asked for here, so it is dropped with the ordinary keys.
    if (IsExtendedKey(key)) ServeSysopKey(door, key[1], false);
  }
}

// Shows the key locally first, then sends it. Without echoPos 1 and a real row the caller gets the
// bare character, which lands wherever the caller's cursor stands.
void EchoKey(Door& door, int row, int col, const std::string& key, int echoPos) {
  ScreenModel& screen = door.os.console.Screen();
  if (row > 0) screen.MoveTo(row, col);
  screen.Write(key);
  screen.ShowCursor(true);
  door.os.console.Refresh();
  if (door.term.localMode) return;
  CheckCarrier(door);
  SendRemote(door, (echoPos == 1 && row > 0 ? CursorSequence(row, col) : "") + key);
}

// Expects col already stepped back onto the character to erase. The local cursor is put one past
// it because the erase sequence starts with a backspace: with "ABC" at 20 to 22, col is 22 and the
// cursor goes to 23.
void EraseLastKey(Door& door, int row, int col) {
  ScreenModel& screen = door.os.console.Screen();
  if (row > 0) screen.MoveTo(row, col + 1);
  screen.Write(door.term.eraseLocal);
  door.os.console.Refresh();
  if (door.term.localMode) return;
  CheckCarrier(door);
  SendRemote(door, door.term.eraseRemote);
}

// One of the two text areas of the chat window.
struct ChatArea {
  int top;
  int bottom;
  int fg;
  const char* colour;  // the caller's colour sequence for the area
  int row;
  int col;
};

// The chat window's saved area, and the columns its text is written in.
constexpr int kChatTop = 6, kChatBottom = 16, kChatFirstCol = 17, kChatLastCol = 64;
// Text runs from column 20 to 61, 42 characters a row.
constexpr int kChatLeft = 20;
constexpr int kChatRight = 62;  // the first column past the text

void BlankChatArea(Door& door, const ChatArea& area) {
  for (int row = area.top; row <= area.bottom; ++row)
    PutText(door, std::string(43, ' '), At{row, kChatLeft}, Colour{area.fg, 0});
}

// Sends position and colour with each character, because the two sides type in turn into areas
// with different places and colours and the caller's cursor may be in the other one.
void PutChatCell(Door& door, const ChatArea& area, int row, int col, char ch) {
  door.os.console.Screen().Set(row, col, Cell{static_cast<uint8_t>(ch),
                                              static_cast<uint8_t>(area.fg)});
  if (door.term.localMode) return;
  CheckCarrier(door);
  SendRemote(door, CursorSequence(row, col) + kEsc + area.colour + ch);
}

// The area does not scroll: past its bottom row it is blanked and writing starts again at the top.
// For the sysop's rows 7 to 10, leaving row 10 leads back to 7.
void NextChatRow(Door& door, ChatArea& area) {
  if (++area.row > area.bottom) {
    BlankChatArea(door, area);
    area.row = area.top;
  }
  area.col = kChatLeft;
}

void ChatType(Door& door, ChatArea& area, char ch) {
  if (ch == '\r') {
    NextChatRow(door, area);
    // The blank just left of the text leaves the caller's cursor on the first text column of the
    // new row.
    PutChatCell(door, area, area.row, kChatLeft - 1, ' ');
    return;
  }
  // Wrapping waits for the next character, so col may rest at 62 after a full row.
  if (area.col >= kChatRight) NextChatRow(door, area);
  PutChatCell(door, area, area.row, area.col, ch);
  ++area.col;
}

void ChatErase(Door& door, ChatArea& area) {
  if (area.row == area.top && area.col == kChatLeft) return;
  // Going back over a row start lands on the last column of the row above, however short its text,
  // since no line lengths are kept.
  if (area.col == kChatLeft) {
    --area.row;
    area.col = kChatRight;
  }
  if (!door.term.localMode) {
    CheckCarrier(door);
    // Sent before col steps back, because the sequence begins one past the character it erases.
    SendRemote(door, CursorSequence(area.row, area.col) + "\b \b");
  }
  --area.col;
  door.os.console.Screen().Set(area.row, area.col,
                               Cell{' ', static_cast<uint8_t>(area.fg)});
}

bool ChatKey(const std::string& key) {
  return key.size() == 1 && ((key[0] >= 0x20 && key[0] <= 0x7E) || key[0] == '\r');
}

// Writes saved cells back through the output layer so the caller gets the picture back too;
// the colours are sent again only where they change.
void RestoreCells(Door& door, const std::vector<std::vector<ScreenCell>>& saved) {
  for (size_t r = 0; r < saved.size(); ++r) {
    const auto& cells = saved[r];
    const int row = kChatTop + static_cast<int>(r);
    // The first cell sets the row's position and colours outright; the runs after it follow the
    // cursor. Each row must therefore hold at least one cell.
    PutText(door, std::string(1, static_cast<char>(cells[0].ch)), At{row, kChatFirstCol},
            Colour{cells[0].fg, cells[0].bg});
    int attr = cells[0].attr;
    for (size_t c = 1; c < cells.size();) {
      std::string run;
      const int runAttr = cells[c].attr;
      for (; c < cells.size() && cells[c].attr == runAttr; ++c)
        run += static_cast<char>(cells[c].ch);
      if (runAttr == attr) {
        PutTextHere(door, run, kSameColour);
      } else {
        // The attribute packs the background above the foreground: 31 gives foreground 15 on
        // background 1.
        PutTextHere(door, run, Colour{runAttr % 16, runAttr / 16});
        attr = runAttr;
      }
    }
  }
}

}  // namespace

void PrepareEraseSequences(Door& door) {
  door.term.eraseLocal = "\b \b";
  door.term.eraseRemote = "\b \b";
}

void GetKey(Door& door, int filter, const std::string& prompt) {
  // InputField needs a variable to advance; its value is not used. Row -1 makes the prompt go out
  // at the cursor.
  int col = -1;
  InputField(door, -1, col, -1, -1, 1, filter, 0, prompt);
}

void InputField(Door& door, int row, int& col, int fg, int bg, int maxLen, int filter,
                int echoPos, const std::string& initialText) {
  TermState& term = door.term;
  SetColour(door, Colour{fg, bg});
  std::string typed;
  bool untouched = false;
  ShowField(door, row, col, fg, bg, maxLen, initialText, typed, untouched);
  // Takes back the length of the initial text that ShowField added to col, giving the column where
  // typing must restart if that text is replaced.
  const int fieldStart = col - (untouched ? static_cast<int>(typed.size()) : 0);

  // The inactivity count starts with the field, so time spent before it is not held against the
  // caller.
  term.lastActivity = NowSecond(door);
  DrainLocalKeys(door);
  for (;;) {
    if (!term.localMode && NowSecond(door) - term.lastActivity >= kInactivitySeconds)
      InactivityTimeOut(door);
    CheckCarrier(door);
    CheckTimeLeft(door, false);
    if (term.chatEnded) {
      term.chatEnded = false;
      term.lastKey = "END_CHAT";
      return;
    }

    std::string key = door.os.console.ReadKey();
    if (IsExtendedKey(key)) {
      // A cursor or editing key ends the field only in local mode. Other extended keys are cleared
      // below, which lets the caller's line be read in the same pass.
      if (!ServeSysopKey(door, key[1], true) && term.localMode) {
        std::string name = LocalKeyName(key[1]);
        if (!name.empty()) {
          term.lastKey = std::move(name);
          return;
        }
      }
      key.clear();
    }
    if (key.empty() && !term.localMode) key = RemoteKey(door);
    if (key.empty()) {
      // Sleeps to the nearer of the two clock events, so the checks at the loop head run on time
      // even when nobody types.
      WaitForKeys(door, std::min(SecondsToMinuteChange(door), SecondsToTimeOut(door)), true,
                  !term.localMode);
      continue;
    }
    // Keys the filter goes on to reject count as activity too.
    term.lastActivity = NowSecond(door);

    // Erasing clears untouched, so the initial text is then edited and no longer replaced. In a
    // one-key field these characters go on to the filter like others.
    if (maxLen > 1 && (key == "\b" || key == "\a")) {
      untouched = false;
      if (!typed.empty()) {
        typed.pop_back();
        --col;
        EraseLastKey(door, row, col);
      }
      continue;
    }
    // Tested before the filter, so Enter ends a field under each filter. An empty field gives "",
    // a one-key field the "\r" itself.
    if (key == "\r") {
      term.lastKey = maxLen > 1 ? typed : key;
      return;
    }
    if (!PassesFilter(key, filter)) continue;
    if (maxLen <= 1) {
      term.lastKey = key;
      return;
    }
    if (untouched) {
      // The first key typed replaces the initial text.
      PutText(door, std::string(typed.size(), ' '), At{row, fieldStart}, kSameColour);
      PutText(door, "", At{row, fieldStart}, kSameColour);
      col = fieldStart;
      typed.clear();
      untouched = false;
    }
    // Comes after the replacement above, so a field filled by its initial text still takes a first
    // key. Further characters are ignored.
    if (static_cast<int>(typed.size()) >= maxLen) continue;
    typed += key;
    EchoKey(door, row, col, key, echoPos);
    ++col;
  }
}

// Returns one byte as a string, or "" when nothing is waiting or the read fails. A zero byte is
// still a key, as the string has length one.
std::string RemoteKey(Door& door) {
  if (!door.link || !door.link->ByteWaiting()) return "";
  const int byte = door.link->ReadByte();
  if (byte < 0) return "";
  return std::string(1, static_cast<char>(byte));
}

// Ends when the side that counts is empty: the line with a remote caller, the keyboard in local
// mode.
void FlushKeys(Door& door) {
  for (;;) {
    CheckCarrier(door);
    const std::string local = door.os.console.ReadKey();
    if (!door.term.localMode) {
      if (RemoteKey(door).empty()) return;
    } else if (local.empty()) {
      return;
    }
  }
}

// An interruptible wait starts by discarding type-ahead and clearing lastKey, so an empty lastKey
// afterwards means the time ran out. A plain wait looks at no keys and leaves lastKey alone.
void Delay(Door& door, double seconds, bool interruptible) {
  TermState& term = door.term;
  if (interruptible) {
    FlushKeys(door);
    term.lastKey.clear();
  }
  double last = NowRaw(door);
  double waited = 0;
  for (;;) {
    if (interruptible) {
      // A hang-up keeps the line readable: without this check the wait would spin.
      CheckCarrier(door);
      std::string key = door.os.console.ReadKey();
      if (!term.localMode) key = RemoteKey(door);  // the sysop's keys are dropped
      if (!key.empty()) {
        term.lastKey = std::move(key);
        return;
      }
    }
    const double now = NowRaw(door);
    // Summing the steps carries the wait over midnight: from 86399.5 to 0.5 adds 1 second.
    waited += now >= last ? now - last : now + 86400 - last;  // the day turned
    last = now;
    if (waited >= seconds) return;
    WaitForKeys(door, seconds - waited, interruptible && term.localMode,
                interruptible && !term.localMode);
  }
}

void SysopChat(Door& door) {
  std::vector<std::vector<ScreenCell>> saved;
  // The cells must be read before the chat window is drawn over them.
  for (int row = kChatTop; row <= kChatBottom; ++row) {
    std::vector<ScreenCell>& cells = saved.emplace_back();
    for (int col = kChatFirstCol; col <= kChatLastCol; ++col)
      cells.push_back(ReadScreenCell(door, row, col));
  }
  ShowMessage(door, kMsgChatWindow, false);

  ChatArea sysop{7, 10, 14, "[1;33m", 7, kChatLeft};
  ChatArea caller{12, 15, 11, "[1;36m", 12, kChatLeft};
  PutText(door, "", At{caller.row, caller.col}, Colour{caller.fg, 0});
  ScreenModel& screen = door.os.console.Screen();
  for (;;) {
    // Characters are stored without moving the cursor and blanking an area goes through PutText,
    // so the cursor is put back at the sysop's place on each pass.
    screen.MoveTo(sysop.row, sysop.col);
    screen.ShowCursor(true);
    door.os.console.Refresh();

    CheckTimeLeft(door, false);
    CheckCarrier(door);
    const std::string local = door.os.console.ReadKey();
    const std::string remote = door.term.localMode ? "" : RemoteKey(door);
    if (local.empty() && remote.empty()) {
      WaitForKeys(door, SecondsToMinuteChange(door), true, !door.term.localMode);
      continue;
    }
    // Only the sysop's ESC ends the chat; the caller's fails ChatKey and is ignored. A caller's
    // key read in the same pass is dropped.
    if (local == std::string(1, kEsc)) break;
    if (remote == "\b" || remote == "\a") {
      ChatErase(door, caller);
    } else if (ChatKey(remote)) {
      ChatType(door, caller, remote[0]);
    }
    if (local == "\b") {
      ChatErase(door, sysop);
    } else if (ChatKey(local)) {
      ChatType(door, sysop, local[0]);
    }
  }

  RestoreCells(door, saved);
  // Time spent chatting must not count as the caller's inactivity.
  door.term.lastActivity = NowSecond(door);
}

void ForceBackToBBS(Door& door) {
  PutText(door, "* ", At{12, 24}, Colour{14, 0});
  PutTextHere(door, "Sysop Forcing You Back To BBS", Colour{15, kKeep});
  PutTextHere(door, " *", Colour{14, kKeep});
  door.os.console.Screen().SetAttr(7);
  EndVisit(kExitForced);
}

void ToggleKeyboardFlag(Door& door) {
  // The blank text is as long as "KeyBrd", so it wipes the word from the status line.
  door.term.keyboardFlag = !door.term.keyboardFlag;
  WriteStatusText(door, 24, 64, door.term.keyboardFlag ? "KeyBrd" : "      ");
}

}  // namespace pr
