#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/end_signals.h"
#include "platform/key_decoder.h"
#include "platform/redraw_pacer.h"
#include "platform/posix.h"
#include "platform/resize_signal.h"
#include "platform/terminal_render.h"
#include "platform/watch.h"
#include "platform/watch_point.h"

namespace pr {

namespace {

constexpr int kInFd = 0;
constexpr int kOutFd = 1;
constexpr int kErrFd = 2;
// A lone ESC is the Escape key once no further byte follows within this time.
constexpr int kEscapePauseMs = 30;
// The ending signals and the crashes (an abort, a bad access): each gives the terminal back.
// SIGHUP and SIGTERM only until a visit catches them to end it itself (end_signals.h).
constexpr int kSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                            SIGSEGV, SIGBUS,  SIGFPE, SIGILL};

bool LeftToTheVisit(int sig) { return (sig == SIGHUP || sig == SIGTERM) && EndSignalsCaught(); }


// The screen model needs a terminal this large; a smaller one is told so, and shows nothing
// else until it has grown.
constexpr int kLeastRows = ScreenModel::kRows;
constexpr int kLeastCols = ScreenModel::kCols;

struct TerminalSize {
  int rows = 0;  // 0: unknown (the terminal does not say), taken as large enough
  int cols = 0;
};

TerminalSize SizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

bool TooSmall(TerminalSize size) {
  return (size.rows > 0 && size.rows < kLeastRows) || (size.cols > 0 && size.cols < kLeastCols);
}

// Colours off, cursor shown, the shell's screen back.
constexpr char kLeaveTerminal[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// What a signal handler or the exit needs to give the terminal back. One console per process
// takes the terminal, so this is the only copy.
volatile sig_atomic_t gTaken = 0;
// With a caller on another line the sysop's terminal may go away: its hang-up is noted here
// and looked at by the console, instead of ending the door.
volatile sig_atomic_t gOutlive = 0;
volatile sig_atomic_t gHungUp = 0;
termios gSavedTermios;
struct sigaction gOldActions[std::size(kSignals)];
// The watch socket, removed by the handler too: a door killed leaves no socket behind.
char gWatchPath[64] = "";

// Async-signal-safe: write, tcsetattr and sigaction only.
void GiveBackTerminal() {
  if (!gTaken) return;
  gTaken = 0;
  ssize_t ignored = write(kOutFd, kLeaveTerminal, sizeof kLeaveTerminal - 1);
  (void)ignored;
  tcsetattr(kInFd, TCSANOW, &gSavedTermios);
}

void OnSignal(int sig) {
  if (sig == SIGHUP && gOutlive) {
    gHungUp = 1;
    return;
  }
  if (gWatchPath[0]) unlink(gWatchPath);
  GiveBackTerminal();
  struct sigaction dflt {};
  dflt.sa_handler = SIG_DFL;
  sigemptyset(&dflt.sa_mask);
  sigaction(sig, &dflt, nullptr);
  raise(sig);  // delivered with the default action once this handler returns
}

void AtExit() {
  if (gWatchPath[0]) unlink(gWatchPath);
  GiveBackTerminal();
}

class TerminalConsole : public Console {
 public:
  explicit TerminalConsole(std::string_view program)
      : program_(program),
        hasTerminal_(isatty(kInFd) && isatty(kOutFd)),
        displayKind_(DisplayKindFor(std::getenv("NO_COLOR"), std::getenv("TERM"))) {}
  ~TerminalConsole() override { Restore(); }

  ScreenModel& Screen() override { return screen_; }

  void Refresh() override {
    NoticeHangUp();
    NoticeResize();
    if (pacer_.Changed()) Present();
  }

  void Present() override {
    NoticeHangUp();
    NoticeResize();
    pacer_.Drawn();
    const int bells = screen_.TakeBells();
    watch_.Serve();
    watchersRead_ = false;
    watch_.Show(screen_, bells);
    if (!Usable() || !Take()) return;
    if (!size_) size_ = SizeOf(kOutFd);
    if (TooSmall(*size_)) {
      if (!sizeLineShown_) WriteAll(SizeLine(*size_));
      sizeLineShown_ = true;
      drawnWhole_ = false;
      return;
    }
    sizeLineShown_ = false;
    const ScreenModel* shown = shown_ && drawnWhole_ ? &*shown_ : nullptr;
    drawnWhole_ = true;
    std::string bytes = RenderScreen(shown, screen_, displayKind_ == 1);
    bytes.append(static_cast<size_t>(bells > 3 ? 3 : bells), '\a');
    if (bytes.empty()) return;
    WriteAll(bytes);
    shown_ = screen_;
  }

  void Repaint() override {
    Forget();
    Present();
  }

  std::string ReadKey() override {
    NoticeHangUp();
    NoticeResize();
    // The watchers' sockets are read once between two presents of the screen (and at every
    // present, before every wait): a loop that takes every key waiting ends, and the caller's
    // line gets its turn, however fast a watcher types.
    if (!watchersRead_) {
      watch_.Serve();
      watchersRead_ = true;
    }
    if (std::string key = KeyboardKey(); !key.empty()) return key;
    return watch_.TakeKey();
  }

  bool SysopKeyboard() const override {
    return (Usable() && !gHungUp) || watch_.WatcherCount() > 0;
  }

  bool KeyWaiting() const override {
    return (Usable() && (decoder_.KeyReady() || decoder_.Holding())) || watch_.KeyWaiting();
  }

  // With watchers possible, or resizes of the terminal taken, one descriptor stands for the
  // keyboard, the watch socket and the resizes.
  int InputFd() const override {
    const bool keyboard = Usable() && !gHungUp;
    const bool resizes = keyboard && taken_ && ResizeFd() >= 0;
    if (!watch_.Listening() && !resizes) return keyboard ? kInFd : -1;
    if (keyboard != keyboardWatched_) {
      keyboard ? watch_.AddInput(kInFd) : watch_.RemoveInput(kInFd);
      keyboardWatched_ = keyboard;
    }
    if (resizes != resizesWatched_) {
      resizes ? watch_.AddInput(ResizeFd()) : watch_.RemoveInput(ResizeFd());
      resizesWatched_ = resizes;
    }
    return watch_.WakeFd();
  }

  std::string OpenWatchPoint(std::string_view nodeText) override {
    const std::string notice = OpenNodeWatchPoint(watch_, nodeText, getpid());
    if (!notice.empty()) Notice(notice);
    if (watch_.Listening()) {
      std::snprintf(gWatchPath, sizeof gWatchPath, "%s", watch_.Path().c_str());
      CatchSignals();
    }
    return notice;
  }

  int DisplayKind() const override { return displayKind_; }

  void Restore() override {
    // The last screen is drawn (and shown to the watchers) before the terminal is given back.
    if (taken_ && pacer_.Undrawn()) Present();
    watch_.Show(screen_, 0);
    watch_.Close();
    gWatchPath[0] = '\0';
    keyboardWatched_ = false;
    GiveBackOwnTerminal();
    ReleaseSignals();
  }

  void ReleaseTerminal() override {
    released_ = true;
    GiveBackOwnTerminal();
  }

  void OutliveTerminal() override {
    if (!Usable()) return;
    gOutlive = 1;
    DivertHangUpsTo(&gHungUp);
    Take();  // from now on a hang-up is caught
  }

  void Notice(std::string_view line) override {
    if (!Usable()) Warn(line);
  }

  void Warn(std::string_view line) override {
    std::string text(line);
    text += '\n';
    ssize_t ignored = write(kErrFd, text.data(), text.size());
    (void)ignored;
  }

 private:
  bool Usable() const { return hasTerminal_ && !released_ && !gone_; }

  // The terminal is to be drawn whole at the next Present, its size asked again.
  void Forget() {
    size_.reset();
    sizeLineShown_ = false;
    drawnWhole_ = false;
  }

  // The terminal was resized: what it shows is not known any more.
  void NoticeResize() {
    if (TakeResize()) Forget();
  }

  // The one line a terminal too small is given, at its top.
  std::string SizeLine(TerminalSize size) const {
    return "\x1b[0m\x1b[2J\x1b[H\x1b[?25h" + program_ + " needs a terminal of " +
           std::to_string(kLeastCols) + "x" + std::to_string(kLeastRows) +
           " or more (this one is " + std::to_string(size.cols) + "x" +
           std::to_string(size.rows) + ")";
  }

  // The sysop's terminal as it was found, the door's last words left on it.
  void GiveBackOwnTerminal() {
    const bool lastWords = shown_ || pacer_.Undrawn();
    pacer_.Drawn();
    shown_.reset();
    if (taken_) {
      taken_ = false;
      GiveBackTerminal();
      gOutlive = 0;
      DivertHangUpsTo(nullptr);
    }
    if (!watch_.Listening()) ReleaseSignals();
    // The alternate screen is gone with the door's last words (a usage or stage message, the
    // closing lines): leave them on the sysop's own screen as plain text.
    if (lastWords && Usable()) WriteAll(PlainText(screen_));
  }

  // A hang-up the signal handler noted: the terminal is gone for good (it answers no more),
  // or someone sent the signal by hand, which ends the visit (or, with no visit catching it,
  // the door).
  void NoticeHangUp() {
    if (!gHungUp) return;
    gHungUp = 0;
    termios modes{};
    if (tcgetattr(kInFd, &modes) == 0) {
      if (EndSignalsCaught()) {
        NoteEndSignal();
        return;
      }
      GiveBackTerminal();
      signal(SIGHUP, SIG_DFL);
      raise(SIGHUP);
    }
    gone_ = true;
  }

  // Raw mode without echo, the alternate screen, and every way out restoring them.
  bool Take() {
    if (taken_) return true;
    termios saved{};
    if (tcgetattr(kInFd, &saved) != 0) {
      gone_ = true;
      return false;
    }
    gSavedTermios = saved;
    termios raw = saved;
    cfmakeraw(&raw);  // also ISIG off: Ctrl-C is a key; signals sent by kill still restore
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(kInFd, TCSANOW, &raw) != 0) {
      gone_ = true;
      return false;
    }
    taken_ = true;
    gTaken = 1;
    CatchSignals();
    CatchResizes();
    Forget();
    WriteAll("\x1b[?1049h");
    return true;
  }

  // Every way out gives the terminal back and removes the watch socket.
  void CatchSignals() {
    if (signalsCaught_) return;
    signalsCaught_ = true;
    static bool exitHook = (std::atexit(AtExit), true);
    (void)exitHook;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      installed_[i] = !LeftToTheVisit(kSignals[i]);
      if (installed_[i]) sigaction(kSignals[i], &action, &gOldActions[i]);
    }
  }

