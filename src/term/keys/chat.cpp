#include "term/keys/chat.h"

#include <optional>
#include <string>
#include <vector>

#include "term/keys/keys.h"
#include "term/keys/status_lines.h"
#include "term/line/comm_link.h"
#include "term/line/output.h"

namespace pr {

namespace {

constexpr char kEsc = '\x1b';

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
constexpr int kChatLeft = 20;
constexpr int kChatRight = 62;  // the first column past the text

void BlankChatArea(Door& door, const ChatArea& area) {
  for (int row = area.top; row <= area.bottom; ++row)
    PutText(door, std::string(43, ' '), At{row, kChatLeft}, Colour{area.fg, 0});
}

void PutChatCell(Door& door, const ChatArea& area, int row, int col, char ch) {
  door.os.console.Screen().Set(row, col,
                               Cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(area.fg)});
  if (door.term.localMode) return;
  CheckCarrier(door);
  SendRemote(door, CursorSequence(row, col) + kEsc + area.colour + ch);
}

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
    PutChatCell(door, area, area.row, kChatLeft - 1, ' ');
    return;
  }
  if (area.col >= kChatRight) NextChatRow(door, area);
  PutChatCell(door, area, area.row, area.col, ch);
  ++area.col;
}

void ChatErase(Door& door, ChatArea& area) {
  if (area.row == area.top && area.col == kChatLeft) return;
  if (area.col == kChatLeft) {
    --area.row;
    area.col = kChatRight;
  }
  if (!door.term.localMode) {
    CheckCarrier(door);
    SendRemote(door, CursorSequence(area.row, area.col) + "\b \b");
  }
  --area.col;
  door.os.console.Screen().Set(area.row, area.col, Cell{' ', static_cast<uint8_t>(area.fg)});
}

// One key of a side in its area: an erasing key erases, printable ASCII and CR are
// written, anything else is ignored.
void ChatKey(Door& door, ChatArea& area, Key key, bool erases) {
  const std::optional<char> c = key.Char();
  if (erases) {
    ChatErase(door, area);
  } else if (c && ((*c >= 0x20 && *c <= 0x7E) || *c == '\r')) {
    ChatType(door, area, *c);
  }
}

// Writes saved cells back through the output layer so the caller gets the picture back too;
// the colours are sent again only where they change.
void RestoreCells(Door& door, const std::vector<std::vector<ScreenCell>>& saved) {
  for (size_t r = 0; r < saved.size(); ++r) {
    const auto& cells = saved[r];
    const int row = kChatTop + static_cast<int>(r);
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
        PutTextHere(door, run, Colour{runAttr % 16, runAttr / 16});
        attr = runAttr;
      }
    }
  }
}

}  // namespace

void SysopChat(Door& door) {
  std::vector<std::vector<ScreenCell>> saved;
  for (int row = kChatTop; row <= kChatBottom; ++row) {
    std::vector<ScreenCell>& cells = saved.emplace_back();
    for (int col = kChatFirstCol; col <= kChatLastCol; ++col)
      cells.push_back(ReadScreenCell(door, row, col));
  }
  ShowLibraryMessage(door, 22, false);

  ChatArea sysop{7, 10, 14, "[1;33m", 7, kChatLeft};
  ChatArea caller{12, 15, 11, "[1;36m", 12, kChatLeft};
  PutText(door, "", At{caller.row, caller.col}, Colour{caller.fg, 0});
  ScreenModel& screen = door.os.console.Screen();
  for (;;) {
    screen.MoveTo(sysop.row, sysop.col);
    screen.ShowCursor(true);
    door.os.console.Refresh();

    CheckTimeLeft(door, false);
    CheckCarrier(door);
    const std::optional<Key> local = LocalKey(door);
    const std::optional<Key> remote = door.term.localMode ? std::nullopt : RemoteKey(door);
    if (!local && !remote) {
      // The last sysop's keyboard gone (a watcher left a door with no terminal of its own):
      // nobody is left to press Esc, so the chat ends as Esc ends it.
      if (!door.os.console.SysopKeyboard()) break;
      WaitForKeyOrMinute(door);
      continue;
    }
    if (local && local->Is(kEsc)) break;
    if (remote) ChatKey(door, caller, *remote, remote->Is('\b') || remote->Is('\a'));
    if (local) ChatKey(door, sysop, *local, local->Is('\b'));
  }

  RestoreCells(door, saved);
  door.term.lastActivity = door.os.clock.Monotonic();
}

}  // namespace pr
