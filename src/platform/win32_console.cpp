// The sysop's console on Windows: the screen model drawn into a console screen buffer of the
// door's own (the one the sysop had is shown again at the end, the door's last words on it),
// the keyboard read as key events with the console's input modes of the door's own. Both are
// given back on every way out: the exit, a console control event before a visit catches it,
// a crash.
#include <windows.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/console_cells.h"
#include "platform/console_keys.h"
#include "platform/end_signals.h"
#include "platform/redraw_pacer.h"
#include "platform/terminal_render.h"
#include "platform/watch.h"
#include "platform/win32_line.h"
#include "platform/win32_text.h"
#include "platform/win32_wait.h"
#include "platform/win32_watch.h"

namespace pr {

namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kCols = ScreenModel::kCols;
// Input events read at once.
constexpr DWORD kEventBatch = 64;

// What every way out needs to give the console back. One console per process takes it.
struct Saved {
  HANDLE input = nullptr;
  HANDLE shown = nullptr;  // the screen buffer the sysop had
  DWORD inputMode = 0;
};
Saved gSaved;
volatile LONG gTaken = 0;

void GiveBackConsole() {
  if (InterlockedExchange(&gTaken, 0) == 0) return;
  SetConsoleMode(gSaved.input, gSaved.inputMode);
  SetConsoleActiveScreenBuffer(gSaved.shown);
}

// Before a visit catches them the control events end the door as Windows' default does,
// after the console is given back; after, they are the visit's (win32_end_signals.cpp).
BOOL WINAPI OnControl(DWORD) {
  if (!EndSignalsCaught()) GiveBackConsole();
  return FALSE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  GiveBackConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

void AtExit() { GiveBackConsole(); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

class Win32Console : public Console {
 public:
  Win32Console()
      : input_(GetStdHandle(STD_INPUT_HANDLE)),
        output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        hasConsole_(IsConsole(input_) && IsConsole(output_)),
        displayKind_(NoColour() ? 2 : 1) {}
  ~Win32Console() override { Restore(); }

  ScreenModel& Screen() override { return screen_; }

  void Refresh() override {
    if (pacer_.Changed()) Present();
  }

  void Present() override {
    pacer_.Drawn();
    const int bells = screen_.TakeBells();
    watch_.Serve();
    watchersRead_ = false;
    watch_.Show(screen_, bells);
    if (!Usable() || !Take()) return;
    Draw();
    // The console rings for a BEL it is given to write (no user32 call: a console program
    // that loads user32 is no longer told of a logoff or a shutdown).
    const std::wstring rings(static_cast<size_t>(bells > 3 ? 3 : bells), L'\a');
    DWORD written = 0;
    if (!rings.empty())
      WriteConsoleW(buffer_, rings.data(), static_cast<DWORD>(rings.size()), &written, nullptr);
  }

  void Repaint() override {
    shown_.reset();
    Present();
  }

  std::string ReadKey() override {
    // The watchers' pipes are read once between two presents of the screen (and at every
    // present): a loop that takes every key waiting ends, however fast a watcher types.
    if (!watchersRead_) {
      watch_.Serve();
      watchersRead_ = true;
    }
    if (keys_.empty() && Usable() && Take()) ReadEvents();
    if (keys_.empty()) return watch_.TakeKey();
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }

  bool SysopKeyboard() const override { return Usable() || watch_.WatcherCount() > 0; }

  bool KeyWaiting() const override { return !keys_.empty() || watch_.KeyWaiting(); }

  // While the door listens for watchers, one token stands for the console's input and the
  // watch point's event.
  int InputFd() const override {
    if (!watch_.Listening()) return Usable() ? WaitToken(input_) : -1;
    wakes_.Set({Usable() ? input_ : nullptr, watch_.WakeHandle()});
    return wakes_.Token();
  }

  std::string OpenWatchPoint(std::string_view nodeText) override {
    const std::string notice =
        OpenNodeWatchPoint(watch_, nodeText, static_cast<long>(GetCurrentProcessId()));
    if (!notice.empty()) Notice(notice);
    return notice;
  }

  int DisplayKind() const override { return displayKind_; }

  void Restore() override {
    // The last screen is drawn before the console is given back.
    if (taken_ && pacer_.Undrawn()) Present();
    watch_.Show(screen_, 0);
    watch_.Close();
    GiveBackOwnConsole();
  }

  void ReleaseTerminal() override {
    released_ = true;
    GiveBackOwnConsole();
  }

  // Windows ends a process whose console closes: the visit ends (a control event), it
  // cannot outlive it.
  void OutliveTerminal() override {}

  void Notice(std::string_view line) override {
    if (!Usable()) Warn(line);
  }

  void Warn(std::string_view line) override {
    std::string text(line);
    text += "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
  }

 private:
  static bool NoColour() {
    const char* noColor = std::getenv("NO_COLOR");
    return noColor && *noColor;
  }

  bool Usable() const { return hasConsole_ && !released_ && !gone_; }

  // The console of the door's own: a screen buffer of the screen's size, input as key events
  // (Ctrl-C a key, no line editing or echo, no mouse selection that would hold the door).
  bool Take() {
    if (taken_) return true;
    DWORD mode = 0;
    if (!GetConsoleMode(input_, &mode)) {
      gone_ = true;
      return false;
    }
    buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer_ == INVALID_HANDLE_VALUE) {
      buffer_ = nullptr;
      gone_ = true;
      return false;
    }
    SetConsoleScreenBufferSize(buffer_, COORD{kCols, kRows});
    gSaved = Saved{input_, output_, mode};
    SetConsoleMode(input_, ENABLE_EXTENDED_FLAGS | ENABLE_WINDOW_INPUT);
    SetConsoleActiveScreenBuffer(buffer_);
    InterlockedExchange(&gTaken, 1);
    taken_ = true;
    shown_.reset();
    CatchWaysOut();
    return true;
  }

  void CatchWaysOut() {
    static const bool caught = [] {
      std::atexit(AtExit);
      SetConsoleCtrlHandler(OnControl, TRUE);
      SetUnhandledExceptionFilter(OnCrash);
      return true;
    }();
    (void)caught;
  }

  // The model's cells where they changed (the whole screen after a repaint), the cursor.
  void Draw() {
    std::vector<CHAR_INFO> cells(static_cast<size_t>(kRows * kCols));
    bool changed = !shown_;
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        const Cell cell = screen_.At(row, col);
        if (shown_ && shown_->At(row, col) != cell) changed = true;
        const ConsoleCell shown = ConsoleCellOf(cell, displayKind_ == 1);
        CHAR_INFO& out = cells[static_cast<size_t>((row - 1) * kCols + (col - 1))];
        out.Char.UnicodeChar = static_cast<WCHAR>(shown.ch);
        out.Attributes = shown.attr;
      }
    }
    if (changed) {
      SMALL_RECT region{0, 0, kCols - 1, kRows - 1};
      WriteConsoleOutputW(buffer_, cells.data(), COORD{kCols, kRows}, COORD{0, 0}, &region);
    }
    CONSOLE_CURSOR_INFO cursor{25, screen_.CursorVisible() ? TRUE : FALSE};
    SetConsoleCursorInfo(buffer_, &cursor);
    SetConsoleCursorPosition(buffer_, COORD{static_cast<SHORT>(screen_.CursorCol() - 1),
                                            static_cast<SHORT>(screen_.CursorRow() - 1)});
    shown_ = screen_;
  }