  // A signal the visit has caught since keeps its handler: the visit's end needs it.
  void ReleaseSignals() {
    if (!signalsCaught_) return;
    signalsCaught_ = false;
    for (size_t i = 0; i < std::size(kSignals); ++i)
      if (installed_[i] && !LeftToTheVisit(kSignals[i]))
        sigaction(kSignals[i], &gOldActions[i], nullptr);
  }

  std::string KeyboardKey() {
    if (!Usable() || !Take()) return "";
    if (!decoder_.KeyReady()) ReadAvailable(0);
    while (decoder_.Holding() && !decoder_.KeyReady() && Usable())
      if (!ReadAvailable(kEscapePauseMs)) decoder_.Pause();
    return decoder_.TakeKey();
  }

  // True when bytes came.
  bool ReadAvailable(int timeoutMs) {
    pollfd p{kInFd, POLLIN, 0};
    int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0) return false;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) gone_ = true;
      return false;
    }
    char buffer[256];
    ssize_t n = read(kInFd, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) gone_ = true;
    return false;
  }

  void WriteAll(std::string_view bytes) {
    while (!bytes.empty() && !gone_) {
      ssize_t w = write(kOutFd, bytes.data(), bytes.size());
      if (w > 0) {
        bytes.remove_prefix(static_cast<size_t>(w));
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else if (w < 0 && errno == EAGAIN) {
        pollfd p{kOutFd, POLLOUT, 0};
        poll(&p, 1, 100);
      } else {
        gone_ = true;  // the terminal went away: the door runs on without it
      }
    }
  }

  const std::string program_;
  const bool hasTerminal_;
  const int displayKind_;
  bool released_ = false;
  bool taken_ = false;
  bool gone_ = false;
  bool signalsCaught_ = false;
  bool installed_[std::size(kSignals)] = {};
  mutable bool keyboardWatched_ = false;
  mutable bool resizesWatched_ = false;
  std::optional<TerminalSize> size_;  // asked at the first drawing and after each resize
  bool sizeLineShown_ = false;        // the terminal shows the size line, and nothing else
  bool drawnWhole_ = false;           // the terminal shows shown_
  bool watchersRead_ = false;  // by ReadKey since the last Present
  ScreenModel screen_;
  std::optional<ScreenModel> shown_;
  RedrawPacer pacer_;
  KeyDecoder decoder_;
  mutable WatchPoint watch_;
};

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole(std::string_view program) {
  return std::make_unique<TerminalConsole>(program);
}

}  // namespace pr
