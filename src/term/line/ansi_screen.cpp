/*
 * Draws a byte stream with ANSI escape sequences on the local screen model. Write runs each byte
 * through a three-state machine: plain text goes to the screen, ESC [ opens a sequence, and its
 * final byte hands the collected parameters to Execute. State, parameters and colours live in the
 * object, so one object must serve the whole stream for a sequence cut between two calls to come
 * out right.
 */
#include "term/line/ansi_screen.h"

#include <algorithm>
#include <array>

namespace pr {

namespace {

// ANSI colour numbers 0-7 as PC text colours.
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// Takes over the screen's present colours, so a first sequence that sets only one part keeps the
// others. Attribute 0x1E gives fg 6, bold and bg 1; the top bit is dropped.
AnsiScreen::AnsiScreen(ScreenModel& screen) : screen_(screen) {
  const uint8_t attr = screen.Attr();
  fg_ = attr & 7;
  bold_ = (attr & 8) != 0;
  bg_ = (attr >> 4) & 7;
}

void AnsiScreen::Write(std::string_view bytes) {
  for (char ch : bytes) {
    switch (state_) {
      case State::kText:
        if (ch == '\x1b') {
          state_ = State::kEscape;
        } else {
          Text(ch);
        }
        break;
      case State::kEscape:
        if (ch == '[') {
          state_ = State::kCsi;
          params_.clear();
        } else {
          state_ = State::kText;  // other escapes are not drawn
        }
        break;
      case State::kCsi:
        // A byte from 0x40 to 0x7E ends the sequence; digits and semicolons lie below that range.
        if (ch >= 0x40 && ch <= 0x7E) {
          state_ = State::kText;
          Execute(ch);
        } else if (params_.size() < 64) {
          // Parameters past 64 bytes are discarded, but the sequence still runs to its final byte,
          // so none of it is drawn as text.
          params_ += ch;
        }
        break;
    }
  }
}

void AnsiScreen::Text(char ch) {
  switch (ch) {
    case '\x1a':  // end-of-file mark
      return;
    case '\t': {
      // Stops are at columns 9, 17, 25 and so on: from column 8 the result is (7 / 8 + 1) * 8 + 1
      // = 9. The last column is the limit.
      const int next = std::min(((screen_.CursorCol() - 1) / 8 + 1) * 8 + 1, ScreenModel::kCols);
      screen_.MoveTo(screen_.CursorRow(), next);
      return;
    }
    default:
      screen_.Write(std::string_view(&ch, 1));
  }
}

// Finds the parameter after index semicolons and gives fallback when it is absent or empty: in
// "5;10" index 1 is 10 and index 2 the fallback. Values stop at 9999, so long runs of digits
// cannot overflow.
int AnsiScreen::Param(size_t index, int fallback) const {
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = params_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  int value = 0;
  bool any = false;
  for (size_t i = start; i < params_.size() && params_[i] >= '0' && params_[i] <= '9'; ++i) {
    value = std::min(value * 10 + (params_[i] - '0'), 9999);
    any = true;
  }
  return any ? value : fallback;
}

void AnsiScreen::Execute(char final) {
  // Private sequences (ESC [ ? ..., ESC [ = ...) set terminal modes we do not have.
  if (!params_.empty() && (params_[0] < '0' || params_[0] > ';')) return;
  const int top = screen_.WindowTop();
  const int bottom = screen_.WindowBottom();
  const int row = screen_.CursorRow();
  const int col = screen_.CursorCol();
  const int n = std::max(Param(0, 1), 1);
  switch (final) {
    case 'A': screen_.MoveTo(std::max(top, row - n), col); break;
    case 'B': screen_.MoveTo(std::min(bottom, row + n), col); break;
    case 'C': screen_.MoveTo(row, col + n); break;
    case 'D': screen_.MoveTo(row, col - n); break;
    case 'H':
    case 'f':
      screen_.MoveTo(std::clamp(std::max(Param(0, 1), 1), top, bottom), std::max(Param(1, 1), 1));
      break;
    case 'J': EraseDisplay(Param(0, 0)); break;
    case 'K': EraseLine(Param(0, 0)); break;
    case 'm': SelectGraphics(); break;
    case 's':
      savedRow_ = row;
      savedCol_ = col;
      break;
    case 'u': screen_.MoveTo(std::clamp(savedRow_, top, bottom), savedCol_); break;
    default: break;
  }
}

void AnsiScreen::EraseDisplay(int mode) {
  const int top = screen_.WindowTop();
  const int bottom = screen_.WindowBottom();
  const int row = screen_.CursorRow();
  const uint8_t attr = screen_.Attr();
  if (mode == 2) {
    screen_.ScrollRect(top, 1, bottom, ScreenModel::kCols, 0, attr);
    screen_.MoveTo(top, 1);
  } else if (mode == 0) {
    EraseLine(0);
    if (row < bottom) screen_.ScrollRect(row + 1, 1, bottom, ScreenModel::kCols, 0, attr);
  } else if (mode == 1) {
    EraseLine(1);
    if (row > top) screen_.ScrollRect(top, 1, row - 1, ScreenModel::kCols, 0, attr);
  }
}

void AnsiScreen::EraseLine(int mode) {
  const int row = screen_.CursorRow();
  const int col = screen_.CursorCol();
  const uint8_t attr = screen_.Attr();
  if (mode == 0) screen_.ScrollRect(row, col, row, ScreenModel::kCols, 0, attr);
  if (mode == 1) screen_.ScrollRect(row, 1, row, col, 0, attr);
  if (mode == 2) screen_.ScrollRect(row, 1, row, ScreenModel::kCols, 0, attr);
}

void AnsiScreen::SelectGraphics() {
  // No parameters still count as one, which Param reads as 0, so ESC [ m resets. In "1;33" the 1
  // sets bold and the 33 sets fg 6, which on black makes attribute 14.
  const size_t count = static_cast<size_t>(std::count(params_.begin(), params_.end(), ';')) + 1;
  for (size_t i = 0; i < count; ++i) {
    const int p = Param(i, 0);
    if (p == 0) {
      fg_ = 7;
      bg_ = 0;
      bold_ = false;
      reverse_ = false;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 22) {
      bold_ = false;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 27) {
      reverse_ = false;
    } else if (p >= 30 && p <= 37) {
      fg_ = kAnsiToPc[p - 30];
    } else if (p == 39) {
      fg_ = 7;
    } else if (p >= 40 && p <= 47) {
      bg_ = kAnsiToPc[p - 40];
    } else if (p == 49) {
      bg_ = 0;
    } else if (p >= 90 && p <= 97) {
      fg_ = kAnsiToPc[p - 90];
      bold_ = true;
    } else if (p >= 100 && p <= 107) {
      bg_ = kAnsiToPc[p - 100];
    }
  }
  ApplyAttr();
}

void AnsiScreen::ApplyAttr() {
  int fg = fg_ | (bold_ ? 8 : 0);
  int bg = bg_;
  // Bold stays with the foreground: bold 7 on 1 reversed becomes 9 on 7, attribute 0x79. The
  // stored colours are not swapped, so code 27 can undo it.
  if (reverse_) {
    fg = bg_ | (bold_ ? 8 : 0);
    bg = fg_;
  }
  screen_.SetAttr(static_cast<uint8_t>(fg | (bg << 4)));
}

}  // namespace pr