  // The key events waiting, decoded; the others (focus, mouse, size) are taken and left.
  void ReadEvents() {
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
      INPUT_RECORD records[kEventBatch];
      DWORD read = 0;
      if (!ReadConsoleInputW(input_, records, kEventBatch, &read) || read == 0) {
        gone_ = true;
        return;
      }
      for (DWORD i = 0; i < read; ++i) {
        if (records[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        if (!key.bKeyDown) continue;
        const DWORD state = key.dwControlKeyState;
        const std::string decoded = KeyOf(ConsoleKeyEvent{
            .virtualKey = key.wVirtualKeyCode,
            .scanCode = key.wVirtualScanCode,
            .character = static_cast<char32_t>(key.uChar.UnicodeChar),
            .alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
            .ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0});
        if (decoded.empty()) continue;
        for (WORD n = 0; n < (key.wRepeatCount ? key.wRepeatCount : 1); ++n)
          keys_.push_back(decoded);
      }
    }
  }

  // The console as it was found, the door's last words left on the sysop's own screen.
  void GiveBackOwnConsole() {
    const bool lastWords = shown_ || pacer_.Undrawn();
    pacer_.Drawn();
    shown_.reset();
    if (!taken_) return;
    taken_ = false;
    GiveBackConsole();
    CloseHandle(buffer_);
    buffer_ = nullptr;
    if (lastWords && hasConsole_ && !gone_) {
      const std::wstring text = WideText(PlainText(screen_));
      DWORD written = 0;
      WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
  }

  const HANDLE input_;
  const HANDLE output_;
  const bool hasConsole_;
  const int displayKind_;
  HANDLE buffer_ = nullptr;
  bool released_ = false;
  bool taken_ = false;
  bool gone_ = false;
  ScreenModel screen_;
  std::optional<ScreenModel> shown_;
  RedrawPacer pacer_;
  std::deque<std::string> keys_;
  bool watchersRead_ = false;  // by ReadKey since the last Present
  mutable PipeWatchPoint watch_;
  mutable WaitGroup wakes_;
};

}  // namespace

std::unique_ptr<Console> MakeWin32Console() {
  return std::make_unique<Win32Console>();
}

}  // namespace pr
